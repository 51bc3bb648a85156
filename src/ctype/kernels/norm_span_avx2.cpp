// Blocks of eight units in up to four ranges, sixteen lanes at a time with AVX2 (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_X86_KERNELS
#include <immintrin.h>
#include <string.h>

namespace orv {

namespace {

// The lanes of v that lie in a range, by the signed compare of its biased bounds (norm_span.h).
ORV_TARGET_AVX2 inline __m256i InRange(__m256i v, __m256i biasedFirst, __m256i biasedLimit) {
    return _mm256_cmpgt_epi16(biasedLimit, _mm256_sub_epi16(v, biasedFirst));
}

// A row of eight lanes in both halves.
ORV_TARGET_AVX2 inline __m256i Row(const unichar* lanes) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes)));
}

// The bounds of the ranges in both halves, held in registers: the stores to out could alias them
// and have them reloaded per block.
struct Bounds {
    __m256i first0, limit0, first1, limit1, first2, limit2, first3, limit3;
};

// The byte mask of the lanes of v in the first kCount ranges.
template <int kCount>
ORV_TARGET_AVX2 inline uint32_t In(__m256i v, const Bounds& b) {
    __m256i m = InRange(v, b.first0, b.limit0);
    if constexpr (kCount > 1) m = _mm256_or_si256(m, InRange(v, b.first1, b.limit1));
    if constexpr (kCount > 2) m = _mm256_or_si256(m, InRange(v, b.first2, b.limit2));
    if constexpr (kCount > 3) m = _mm256_or_si256(m, InRange(v, b.first3, b.limit3));
    return uint32_t(_mm256_movemask_epi8(m));
}

// Whether the eight units at src all lie in the first kCount ranges, at the width of one block:
// the rows are used as they stand, so a run that ends within its first blocks (most runs of the
// copy path) pays for no spreading of the bounds.
template <int kCount>
ORV_TARGET_AVX2 inline bool BlockIn(const unichar* src, const NormUnitRanges& r) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const auto in = [&](int k) {
        const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(r.biasedFirst[k]));
        const __m128i limit = _mm_load_si128(reinterpret_cast<const __m128i*>(r.biasedLimit[k]));
        return _mm_cmpgt_epi16(limit, _mm_sub_epi16(v, first));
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
    const Bounds b{Row(r.biasedFirst[0]), Row(r.biasedLimit[0]), Row(r.biasedFirst[1]), Row(r.biasedLimit[1]),
                   Row(r.biasedFirst[2]), Row(r.biasedLimit[2]), Row(r.biasedFirst[3]), Row(r.biasedLimit[3])};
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
