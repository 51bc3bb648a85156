// The vector kernels this processor can run, for the differential tests that compare each
// kernel with its portable twin.
#pragma once

#include <string>
#include <vector>

#include "frame/cpu.h"

namespace orvtest {

struct KernelVariant {
    std::string name;   // "sse2", "ssse3", "avx2", "neon"
    uint32_t feature;   // the orv::kCpu* bit the kernel needs
};

// Every kernel level this processor supports (without the ORV_CPU cap), narrowest first.
inline std::vector<KernelVariant> AvailableKernels() {
    std::vector<KernelVariant> out;
    const uint32_t f = orv::CpuFeaturesDetected();
    if (f & orv::kCpuSse2) out.push_back({"sse2", orv::kCpuSse2});
    if (f & orv::kCpuSsse3) out.push_back({"ssse3", orv::kCpuSsse3});
    if (f & orv::kCpuAvx2) out.push_back({"avx2", orv::kCpuAvx2});
    if (f & orv::kCpuNeon) out.push_back({"neon", orv::kCpuNeon});
    return out;
}

}  // namespace orvtest
