// Processor features for the vector kernels, and the conventions every kernel file follows.
//
// Each hot family has a portable implementation, always built, that reads like the rules. Vector
// kernels live in src/<subsystem>/kernels/<family>_<isa>.cpp (isa: sse2, ssse3, avx2, neon), beside
// a header that declares the portable twin and the kernels with one signature. The family's own
// source picks one implementation once, from CpuFeatures(). No intrinsic header is included
// anywhere else. A kernel file guards its whole body with ORV_X86_KERNELS or ORV_NEON_KERNELS so
// every file compiles on every target.
//
// x86 kernels beyond SSE2 mark each function with ORV_TARGET_SSSE3 / ORV_TARGET_AVX2 rather than
// compiling the file with -mavx2: a file compiled with wider flags could leave a wide copy of an
// inline function from a shared header for the linker to pick.
//
// Kernels may load past a terminator, never past the page that holds the last unit they know to
// be in the string (WideLoadSafe). ORV_KERNEL tells the sanitizers so; sanitizer builds therefore
// run the kernels too.
#pragma once

#include <cstdint>

#if defined(__x86_64__) && !defined(ORV_PORTABLE_ONLY)
#define ORV_X86_KERNELS 1
#else
#define ORV_X86_KERNELS 0
#endif

#if defined(__aarch64__) && defined(__ARM_NEON) && !defined(ORV_PORTABLE_ONLY)
#define ORV_NEON_KERNELS 1
#else
#define ORV_NEON_KERNELS 0
#endif

#if defined(__clang__) || defined(__GNUC__)
#define ORV_KERNEL __attribute__((no_sanitize("address"))) __attribute__((no_sanitize("thread")))
#else
#define ORV_KERNEL
#endif

#if ORV_X86_KERNELS
#define ORV_TARGET_SSSE3 __attribute__((target("ssse3,popcnt")))
#define ORV_TARGET_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#endif

namespace orv {

// Feature bits. SSE2 is part of x86-64 and NEON of aarch64, so they are set whenever the build
// has kernels for the target at all.
enum CpuFeature : uint32_t {
    kCpuSse2 = 1u << 0,
    kCpuSsse3 = 1u << 1,   // with POPCNT
    kCpuAvx2 = 1u << 2,    // with BMI1, BMI2 and POPCNT
    kCpuNeon = 1u << 8,
};

// The features of this processor that kernels may use, detected on the first call. The
// environment variable ORV_CPU caps them, for tests and benchmarks of the portable twins and the
// narrower kernels: "portable" (none), "sse2", "ssse3", "avx2", "neon". An unknown value is
// ignored.
uint32_t CpuFeatures();

inline bool CpuHas(uint32_t features) { return (CpuFeatures() & features) == features; }

// The features detected, without the ORV_CPU cap (the differential tests use it to know which
// kernels they may call directly).
uint32_t CpuFeaturesDetected();

}  // namespace orv
