// Numeric exports: integer, hexadecimal and floating-point values of characters, and conversion
// between digit strings and unsigned 32-bit numbers in radixes 2 to 16.
#include "ctype/ctype.h"

namespace orv {
namespace {

// Turns characters into integer, hexadecimal or floating-point values, and converts digit strings
// to and from 32-bit numbers. Digit paths fold full-width forms, upper-case the result and hand it
// to DigitOf; numeric values come from lookup tables. No state is kept between calls.
inline int32_t SuppNumericValue(uint32_t hi, uint32_t lo) {
    int32_t i = int32_t(hi) - kNumericSuppFirst;
    if (i < 0 || int32_t(hi) > kNumericSuppLast) return kNoNumericValue;
    return NumericRowValue(kNumericSuppIndex[i], int32_t(lo));
}

// 0..15 for 0-9 and A-F, else -1.
inline int32_t DigitOf(unichar c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace
}  // namespace orv

using namespace orv;

ORV_API int32_t unictfrm_ToIntValue(unichar c) { return NumericValueOfUnit(c); }

ORV_API int32_t unictfrm_UTF16ToIntValue(const unichar* p) {
    return ValueOfUtf16Char(p, kNoNumericValue, NumericValueOfUnit, SuppNumericValue);
}

ORV_API int32_t unictfrm_ToHexValue(unichar c) {
    // the full-width digits and letters count as their ASCII ones (the fold's other units give
    // no digit either way)
    c = FoldFullWidth(c);
    // Units up to 0x60 already suit DigitOf and skip the case mapping; 'a' (0x61) becomes 'A' and
    // gives 10.
    if (c > 0x60) c = CaseToUpper(c);
    return DigitOf(c);
}

ORV_API int32_t unictfrm_UTF16ToHexValue(const unichar* p) {
    return (p[0] & 0xFC00u) == 0xD800u ? -1 : unictfrm_ToHexValue(p[0]);
}

ORV_API double unictfrm_ToFloatValue(unichar c) {
    int32_t v = NumericValueOfUnit(c);
    if (v != kNonIntegerValue) return double(v);  // -1 or the integer value
    for (int32_t i = 0; i < kFloatRowCount; ++i) {
        const FloatRow& r = kFloatRows[i];
        // The first entry for the unit's high byte decides: a unit outside its range gives -1
        // without a look at later entries.
        if (r.row != (c >> 8)) continue;
        int32_t k = int32_t(c & 0xFF) - r.first;
        return k >= 0 && k < r.count ? double(r.values[k]) : -1.0;
    }
    return -1.0;
}

ORV_API double unictfrm_UTF16ToFloatValue(const unichar* p) {
    return (p[0] & 0xFC00u) == 0xD800u ? -1.0 : unictfrm_ToFloatValue(p[0]);
}

ORV_API int32_t unictfrm_StrToInt(uint32_t* out, const unichar* s, int32_t radix) {
    if (radix < 2 || radix > 16) return ORV_E_BAD_RADIX;
    uint32_t v = 0;
    *out = 0;
    // On a digit error *out keeps the value of the digits before the bad one: "12G" in radix 16
    // leaves 18. An empty string is a valid 0.
    for (; *s; ++s) {
        int32_t d = DigitOf(CaseToUpper(FoldFullWidth(*s)));
        if (d < 0) return ORV_E_NOT_DIGIT;
        if (d >= radix) return ORV_E_DIGIT_TOO_BIG;
        v = v * uint32_t(radix) + uint32_t(d);  // wraps on overflow
        *out = v;
    }
    return ORV_OK;
}

ORV_API int32_t unictfrm_IntToStr(unichar* buf, int32_t bufLen, uint32_t value, int32_t radix, uint32_t width) {
    if (radix < 2 || radix > 16) return ORV_E_BAD_RADIX;
    if (width > 32) return ORV_E_BAD_WIDTH;
    // Radix 2 needs at most 32 digits for a 32-bit value, and width is capped at 32.
    unichar digits[32];
    int32_t n = 0;
    uint32_t v = value;
    if (width == 0) {
        do {
            digits[n++] = unichar("0123456789ABCDEF"[v % uint32_t(radix)]);
            v /= uint32_t(radix);
        } while (v);
    } else {
        // Zeros pad the left and digits beyond width are dropped: 300 in radix 16 with width 2
        // gives "2C".
        while (uint32_t(n) < width) {
            digits[n++] = unichar("0123456789ABCDEF"[v % uint32_t(radix)]);
            v /= uint32_t(radix);
        }
    }
    // The terminator counts too, and buf is still untouched on this failure.
    if (n + 1 > bufLen) return ORV_E_BUFFER_TOO_SMALL;
    for (int32_t i = 0; i < n; ++i) buf[i] = digits[n - 1 - i];
    buf[n] = 0;
    return ORV_OK;
}
