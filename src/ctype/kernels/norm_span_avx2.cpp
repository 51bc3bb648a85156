// Blocks of eight units in up to eight ranges, sixteen lanes at a time with AVX2 (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_X86_KERNELS
#include <immintrin.h>
#include <string.h>

namespace orv {

namespace {

// The bounds of the first kCount ranges in both halves, held in registers: the stores to out
// could alias them and have them reloaded per block.
template <int kCount>
struct Bounds {
    __m256i first[kCount], limit[kCount];
};

// A row of eight lanes in both halves.
ORV_TARGET_AVX2 inline __m256i Row(const unichar* lanes) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(lanes)));
}

// The byte mask of the lanes of v in one of the ranges, by the signed compare of their biased
// bounds (norm_span.h).
template <int kCount>
ORV_TARGET_AVX2 inline uint32_t In(__m256i v, const Bounds<kCount>& b) {
    __m256i m = _mm256_cmpgt_epi16(b.limit[0], _mm256_sub_epi16(v, b.first[0]));
#pragma GCC unroll 8
    for (int k = 1; k < kCount; ++k)
        m = _mm256_or_si256(m, _mm256_cmpgt_epi16(b.limit[k], _mm256_sub_epi16(v, b.first[k])));
    return uint32_t(_mm256_movemask_epi8(m));
}

// Whether the eight units at src all lie in the ranges, at the width of one block: the rows are
// used as they stand, so a run that ends within its first blocks (most runs of the copy path)
// pays for no spreading of the bounds.
template <int kCount>
ORV_KERNEL ORV_TARGET_AVX2 inline bool BlockIn(const unichar* src, const NormUnitRanges& r) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    __m128i m = _mm_setzero_si128();
#pragma GCC unroll 8
    for (int k = 0; k < kCount; ++k) {
        const __m128i first = _mm_load_si128(reinterpret_cast<const __m128i*>(r.biasedFirst[k]));
        const __m128i limit = _mm_load_si128(reinterpret_cast<const __m128i*>(r.biasedLimit[k]));
        m = _mm_or_si128(m, _mm_cmpgt_epi16(limit, _mm_sub_epi16(v, first)));
    }
    return _mm_movemask_epi8(m) == 0xFFFF;
}

// Blocks checked at the width of one before the bounds are spread over both halves.
constexpr int32_t kNarrowBlocks = 2;

template <int kCount>
ORV_KERNEL ORV_TARGET_AVX2 inline int32_t Blocks(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    int32_t j = 0;
    for (; j < kNarrowBlocks * 8; j += 8) {
        if (j + 8 > n || !BlockIn<kCount>(src + j, r)) return j;
        if (out) memcpy(out + j, src + j, 8 * sizeof(unichar));
    }
    Bounds<kCount> b;
#pragma GCC unroll 8
    for (int k = 0; k < kCount; ++k) {
        b.first[k] = Row(r.biasedFirst[k]);
        b.limit[k] = Row(r.biasedLimit[k]);
    }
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

// The header declares the kernels without the attributes above, and a definition does not add
// them to a template declared before it: the work is done in the functions above, which carry them.
template <int kCount>
ORV_KERNEL ORV_TARGET_AVX2 int32_t NormSpanAvx2(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    return Blocks<kCount>(src, n, out, r);
}

template int32_t NormSpanAvx2<1>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<2>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<3>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<4>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<5>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<6>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<7>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanAvx2<8>(const unichar*, int32_t, unichar*, const NormUnitRanges&);

}  // namespace orv

#endif
