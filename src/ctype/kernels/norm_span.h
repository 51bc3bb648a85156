// Whole blocks of eight units that all lie in given ranges: the normalizer's copy path copies
// them and the quick form-C test steps over them. One portable twin, one kernel per instruction set.
#pragma once

#include <stdint.h>

#include "frame/cpu.h"
#include "orvunic.h"

namespace orv {

// Four ranges of units, each first..first+span (an unused range repeats another).
inline constexpr int kNormRanges = 4;
struct NormUnitRanges {
    unichar first[kNormRanges];
    unichar span[kNormRanges];
};

// From the start of src[0..n), the units of the whole blocks of eight in which every unit lies in
// one of the ranges, up to the first block that does not; copies them to out unless out is null.
// Returns their number, a multiple of 8. Reads nothing past src[n - 1].
using NormSpanFn = int32_t (*)(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r);

int32_t NormSpanPortable(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r);
#if ORV_X86_KERNELS
int32_t NormSpanSse2(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r);
#endif
#if ORV_NEON_KERNELS
int32_t NormSpanNeon(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r);
#endif

}  // namespace orv
