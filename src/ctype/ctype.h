// Internal interface of the character tables: the property word of a character, the masks that
// test it, one-to-one case mapping of a unit and numeric values, for the other subsystems.
#pragma once

#include <stdint.h>

#include "orvunic.h"

// The tables are internal to the library: hidden declarations let it reach them without the GOT.
#pragma GCC visibility push(hidden)

namespace orv {

// ---- property word -------------------------------------------------------------------------
// Bits 28-31 kind, 24-27 bidi class, 20-23 general flags, 0-19 flags of the kind. A mask of a
// kind flag carries its kind bit, so (word & mask) == mask is false for characters of other kinds.

inline constexpr uint32_t kPropKindMask = 0xF0000000u;
inline constexpr uint32_t kPropBidiMask = 0x0F000000u;
inline constexpr uint32_t kPropGeneralMask = 0x00F00000u;
inline constexpr uint32_t kPropKindFlagMask = 0x000FFFFFu;
inline constexpr int kPropBidiShift = 24;

// Kinds (the top nibble).
inline constexpr uint32_t kKindUnassigned = 0x00000000u;
inline constexpr uint32_t kKindControl = 0x10000000u;  // control, format and space characters
inline constexpr uint32_t kKindGraphic = 0x20000000u;  // letters, marks, digits, punctuation, symbols
inline constexpr uint32_t kKindSurrogate = 0x30000000u;
inline constexpr uint32_t kKindPrivateUse = 0x40000000u;
inline constexpr uint32_t kKindNoncharacter = 0x80000000u;

// Bidi classes (bits 24-27). LRE, RLE, LRO and RLO share one value.
enum BidiClass : int32_t {
    kBidiON = 0, kBidiL = 1, kBidiR = 2, kBidiEN = 3, kBidiES = 4, kBidiET = 5, kBidiAN = 6,
    kBidiCS = 7, kBidiB = 8, kBidiS = 9, kBidiWS = 10, kBidiAL = 11, kBidiNSM = 12, kBidiBN = 13,
    kBidiPDF = 14, kBidiEmbedding = 15
};

// Kind 1 flags.
inline constexpr uint32_t kPropZeroWidth = 0x10000001u;
inline constexpr uint32_t kPropSpace = 0x10000002u;
inline constexpr uint32_t kPropWhiteSpace = 0x10000004u;
inline constexpr uint32_t kPropISOControl = 0x10000008u;
inline constexpr uint32_t kPropBidiControl = 0x10000010u;
inline constexpr uint32_t kPropJoinControl = 0x10000020u;
inline constexpr uint32_t kPropFormatControl = 0x10000040u;
inline constexpr uint32_t kPropIdentifierIgnorable = 0x10000100u;

// Kind 2 flags.
inline constexpr uint32_t kPropAlphabetic = 0x20000001u;
inline constexpr uint32_t kPropIdeographic = 0x20000002u;
inline constexpr uint32_t kPropComposite = 0x20000008u;
inline constexpr uint32_t kPropNumeric = 0x20000010u;
inline constexpr uint32_t kPropDecimalDigit = 0x20000030u;
inline constexpr uint32_t kPropExtender = 0x20000040u;
inline constexpr uint32_t kPropHexDigit = 0x20000080u;
inline constexpr uint32_t kPropPaired = 0x20000100u;
inline constexpr uint32_t kPropLeftOfPair = 0x20000300u;
inline constexpr uint32_t kPropDash = 0x20000400u;
inline constexpr uint32_t kPropHyphen = 0x20000800u;
inline constexpr uint32_t kPropPunctuation = 0x20001000u;
inline constexpr uint32_t kPropQuotationMark = 0x20002000u;
inline constexpr uint32_t kPropTerminalPunctuation = 0x20004000u;
inline constexpr uint32_t kPropCurrency = 0x20008000u;
inline constexpr uint32_t kPropDiacritic = 0x20010000u;
inline constexpr uint32_t kPropIdentifierPart = 0x20020000u;
inline constexpr uint32_t kPropMath = 0x20080000u;

// General flags, valid for every kind.
inline constexpr uint32_t kPropNonSpacing = 0x00100000u;
inline constexpr uint32_t kPropComposing = 0x00200000u;
inline constexpr uint32_t kPropNonBreak = 0x00400000u;
inline constexpr uint32_t kPropDelimiter = 0x00800000u;

inline constexpr uint32_t kWordSurrogate = 0x31000000u;
inline constexpr uint32_t kWordPrivateUse = 0x41000000u;
inline constexpr uint32_t kWordNoncharacter = 0x8F000000u;

// Generated tables (generated/ctype_props.cpp). A row record is first, last (signed 32 bits,
// stored as u32), default word, then last - first + 1 words; records live in kPropWords at the
// offsets of the indexes.
extern const uint32_t kPropWords[];
extern const uint32_t kPropBmpIndex[256];
extern const uint32_t kPropSuppIndex[127];  // high-surrogate index 0..126 (U+10000..U+2FBFF)
extern const uint32_t kPropTagRow;          // high-surrogate index 832 (U+E0000..U+E03FF)
extern const uint32_t kPropUnassignedRow;
extern const uint32_t kPropPrivateUseRow;

inline uint32_t PropRowWord(uint32_t row, uint32_t low) {
    const uint32_t* r = kPropWords + row;
    uint32_t i = low - r[0];  // wraps for low < first
    // Select the slot rather than branch: mixed text hops between uniform and explicit rows.
    uint32_t in = 0u - uint32_t(i < r[1] - r[0] + 1u);  // all ones inside first..last
    return r[2 + ((i + 1) & in)];
}

// Word of one code unit (basic plane table; a surrogate unit gives the surrogate word).
inline uint32_t PropOfUnit(unichar c) { return PropRowWord(kPropBmpIndex[c >> 8], c & 0xFFu); }

// Word of a supplementary character given as high and low surrogate indexes (0..1023 each).
uint32_t PropOfPair(uint32_t hi, uint32_t lo);

// Value of the character at p, from a lookup of one unit and a lookup of a pair by its high and low
// surrogate indexes: a valid surrogate pair is one character, any other unit stands alone, and a
// high surrogate without its low one gives `lone`. Reads p[1] only after a high surrogate.
template <typename T, typename OfUnit, typename OfPair>
inline T ValueOfUtf16Char(const unichar* p, T lone, OfUnit ofUnit, OfPair ofPair) {
    unichar c = p[0];
    if ((c & 0xFC00u) != 0xD800u) return ofUnit(c);
    unichar d = p[1];
    if ((d & 0xFC00u) != 0xDC00u) return lone;
    return ofPair(uint32_t(c & 0x3FFu), uint32_t(d & 0x3FFu));
}

// Word of the character at p; a lone surrogate unit gives the surrogate word.
inline uint32_t PropOfChar(const unichar* p) {
    return ValueOfUtf16Char(p, kWordSurrogate, PropOfUnit, PropOfPair);
}

// Word of a code point 0..0x10FFFF (0 above).
inline uint32_t PropOfCodePoint(uint32_t cp) {
    if (cp < 0x10000u) return PropOfUnit(unichar(cp));
    if (cp > 0x10FFFFu) return 0;
    cp -= 0x10000u;
    return PropOfPair(cp >> 10, cp & 0x3FFu);
}

inline bool HasAll(uint32_t word, uint32_t mask) { return (word & mask) == mask; }

// Bidi class of a word; unassigned and noncharacter words give L.
inline int32_t BidiOfWord(uint32_t word) {
    if (word == 0 || word == kWordNoncharacter) return kBidiL;
    return int32_t((word & kPropBidiMask) >> kPropBidiShift);
}

// ---- case ----------------------------------------------------------------------------------
// A case row has an upper range, a lower range (one unit per low byte first..last) and a kind
// range (0 none, 1 lower, 2 upper, 3 title). Low bytes outside a range map to themselves / kind 0.

inline constexpr uint8_t kCaseNone = 0, kCaseLower = 1, kCaseUpper = 2, kCaseTitle = 3;

struct CaseRow {
    int16_t upperFirst, upperLast;
    const unichar* upper;
    int16_t lowerFirst, lowerLast;
    const unichar* lower;
    uint8_t kindFirst, kindLast;
    const uint8_t* kind;
};

// Supplementary rows: ranges over the low-surrogate index, full code points.
struct SuppCaseRow {
    int32_t upperFirst, upperLast;
    const uint32_t* upper;
    int32_t lowerFirst, lowerLast;
    const uint32_t* lower;
    uint8_t kindFirst, kindLast;
    const uint8_t* kind;
};

extern const CaseRow* const kCaseBmpIndex[256];  // rows without case data share a record of empty ranges
extern const int32_t kCaseSuppFirst;              // lowest and highest high-surrogate index
extern const int32_t kCaseSuppLast;
extern const SuppCaseRow* const kCaseSuppIndex[];  // kCaseSuppLast - kCaseSuppFirst + 1 entries
extern const unichar kCZoneFold[143];               // U+FF60..U+FFEE, 0 where there is no fold

// The ASCII character of a full-width form (U+FF01..U+FF5E) and of the ideographic space; any
// other unit is itself.
inline unichar FoldFullWidth(unichar c) {
    if (c == 0x3000) return 0x0020;
    if (c >= 0xFF01 && c <= 0xFF5E) return unichar(c - 0xFEE0);
    return c;
}

inline unichar CaseToUpper(unichar c) {
    const CaseRow* r = kCaseBmpIndex[c >> 8];
    int low = c & 0xFF;
    return low >= r->upperFirst && low <= r->upperLast ? r->upper[low - r->upperFirst] : c;
}

inline unichar CaseToLower(unichar c) {
    const CaseRow* r = kCaseBmpIndex[c >> 8];
    int low = c & 0xFF;
    return low >= r->lowerFirst && low <= r->lowerLast ? r->lower[low - r->lowerFirst] : c;
}

inline uint8_t CaseKindOfUnit(unichar c) {
    const CaseRow* r = kCaseBmpIndex[c >> 8];
    int low = c & 0xFF;
    return low >= r->kindFirst && low <= r->kindLast ? r->kind[low - r->kindFirst] : kCaseNone;
}

// ---- numeric values ------------------------------------------------------------------------
// Rows by 128 code points: first, last, then one value per index (-1 none, -2 not an integer).

inline constexpr int32_t kNoNumericValue = -1;
inline constexpr int32_t kNonIntegerValue = -2;

extern const int32_t kNumericValues[];      // row records
extern const int32_t kNumericBmpIndex[512];  // offsets into kNumericValues, -1 for an empty row
extern const int32_t kNumericSuppFirst;     // high-surrogate index span with data
extern const int32_t kNumericSuppLast;
extern const int32_t kNumericSuppIndex[];   // offsets, rows indexed by the low-surrogate index

inline int32_t NumericRowValue(int32_t row, int32_t index) {
    if (row < 0) return kNoNumericValue;
    const int32_t* r = kNumericValues + row;
    return index >= r[0] && index <= r[1] ? r[2 + index - r[0]] : kNoNumericValue;
}

// Values of the characters marked kNonIntegerValue, by row (high byte of the code point).
struct FloatRow {
    uint8_t row;
    uint8_t first;  // low byte of the first value
    uint8_t count;
    const float* values;
};
extern const FloatRow kFloatRows[];
extern const int32_t kFloatRowCount;

// Numeric value of a unit (basic plane): >= 0, kNoNumericValue or kNonIntegerValue.
inline int32_t NumericValueOfUnit(unichar c) { return NumericRowValue(kNumericBmpIndex[c >> 7], c & 127); }

// Decimal digit value 0..9 of a unit, -1 unless it is a decimal digit (Nd).
inline int32_t DecimalDigitValue(unichar c) {
    return HasAll(PropOfUnit(c), kPropDecimalDigit) ? NumericValueOfUnit(c) : -1;
}

}  // namespace orv

#pragma GCC visibility pop
