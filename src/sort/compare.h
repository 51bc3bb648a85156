// Comparison internals shared by string comparison and sort keys: element streams and the
// secondary/tertiary state of one comparison.
#pragma once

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

// An ASCII unit whose elements do not depend on its neighbours (plain, variable or variant
// weight; no contraction, expansion or reordering).
inline bool AsciiIsPlain(const UnisortHandle* h, unichar u) {
    int32_t c = 0;
    uint32_t t = TypeOf(unisort_TableWeight(h, &u, &u + 1, &c));
    return t == kTypePlain || t == kTypeVariable || t == kTypeVariant;
}

}  // namespace orv
