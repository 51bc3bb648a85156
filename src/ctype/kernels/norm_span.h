// Whole blocks of eight units that all lie in given ranges: the normalizer's copy path copies
// them and the quick form-C test steps over them. One portable twin, one kernel per instruction set.
#pragma once

#include <stdint.h>

#include "frame/cpu.h"
#include "orvunic.h"

namespace orv {

// Up to eight ranges of units, each first..first+span (span below 0xFFFF). Each bound is held once
// per lane of a block, so that a kernel loads it as it stands instead of spreading it over the
// lanes on every call: the copy path calls for every run, and most runs are a block or two long.
// Beside them the same ranges for a signed compare, for instruction sets without an unsigned
// one: u lies in a range when u - biasedFirst < biasedLimit as signed 16-bit numbers, since
// u - biasedFirst is u - first with its top bit flipped.
inline constexpr int kNormRanges = 8;
struct alignas(16) NormUnitRanges {
    unichar first[kNormRanges][8];
    unichar span[kNormRanges][8];
    unichar biasedFirst[kNormRanges][8];  // first - 0x8000
    unichar biasedLimit[kNormRanges][8];  // (span + 1) with its top bit flipped
    int32_t count;  // ranges in use, 1..kNormRanges
};

// The ranges first[k]..first[k]+span[k] for k < count.
constexpr NormUnitRanges MakeNormRanges(const unichar* first, const unichar* span, int32_t count) {
    NormUnitRanges r{};
    for (int k = 0; k < count; ++k)
        for (int lane = 0; lane < 8; ++lane) {
            r.first[k][lane] = first[k];
            r.span[k][lane] = span[k];
            r.biasedFirst[k][lane] = unichar(first[k] - 0x8000u);
            r.biasedLimit[k][lane] = unichar((span[k] + 1u) ^ 0x8000u);
        }
    r.count = count;
    return r;
}

// From the start of src[0..n), the units of the whole blocks of eight in which every unit lies in
// one of the ranges, up to the first block that does not; copies them to out unless out is null.
// Returns their number, a multiple of 8. Reads nothing past src[n - 1]. The kernels come one per
// count of ranges (1..kNormRanges), which must be r.count, so that a call tests no count.
using NormSpanFn = int32_t (*)(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r);

int32_t NormSpanPortable(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r);

// Which of the first min(n, 64) units of src lie in one of the ranges: bit k stands for src[k],
// and the bits from n on are clear. One call serves the copy path for several runs. Reads
// nothing past src[n - 1]; the kernels come one per count of ranges, as above.
inline constexpr int32_t kNormMaskUnits = 64;
using NormMaskFn = uint64_t (*)(const unichar* src, int32_t n, const NormUnitRanges& r);

uint64_t NormMaskPortable(const unichar* src, int32_t n, const NormUnitRanges& r);

// Whether u lies in one of the first count ranges.
inline bool InNormRanges(unichar u, const NormUnitRanges& r, int count) {
    for (int k = 0; k < count; ++k)
        if (unichar(u - r.first[k][0]) <= r.span[k][0]) return true;
    return false;
}

// The bits of src[from..m) for NormMaskFn, unit by unit in the first count ranges: the portable
// twin whole, the kernels for what is left after their blocks.
inline uint64_t NormMaskUnits(const unichar* src, int32_t from, int32_t m, const NormUnitRanges& r, int count) {
    uint64_t bits = 0;
    for (int32_t j = from; j < m; ++j) bits |= uint64_t(InNormRanges(src[j], r, count)) << j;
    return bits;
}
#if ORV_X86_KERNELS
template <int kCount>
uint64_t NormMaskSse2(const unichar* src, int32_t n, const NormUnitRanges& r);
template <int kCount>
int32_t NormSpanSse2(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r);
template <int kCount>
int32_t NormSpanAvx2(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r);
#endif
#if ORV_NEON_KERNELS
template <int kCount>
uint64_t NormMaskNeon(const unichar* src, int32_t n, const NormUnitRanges& r);
template <int kCount>
int32_t NormSpanNeon(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r);
#endif

}  // namespace orv
