// Sort keys: the element key (size, construction, comparison), the hash key, and the group key
// whose big-endian units order strings by plain byte comparison.
#include "sort/compare.h"

using namespace orv;

namespace {

constexpr int32_t kMaxRecords = 24;   // ignored characters recorded in a key
constexpr uint32_t kSeparator = 3;    // between the elements and the ignored part

inline bool KeepsIgnorables(const UnisortHandle* h) {
    return (h->collationFlags & kFlagNoIgnorableOrder) == 0;
}

// Walks the element steps of p..end: elements(e, n) for a step with elements (false stops the
// walk, and then the result is false), ignored(step, unit) for one without, where step counts
// the steps before it. A unit of one element is taken from the handle's table inline.
template <class Elements, class Ignored>
inline bool WalkSteps(const UnisortHandle* h, const unichar* p, const unichar* end,
                      Elements&& elements, Ignored&& ignored) {
    for (int32_t step = 0; p < end; ++step) {
        uint32_t e[kMaxElements];
        int32_t n = 0;
        if (FastElement(h, p, end, e)) {
            n = 1;
            ++p;
        } else {
            const unichar* at = p;
            p += unisort_NextElements(h, p, end, e, &n);
            if (n == 0) {
                ignored(step, *at);
                continue;
            }
        }
        if (!elements(e, n)) return false;
    }
    return true;
}

}  // namespace

ORV_API int32_t unisort_SortkeySize(const UnisortHandle* handle, const unichar* str, int32_t* size) {
    const unichar* p = str;
    const unichar* end = str + unistrlen(str);
    bool keep = KeepsIgnorables(handle);
    int32_t total = 0;
    bool ignored = false;
    while (p < end) {
        int32_t n = 0;
        p += unisort_CountElements(handle, p, end, &n);
        if (n > 0) {
            total += n;
        } else if (keep) {
            ++total;
            ignored = true;
        }
    }
    *size = total + (ignored ? 1 : 0);
    return ORV_OK;
}

ORV_API int32_t unisort_SortkeyConstruct(const UnisortHandle* handle, const unichar* str,
                                         uint32_t* key, int32_t capacity, int32_t* length) {
    *length = 0;
    bool keep = KeepsIgnorables(handle);
    uint32_t records[kMaxRecords];
    int32_t kept = 0, pos = 0;
    bool fits = WalkSteps(
        handle, str, str + unistrlen(str),
        [&](const uint32_t* e, int32_t n) {
            for (int32_t i = 0; i < n; ++i) {
                if (pos >= capacity) return false;
                key[pos++] = e[i];
            }
            *length += n;
            return true;
        },
        [&](int32_t step, unichar u) {
            if (keep && kept < kMaxRecords) records[kept++] = (uint32_t(step) << 16) | u;
        });
    if (!fits) return ORV_E_SORTKEY_TOO_SMALL;
    if (kept > 0) {
        if (pos >= capacity) return ORV_E_SORTKEY_TOO_SMALL;
        key[pos++] = kSeparator;
        for (int32_t i = 0; i < kept; ++i) {
            if (pos >= capacity) return ORV_E_SORTKEY_TOO_SMALL;
            key[pos++] = records[i];
        }
        *length += kept + 1;
    }
    return ORV_OK;
}

ORV_API int32_t unisort_SortkeyCompare(const UnisortHandle* handle, const uint32_t* key1,
                                       int32_t length1, const uint32_t* key2, int32_t length2) {
    if (length1 <= 0) return length2 > 0 ? -1 : 0;
    if (length2 <= 0) return 1;
    int32_t m1 = 0, m2 = 0;
    while (m1 < length1 && key1[m1] != kSeparator) ++m1;
    while (m2 < length2 && key2[m2] != kSeparator) ++m2;
    LevelState st;
    LevelState_Init(st, handle);
    int32_t i = 0;
    for (; i < m1; ++i) {
        if (i == m2) return 1;
        uint32_t w1 = key1[i], w2 = key2[i];
        uint32_t p1 = w1 & 0xFFFF0000u, p2 = w2 & 0xFFFF0000u;
        if (p1 != p2) return p1 > p2 ? 1 : -1;
        LevelState_Pair(handle, st, w1, w2);
    }
    if (i < m2) return -1;
    if (st.secondaryResult && st.french && handle->frenchAccents != nullptr)
        return unisort_FrenchSecondaryOrder(handle, key1, key2, m1);
    if (st.secondaryResult) return st.secondaryResult;
    if (st.tertiaryResult) return st.tertiaryResult;
    if (handle->collationFlags & kFlagNoIgnorableOrder) return 0;
    bool has1 = m1 < length1, has2 = m2 < length2;
    if (!has1) return has2 ? -1 : 0;
    if (!has2) return 1;
    bool later = (handle->collationFlags & kFlagLaterIgnorableHigher) != 0;
    for (int32_t a = m1 + 1, b = m2 + 1;; ++a, ++b) {
        if (a >= length1) return b < length2 ? -1 : 0;
        if (b >= length2) return 1;
        uint32_t s1 = key1[a] >> 16, s2 = key2[b] >> 16;
        if (s1 > s2) return later ? 1 : -1;
        if (s1 < s2) return later ? -1 : 1;
        uint32_t u1 = key1[a] & 0xFFFF, u2 = key2[b] & 0xFFFF;
        if (u1 != u2) return u1 < u2 ? -1 : 1;
    }
}

ORV_API int32_t unisort_SortkeyElmtCompare(const UnisortHandle* handle, uint32_t e1, uint32_t e2) {
    if (handle == nullptr) return 0;
    return e1 > e2 ? 1 : e1 < e2 ? -1 : 0;
}

ORV_API uint32_t unisort_HashkeyConstruct(const UnisortHandle* handle, const unichar* str,
                                          int32_t length) {
    if (length <= 0) return 0;
    bool keep = KeepsIgnorables(handle);
    uint32_t sum = 0, records = 0;
    int32_t kept = 0;
    WalkSteps(
        handle, str, str + length,
        [&](const uint32_t* e, int32_t n) {
            for (int32_t i = 0; i < n; ++i) sum += e[i];
            return true;
        },
        [&](int32_t step, unichar u) {
            if (keep && kept < kMaxRecords) {
                records += (uint32_t(step) << 16) | u;
                ++kept;
            }
        });
    return kept > 0 ? sum + kSeparator + records : sum;
}

namespace {

// Writes the units of a group key. Unchecked (the key surely fits), each unit goes straight
// into big-endian byte order. Checked (it may not), every unit written is tested against the
// capacity (false once the position has reached it) and stays in host order until the key is
// complete, so that a key that does not fit is left as the units written so far.
template <bool kChecked>
class GroupWriter {
public:
    GroupWriter(uint16_t* key, int32_t capacity) : key_(key), capacity_(capacity) {}
    bool Put(uint32_t v) {
        if (kChecked) {
            if (pos_ >= capacity_) return false;
            key_[pos_++] = uint16_t(v);
            return pos_ < capacity_;
        }
        uint8_t* bytes = reinterpret_cast<uint8_t*>(key_ + pos_++);
        bytes[0] = uint8_t(v >> 8);
        bytes[1] = uint8_t(v);
        return true;
    }
    // Puts a complete checked key into big-endian byte order.
    void Finish() {
        const uint16_t probe = 1;
        if (kChecked && *reinterpret_cast<const uint8_t*>(&probe) == 1)
            i18nswap_SwapShortArray(key_, pos_);
    }
    int32_t pos_ = 0;

private:
    uint16_t* key_;
    int32_t capacity_;
};

// The sections of a group key from the element key's main part e[0..m) and its r records.
template <bool kChecked>
bool WriteGroupKey(const UnisortHandle* h, const uint32_t* e, int32_t m, const uint32_t* records,
                   int32_t r, GroupWriter<kChecked>& out) {
    for (int32_t i = 0; i < m; ++i)
        if (!out.Put(e[i] >> 16)) return false;
    if (h->weightMask & 0x1FE0u) {
        bool french = (h->collationFlags & kFlagFrench) != 0;
        int32_t first = 0;
        if (french)
            while (first < m && ((e[first] >> 5) & 0x7FF) <= 0x20) ++first;
        if (french && h->frenchAccents != nullptr) {
            FrenchReading reading(h->frenchAccents, e + first, m - first);
            for (int32_t i = first; i < m; ++i)
                if (!out.Put(reading.Next())) return false;
        } else {
            int32_t lastHigh = out.pos_;
            for (int32_t i = first; i < m; ++i) {
                uint32_t v = (e[i] >> 5) & 0x7FF;
                if (!out.Put(v)) return false;
                if (v > 0x20) lastHigh = out.pos_;
            }
            if (!french) out.pos_ = lastHigh;  // trailing values of 0x20 or below are dropped
        }
    }
    if (h->weightMask & 0x1Fu) {
        int32_t lastHigh = out.pos_;
        for (int32_t i = 0; i < m; ++i) {
            uint32_t v = e[i] & 0x1F;
            if (!out.Put(v)) return false;
            if (v > 2) lastHigh = out.pos_;
        }
        out.pos_ = lastHigh;
    }
    if (r > 0) {
        bool later = (h->collationFlags & kFlagLaterIgnorableHigher) != 0;
        if (!out.Put(1)) return false;
        for (int32_t i = 0; i < r; ++i) {
            uint32_t step = records[i] >> 16;
            if (!out.Put(later ? step : 0xFFFF - step)) return false;
            if (!out.Put(records[i] & 0xFFFF)) return false;
        }
    }
    return true;
}

}  // namespace

// Two passes: the elements into a buffer (on the stack while they fit), then the sections.
ORV_API int32_t unisort_GroupSortkeyConstruct(const UnisortHandle* handle, const unichar* str,
                                              uint16_t* key, int32_t capacity, int32_t* length) {
    *length = 0;
    if (str == nullptr) return ORV_OK;
    ElementBuffer e;
    bool keep = KeepsIgnorables(handle);
    uint32_t records[kMaxRecords];
    int32_t kept = 0;
    bool stored = WalkSteps(
        handle, str, str + unistrlen(str),
        [&](const uint32_t* elements, int32_t n) {
            if (!e.Reserve(n)) return false;
            for (int32_t i = 0; i < n; ++i) e.Push(elements[i]);
            return true;
        },
        [&](int32_t step, unichar u) {
            if (keep && kept < kMaxRecords) records[kept++] = (uint32_t(step) << 16) | u;
        });
    if (!stored) return ORV_E_NO_MEMORY;
    int32_t m = e.size();
    // No unit is written at or beyond 3m + 2r + 1, so a larger key needs no position checks.
    if (int64_t(capacity) > 3 * int64_t(m) + 2 * int64_t(kept) + 1) {
        GroupWriter<false> out(key, capacity);
        WriteGroupKey(handle, e.data(), m, records, kept, out);
        *length = out.pos_;
        return ORV_OK;
    }
    GroupWriter<true> out(key, capacity);
    if (!WriteGroupKey(handle, e.data(), m, records, kept, out)) return ORV_E_SORTKEY_TOO_SMALL;
    out.Finish();
    *length = out.pos_;
    return ORV_OK;
}
