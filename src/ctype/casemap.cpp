// Case exports: one-to-one upper and lower mapping of units, strings and surrogate pairs, case
// kinds, and the folds of full-width and half-width forms.
#include "ctype/ctype.h"

namespace orv {
namespace {

inline const SuppCaseRow* SuppRow(uint32_t hi) {
    int32_t i = int32_t(hi) - kCaseSuppFirst;
    return i >= 0 && hi <= uint32_t(kCaseSuppLast) ? kCaseSuppIndex[i] : nullptr;
}

// Kind of the character at p; a pair uses the supplementary rows, a lone high surrogate has none.
uint8_t CaseKindOfChar(const unichar* p) {
    return ValueOfUtf16Char(p, kCaseNone, CaseKindOfUnit, [](uint32_t hi, uint32_t lo) {
        const SuppCaseRow* r = SuppRow(hi);
        if (!r || int32_t(lo) < r->kindFirst || int32_t(lo) > r->kindLast) return kCaseNone;
        return r->kind[lo - r->kindFirst];
    });
}

// Shared walk of the string mappings. ASCII runs take the arithmetic path: the table agrees with
// it there and it keeps the inner loop free of loads.
template <bool kUpper>
void MapString(unichar* s) {
    for (unichar* p = s; *p; ++p) {
        unichar c = *p;
        if (c < 0x80) {
            if (kUpper ? (c >= 'a' && c <= 'z') : (c >= 'A' && c <= 'Z')) *p = unichar(c ^ 0x20);
            continue;
        }
        if ((c & 0xFC00u) != 0xD800u) {
            *p = kUpper ? CaseToUpper(c) : CaseToLower(c);
            continue;
        }
        unichar d = p[1];
        if ((d & 0xFC00u) != 0xDC00u) continue;  // lone high surrogate: left alone
        const SuppCaseRow* r = SuppRow(c & 0x3FFu);
        int32_t lo = d & 0x3FF;
        if (r) {
            int32_t first = kUpper ? r->upperFirst : r->lowerFirst;
            int32_t last = kUpper ? r->upperLast : r->lowerLast;
            if (lo >= first && lo <= last) {
                uint32_t m = (kUpper ? r->upper : r->lower)[lo - first];
                p[0] = unichar(0xD800u + (((m - 0x10000u) >> 10) & 0x3FFu));
                p[1] = unichar(0xDC00u + (m & 0x3FFu));
            }
        }
        ++p;  // the pair is two units
    }
}

inline unichar FoldCZone(unichar c) {
    if (c < 0x3000) return c;
    c = FoldFullWidth(c);
    if (c >= 0xFF60 && c <= 0xFFEE) {
        unichar f = kCZoneFold[c - 0xFF60];
        if (f) return f;
    }
    return c;
}

}  // namespace
}  // namespace orv

using namespace orv;

ORV_API unichar unictfrm_ToUpper(unichar c) { return CaseToUpper(c); }
ORV_API unichar unictfrm_ToLower(unichar c) { return CaseToLower(c); }
ORV_API void unictfrm_StrToUpper(unichar* s) { MapString<true>(s); }
ORV_API void unictfrm_StrToLower(unichar* s) { MapString<false>(s); }

ORV_API int32_t unictfrm_IsUpper(unichar c) { return CaseKindOfUnit(c) == kCaseUpper ? 1 : 0; }
ORV_API int32_t unictfrm_IsLower(unichar c) { return CaseKindOfUnit(c) == kCaseLower ? 1 : 0; }
ORV_API int32_t unictfrm_IsTitle(unichar c) { return CaseKindOfUnit(c) == kCaseTitle ? 1 : 0; }
ORV_API int32_t unictfrm_UTF16IsUpper(const unichar* p) { return CaseKindOfChar(p) == kCaseUpper ? 1 : 0; }
ORV_API int32_t unictfrm_UTF16IsLower(const unichar* p) { return CaseKindOfChar(p) == kCaseLower ? 1 : 0; }
ORV_API int32_t unictfrm_UTF16IsTitle(const unichar* p) { return CaseKindOfChar(p) == kCaseTitle ? 1 : 0; }

ORV_API unichar unictfrm_FoldASCII(unichar c) { return FoldFullWidth(c); }
ORV_API void unictfrm_StrFoldASCII(unichar* s) {
    for (; *s; ++s) *s = FoldFullWidth(*s);
}
ORV_API unichar unictfrm_FoldCZone(unichar c) { return FoldCZone(c); }
ORV_API void unictfrm_StrFoldCZone(unichar* s) {
    for (; *s; ++s) *s = FoldCZone(*s);
}
