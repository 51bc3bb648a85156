// Blocks of eight units in up to four ranges, sixteen lanes at a time with AVX2 (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_X86_KERNELS
#include <immintrin.h>
#include <string.h>

namespace orv {

namespace {

// The lanes of v that lie in first..first+span: the unsigned saturating (v - first) - span is zero.
ORV_TARGET_AVX2 inline __m256i InRange(__m256i v, __m256i first, __m256i span) {
    return _mm256_cmpeq_epi16(_mm256_subs_epu16(_mm256_sub_epi16(v, first), span), _mm256_setzero_si256());
}

// A row of eight lanes in both halves.
ORV_TARGET_AVX2 inline __m256i Row(const unichar* lanes) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes)));
}

// The bounds of the ranges in both halves, held in registers: the stores to out could alias them
// and have them reloaded per block.
struct Bounds {
    __m256i first0, span0, first1, span1, first2, span2, first3, span3;
};

// The byte mask of the lanes of v in the first kCount ranges.
template <int kCount>
ORV_TARGET_AVX2 inline uint32_t In(__m256i v, const Bounds& b) {
    __m256i m = InRange(v, b.first0, b.span0);
    if constexpr (kCount > 1) m = _mm256_or_si256(m, InRange(v, b.first1, b.span1));
    if constexpr (kCount > 2) m = _mm256_or_si256(m, InRange(v, b.first2, b.span2));
    if constexpr (kCount > 3) m = _mm256_or_si256(m, InRange(v, b.first3, b.span3));
    return uint32_t(_mm256_movemask_epi8(m));
}

// Whether the eight units at src all lie in the first kCount ranges, at the width of one block:
// the rows are used as they stand, so a run that ends within its first blocks (most runs of the
// copy path) pays for no spreading of the bounds.
template <int kCount>
ORV_TARGET_AVX2 inline bool BlockIn(const unichar* src, const NormUnitRanges& r) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const auto in = [&](int k) {
        const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(r.first[k]));
        const __m128i span = _mm_load_si128(reinterpret_cast<const __m128i*>(r.span[k]));
        return _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(v, first), span), _mm_setzero_si128());
    };
    __m128i m = in(0);
    if constexpr (kCount > 1) m = _mm_or_si128(m, in(1));
    if constexpr (kCount > 2) m = _mm_or_si128(m, in(2));
    if constexpr (kCount > 3) m = _mm_or_si128(m, in(3));
    return _mm_movemask_epi8(m) == 0xFFFF;
}

// Blocks checked at the width of one before the bounds are spread over both halves.
constexpr int32_t kNarrowBlocks = 2;

template <int kCount>
ORV_KERNEL ORV_TARGET_AVX2 inline int32_t Blocks(const unichar* src, int32_t n, unichar* out,
                                                 const NormUnitRanges& r) {
    int32_t j = 0;
    for (; j < kNarrowBlocks * 8; j += 8) {
        if (j + 8 > n || !BlockIn<kCount>(src + j, r)) return j;
        if (out) memcpy(out + j, src + j, 8 * sizeof(unichar));
    }
    const Bounds b{Row(r.first[0]), Row(r.span[0]), Row(r.first[1]), Row(r.span[1]),
                   Row(r.first[2]), Row(r.span[2]), Row(r.first[3]), Row(r.span[3])};
    // then two blocks at a time; the first block of a pair that does not pass whole may still count
    while (j + 16 <= n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + j));
        const uint32_t m = In<kCount>(v, b);
        if (m != 0xFFFFFFFFu) {
            if ((m & 0xFFFFu) != 0xFFFFu) return j;
            if (out) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm256_castsi256_si128(v));
            return j + 8;
        }
        if (out) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), v);
        j += 16;
    }
    if (j + 8 <= n && BlockIn<kCount>(src + j, r)) {
        if (out) memcpy(out + j, src + j, 8 * sizeof(unichar));
        j += 8;
    }
    return j;
}

}  // namespace

template <int kCount>
ORV_KERNEL ORV_TARGET_AVX2 int32_t NormSpanAvx2(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    return Blocks<kCount>(src, n, out, r);
}

template int32_t NormSpanAvx2<1>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<2>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<3>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<4>(const unichar*, int32_t, unichar*, const NormUnitRanges&);

}  // namespace orv

#endif
