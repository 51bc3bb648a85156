// Processor feature detection for the vector kernels, once per process.
#include "frame/cpu.h"

#include <cstdlib>
#include <cstring>

namespace orv {

namespace {

// Works out which vector kernels may run: Detect asks the processor, Capped narrows the answer by
// ORV_CPU, and both results stay in function-local statics. The environment is thus read once, at
// the first CpuFeatures call, and later changes to it have no effect.
uint32_t Detect() {
    uint32_t f = 0;
#if ORV_X86_KERNELS
    __builtin_cpu_init();
    f |= kCpuSse2;
    if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt")) f |= kCpuSsse3;
    // Requiring the SSSE3 bit brings in the POPCNT check as well.
    if ((f & kCpuSsse3) && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
        __builtin_cpu_supports("bmi2"))
        f |= kCpuAvx2;
#endif
#if ORV_NEON_KERNELS
    f |= kCpuNeon;
#endif
    return f;
}

uint32_t Capped(uint32_t detected) {
    const char* cap = std::getenv("ORV_CPU");
    if (cap == nullptr) return detected;
    if (std::strcmp(cap, "portable") == 0) return 0;
    if (std::strcmp(cap, "sse2") == 0) return detected & kCpuSse2;
    if (std::strcmp(cap, "ssse3") == 0) return detected & (kCpuSse2 | kCpuSsse3);
    // Masking can remove features but not add them: "avx2" on a processor that stops at SSSE3
    // leaves SSE2 and SSSE3.
    if (std::strcmp(cap, "avx2") == 0) return detected & (kCpuSse2 | kCpuSsse3 | kCpuAvx2);
    if (std::strcmp(cap, "neon") == 0) return detected & kCpuNeon;
    return detected;
}

}  // namespace

uint32_t CpuFeaturesDetected() {
    static const uint32_t detected = Detect();
    return detected;
}

uint32_t CpuFeatures() {
    static const uint32_t features = Capped(CpuFeaturesDetected());
    return features;
}

}  // namespace orv
