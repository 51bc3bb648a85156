// Arabic shaping tables (generated/arabic_tables.cpp): positional forms of the letters and the
// base characters of the presentation forms.
#pragma once

#include <stdint.h>

#include "orvunic.h"

namespace orv {

// Rows of kArabicForms: U+0621..U+064A, then U+0671..U+06D3; columns isolated, final, initial,
// medial (0 where the letter has no such form).
extern const unichar kArabicForms[141][4];

// A presentation form: its position (0 isolated, 1 final, 2 initial, 3 medial, 4 other) and its
// base characters, a byte each (0x20 stands for U+0020, any other b for U+0600 + b).
struct ArabicBase {
    uint8_t position;
    uint8_t count;
    uint8_t chars[2];
};

// Entries for U+FB50..U+FBE9 (154), U+FBFC..U+FBFF (4), then U+FE70..U+FEFC (141).
extern const ArabicBase kArabicBases[299];

}  // namespace orv
