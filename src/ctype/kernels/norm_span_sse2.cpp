// Blocks of eight units in up to four ranges, eight lanes at a time with SSE2 (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv {

namespace {

// The lanes of v that lie in first..first+span: the unsigned saturating (v - first) - span is zero.
ORV_KERNEL inline __m128i InRange(__m128i v, __m128i first, __m128i span) {
    return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first), span), _mm_setzero_si128());
}

ORV_KERNEL inline __m128i Row(const unichar* lanes) { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes)); }

template <int kCount>
ORV_KERNEL inline int32_t Blocks(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    // held in registers: the stores to out could alias the bounds and have them reloaded per block
    const __m128i first0 = Row(r.first[0]), span0 = Row(r.span[0]);
    const __m128i first1 = Row(r.first[1]), span1 = Row(r.span[1]);
    const __m128i first2 = Row(r.first[2]), span2 = Row(r.span[2]);
    const __m128i first3 = Row(r.first[3]), span3 = Row(r.span[3]);
    int32_t j = 0;
    while (j + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        __m128i in = InRange(v, first0, span0);
        if constexpr (kCount > 1) in = _mm_or_si128(in, InRange(v, first1, span1));
        if constexpr (kCount > 2) in = _mm_or_si128(in, InRange(v, first2, span2));
        if constexpr (kCount > 3) in = _mm_or_si128(in, InRange(v, first3, span3));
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

template int32_t NormSpanSse2<1>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanSse2<2>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanSse2<3>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanSse2<4>(const unichar*, int32_t, unichar*, const NormUnitRanges&);

}  // namespace orv

#endif
