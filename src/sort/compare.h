// Comparison internals shared by string comparison and sort keys: element streams and the
// secondary/tertiary state of one comparison.
#pragma once

#include <string.h>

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

// The French reading of the secondary values (e >> 5) & 0x7FF of n elements, value by value:
// the runs of French accents, with the neutral values (0x20, or carrying type bits) among and
// after them, read backwards; other values stay in place and end a run. A run starts at an
// accent after an other value, or at the start when the first value that is not neutral is an
// accent. Comparing two readings value by value orders strings as the group key does, and it is
// an order of whole strings (transitive), which a rule deciding pair by pair where accent
// differences stop being French is not.
class FrenchReading {
public:
    FrenchReading(const uint32_t* set, const uint32_t* e, int32_t n) : set_(set), e_(e), n_(n) {
        int32_t f = 0;
        while (f < n && Neutral(At(f))) ++f;
        if (f < n && Accent(At(f))) end_ = RunEnd(f);
    }
    uint32_t Next() {
        if (i_ > end_ && Accent(At(i_))) {
            start_ = i_;
            end_ = RunEnd(i_);
        }
        uint32_t v = i_ <= end_ ? At(start_ + end_ - i_) : At(i_);
        ++i_;
        return v;
    }

private:
    uint32_t At(int32_t i) const { return (e_[i] >> 5) & 0x7FFu; }
    static bool Neutral(uint32_t v) { return v == 0x20 || v > 0xFF; }
    bool Accent(uint32_t v) const { return !Neutral(v) && InAccentSet(set_, v); }
    int32_t RunEnd(int32_t from) const {
        while (from < n_ && (Neutral(At(from)) || Accent(At(from)))) ++from;
        return from - 1;
    }
    const uint32_t* set_;
    const uint32_t* e_;
    int32_t n_;
    int32_t i_ = 0, start_ = 0, end_ = -1;  // the current run is start_..end_
};

// A string's elements, on the stack while they fit, else in a block that grows.
class ElementBuffer {
public:
    ElementBuffer() = default;
    ElementBuffer(const ElementBuffer&) = delete;
    ElementBuffer& operator=(const ElementBuffer&) = delete;
    ~ElementBuffer() {
        if (data_ != stack_) unimem_Free(data_);
    }
    // Room for n more elements at end(); false when the block cannot grow.
    bool Reserve(int32_t n) {
        if (size_ + n <= capacity_) return true;
        int32_t capacity = capacity_;
        while (capacity < size_ + n) {
            if (capacity >= (1 << 28)) return false;  // the block's bytes must fit 32 bits
            capacity *= 2;
        }
        uint32_t* block = static_cast<uint32_t*>(
            data_ == stack_ ? unimem_Alloc(uint32_t(capacity) * 4u)
                            : unimem_Realloc(data_, uint32_t(capacity) * 4u));
        if (block == nullptr) return false;
        if (data_ == stack_) memcpy(block, stack_, size_t(size_) * 4u);
        data_ = block;
        capacity_ = capacity;
        return true;
    }
    uint32_t* end() { return data_ + size_; }
    void Grow(int32_t n) { size_ += n; }
    void Push(uint32_t e) { data_[size_++] = e; }
    const uint32_t* data() const { return data_; }
    uint32_t* data() { return data_; }
    int32_t size() const { return size_; }

private:
    static constexpr int32_t kStack = 256;
    uint32_t stack_[kStack];
    uint32_t* data_ = stack_;
    int32_t size_ = 0, capacity_ = kStack;
};

// The secondary order under the French rule of two element sequences of m elements each, with
// equal primaries: their French readings compared, then (readings equal) the values as they
// stand. The handle has a French accent set.
int32_t unisort_FrenchSecondaryOrder(const UnisortHandle* handle, const uint32_t* e1,
                                     const uint32_t* e2, int32_t m);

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
