// Blocks of eight units in up to eight ranges, eight lanes at a time with SSE2 (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv {

namespace {

ORV_KERNEL inline __m128i Row(const unichar* lanes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)); }

// The bounds of the first kCount ranges, held in registers: the stores to out could alias them
// and have them reloaded per block.
template <int kCount>
struct Bounds {
    __m128i first[kCount], limit[kCount];
};

template <int kCount>
ORV_KERNEL inline Bounds<kCount> Load(const NormUnitRanges& r) {
    Bounds<kCount> b;
#pragma GCC unroll 8
    for (int k = 0; k < kCount; ++k) {
        b.first[k] = Row(r.biasedFirst[k]);
        b.limit[k] = Row(r.biasedLimit[k]);
    }
    return b;
}

// The lanes of v that lie in one of the ranges, by the signed compare of their biased bounds
// (norm_span.h).
template <int kCount>
ORV_KERNEL inline __m128i In(__m128i v, const Bounds<kCount>& b) {
    __m128i in = _mm_cmpgt_epi16(b.limit[0], _mm_sub_epi16(v, b.first[0]));
#pragma GCC unroll 8
    for (int k = 1; k < kCount; ++k) in = _mm_or_si128(in, _mm_cmpgt_epi16(b.limit[k], _mm_sub_epi16(v, b.first[k])));
    return in;
}

template <int kCount>
ORV_KERNEL inline int32_t Blocks(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    const Bounds<kCount> b = Load<kCount>(r);
    int32_t j = 0;
    while (j + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        if (_mm_movemask_epi8(In<kCount>(v, b)) != 0xFFFF) break;
        if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), v);
        j += 8;
    }
    return j;
}

template <int kCount>
ORV_KERNEL inline uint64_t Mask(const unichar* src, int32_t n, const NormUnitRanges& r) {
    const Bounds<kCount> b = Load<kCount>(r);
    const int32_t m = n < kNormMaskUnits ? n : kNormMaskUnits;
    uint64_t bits = 0;
    int32_t j = 0;
    for (; j + 8 <= m; j += 8) {
        const __m128i in = In<kCount>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j)), b);
        // one byte per lane, then one bit per lane
        bits |= uint64_t(_mm_movemask_epi8(_mm_packs_epi16(in, in)) & 0xFF) << j;
    }
    return bits | NormMaskUnits(src, j, m, r, kCount);
}

}  // namespace

// The header declares the kernels without the attributes above, and a definition does not add
// them to a template declared before it: the work is done in the functions above, which carry them.
template <int kCount>
ORV_KERNEL int32_t NormSpanSse2(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    return Blocks<kCount>(src, n, out, r);
}

template <int kCount>
ORV_KERNEL uint64_t NormMaskSse2(const unichar* src, int32_t n, const NormUnitRanges& r) {
    return Mask<kCount>(src, n, r);
}

#define ORV_NORM_SSE2(k)                                                                   \
    template uint64_t NormMaskSse2<k>(const unichar*, int32_t, const NormUnitRanges&);     \
    template int32_t NormSpanSse2<k>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
ORV_NORM_SSE2(1)
ORV_NORM_SSE2(2)
ORV_NORM_SSE2(3)
ORV_NORM_SSE2(4)
ORV_NORM_SSE2(5)
ORV_NORM_SSE2(6)
ORV_NORM_SSE2(7)
ORV_NORM_SSE2(8)
#undef ORV_NORM_SSE2

}  // namespace orv

#endif
