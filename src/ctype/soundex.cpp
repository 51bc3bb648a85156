// Soundex codes of names: the Latin code over ASCII or Latin-1 letters, and the Latin and Thai code.
#include <initializer_list>

#include "ctype/ctype.h"

namespace orv {
namespace {

struct LatinEntry {
    char start;  // the upper-case unaccented letter that starts a code; 0 for no entry
    char digit;
};

// Letters 0x41..0xFF: starting letter and digit.
struct LatinTable {
    LatinEntry e[0x100] = {};
    constexpr void Set(unsigned c, char start, char digit) { e[c] = {start, digit}; }
    constexpr LatinTable() {
        const char* digits = "01230120022455012623010202";  // A..Z
        for (unsigned i = 0; i < 26; ++i) {
            Set('A' + i, char('A' + i), digits[i]);
            Set('a' + i, char('A' + i), digits[i]);
        }
        // Latin-1 letters by their base letter; the digit follows the base except where the sound
        // differs (the eth and thorn are dental, the sharp s a sibilant).
        const char* upper = "AAAAAAACEEEEIIIIDNOOOOO\0OUUUUYTS";  // U+00C0..U+00DF
        for (unsigned i = 0; i < 32; ++i) {
            if (!upper[i]) continue;
            unsigned base = unsigned(upper[i]);
            Set(0xC0 + i, upper[i], e[base].digit);
            if (i < 31) Set(0xE0 + i, upper[i], e[base].digit);  // U+00E0..U+00FE
        }
        Set(0xD0, 'D', '3');
        Set(0xF0, 'D', '3');
        Set(0xDE, 'T', '3');
        Set(0xFE, 'T', '3');
        Set(0xDF, 'S', '2');
        Set(0xF7, 0, 0);  // division sign
        Set(0xFF, 'Y', '0');
        Set(0xAA, 'A', '0');
        Set(0xBA, 'O', '0');
        Set(0xB5, 'M', '5');
    }
};
constexpr LatinTable kLatin;

// Thai consonants and vowels U+0E01..U+0E4E: the digit of each.
struct ThaiTable {
    char d[0x4F] = {};
    constexpr void Run(unsigned first, unsigned last, char digit) {
        for (unsigned c = first; c <= last; ++c) d[c - 0xE00] = digit;
    }
    constexpr ThaiTable() {
        Run(0xE01, 0xE4E, '0');
        Run(0xE1A, 0xE20, '1');
        Run(0xE01, 0xE06, '2');
        Run(0xE08, 0xE0C, '3');
        Run(0xE0E, 0xE12, '3');
        Run(0xE14, 0xE18, '3');
        Run(0xE28, 0xE2A, '3');
        for (unsigned c : {0xE0Du, 0xE13u, 0xE19u, 0xE23u, 0xE25u, 0xE2Cu}) d[c - 0xE00] = '4';
        d[0x21] = '5';
        d[0x07] = '6';
        d[0x22] = '7';
        d[0x27] = '8';
        for (unsigned c : {0xE2Bu, 0xE2Du, 0xE2Eu}) d[c - 0xE00] = '9';
    }
};
constexpr ThaiTable kThai;

static_assert(kLatin.e[0xC6].start == 'A' && kLatin.e[0xC6].digit == '0');
static_assert(kLatin.e[0xE7].start == 'C' && kLatin.e[0xE7].digit == '2');
static_assert(kLatin.e[0xD8].start == 'O' && kLatin.e[0xF1].digit == '5');
static_assert(kThai.d[0x24] == '0' && kThai.d[0x2C] == '4' && kThai.d[0x4E] == '0');

}  // namespace
}  // namespace orv

using namespace orv;

ORV_API int32_t unictfrm_Soundex(char* out, int32_t outLen, const unichar* s, uint32_t variant) {
    if (outLen < 5) return ORV_E_BUFFER_TOO_SMALL;
    out[0] = 'Z';
    out[1] = out[2] = out[3] = '0';
    out[4] = 0;
    const bool thai = variant == 42 || variant == 43;
    if (variant > 2 && !thai) return ORV_E_BAD_VARIANT;
    const unichar latinMax = variant == 0 ? 0x7F : 0xFF;
    int n = 0;
    char prev = '0';
    bool leadPassed = false;
    for (; *s && n < 4; ++s) {
        unichar c = *s;
        bool alpha = HasAll(PropOfUnit(c), kPropAlphabetic);
        char digit;
        char start;
        if (alpha && c <= latinMax && kLatin.e[c].start) {
            digit = kLatin.e[c].digit;
            start = kLatin.e[c].start;
        } else if (thai && alpha && c >= 0x0E01 && c <= 0x0E4E) {
            // A leading vowel is written before the consonant it follows in speech: variant 42
            // passes over it once and starts the code at the next usable character.
            if (variant == 42 && n == 0 && !leadPassed && c >= 0x0E40 && c <= 0x0E44) {
                leadPassed = true;
                continue;
            }
            digit = kThai.d[c - 0x0E00];
            start = char(c - 0x0E00 + 0xA0);  // the character's TIS 620 code
        } else {
            if (variant == 2) break;
            continue;
        }
        if (n == 0) {
            out[n++] = start;
        } else if (digit != '0' && digit != prev) {
            out[n++] = digit;
        }
        prev = digit;
    }
    return ORV_OK;
}
