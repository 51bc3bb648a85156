// Blocks of eight units in up to four ranges, eight lanes at a time with SSE2 (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv {

namespace {

// The lanes of v that lie in a range, by the signed compare of its biased bounds (norm_span.h).
ORV_KERNEL inline __m128i InRange(__m128i v, __m128i biasedFirst, __m128i biasedLimit) {
    return _mm_cmpgt_epi16(biasedLimit, _mm_sub_epi16(v, biasedFirst));
}

ORV_KERNEL inline __m128i Row(const unichar* lanes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)); }

template <int kCount>
ORV_KERNEL inline int32_t Blocks(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    // held in registers: the stores to out could alias the bounds and have them reloaded per block
    const __m128i first0 = Row(r.biasedFirst[0]), limit0 = Row(r.biasedLimit[0]);
    const __m128i first1 = Row(r.biasedFirst[1]), limit1 = Row(r.biasedLimit[1]);
    const __m128i first2 = Row(r.biasedFirst[2]), limit2 = Row(r.biasedLimit[2]);
    const __m128i first3 = Row(r.biasedFirst[3]), limit3 = Row(r.biasedLimit[3]);
    int32_t j = 0;
    while (j + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        __m128i in = InRange(v, first0, limit0);
        if constexpr (kCount > 1) in = _mm_or_si128(in, InRange(v, first1, limit1));
        if constexpr (kCount > 2) in = _mm_or_si128(in, InRange(v, first2, limit2));
        if constexpr (kCount > 3) in = _mm_or_si128(in, InRange(v, first3, limit3));
        if (_mm_movemask_epi8(in) != 0xFFFF) break;
        if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), v);
        j += 8;
    }
    return j;
}

}  // namespace

template <int kCount>
ORV_KERNEL int32_t NormSpanSse2(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    return Blocks<kCount>(src, n, out, r);
}

template <int kCount>
ORV_KERNEL uint64_t NormMaskSse2(const unichar* src, int32_t n, const NormUnitRanges& r) {
    const __m128i first0 = Row(r.biasedFirst[0]), limit0 = Row(r.biasedLimit[0]);
    const __m128i first1 = Row(r.biasedFirst[1]), limit1 = Row(r.biasedLimit[1]);
    const __m128i first2 = Row(r.biasedFirst[2]), limit2 = Row(r.biasedLimit[2]);
    const __m128i first3 = Row(r.biasedFirst[3]), limit3 = Row(r.biasedLimit[3]);
    const int32_t m = n < kNormMaskUnits ? n : kNormMaskUnits;
    uint64_t bits = 0;
    int32_t j = 0;
    for (; j + 8 <= m; j += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        __m128i in = InRange(v, first0, limit0);
        if constexpr (kCount > 1) in = _mm_or_si128(in, InRange(v, first1, limit1));
        if constexpr (kCount > 2) in = _mm_or_si128(in, InRange(v, first2, limit2));
        if constexpr (kCount > 3) in = _mm_or_si128(in, InRange(v, first3, limit3));
        // one byte per lane, then one bit per lane
        bits |= uint64_t(_mm_movemask_epi8(_mm_packs_epi16(in, in)) & 0xFF) << j;
    }
    return bits | NormMaskUnits(src, j, m, r, kCount);
}

template uint64_t NormMaskSse2<1>(const unichar*, int32_t, const NormUnitRanges&);
template uint64_t NormMaskSse2<2>(const unichar*, int32_t, const NormUnitRanges&);
template uint64_t NormMaskSse2<3>(const unichar*, int32_t, const NormUnitRanges&);
template uint64_t NormMaskSse2<4>(const unichar*, int32_t, const NormUnitRanges&);

template int32_t NormSpanSse2<1>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanSse2<2>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanSse2<3>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanSse2<4>(const unichar*, int32_t, unichar*, const NormUnitRanges&);

}  // namespace orv

#endif
