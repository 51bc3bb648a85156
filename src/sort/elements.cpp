// The collation element step: table weights through a handle's pages, contractions, folding of
// following combining marks, expansions, Thai/Lao reordering, Hangul, implicit weights and the
// two binary orders; the exported character queries and unicanon_GetWeight.
#include "ctype/ctype.h"
#include "ctype/hangul.h"
#include "sort/compare.h"
#include "sort/sort_tables.h"

namespace orv {

namespace {

inline bool IsHigh(unichar u) { return (u & 0xFC00u) == 0xD800u; }
inline bool IsLow(unichar u) { return (u & 0xFC00u) == 0xDC00u; }
inline bool IsSurrogate(unichar u) { return (u & 0xF800u) == 0xD800u; }

// Non-spacing unit (an unpaired surrogate's word has no such flag).
inline bool NonSpacing(unichar u) { return (PropOfUnit(u) & kPropNonSpacing) != 0; }

// The handle's entries are searched first, so they override the defaults for the same code. The
// default scan also stops at the first code above u, so defaultExpansions must stay in ascending
// order; the handle's table needs only its 0xFFFF end mark.
const ExpansionEntry* FindExpansion(const UnisortHandle* h, unichar u) {
    if (h->expansionTable != nullptr)
        for (const ExpansionEntry* e = h->expansionTable; e->code != 0xFFFF; ++e)
            if (e->code == u) return e;
    for (const ExpansionEntry* e = defaultExpansions; e->code <= u && e->code != 0xFFFF; ++e)
        if (e->code == u) return e;
    return nullptr;
}

// The consonant list that a reordering vowel at u moves behind, or null.
const unichar* ReorderList(const UnisortHandle* h, unichar u) {
    if (h->reorderTable == nullptr) return nullptr;
    for (const ReorderEntry* r = h->reorderTable; r->code != 0xFFFF; ++r)
        if (r->code == u) return r->consonants;
    return nullptr;
}

// The list ends at its zero unit, so a zero unit in the text matches nothing.
bool InList(const unichar* list, unichar u) {
    for (; *list != 0; ++list)
        if (*list == u) return true;
    return false;
}

// Shared body of unisort_NextElements and unisort_CountElements, so the two always agree.
template <bool kWrite>
int32_t Step(const UnisortHandle* h, const unichar* p, const unichar* end, uint32_t* out,
             int32_t* count) {
    *count = 0;
    // Zero units mean the end of the text, while an ignored character gives a zero count with its
    // units consumed. unisort_IgnorableOrder depends on that difference.
    if (p >= end) return 0;
    unichar u = *p;
    uint32_t fast;
    if (FastElement(h, p, end, &fast)) {
        if (kWrite) out[0] = fast;
        *count = 1;
        return 1;
    }
    if (IsBinaryCollation(h)) {
        // The unit fills the primary half and the lower half stays zero, so equal primaries leave
        // no secondary or tertiary difference.
        if (h->collationId != 260) {  // by code unit
            if (kWrite) out[0] = uint32_t(u) << 16;
            *count = 1;
            return 1;
        }
        // Collation 260 orders by code point. Units below 0xD800 need one element; everything
        // above gets a lead element first, so that U+FFFD (0xFFE0, 0xFFFD) sorts before U+10000
        // (0xFFE1, 0x0000), although its unit is greater than 0xD800.
        if (u < 0xD800u) {
            if (kWrite) out[0] = uint32_t(u) << 16;
            *count = 1;
            return 1;
        }
        if (IsHigh(u) && p + 1 < end && IsLow(p[1])) {
            if (kWrite) {
                // The lead primary is 0xFFE1 plus the plane less one, by unsigned wrap-around, and
                // the second is the low 16 bits of the code point. For 0xD801 0xDC37 (U+10437)
                // they are 0xFFE1 and 0x0437.
                out[0] = (uint32_t(u & 0x3C0u) * 1024u) - 0x1F0000u;
                out[1] = ((uint32_t(u) * 1024u) + (p[1] & 0x3FFu)) << 16;
            }
            *count = 2;
            return 2;
        }
        if (kWrite) {
            out[0] = 0xFFE00000u;
            out[1] = uint32_t(u) << 16;
        }
        *count = 2;
        return 1;
    }

    int32_t consumed = 0;
    uint32_t w = unisort_NextWeight(h, p, end, &consumed);
    if (w == 0) {
        if (IsSurrogate(u) && consumed == 1) return consumed;  // unpaired: no elements
        if (IsHangulSyllable(u)) {
            if (kWrite) {
                *count = unisort_HangulElements(h, u, out);
            } else {
                // Jamo without a table weight give no element in unisort_HangulElements, so the
                // count must leave them out too.
                unichar jamo[4];
                int n = unictfrm_DecomposeHangul(u, jamo);
                for (int i = 0; i < n; ++i)
                    if (UnitWeight(h->pageDirectory, jamo[i]) != 0) ++*count;
            }
            return consumed;
        }
        // A pair is joined to its code point: 0xD840 0xDC00 gives 0x10000 + (0x40 << 10) =
        // 0x20000.
        uint32_t cp = consumed == 2 ? 0x10000u + ((uint32_t(u & 0x3FFu) << 10) | (p[1] & 0x3FFu))
                                    : u;
        // Both branches must give the same count: one element for 0xFFFF, two for any other code
        // point.
        if (kWrite) {
            // Masked and remapped like table weights, so that levels and case order agree.
            *count = unisort_ImplicitElements(cp, out);
            for (int32_t i = 0; i < *count; ++i) out[i] = Finish(h, out[i]);
        } else
            *count = cp == 0xFFFFu ? 1 : 2;
        return consumed;
    }

    switch (TypeOf(w)) {
        case kTypePlain:
            if (kWrite) out[0] = Finish(h, w);
            *count = 1;
            return consumed;
        case kTypeExpands: {
            const ExpansionEntry* e = FindExpansion(h, u);
            // Without an expansion entry the character is consumed with no elements, and so is
            // treated as ignored.
            if (e == nullptr) return consumed;
            // Callers provide room for kMaxElements, so a longer expansion is cut there.
            int32_t n = e->count < kMaxElements ? e->count : kMaxElements;
            if (kWrite)
                for (int32_t i = 0; i < n; ++i) out[i] = Finish(h, e->weights[i]);
            *count = n;
            return consumed;
        }
        case kTypeVariable:
            // A character of this type yields nothing and is left to unisort_IgnorableOrder; the
            // space is the one exception, under its flag.
            if (u == 0x0020 && (h->collationFlags & kFlagSpaceSignificant)) {
                if (kWrite) out[0] = Finish(h, w);
                *count = 1;
            }
            return consumed;
        case kTypeReorders: {
            const unichar* list = ReorderList(h, u);
            // consumed covers the vowel's folded marks as well, so the consonant is looked for
            // after them.
            const unichar* q = p + consumed;
            if (list != nullptr && q < end && InList(list, *q)) {
                int32_t c2 = 0;
                // The consonant takes its own following marks into this step. Its element is
                // written before the vowel's, and one step covers both characters, which is why
                // CommonPrefix must back off from a reordering unit.
                uint32_t w2 = unisort_NextWeight(h, q, end, &c2);
                if (kWrite) {
                    uint32_t e2 = w2 & h->weightMask;
                    if (TypeOf(w2) == kTypeVariant) e2 |= 0x2000u;
                    if (h->collationFlags & kFlagUpperFirst) e2 = Remap(e2);
                    out[0] = e2;
                    out[1] = Finish(h, w);
                }
                *count = 2;
                return consumed + c2;
            }
            if (kWrite) out[0] = Finish(h, w);
            *count = 1;
            return consumed;
        }
        case kTypeVariant:
            // The variant bit is added after Finish; FastEntry does the same, and the two must
            // agree or the table walk would order differently from the full step.
            if (kWrite) out[0] = Finish(h, w) | 0x2000u;
            *count = 1;
            return consumed;
        default:  // type 1 is never left by unisort_NextWeight; 6 and 7 yield nothing
            return consumed;
    }
}

}  // namespace

// Needs p < end. Surrogates are not looked up in the pages: a pair reports two units and weight 0,
// which leads Step to implicit elements, and an unpaired one reports a single unit.
uint32_t unisort_TableWeight(const UnisortHandle* handle, const unichar* p, const unichar* end,
                             int32_t* consumed) {
    unichar u = *p;
    if (IsSurrogate(u)) {
        *consumed = (IsHigh(u) && p + 1 < end && IsLow(p[1])) ? 2 : 1;
        return 0;
    }
    *consumed = 1;
    return UnitWeight(handle->pageDirectory, u);
}

// The first tail that fits wins, not the longest, so the order of tails in the table decides. A
// result of 0 means no match.
uint32_t unisort_MatchContraction(const ContractionEntry* table, const unichar* starter,
                                  const unichar* next, const unichar* end, int32_t* tailLength) {
    *tailLength = 0;
    unichar code = *starter;
    for (const ContractionEntry* e = table; e->code != 0xFFFF; ++e) {
        if (e->code != code) continue;
        for (uint16_t i = 0; i < e->count; ++i) {
            const unichar* tail = e->tails[i].tail;
            int32_t n = tail[0];
            // The length is checked before any unit is read, so the comparison stays within end.
            if (end - next < n) continue;
            int32_t k = 0;
            while (k < n && next[k] == tail[1 + k]) ++k;
            if (k == n) {
                *tailLength = n;
                return e->tails[i].weight;
            }
        }
    }
    return 0;
}

uint32_t unisort_NextWeight(const UnisortHandle* handle, const unichar* p, const unichar* end,
                            int32_t* consumed) {
    int32_t c = 0;
    uint32_t w = unisort_TableWeight(handle, p, end, &c);
    *consumed = c;
    // Without a table weight the character keeps its implicit or jamo elements; following marks
    // are left to make elements of their own.
    if (w == 0) return 0;
    // A mark that starts a step keeps its own weight and does not gather the marks after it.
    if ((w >> 16) == 0 && c == 1 && NonSpacing(*p)) return w;
    // An expanding character's elements come from its expansion, which has no room for a
    // folded secondary: following marks make elements of their own.
    if (TypeOf(w) == kTypeExpands) return w;
    if (TypeOf(w) == kTypeContracts) {
        const unichar* next = p + c;
        // Nothing is left for a tail to match, so the starter drops its type and stands as an
        // ordinary character.
        if (next >= end) return w & kNoTypeMask;
        int32_t tail = 0;
        uint32_t cw = 0;
        // The handle's contractions are tried before the defaults and win over them.
        if (handle->contractionTable != nullptr)
            cw = unisort_MatchContraction(handle->contractionTable, p, next, end, &tail);
        if (cw == 0) cw = unisort_MatchContraction(defaultContractions, p, next, end, &tail);
        // A matched contraction ends the step: marks after its tail are not folded into it.
        if (cw != 0) {
            *consumed = c + tail;
            return cw;
        }
        w &= kNoTypeMask;
    }
    const unichar* q = p + c;
    int32_t k = 0;
    uint32_t m1 = 0;
    while (q < end) {
        unichar u = *q;
        bool halfwidthMark = u == 0xFF9E || u == 0xFF9F;
        if (IsSurrogate(u) || !(halfwidthMark || NonSpacing(u))) break;
        uint32_t m = UnitWeight(handle->pageDirectory, u);
        // Only a weight with no primary can fold into the secondary. Any other unit stops the run
        // and starts the next step.
        if (m == 0 || TypeOf(m) == kTypeVariable || (m >> 16) != 0) break;
        // Folding drops a mark's tertiary value, so a mark with one above 2 ends the run; the
        // half-width voiced marks fold regardless.
        if ((m & 0x1F) > 2 && !halfwidthMark) break;
        if (k == 0) m1 = m;
        ++k;
        ++q;
    }
    *consumed = int32_t(q - p);
    // With secondaries masked off, the marks are still consumed but leave the weight as it was, so
    // an accented letter equals its base.
    if (k == 0 || (handle->weightMask & 0x1FE0u) == 0) return w;
    // Clears the secondary bits (5 to 12) and keeps primary, type and tertiary. A base 0x12340402
    // with one mark 0x000001C2 becomes 0x12340002 | 0x01C0 = 0x123401C2.
    w &= 0xFFFFE01Fu;
    if (k == 1) return w | (m1 & 0xFFE0u);
    unichar result = 0;
    // The first mark is the key and k - 1 is the number of marks after it. When the key is
    // unknown, the first mark alone sets the secondary.
    uint16_t r = unicanon_GetWeight(p + c, k - 1, &result);
    if (r == 0) return w | (m1 & 0xFFE0u);
    uint32_t m3 = UnitWeight(handle->pageDirectory, result);
    if (m3 == 0) w |= m1 & 0xFFE0u;
    // The increment counts in secondary steps of 32. With r = 1 and a result weighing 0x01C2, the
    // secondary becomes 0x20 + 0x01C0 = 0x01E0, one step above the single mark.
    return w | ((uint32_t(r) * 32u) + (m3 & 0x1FE0u));
}

int32_t unisort_HangulElements(const UnisortHandle* handle, unichar syllable, uint32_t* elements) {
    unichar jamo[4];
    int n = unictfrm_DecomposeHangul(syllable, jamo);
    int32_t count = 0;
    for (int i = 0; i < n; ++i) {
        uint32_t w = UnitWeight(handle->pageDirectory, jamo[i]);
        if (w != 0) elements[count++] = Finish(handle, w);
    }
    return count;
}

// The first primary holds the base plus the bits above the low 15, the second the low 15 bits.
// U+4E00 gives 0xFB40, 0xCE00 and U+9FA5 gives 0xFB41, 0x9FA5, so code points with the same base
// sort in numeric order.
int32_t unisort_ImplicitElements(uint32_t cp, uint32_t* elements) {
    if (cp == 0xFFFFu) {
        elements[0] = 0xFFFF1FFFu;
        return 1;
    }
    uint32_t base;
    if ((cp >= 0x4E00 && cp <= 0x9FA5) || (cp >= 0xFA0E && cp <= 0xFA2D))
        base = 0xFB40;
    else if ((cp >= 0x3400 && cp <= 0x4DB5) || (cp >= 0x20000 && cp <= 0x2A6D6))
        base = 0xFB80;
    else
        base = 0xFBC0;
    elements[0] = ((base + (cp >> 15)) << 16) | 0x0402u;
    // The set top bit keeps the second primary from being zero, as for U+20000, whose low 15 bits
    // are all clear.
    elements[1] = (((cp & 0x7FFFu) | 0x8000u) << 16) | 0x0402u;
    return 2;
}

namespace {

// Can a tail of a contraction starting at u begin with a unit that does not fold?
bool HasPlainTail(const ContractionEntry* table, unichar u) {
    if (table == nullptr) return false;
    for (const ContractionEntry* e = table; e->code != 0xFFFF; ++e) {
        if (e->code != u) continue;
        for (uint16_t i = 0; i < e->count; ++i) {
            const unichar* tail = e->tails[i].tail;
            // An empty tail matches before any following unit. A tail that begins with a folding
            // unit does no harm, since TableElement hands that pair of units to the full step.
            if (tail[0] == 0 || !FoldsIntoPrevious(tail[1])) return true;
        }
    }
    return false;
}

// What the element step gives for unit u followed by a unit that cannot fold into it.
uint32_t FastEntry(const UnisortHandle* h, unichar u) {
    if (u == 0) return 0;  // the terminator stays with the full step
    // Tested before the weight, because TableElement looks up the next unit too and must find this
    // value for every unit that may fold.
    if (FoldsIntoPrevious(u)) return kFastFolds;
    uint32_t w = UnitWeight(h->pageDirectory, u);
    if (w == 0) return 0;
    switch (TypeOf(w)) {
        case kTypePlain:
            // An element without a primary goes to the full step: readers tell kFastFolds and
            // kFastSkip from elements by value alone.
            return (w >> 16) != 0 ? Finish(h, w) : 0;
        case kTypeVariant:
            return (w >> 16) != 0 ? Finish(h, w) | 0x2000u : 0;
        case kTypeVariable:
            if (u != 0x0020 || !(h->collationFlags & kFlagSpaceSignificant)) return kFastSkip;
            return (w >> 16) != 0 ? Finish(h, w) : 0;
        case kTypeContracts:
            // Unmatched, a starter keeps its weight without the type.
            if ((w >> 16) == 0 || HasPlainTail(h->contractionTable, u) ||
                HasPlainTail(defaultContractions, u))
                return 0;
            return Finish(h, w & kNoTypeMask);
        // The other types may give several elements or depend on the next unit, which one entry
        // cannot express.
        default:
            return 0;
    }
}

// No table weight for any unit of first..last (a page at a time: most are absent).
bool NoWeights(const PageDirectory* dir, uint32_t first, uint32_t last) {
    for (uint32_t hi = first >> 8; hi <= last >> 8; ++hi) {
        const uint32_t* page = int32_t(hi) <= dir->maxPage ? dir->pages[hi] : nullptr;
        // A page the handle lacks falls back to the default page; absent from both, it holds no
        // weights.
        if (page == nullptr) page = defaultPages[hi];
        if (page == nullptr) continue;
        // The first and last pages are clipped to the range: for 0x4E00..0x9FA5, page 0x9F is read
        // up to 0xA5.
        uint32_t lo = hi == first >> 8 ? first & 0xFFu : 0;
        uint32_t top = hi == last >> 8 ? last & 0xFFu : 0xFFu;
        for (uint32_t u = lo; u <= top; ++u)
            if (PageWeight(page, u) != 0) return false;
    }
    return true;
}

}  // namespace

// The table needs kFastLimit entries and must outlive its use, as the handle keeps the pointer.
// Entries are worked out from the handle's pages, flags and contractions, so set those first and
// fill again after changing them.
void unisort_FillFastTable(UnisortHandle* handle, uint32_t* table) {
    handle->fastTable = nullptr;
    handle->hanImplicit = 0;
    if (IsBinaryCollation(handle) || handle->pageDirectory == nullptr) return;
    for (uint32_t u = 0; u < kFastLimit; ++u) table[u] = FastEntry(handle, unichar(u));
    handle->fastTable = table;
    // One weight in this range is enough to turn the shortcut off, since TableRun then could not
    // order two ideographs by their units.
    handle->hanImplicit = NoWeights(handle->pageDirectory, 0x4E00, 0x9FA5);
}

// elements must have room for kMaxElements. The count can be 0 with units consumed, so callers
// loop until an element appears or the text ends.
int32_t unisort_NextElements(const UnisortHandle* handle, const unichar* p, const unichar* end,
                             uint32_t elements[kMaxElements], int32_t* count) {
    return Step<true>(handle, p, end, elements, count);
}

int32_t unisort_CountElements(const UnisortHandle* handle, const unichar* p, const unichar* end,
                              int32_t* count) {
    return Step<false>(handle, p, end, nullptr, count);
}

}  // namespace orv

using namespace orv;

namespace {

// Type of the table weight of the character at p, or -1 when it has none (or the collation is
// binary).
int32_t QueryType(const UnisortHandle* handle, const unichar* p) {
    if (IsBinaryCollation(handle)) return -1;
    // p[1] is read only after a high surrogate, so the character needs a unit after it in that
    // case, at least a terminating zero.
    const unichar* end = p + (((*p & 0xFC00u) == 0xD800u && p[1] != 0) ? 2 : 1);
    int32_t c = 0;
    uint32_t w = unisort_TableWeight(handle, p, end, &c);
    return w == 0 ? -1 : int32_t(TypeOf(w));
}

}  // namespace

ORV_API int32_t unisort_CharacterExpands(const UnisortHandle* handle, const unichar* p) {
    return QueryType(handle, p) == int32_t(kTypeExpands);
}

ORV_API int32_t unisort_CharacterMayContract(const UnisortHandle* handle, const unichar* p) {
    return QueryType(handle, p) == int32_t(kTypeContracts);
}

ORV_API int32_t unisort_CharacterIsIgnorable(const UnisortHandle* handle, const unichar* p) {
    return QueryType(handle, p) == int32_t(kTypeVariable);
}

// marks holds n + 1 units: the key and the n marks after it. The result is the unit whose weight
// to start from, and the return value is the number of secondary steps to add.
ORV_API uint16_t unicanon_GetWeight(const unichar* marks, int32_t n, unichar* result) {
    bool seen = false;
    // The scan stops at the first key above marks[0], so accentSequences must be in ascending
    // order of key; entries may share a key.
    for (const AccentSequence* a = accentSequences; a->key != 0xFFFF && a->key <= marks[0]; ++a) {
        if (a->key != marks[0]) continue;
        seen = true;
        if ((n == 1 || n == 2) && a->rest[0] == n) {
            int32_t i = 0;
            while (i < n && a->rest[1 + i] == marks[1 + i]) ++i;
            if (i == n) {
                *result = a->result;
                return a->increment;
            }
        }
    }
    // A known first mark with an unlisted sequence, or with more than two marks after it, counts
    // as that mark raised by one step.
    if (seen) {
        *result = marks[0];
        return 1;
    }
    *result = 0xFFFF;
    return 0;
}
