// Sort keys: the element key (size, construction, comparison), the hash key, and the group key
// whose big-endian units order strings by plain byte comparison.
#include "sort/compare.h"

using namespace orv;

namespace {

constexpr int32_t kMaxRecords = 24;   // ignored characters recorded in a key
constexpr uint32_t kSeparator = 3;    // between the elements and the ignored part
constexpr int32_t kStackKey = 256;    // element key entries kept on the stack for a group key

inline bool KeepsIgnorables(const UnisortHandle* h) {
    return (h->collationFlags & kFlagNoIgnorableOrder) == 0;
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
    const unichar* p = str;
    const unichar* end = str + unistrlen(str);
    bool keep = KeepsIgnorables(handle);
    uint32_t records[kMaxRecords];
    int32_t kept = 0, steps = 0, pos = 0;
    while (p < end) {
        uint32_t e[kMaxElements];
        int32_t n = 0;
        const unichar* at = p;
        p += unisort_NextElements(handle, p, end, e, &n);
        if (n > 0) {
            for (int32_t i = 0; i < n; ++i) {
                if (pos >= capacity) return ORV_E_SORTKEY_TOO_SMALL;
                key[pos++] = e[i];
            }
            *length += n;
        } else if (keep && kept < kMaxRecords) {
            records[kept++] = (uint32_t(steps) << 16) | *at;
        }
        ++steps;
    }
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
    const unichar* p = str;
    const unichar* end = str + length;
    bool keep = KeepsIgnorables(handle);
    uint32_t sum = 0, records = 0;
    int32_t kept = 0, steps = 0;
    while (p < end) {
        uint32_t e[kMaxElements];
        int32_t n = 0;
        const unichar* at = p;
        p += unisort_NextElements(handle, p, end, e, &n);
        for (int32_t i = 0; i < n; ++i) sum += e[i];
        if (n == 0 && keep && kept < kMaxRecords) {
            records += (uint32_t(steps) << 16) | *at;
            ++kept;
        }
        ++steps;
    }
    return kept > 0 ? sum + kSeparator + records : sum;
}

ORV_API int32_t unisort_GroupSortkeyConstruct(const UnisortHandle* handle, const unichar* str,
                                              uint16_t* key, int32_t capacity, int32_t* length) {
    *length = 0;
    if (str == nullptr) return ORV_OK;
    // Most keys fit the stack buffer: build there first, and size the string only when not.
    uint32_t stack[kStackKey];
    uint32_t* e = stack;
    auto done = [&](int32_t result) {
        if (e != stack) unimem_Free(e);
        return result;
    };
    int32_t n = 0;
    int32_t rc = unisort_SortkeyConstruct(handle, str, e, kStackKey, &n);
    if (rc == ORV_E_SORTKEY_TOO_SMALL) {
        int32_t size = 0;
        rc = unisort_SortkeySize(handle, str, &size);
        if (rc != ORV_OK) return rc;
        e = static_cast<uint32_t*>(unimem_Alloc(uint32_t(size) * 4u));
        if (e == nullptr) return ORV_E_NO_MEMORY;
        rc = unisort_SortkeyConstruct(handle, str, e, size, &n);
    }
    if (rc != ORV_OK) return done(rc);
    int32_t m = 0;
    while (m < n && e[m] != kSeparator) ++m;
    int32_t r = m < n ? n - m - 1 : 0;

    int32_t pos = 0;
    // Writes one unit; false when the position has reached the capacity.
    auto put = [&](uint32_t v) {
        if (pos >= capacity) return false;
        key[pos++] = uint16_t(v);
        return pos < capacity;
    };
    for (int32_t i = 0; i < m; ++i)
        if (!put(e[i] >> 16)) return done(ORV_E_SORTKEY_TOO_SMALL);
    if (handle->weightMask & 0x1FE0u) {
        bool french = (handle->collationFlags & kFlagFrench) != 0;
        int32_t first = 0;
        if (french)
            while (first < m && ((e[first] >> 5) & 0x7FF) <= 0x20) ++first;
        int32_t lastHigh = pos;
        if (french && handle->frenchAccents != nullptr) {
            FrenchReading reading(handle->frenchAccents, e + first, m - first);
            for (int32_t i = first; i < m; ++i)
                if (!put(reading.Next())) return done(ORV_E_SORTKEY_TOO_SMALL);
        } else {
            for (int32_t i = first; i < m; ++i) {
                uint32_t v = (e[i] >> 5) & 0x7FF;
                if (!put(v)) return done(ORV_E_SORTKEY_TOO_SMALL);
                if (v > 0x20) lastHigh = pos;
            }
            if (!french) pos = lastHigh;  // trailing values of 0x20 or below are dropped
        }
    }
    if (handle->weightMask & 0x1Fu) {
        int32_t lastHigh = pos;
        for (int32_t i = 0; i < m; ++i) {
            uint32_t v = e[i] & 0x1F;
            if (!put(v)) return done(ORV_E_SORTKEY_TOO_SMALL);
            if (v > 2) lastHigh = pos;
        }
        pos = lastHigh;
    }
    if (r > 0) {
        bool later = (handle->collationFlags & kFlagLaterIgnorableHigher) != 0;
        if (!put(1)) return done(ORV_E_SORTKEY_TOO_SMALL);
        for (int32_t i = 0; i < r; ++i) {
            uint32_t rec = e[m + 1 + i];
            uint32_t step = rec >> 16;
            if (!put(later ? step : 0xFFFF - step)) return done(ORV_E_SORTKEY_TOO_SMALL);
            if (!put(rec & 0xFFFF)) return done(ORV_E_SORTKEY_TOO_SMALL);
        }
    }
    *length = pos;
    const uint16_t probe = 1;
    if (*reinterpret_cast<const uint8_t*>(&probe) == 1) i18nswap_SwapShortArray(key, pos);
    return done(ORV_OK);
}
