// Blocks of eight units in up to four ranges, eight lanes at a time with NEON (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_NEON_KERNELS
#include <arm_neon.h>

namespace orv {

namespace {

// The lanes of v that lie in first..first+span.
ORV_KERNEL inline uint16x8_t InRange(uint16x8_t v, uint16x8_t first, uint16x8_t span) {
    return vcleq_u16(vsubq_u16(v, first), span);
}

ORV_KERNEL inline uint16x8_t Row(const unichar* lanes) { return vld1q_u16(reinterpret_cast<const uint16_t*>(lanes)); }

template <int kCount>
ORV_KERNEL inline int32_t Blocks(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    // held in registers: the stores to out could alias the bounds and have them reloaded per block
    const uint16x8_t first0 = Row(r.first[0]), span0 = Row(r.span[0]);
    const uint16x8_t first1 = Row(r.first[1]), span1 = Row(r.span[1]);
    const uint16x8_t first2 = Row(r.first[2]), span2 = Row(r.span[2]);
    const uint16x8_t first3 = Row(r.first[3]), span3 = Row(r.span[3]);
    int32_t j = 0;
    while (j + 8 <= n) {
        const uint16x8_t v = vld1q_u16(reinterpret_cast<const uint16_t*>(src + j));
        uint16x8_t in = InRange(v, first0, span0);
        if constexpr (kCount > 1) in = vorrq_u16(in, InRange(v, first1, span1));
        if constexpr (kCount > 2) in = vorrq_u16(in, InRange(v, first2, span2));
        if constexpr (kCount > 3) in = vorrq_u16(in, InRange(v, first3, span3));
        if (vminvq_u16(in) != 0xFFFF) break;
        if (out) vst1q_u16(reinterpret_cast<uint16_t*>(out + j), v);
        j += 8;
    }
    return j;
}

}  // namespace

template <int kCount>
ORV_KERNEL int32_t NormSpanNeon(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    return Blocks<kCount>(src, n, out, r);
}

template <int kCount>
ORV_KERNEL uint64_t NormMaskNeon(const unichar* src, int32_t n, const NormUnitRanges& r) {
    const uint16x8_t first0 = Row(r.first[0]), span0 = Row(r.span[0]);
    const uint16x8_t first1 = Row(r.first[1]), span1 = Row(r.span[1]);
    const uint16x8_t first2 = Row(r.first[2]), span2 = Row(r.span[2]);
    const uint16x8_t first3 = Row(r.first[3]), span3 = Row(r.span[3]);
    static const uint16_t kLaneBits[8] = {1, 2, 4, 8, 16, 32, 64, 128};
    const uint16x8_t laneBits = vld1q_u16(kLaneBits);
    const int32_t m = n < kNormMaskUnits ? n : kNormMaskUnits;
    uint64_t bits = 0;
    int32_t j = 0;
    for (; j + 8 <= m; j += 8) {
        const uint16x8_t v = vld1q_u16(reinterpret_cast<const uint16_t*>(src + j));
        uint16x8_t in = InRange(v, first0, span0);
        if constexpr (kCount > 1) in = vorrq_u16(in, InRange(v, first1, span1));
        if constexpr (kCount > 2) in = vorrq_u16(in, InRange(v, first2, span2));
        if constexpr (kCount > 3) in = vorrq_u16(in, InRange(v, first3, span3));
        bits |= uint64_t(vaddvq_u16(vandq_u16(in, laneBits))) << j;
    }
    return bits | NormMaskUnits(src, j, m, r, kCount);
}

template uint64_t NormMaskNeon<1>(const unichar*, int32_t, const NormUnitRanges&);
template uint64_t NormMaskNeon<2>(const unichar*, int32_t, const NormUnitRanges&);
template uint64_t NormMaskNeon<3>(const unichar*, int32_t, const NormUnitRanges&);
template uint64_t NormMaskNeon<4>(const unichar*, int32_t, const NormUnitRanges&);

template int32_t NormSpanNeon<1>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanNeon<2>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanNeon<3>(const unichar*, int32_t, unichar*, const NormUnitRanges&);
template int32_t NormSpanNeon<4>(const unichar*, int32_t, unichar*, const NormUnitRanges&);

}  // namespace orv

#endif
