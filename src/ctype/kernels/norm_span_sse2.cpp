// Blocks of eight units in four ranges, eight lanes at a time with SSE2 (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv {

ORV_KERNEL int32_t NormSpanSse2(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    // u lies in first..first+span when the unsigned saturating (u - first) - span is zero
    const __m128i first0 = _mm_set1_epi16(short(r.first[0])), span0 = _mm_set1_epi16(short(r.span[0]));
    const __m128i first1 = _mm_set1_epi16(short(r.first[1])), span1 = _mm_set1_epi16(short(r.span[1]));
    const __m128i first2 = _mm_set1_epi16(short(r.first[2])), span2 = _mm_set1_epi16(short(r.span[2]));
    const __m128i first3 = _mm_set1_epi16(short(r.first[3])), span3 = _mm_set1_epi16(short(r.span[3]));
    const __m128i zero = _mm_setzero_si128();
    int32_t j = 0;
    while (j + 8 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
        __m128i in = _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first0), span0), zero);
        in = _mm_or_si128(in, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first1), span1), zero));
        in = _mm_or_si128(in, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first2), span2), zero));
        in = _mm_or_si128(in, _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first3), span3), zero));
        if (_mm_movemask_epi8(in) != 0xFFFF) break;
        if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), v);
        j += 8;
    }
    return j;
}

}  // namespace orv

#endif
