// Blocks of eight units in four ranges, eight lanes at a time with NEON (see norm_span.h).
#include "ctype/kernels/norm_span.h"

#if ORV_NEON_KERNELS
#include <arm_neon.h>

namespace orv {

ORV_KERNEL int32_t NormSpanNeon(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    const uint16x8_t first0 = vdupq_n_u16(r.first[0]), span0 = vdupq_n_u16(r.span[0]);
    const uint16x8_t first1 = vdupq_n_u16(r.first[1]), span1 = vdupq_n_u16(r.span[1]);
    const uint16x8_t first2 = vdupq_n_u16(r.first[2]), span2 = vdupq_n_u16(r.span[2]);
    const uint16x8_t first3 = vdupq_n_u16(r.first[3]), span3 = vdupq_n_u16(r.span[3]);
    int32_t j = 0;
    while (j + 8 <= n) {
        const uint16x8_t v = vld1q_u16(reinterpret_cast<const uint16_t*>(src + j));
        uint16x8_t in = vcleq_u16(vsubq_u16(v, first0), span0);
        in = vorrq_u16(in, vcleq_u16(vsubq_u16(v, first1), span1));
        in = vorrq_u16(in, vcleq_u16(vsubq_u16(v, first2), span2));
        in = vorrq_u16(in, vcleq_u16(vsubq_u16(v, first3), span3));
        if (vminvq_u16(in) != 0xFFFF) break;
        if (out) vst1q_u16(reinterpret_cast<uint16_t*>(out + j), v);
        j += 8;
    }
    return j;
}

}  // namespace orv

#endif
