// Comparison internals shared by string comparison and sort keys: element streams and the
// secondary/tertiary state of one comparison.
#pragma once

#include "ctype/ctype.h"
#include "sort/sort_tables.h"

namespace orv {

struct ElementStream {
    const unichar* position;  // next unread unit
    const unichar* end;
    uint32_t queue[kMaxElements];  // pending elements of the last step
    int32_t head, count;
};

struct LevelState {
    bool secondaryOn, tertiaryOn, secondaryActive, french;
    int32_t secondaryResult, tertiaryResult;
};

void LevelState_Init(LevelState& st, const UnisortHandle* h);
// Records the secondary or tertiary difference of one pair of elements with equal primaries.
void LevelState_Pair(const UnisortHandle* h, LevelState& st, uint32_t w1, uint32_t w2);

int32_t unisort_StreamNext(const UnisortHandle* handle, ElementStream* stream, int32_t* consumed,
                           uint32_t* element);
int32_t unisort_IgnorableOrder(const UnisortHandle* handle, const unichar* s1, const unichar* end1,
                               const unichar* s2, const unichar* end2, int32_t prefixMode);
int32_t unisort_BothFrenchOrBase(const UnisortHandle* handle, uint32_t sv1, uint32_t sv2);

// A unit that an element step starting before it may take in: a mark, a low surrogate or a
// half-width voiced mark.
inline bool FoldsIntoPrevious(unichar u) {
    if (u < 0x0300) return false;
    if ((u & 0xFC00u) == 0xDC00u || u == 0xFF9E || u == 0xFF9F) return true;
    return (PropOfUnit(u) & kPropNonSpacing) != 0;
}

inline bool StartsContraction(const UnisortHandle* h, unichar u) {
    return (u & 0xF800u) != 0xD800u && TypeOf(UnitWeight(h->pageDirectory, u)) == kTypeContracts;
}

// A unit whose element step may take in the unit after it, whatever that is.
inline bool ReachesNext(const UnisortHandle* h, unichar u) {
    if ((u & 0xFC00u) == 0xD800u) return true;
    if ((u & 0xFC00u) == 0xDC00u) return false;
    uint32_t t = TypeOf(UnitWeight(h->pageDirectory, u));
    return t == kTypeContracts || t == kTypeReorders;
}

}  // namespace orv
