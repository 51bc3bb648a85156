// UTF-16 counterparts of the standard string functions. They work on code units; only the two
// scalar comparisons look at surrogates, to order strings by code point.
#include <atomic>
#include <cstring>

#include "frame.h"
#include "frame/kernels/unistr_kernels.h"

namespace orv {

uint32_t StrLen_Portable(const unichar* s) {
    uint32_t n = 0;
    while (s[n] != 0) ++n;
    return n;
}

uint32_t StrDiff_Portable(const unichar* s1, const unichar* s2) {
    uint32_t i = 0;
    while (s1[i] == s2[i] && s1[i] != 0) ++i;
    return i;
}

}  // namespace orv

namespace {

// The scans for this processor. unistrlen is called on many short strings: rather than a call
// through a pointer (or a guarded local static), it tests one flag and jumps to its scan
// directly. The flag is set on the first call (threads that race store the same value).
enum class Scan : uint8_t { kUnknown, kPortable, kSse2 };
std::atomic<Scan> gScan{Scan::kUnknown};

[[gnu::noinline]] Scan ChooseScan() {
    Scan k = Scan::kPortable;
#if ORV_X86_KERNELS
    if (orv::CpuHas(orv::kCpuSse2)) k = Scan::kSse2;
#endif
    gScan.store(k, std::memory_order_relaxed);
    return k;
}

// The length where the flag does not name the kernel: the portable twin, or the first call.
[[gnu::noinline]] uint32_t StrLenOther(const unichar* s);

inline uint32_t StrLen(const unichar* s) {
#if ORV_X86_KERNELS
    if (__builtin_expect(gScan.load(std::memory_order_relaxed) == Scan::kSse2, 1)) return orv::StrLen_Sse2(s);
#endif
    return StrLenOther(s);
}

uint32_t StrLenOther(const unichar* s) {
    if (gScan.load(std::memory_order_relaxed) == Scan::kUnknown && ChooseScan() != Scan::kPortable) return StrLen(s);
    return orv::StrLen_Portable(s);
}

using StrDiffFn = uint32_t (*)(const unichar*, const unichar*);

// The comparisons' scan, chosen on first use.
StrDiffFn StrDiff() {
    static const StrDiffFn fn = [] {
#if ORV_X86_KERNELS
        if (orv::CpuHas(orv::kCpuSse2)) return &orv::StrDiff_Sse2;
#endif
        return &orv::StrDiff_Portable;
    }();
    return fn;
}

// Remaps a unit so that plain comparison gives code point order: surrogates after U+FFFF.
inline int32_t ScalarOrder(uint32_t u) {
    if (u >= 0xD800 && u <= 0xDFFF) return int32_t(u + 0x2000);
    if (u >= 0xE000) return int32_t(u - 0x800);
    return int32_t(u);
}

inline int32_t Sign(uint32_t a, uint32_t b) { return a > b ? 1 : -1; }

// Index of the first unit where the strings differ or both end; reads at most n units.
inline uint32_t FirstDifference(const unichar* s1, const unichar* s2, uint32_t n) {
    uint32_t i = 0;
    while (i < n && s1[i] == s2[i] && s1[i] != 0) ++i;
    return i;
}

}  // namespace

ORV_API unichar* unistrcpy(unichar* dst, const unichar* src) {
    std::memcpy(dst, src, (unistrlen(src) + 1) * sizeof(unichar));
    return dst;
}

ORV_API unichar* unistrncpy(unichar* dst, const unichar* src, uint32_t n) {
    uint32_t i = 0;
    for (; i < n && src[i] != 0; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}

ORV_API unichar* unistrncpynozip(unichar* dst, const unichar* src, uint32_t n) {
    uint32_t i = 0;
    for (; i < n && src[i] != 0; ++i) dst[i] = src[i];
    if (i < n) dst[i] = 0;
    return dst;
}

ORV_API unichar* unistrcat(unichar* dst, const unichar* src) {
    unistrcpy(dst + unistrlen(dst), src);
    return dst;
}

ORV_API unichar* unistrncat(unichar* dst, const unichar* src, uint32_t n) {
    unistrncpynozip(dst + unistrlen(dst), src, n);
    return dst;
}

ORV_API int32_t unistrcmp(const unichar* s1, const unichar* s2) {
    const uint32_t i = StrDiff()(s1, s2);
    if (s1[i] == s2[i]) return 0;
    return Sign(s1[i], s2[i]);
}

ORV_API int32_t unistrncmp(const unichar* s1, const unichar* s2, uint32_t n) {
    uint32_t i = FirstDifference(s1, s2, n);
    if (i == n || s1[i] == s2[i]) return 0;
    return Sign(s1[i], s2[i]);
}

ORV_API int32_t unistrcmpscalar(const unichar* s1, const unichar* s2) {
    uint32_t i = StrDiff()(s1, s2);
    if (s1[i] == s2[i]) return 0;
    return ScalarOrder(s1[i]) > ScalarOrder(s2[i]) ? 1 : -1;
}

ORV_API int32_t unistrncmpscalar(const unichar* s1, const unichar* s2, uint32_t n) {
    uint32_t i = FirstDifference(s1, s2, n);
    if (i == n || s1[i] == s2[i]) return 0;
    return ScalarOrder(s1[i]) > ScalarOrder(s2[i]) ? 1 : -1;
}

ORV_API unichar* unistrchr(const unichar* s, uint32_t c) {
    const unichar u = unichar(c);
    if (u == 0) return nullptr;
    for (; *s != 0; ++s)
        if (*s == u) return const_cast<unichar*>(s);
    return nullptr;
}

ORV_API unichar* unistrrchr(const unichar* s, uint32_t c) {
    const unichar u = unichar(c);
    const unichar* last = nullptr;
    if (u == 0) return nullptr;
    for (; *s != 0; ++s)
        if (*s == u) last = s;
    return const_cast<unichar*>(last);
}

namespace {
inline bool Contains(const unichar* set, unichar u) {
    for (; *set != 0; ++set)
        if (*set == u) return true;
    return false;
}
}  // namespace

ORV_API uint32_t unistrspn(const unichar* s, const unichar* accept) {
    uint32_t n = 0;
    while (s[n] != 0 && Contains(accept, s[n])) ++n;
    return n;
}

ORV_API uint32_t unistrcspn(const unichar* s, const unichar* reject) {
    uint32_t n = 0;
    while (s[n] != 0 && !Contains(reject, s[n])) ++n;
    return n;
}

ORV_API unichar* unistrpbrk(const unichar* s, const unichar* accept) {
    for (; *s != 0; ++s)
        if (Contains(accept, *s)) return const_cast<unichar*>(s);
    return nullptr;
}

ORV_API unichar* unistrstr(const unichar* haystack, const unichar* needle) {
    const uint32_t hl = unistrlen(haystack), nl = unistrlen(needle);
    if (nl > hl) return nullptr;
    // An empty needle matches at the start, as strstr does.
    if (nl == 0) return const_cast<unichar*>(haystack);
    for (uint32_t pos = 0; pos <= hl - nl; ++pos) {
        if (haystack[pos] != needle[0]) continue;
        uint32_t k = 1;
        while (k < nl && haystack[pos + k] == needle[k]) ++k;
        if (k == nl) return const_cast<unichar*>(haystack + pos);
    }
    return nullptr;
}

ORV_API uint32_t unistrlen(const unichar* s) { return StrLen(s); }
