// Blocks of eight units in up to eight ranges, eight lanes at a time with NEON (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_NEON_KERNELS
#include <arm_neon.h>

namespace orv {

namespace {

ORV_KERNEL inline uint16x8_t Row(const unichar* lanes) { return vld1q_u16(reinterpret_cast<const uint16_t*>(lanes)); }

// The bounds of the first kCount ranges, held in registers: the stores to out could alias them
// and have them reloaded per block.
template <int kCount>
struct Bounds {
    uint16x8_t first[kCount], span[kCount];
};

template <int kCount>
ORV_KERNEL inline Bounds<kCount> Load(const NormUnitRanges& r) {
    Bounds<kCount> b;
#pragma GCC unroll 8
    for (int k = 0; k < kCount; ++k) {
        b.first[k] = Row(r.first[k]);
        b.span[k] = Row(r.span[k]);
    }
    return b;
}

// The lanes of v that lie in one of the ranges first..first+span.
template <int kCount>
ORV_KERNEL inline uint16x8_t In(uint16x8_t v, const Bounds<kCount>& b) {
    uint16x8_t in = vcleq_u16(vsubq_u16(v, b.first[0]), b.span[0]);
#pragma GCC unroll 8
    for (int k = 1; k < kCount; ++k) in = vorrq_u16(in, vcleq_u16(vsubq_u16(v, b.first[k]), b.span[k]));
    return in;
}

template <int kCount>
ORV_KERNEL inline int32_t Blocks(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    const Bounds<kCount> b = Load<kCount>(r);
    int32_t j = 0;
    while (j + 8 <= n) {
        const uint16x8_t v = vld1q_u16(reinterpret_cast<const uint16_t*>(src + j));
        if (vminvq_u16(In<kCount>(v, b)) != 0xFFFF) break;
        if (out) vst1q_u16(reinterpret_cast<uint16_t*>(out + j), v);
        j += 8;
    }
    return j;
}

template <int kCount>
ORV_KERNEL inline uint64_t Mask(const unichar* src, int32_t n, const NormUnitRanges& r) {
    const Bounds<kCount> b = Load<kCount>(r);
    static const uint16_t kLaneBits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    const uint16x8_t laneBits = vld1q_u16(kLaneBits);
    const int32_t m = n < kNormMaskUnits ? n : kNormMaskUnits;
    uint64_t bits = 0;
    int32_t j = 0;
    for (; j + 8 <= m; j += 8) {
        const uint16x8_t in = In<kCount>(vld1q_u16(reinterpret_cast<const uint16_t*>(src + j)), b);
        bits |= uint64_t(vaddvq_u16(vandq_u16(in, laneBits))) << j;
    }
    return bits | NormMaskUnits(src, j, m, r, kCount);
}

}  // namespace

// The header declares the kernels without the attributes above, and a definition does not add
// them to a template declared before it: the work is done in the functions above, which carry them.
template <int kCount>
ORV_KERNEL int32_t NormSpanNeon(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    return Blocks<kCount>(src, n, out, r);
}

template <int kCount>
ORV_KERNEL uint64_t NormMaskNeon(const unichar* src, int32_t n, const NormUnitRanges& r) {
    return Mask<kCount>(src, n, r);
}

#define ORV_NORM_NEON(k)                                                                   \
    template uint64_t NormMaskNeon<k>(const unichar*, int32_t, const NormUnitRanges&);     \
    template int32_t NormSpanNeon<k>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
ORV_NORM_NEON(1)
ORV_NORM_NEON(2)
ORV_NORM_NEON(3)
ORV_NORM_NEON(4)
ORV_NORM_NEON(5)
ORV_NORM_NEON(6)
ORV_NORM_NEON(7)
ORV_NORM_NEON(8)
#undef ORV_NORM_NEON

}  // namespace orv

#endif
