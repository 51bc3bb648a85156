// String comparison under a collation: element streams, the three-level walk with the French
// secondary rule, the final order of ignored characters, and the prefix test.
#include <stdint.h>
#include <string.h>

#include "sort/compare.h"

namespace orv {

namespace {

// kTerminated: a stream of terminated text, which starts without its end (null). It ends at its
// zero unit; the one-unit step at a unit that is not zero reads no further than the unit after
// it; and the real end is found when a full element step first needs it.
template <bool kTerminated>
inline bool AtEnd(const ElementStream* s, const unichar* p) {
    return kTerminated ? *p == 0 : p >= s->end;
}

template <bool kTerminated>
inline const unichar* EndOf(ElementStream* s, const unichar* p) {
    if (kTerminated && s->end == nullptr) {
        const unichar* e = p;
        while (*e != 0) ++e;
        s->end = e;
    }
    return s->end;
}

// An end for the one-unit step at p, which is not at the end. In terminated text that is p + 2:
// the unit after p is there (at worst the zero unit, which folds into nothing, so the step gives
// what it gives at the real end), and p + 2 lies at most just past the zero unit.
template <bool kTerminated>
inline const unichar* StepEnd(const ElementStream* s, const unichar* p) {
    return kTerminated ? p + 2 : s->end;
}

template <bool kTerminated = false>
inline int32_t StreamNextInline(const UnisortHandle* handle, ElementStream* s, int32_t* consumed,
                                uint32_t* element) {
    if (s->head == s->count) {
        if (!AtEnd<kTerminated>(s, s->position) &&
            FastElement(handle, s->position, StepEnd<kTerminated>(s, s->position), element)) {
            *consumed = 1;
            return 1;
        }
        const unichar* p = s->position;
        int32_t n = 0;
        do {
            if (AtEnd<kTerminated>(s, p)) {
                *consumed = 0;
                return 0;
            }
            p += unisort_NextElements(handle, p, EndOf<kTerminated>(s, p), s->queue, &n);
        } while (n == 0);
        s->head = 0;
        s->count = n;
        *consumed = int32_t(p - s->position);
    } else {
        *consumed = 0;
    }
    *element = s->queue[s->head++];
    return 1;
}

}  // namespace

int32_t unisort_StreamNext(const UnisortHandle* handle, ElementStream* s, int32_t* consumed,
                           uint32_t* element) {
    return StreamNextInline(handle, s, consumed, element);
}

int32_t unisort_BothFrenchOrBase(const UnisortHandle* handle, uint32_t sv1, uint32_t sv2) {
    auto qualifies = [handle](uint32_t sv) {
        return sv <= 0x400u ||
               (handle->frenchAccents != nullptr && InAccentSet(handle->frenchAccents, (sv >> 5) & 0xFF));
    };
    return qualifies(sv1) && qualifies(sv2);
}

int32_t unisort_IgnorableOrder(const UnisortHandle* handle, const unichar* s1, const unichar* end1,
                               const unichar* s2, const unichar* end2, int32_t prefixMode) {
    int32_t k1 = 0, k2 = 0;
    bool later = (handle->collationFlags & kFlagLaterIgnorableHigher) != 0;
    // Passes the characters with elements up to the next ignored character (left at s) or the
    // end, counting steps in k and passed characters in c; the ignored character's units, or 0
    // at the end.
    auto toIgnored = [handle](const unichar*& s, const unichar* end, int32_t& k, int32_t& c) {
        for (;;) {
            int32_t count = 0;
            int32_t units = unisort_CountElements(handle, s, end, &count);
            ++k;
            if (units == 0 || count == 0) return units;
            ++c;
            s += units;
        }
    };
    for (;;) {
        int32_t c1 = 0, c2 = 0;
        int32_t n1 = toIgnored(s1, end1, k1, c1);
        int32_t n2 = toIgnored(s2, end2, k2, c2);
        if (n1 == 0) return n2 != 0 ? -1 : 0;
        if (n2 == 0) return c1 < c2 ? 1 : (prefixMode ? 2 : 1);
        if (k1 > k2) return later ? 1 : -1;
        if (k1 < k2) return later ? -1 : 1;
        if (*s1 < *s2) return -1;
        if (*s1 > *s2) return 1;
        s1 += n1;
        s2 += n2;
    }
}

namespace {

// Levels two and three of one pair of elements (steps shared by comparison, prefix test and
// element key comparison).
inline void CompareLower(const UnisortHandle* h, LevelState& st, uint32_t w1, uint32_t w2) {
    uint32_t sv1 = w1 & 0xFFE0u, sv2 = w2 & 0xFFE0u;
    if (st.secondaryOn && st.secondaryActive && sv1 != sv2) {
        st.secondaryResult = sv1 > sv2 ? 1 : -1;
        if (!(st.french && unisort_BothFrenchOrBase(h, sv1, sv2))) st.secondaryActive = false;
        return;
    }
    if (st.tertiaryOn && st.tertiaryResult == 0) {
        uint32_t t1 = w1 & 0x1Fu, t2 = w2 & 0x1Fu;
        if (t1 != t2) st.tertiaryResult = t1 > t2 ? 1 : -1;
    }
}

}  // namespace

int32_t unisort_FrenchSecondaryOrder(const UnisortHandle* handle, const uint32_t* e1,
                                     const uint32_t* e2, int32_t m) {
    FrenchReading r1(handle->frenchAccents, e1, m), r2(handle->frenchAccents, e2, m);
    for (int32_t i = 0; i < m; ++i) {
        uint32_t v1 = r1.Next(), v2 = r2.Next();
        if (v1 != v2) return v1 > v2 ? 1 : -1;
    }
    for (int32_t i = 0; i < m; ++i) {
        uint32_t v1 = e1[i] & 0xFFE0u, v2 = e2[i] & 0xFFE0u;
        if (v1 != v2) return v1 > v2 ? 1 : -1;
    }
    return 0;
}

void LevelState_Init(LevelState& st, const UnisortHandle* h) {
    st.secondaryOn = (h->weightMask & 0x1FE0u) != 0;
    st.tertiaryOn = (h->weightMask & 0x1Fu) != 0;
    st.secondaryActive = true;
    st.french = (h->collationFlags & kFlagFrench) != 0;
    st.secondaryResult = 0;
    st.tertiaryResult = 0;
}

void LevelState_Pair(const UnisortHandle* h, LevelState& st, uint32_t w1, uint32_t w2) {
    CompareLower(h, st, w1, w2);
}

}  // namespace orv

using namespace orv;

namespace {

inline void Init(ElementStream& s, const unichar* p, const unichar* end) {
    s.position = p;
    s.end = end;
    s.head = s.count = 0;
}

template <bool kTerminated = false>
inline bool Exhausted(const ElementStream& s) {
    return AtEnd<kTerminated>(&s, s.position) && s.head == s.count;
}

// How a step of the walk of two streams in step ends.
enum class PairStep {
    kPair,        // an element from each, in w1 and w2
    kBothEnd,     // neither stream yields an element
    kOnlyB,       // stream A yields none, B does
    kAAfterEndB,  // B is exhausted, A yields an element
    kAOnly,       // B has text left but yields no element (only ignored characters), A does
};

// Takes the next element from each stream, as far as they have one; a pair of elements advances
// both positions.
template <bool kTerminated = false>
inline PairStep NextPair(const UnisortHandle* handle, ElementStream& a, ElementStream& b,
                         uint32_t* w1, uint32_t* w2) {
    int32_t c1 = 0, c2 = 0;
    if (Exhausted<kTerminated>(a)) {
        if (Exhausted<kTerminated>(b) || !StreamNextInline<kTerminated>(handle, &b, &c2, w2)) return PairStep::kBothEnd;
        return PairStep::kOnlyB;
    }
    if (Exhausted<kTerminated>(b))
        return StreamNextInline<kTerminated>(handle, &a, &c1, w1) ? PairStep::kAAfterEndB : PairStep::kBothEnd;
    int32_t ra = StreamNextInline<kTerminated>(handle, &a, &c1, w1);
    int32_t rb = StreamNextInline<kTerminated>(handle, &b, &c2, w2);
    if (!ra) return rb ? PairStep::kOnlyB : PairStep::kBothEnd;
    if (!rb) return PairStep::kAOnly;
    a.position += c1;
    b.position += c2;
    return PairStep::kPair;
}

// Skips the common leading units, backed off to a point that no element step crosses: the unit
// there (on either side) is no mark, low surrogate or voiced mark that could fold or pair with
// the unit before it, and neither of the two units before it starts a contraction, nor the one
// before it a reordering or a surrogate pair. Equal text before that point gives equal elements
// on both sides, which leave the level state unchanged.
template <bool kTerminated>
inline int32_t CommonPrefix(const UnisortHandle* h, const unichar* s1, const unichar* s2,
                            int32_t n1, int32_t n2, bool* identical) {
    *identical = false;
    if (IsBinaryCollation(h)) return 0;
    int32_t k = 0;
    if (kTerminated) {
        while (s1[k] == s2[k] && s1[k] != 0) ++k;
        *identical = s1[k] == 0 && s2[k] == 0;
    } else {
        int32_t n = n1 < n2 ? n1 : n2;
        // Four units at a time while both have them, once the first ones agree (most pairs
        // differ there, and need not touch more of their text).
        if (n > 0 && s1[0] == s2[0])
            for (uint64_t x, y; k + 4 <= n; k += 4) {
                memcpy(&x, s1 + k, sizeof x);
                memcpy(&y, s2 + k, sizeof y);
                if (x != y) break;
            }
        while (k < n && s1[k] == s2[k]) ++k;
        *identical = k == n1 && k == n2;
    }
    const uint32_t* table = h->fastTable;
    // A unit with a table entry takes nothing but following marks into its step.
    auto bounded = [table](unichar u) { return u < kFastLimit && table[u] >= kFastSkip; };
    while (k > 0) {
        // A mark before the point was folded into an earlier step, which may still reach past
        // the point (a reordering vowel takes the consonant after its marks): back off over it.
        if ((k < n1 && FoldsIntoPrevious(s1[k])) || (k < n2 && FoldsIntoPrevious(s2[k]))) {
            --k;
            continue;
        }
        if (table != nullptr && bounded(s1[k - 1]) && (k < 2 || bounded(s1[k - 2]))) break;
        if (ReachesNext(h, s1[k - 1]) || FoldsIntoPrevious(s1[k - 1]) ||
            (k >= 2 && StartsContraction(h, s1[k - 2])))
            --k;
        else
            break;
    }
    return k;
}

// The element of the unit at the stream's position from the handle's table: the element,
// kFastSkip for an ignored character, or 0 when the full step is needed (the end, a unit beyond
// the table, or a next unit that may fold into this one).
template <bool kTerminated, class Stream>
inline uint32_t TableElement(const uint32_t* table, const Stream& s) {
    const unichar* p = s.position;
    if (!kTerminated && p >= s.end) return 0;
    unichar u = *p;
    if (u >= kFastLimit) return 0;
    uint32_t e = table[u];
    if (e <= kFastFolds) return 0;
    if (!kTerminated && p + 1 >= s.end) return e;  // terminated: p[1] exists, as u is not 0
    unichar v = p[1];
    if (v < 0x0300) return e;
    if (v < kFastLimit ? table[v] == kFastFolds : FoldsIntoPrevious(v)) return 0;
    return e;
}

// Both streams at an ideograph of U+4E00..U+9FA5 (whose elements no following unit changes),
// given that at least one table look-up failed.
template <bool kTerminated, class Stream>
inline bool HanPair(const Stream& a, const Stream& b, uint32_t e1, uint32_t e2) {
    if (e1 != 0 || e2 != 0) return false;
    if (!kTerminated && (a.position >= a.end || b.position >= b.end)) return false;
    return unichar(*a.position - 0x4E00u) <= 0x9FA5u - 0x4E00u &&
           unichar(*b.position - 0x4E00u) <= 0x9FA5u - 0x4E00u;
}

// Position and end of one side, for the walk before any element step is queued.
struct Span {
    const unichar* position;
    const unichar* end;
};

inline constexpr int32_t kUndecided = 2;

// One-unit elements from the handle's table, the bulk of most texts, in a tight loop: ignored
// characters are passed on each side, equal elements need no level work. Stops, kUndecided,
// where a full element step is needed.
template <bool kTerminated, class Stream>
inline int32_t TableRun(const UnisortHandle* handle, const uint32_t* table, Stream& a, Stream& b,
                        LevelState& st) {
    for (;;) {
        uint32_t e1 = TableElement<kTerminated>(table, a);
        if (e1 == kFastSkip) {
            ++a.position;
            continue;
        }
        uint32_t e2 = TableElement<kTerminated>(table, b);
        if (e2 == kFastSkip) {
            ++b.position;
            continue;
        }
        if (e1 == 0 || e2 == 0) {
            if (!handle->hanImplicit || !HanPair<kTerminated>(a, b, e1, e2)) return kUndecided;
            // Two ideographs of implicit weight: their elements order as the units do.
            unichar u1 = *a.position, u2 = *b.position;
            if (u1 != u2) return u1 > u2 ? 1 : -1;
        } else if (e1 != e2) {
            if ((e1 ^ e2) >> 16) return (e1 >> 16) > (e2 >> 16) ? 1 : -1;
            CompareLower(handle, st, e1, e2);
        }
        ++a.position;
        ++b.position;
    }
}

// All elements of the text from p to end; false when they do not fit in memory.
bool AllElements(const UnisortHandle* h, const unichar* p, const unichar* end, ElementBuffer& out) {
    while (p < end) {
        if (!out.Reserve(kMaxElements)) return false;
        int32_t n = 0;
        p += unisort_NextElements(h, p, end, out.end(), &n);
        out.Grow(n);
    }
    return true;
}

// A secondary difference under the French rule is decided over the whole strings, whose
// elements are read again (as many on each side, with equal primaries). The order of the first
// pair-by-pair walk, `pairwise`, stands only when memory for a long text runs out.
[[gnu::noinline]] int32_t FrenchResult(const UnisortHandle* h, const unichar* s1,
                                       const unichar* end1, const unichar* s2,
                                       const unichar* end2, int32_t pairwise) {
    ElementBuffer e1, e2;
    if (!AllElements(h, s1, end1, e1) || !AllElements(h, s2, end2, e2) || e1.size() != e2.size())
        return pairwise;
    int32_t r = unisort_FrenchSecondaryOrder(h, e1.data(), e2.data(), e1.size());
    return r != 0 ? r : pairwise;
}

// The walk with full element steps, from p1 and p2 on, with the level state so far; kept out
// of line so that the common short walk needs no stream set-up. Terminated strings come without
// their ends (null), which are found where needed.
template <bool kTerminated>
[[gnu::noinline]] int32_t CompareRest(const UnisortHandle* handle, const unichar* s1,
                                      const unichar* end1, const unichar* s2, const unichar* end2,
                                      const unichar* p1, const unichar* p2, LevelState& st) {
    ElementStream a, b;
    Init(a, p1, end1);
    Init(b, p2, end2);
    const uint32_t* table = handle->fastTable;
    for (;;) {
        if (table != nullptr && a.head == a.count && b.head == b.count) {
            int32_t r = TableRun<kTerminated>(handle, table, a, b, st);
            if (r != kUndecided) return r;
        }
        while (a.head == a.count && b.head == b.count && !AtEnd<kTerminated>(&a, a.position) &&
               !AtEnd<kTerminated>(&b, b.position)) {
            uint32_t f1, f2;
            if (!FastElement(handle, a.position, StepEnd<kTerminated>(&a, a.position), &f1) ||
                !FastElement(handle, b.position, StepEnd<kTerminated>(&b, b.position), &f2))
                break;
            if ((f1 ^ f2) >> 16) return (f1 >> 16) > (f2 >> 16) ? 1 : -1;
            if (f1 != f2) CompareLower(handle, st, f1, f2);
            ++a.position;
            ++b.position;
        }
        uint32_t w1 = 0, w2 = 0;
        PairStep step = NextPair<kTerminated>(handle, a, b, &w1, &w2);
        if (step == PairStep::kBothEnd) break;
        if (step == PairStep::kOnlyB) return -1;
        if (step != PairStep::kPair) return 1;
        uint32_t q1 = w1 & 0xFFFF0000u, q2 = w2 & 0xFFFF0000u;
        if (q1 != q2) return q1 > q2 ? 1 : -1;
        CompareLower(handle, st, w1, w2);
    }
    if (st.secondaryResult) {
        if (st.french && handle->frenchAccents != nullptr)
            return FrenchResult(handle, s1, EndOf<kTerminated>(&a, a.position), s2,
                                EndOf<kTerminated>(&b, b.position),
                                st.secondaryResult);
        return st.secondaryResult;
    }
    if (st.tertiaryResult) return st.tertiaryResult;
    if (handle->collationFlags & kFlagNoIgnorableOrder) return 0;
    return unisort_IgnorableOrder(handle, s1, EndOf<kTerminated>(&a, a.position), s2,
                                  EndOf<kTerminated>(&b, b.position), 0);
}

// kTerminated: the strings end at their zero units, and the lengths are not known. The walk
// over the handle's table needs no end (it stops at the zero unit, which has no table element),
// and the full walk after it finds an end only where an element step needs one.
template <bool kTerminated>
int32_t Compare(const UnisortHandle* handle, const unichar* s1, int32_t length1,
                const unichar* s2, int32_t length2) {
    bool identical = false;
    int32_t skip = CommonPrefix<kTerminated>(handle, s1, s2, length1, length2, &identical);
    if (identical) return 0;  // equal at every level and in their ignored characters
    LevelState st;
    LevelState_Init(st, handle);
    Span a{s1 + skip, kTerminated ? nullptr : s1 + length1};
    Span b{s2 + skip, kTerminated ? nullptr : s2 + length2};
    if (handle->fastTable != nullptr) {
        int32_t r = TableRun<kTerminated>(handle, handle->fastTable, a, b, st);
        if (r != kUndecided) return r;
    }
    return CompareRest<kTerminated>(handle, s1, a.end, s2, b.end, a.position, b.position, st);
}

}  // namespace

ORV_API int32_t unisort_DataCompare(const UnisortHandle* handle, const unichar* s1,
                                    int32_t length1, const unichar* s2, int32_t length2) {
    return Compare<false>(handle, s1, length1 > 0 ? length1 : 0, s2, length2 > 0 ? length2 : 0);
}

// The lengths of unistrlen, found while walking rather than by a pass of their own.
ORV_API int32_t unisort_StringCompare(const UnisortHandle* handle, const unichar* s1,
                                      const unichar* s2) {
    return Compare<true>(handle, s1, INT32_MAX, s2, INT32_MAX);
}

ORV_API int32_t unisort_DataPrefix(const UnisortHandle* handle, const unichar* data,
                                   int32_t dataLength, const unichar* prefix,
                                   int32_t prefixLength) {
    ElementStream a, b;
    if (dataLength < 0) dataLength = 0;
    if (prefixLength < 0) prefixLength = 0;
    Init(a, data, data + dataLength);
    Init(b, prefix, prefix + prefixLength);
    LevelState st;
    LevelState_Init(st, handle);
    // The end of either walk: a prefix when the levels agree and the ignored characters of the
    // prefix are those of the data, at the same places.
    auto endStep = [&]() -> int32_t {
        if (st.secondaryResult || st.tertiaryResult) return 0;
        if (handle->collationFlags & kFlagNoIgnorableOrder) return 1;
        int32_t r = unisort_IgnorableOrder(handle, data, data + dataLength, prefix,
                                           prefix + prefixLength, 1);
        return r == 0 || r == 2 ? 1 : 0;
    };
    for (;;) {
        uint32_t w1 = 0, w2 = 0;
        switch (NextPair(handle, a, b, &w1, &w2)) {
            case PairStep::kBothEnd:
            case PairStep::kAOnly:
                return endStep();
            case PairStep::kOnlyB:
                return 0;
            case PairStep::kAAfterEndB:  // the prefix is used up, and its levels agree
                return (st.secondaryResult == 0 && st.tertiaryResult == 0) ? 1 : 0;
            case PairStep::kPair:
                break;
        }
        if ((w1 & 0xFFFF0000u) != (w2 & 0xFFFF0000u)) return 0;
        CompareLower(handle, st, w1, w2);
    }
}
