// Character property exports: the property word of a unit or a character, its bidi class, the
// single-flag predicates, the identifier tests and the span functions.
#include "ctype/ctype.h"

namespace orv {

// Answers questions about characters by fetching a 32-bit property word and testing its bits.
// PropOfPair finds the word of a surrogate pair from its two 10-bit halves, PropOfUnit that of a
// single unit; the predicates, identifier tests and bidi exports then read the word. The span
// functions walk a zero-terminated string, choosing between the two lookups at each step. Exports
// that take a single unit see half of a pair by itself.
uint32_t PropOfPair(uint32_t hi, uint32_t lo) {
    uint32_t row;
    // Each hi covers 1024 code points from U+10000 + hi * 0x400: the index ends below U+2FC00, 832
    // is the block at U+E0000, and 896 starts plane 15 at U+F0000.
    if (hi < 127)
        row = kPropSuppIndex[hi];
    else if (hi == 832)
        row = kPropTagRow;
    else if (hi >= 896)
        return kWordPrivateUse;  // planes 15 and 16
    else
        row = kPropUnassignedRow;
    // A plane spans 64 values of hi, so six low bits all set mean its last block; hi 127 with lo
    // 0x3FE is U+2FFFE.
    if (row == kPropUnassignedRow) {
        // The last two code points of every plane are noncharacters, as U+FFFE and U+FFFF are.
        return (hi & 0x3Fu) == 0x3Fu && lo >= 0x3FEu ? kWordNoncharacter : 0;
    }
    return PropRowWord(row, lo);
}

namespace {

inline int32_t Is(unichar c, uint32_t mask) { return HasAll(PropOfUnit(c), mask) ? 1 : 0; }

// Any bit of kPropComposing bars the alphabetic route, but an ideographic character passes
// whatever its composing bits.
inline bool IdStart(uint32_t w) {
    return (HasAll(w, kPropAlphabetic) && !(w & kPropComposing)) || HasAll(w, kPropIdeographic);
}
inline bool IdPart(uint32_t w) { return HasAll(w, kPropIdentifierPart) || HasAll(w, kPropIdentifierIgnorable); }

// One shared flag is enough here: the kind flags count only within the mask's kind.
inline bool SpanMatch(uint32_t w, uint32_t kind, uint32_t kindFlags, uint32_t general) {
    // A mask without kind flags can match through its general flags alone. A mask of 0 matches
    // nothing, so Span gives 0 and CSpan the whole length.
    return ((w & kPropKindMask) == kind && (w & kindFlags) != 0) || (w & general) != 0;
}

template <bool kWantMatch>
uint32_t SpanWalk(const unichar* s, uint32_t mask) {
    const uint32_t kind = mask & kPropKindMask, kindFlags = mask & kPropKindFlagMask,
                   general = mask & kPropGeneralMask;
    const unichar* p = s;
    while (*p) {
        unichar c = *p;
        uint32_t w;
        int step = 1;
        // Reading p[1] stays within the string because *p is not the terminator. An unpaired
        // surrogate falls to the single-unit lookup.
        if ((c & 0xFC00u) == 0xD800u && (p[1] & 0xFC00u) == 0xDC00u) {
            // The pair D835 DC00 (U+1D400) gives hi 0x35 and lo 0.
            w = PropOfPair(c & 0x3FFu, p[1] & 0x3FFu);
            step = 2;
        } else {
            w = PropOfUnit(c);
        }
        if (SpanMatch(w, kind, kindFlags, general) != kWantMatch) break;
        p += step;
    }
    // The result counts units, so a pair adds 2.
    return uint32_t(p - s);
}

}  // namespace
}  // namespace orv

using namespace orv;

ORV_API uint32_t unictype_GetProperty(unichar c) { return PropOfUnit(c); }
ORV_API uint32_t unictype_UTF16GetProperty(const unichar* p) { return PropOfChar(p); }
ORV_API int32_t unictype_GetBidiProperty(unichar c) { return BidiOfWord(PropOfUnit(c)); }
ORV_API int32_t unictype_UTF16GetBidiProperty(const unichar* p) { return BidiOfWord(PropOfChar(p)); }

// Every flag in mask must be present, whereas the span functions accept a single shared one.
ORV_API int32_t unictype_HasProperty(const unichar* p, uint32_t mask) { return HasAll(PropOfChar(p), mask) ? 1 : 0; }
ORV_API int32_t unictype_HasBidiProperty(const unichar* p, int32_t bidi) {
    return BidiOfWord(PropOfChar(p)) == bidi ? 1 : 0;
}
ORV_API int32_t unictype_HasSQLProperty(const unichar* p, int32_t which) {
    uint32_t w = PropOfChar(p);
    // A which other than 0 asks for the part test.
    return (which == 0 ? IdStart(w) : IdPart(w)) ? 1 : 0;
}

ORV_API int32_t unictype_IsZeroWidth(unichar c) { return Is(c, kPropZeroWidth); }
ORV_API int32_t unictype_IsSpace(unichar c) { return Is(c, kPropSpace); }
ORV_API int32_t unictype_IsWhiteSpace(unichar c) { return Is(c, kPropWhiteSpace); }
ORV_API int32_t unictype_IsISOControl(unichar c) { return Is(c, kPropISOControl); }
ORV_API int32_t unictype_IsAlphabetic(unichar c) { return Is(c, kPropAlphabetic); }
ORV_API int32_t unictype_IsIdeographic(unichar c) { return Is(c, kPropIdeographic); }
ORV_API int32_t unictype_IsComposite(unichar c) { return Is(c, kPropComposite); }
ORV_API int32_t unictype_IsNumeric(unichar c) { return Is(c, kPropNumeric); }
ORV_API int32_t unictype_IsDecimalDigit(unichar c) { return Is(c, kPropDecimalDigit); }
ORV_API int32_t unictype_IsExtender(unichar c) { return Is(c, kPropExtender); }
ORV_API int32_t unictype_IsHexDigit(unichar c) { return Is(c, kPropHexDigit); }
ORV_API int32_t unictype_IsPaired(unichar c) { return Is(c, kPropPaired); }
ORV_API int32_t unictype_IsLeftOfPair(unichar c) { return Is(c, kPropLeftOfPair); }
ORV_API int32_t unictype_IsDash(unichar c) { return Is(c, kPropDash); }
ORV_API int32_t unictype_IsHyphen(unichar c) { return Is(c, kPropHyphen); }
ORV_API int32_t unictype_IsPunctuation(unichar c) { return Is(c, kPropPunctuation); }
ORV_API int32_t unictype_IsQuote(unichar c) { return Is(c, kPropQuotationMark); }
ORV_API int32_t unictype_IsTerminal(unichar c) { return Is(c, kPropTerminalPunctuation); }
ORV_API int32_t unictype_IsCurrency(unichar c) { return Is(c, kPropCurrency); }
ORV_API int32_t unictype_IsDiacritic(unichar c) { return Is(c, kPropDiacritic); }
ORV_API int32_t unictype_IsComposing(unichar c) { return Is(c, kPropComposing); }
ORV_API int32_t unictype_IsNonBreak(unichar c) { return Is(c, kPropNonBreak); }
ORV_API int32_t unictype_IsDelimiter(unichar c) { return Is(c, kPropDelimiter); }

ORV_API int32_t unictype_IsSQLIDStart(unichar c) { return IdStart(PropOfUnit(c)) ? 1 : 0; }
ORV_API int32_t unictype_IsSQLIDPart(unichar c) { return IdPart(PropOfUnit(c)) ? 1 : 0; }
ORV_API int32_t unictype_IsAlphaOrDigit(unichar c) {
    uint32_t w = PropOfUnit(c);
    // Two tests, because one HasAll over both masks would demand both properties at once.
    return HasAll(w, kPropAlphabetic) || HasAll(w, kPropDecimalDigit) ? 1 : 0;
}
ORV_API int32_t unictype_IsAlphaOrDiacritic(unichar c) {
    uint32_t w = PropOfUnit(c);
    return HasAll(w, kPropAlphabetic) || HasAll(w, kPropDiacritic) ? 1 : 0;
}
ORV_API int32_t unictype_IsAlphaOrApostrophe(unichar c) {
    // U+0027 passes whatever its property word says.
    return c == 0x0027 || HasAll(PropOfUnit(c), kPropAlphabetic) ? 1 : 0;
}

// If '1' is the one unit of "ab1" that matches mask, Span gives 0 and CSpan 2.
ORV_API uint32_t unictype_Span(const unichar* s, uint32_t mask) { return SpanWalk<true>(s, mask); }
ORV_API uint32_t unictype_CSpan(const unichar* s, uint32_t mask) { return SpanWalk<false>(s, mask); }
