// The vector kernels of the normalizer's block copy against their portable twin, on generated
// units around the edges of the ranges, with the data ending at an unreadable page.
#include <gtest/gtest.h>

#include <vector>

#include "ctype/kernels/norm_span.h"
#include "guarded_page.h"
#include "kernel_variants.h"

namespace {

using orv::NormMaskFn;
using orv::NormSpanFn;
using orv::NormUnitRanges;

template <int kCount>
NormSpanFn KernelOf(const std::string& name) {
#if ORV_X86_KERNELS
    if (name == "sse2") return orv::NormSpanSse2<kCount>;
    if (name == "avx2") return orv::NormSpanAvx2<kCount>;
#endif
#if ORV_NEON_KERNELS
    if (name == "neon") return orv::NormSpanNeon<kCount>;
#endif
    (void)name;
    return nullptr;
}

// The mask kernel of a processor level (processors with AVX2 use the SSE2 one).
template <int kCount>
NormMaskFn MaskOf(const std::string& name) {
#if ORV_X86_KERNELS
    if (name == "sse2") return orv::NormMaskSse2<kCount>;
#endif
#if ORV_NEON_KERNELS
    if (name == "neon") return orv::NormMaskNeon<kCount>;
#endif
    (void)name;
    return nullptr;
}

// The kernel of a processor level for a count of ranges.
NormSpanFn KernelOf(const std::string& name, int32_t count) {
    switch (count) {
        case 1: return KernelOf<1>(name);
        case 2: return KernelOf<2>(name);
        case 3: return KernelOf<3>(name);
        case 4: return KernelOf<4>(name);
        case 5: return KernelOf<5>(name);
        case 6: return KernelOf<6>(name);
        case 7: return KernelOf<7>(name);
        default: return KernelOf<8>(name);
    }
}

NormMaskFn MaskOf(const std::string& name, int32_t count) {
    switch (count) {
        case 1: return MaskOf<1>(name);
        case 2: return MaskOf<2>(name);
        case 3: return MaskOf<3>(name);
        case 4: return MaskOf<4>(name);
        case 5: return MaskOf<5>(name);
        case 6: return MaskOf<6>(name);
        case 7: return MaskOf<7>(name);
        default: return MaskOf<8>(name);
    }
}

struct Lcg {
    uint32_t s;
    uint32_t next(uint32_t n) {
        s = s * 1103515245u + 12345u;
        return (s >> 8) % n;
    }
};

TEST(NormalizeKernels, BlockSpanMatchesPortableTwin) {
    // the ranges of the copy path of each form and of the quick form-C test, one that wraps, and
    // each count of ranges in use (a range beyond the count must not let a unit in)
    struct Set {
        unichar first[orv::kNormRanges];
        unichar span[orv::kNormRanges];
        int32_t count;
    };
    const Set sets[] = {
        {{1, 0x0388, 0xAC00, 0x1E00}, {0x02FE, 0x00FA, 11171, 0x00FF}, 4},
        {{1, 0x00BF, 0xAC00, 0x0388, 0x03F6, 0x1EA0}, {0x009E, 0x0072, 11171, 0x0047, 0x008C, 0x0059}, 6},
        {{1, 0x03B1, 0, 0}, {0x00BE, 0x0018, 0, 0}, 2},
        {{0, 0x0388, 0x0487, 0x1E00, 0x309B, 0xE000},
         {0x02FF, 0x00FA, 0x00A8, 0x00FF, 0xD7FF - 0x309B, 0xF8FF - 0xE000},
         6},
        {{1, 0x0388, 0xAC00, 0x0400, 0x1E00}, {0x02FE, 0x00FA, 11171, 0x0082, 0x00FF}, 5},
        {{1, 0x0388, 0xAC00, 0}, {0x02FE, 0x00FA, 11171, 0}, 3},
        {{0x0041, 0, 0, 0}, {0x0019, 0, 0, 0}, 1},
        {{0xFFF0, 0, 0x8000, 0x4000, 0x7FFF, 0x0100}, {0x0020, 0, 0x7FFF, 0, 0, 0x00FF}, 6},
        {{1, 0x00BF, 0x33FF, 0x0388, 0x03F6, 0x1E9C, 0x303B, 0x309D},
         {0x009E, 0x0072, 0xA400, 0x0047, 0x008C, 0x00D4, 0x005D, 0x0093},
         8},
        {{1, 0x0001, 0x309B, 0x18AA, 0x3030, 0, 0, 0}, {0x02FE, 0x02FE, 0xA764, 0x06C6, 0x0068, 0, 0, 0}, 7},
    };
    std::vector<NormUnitRanges> rangeSets;
    for (const Set& set : sets) rangeSets.push_back(orv::MakeNormRanges(set.first, set.span, set.count));
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    Lcg g{7};
    int compared = 0;
    for (const orvtest::KernelVariant& k : orvtest::AvailableKernels()) {
        for (const NormUnitRanges& r : rangeSets) {
            const NormSpanFn kernel = KernelOf(k.name, r.count);
            const NormMaskFn maskKernel = MaskOf(k.name, r.count);
            if (!kernel) continue;
            for (int round = 0; round < 3000; ++round) {
                // mostly units inside the ranges, some at their edges and just outside
                const int32_t n = int32_t(g.next(70));
                std::vector<unichar> units(static_cast<size_t>(n));
                const int32_t outside = g.next(3) == 0 ? -1 : int32_t(g.next(uint32_t(n) + 1));
                for (int32_t i = 0; i < n; ++i) {
                    // now and then a unit of a range beyond the count, which lies outside
                    const int which = int(g.next(g.next(8) == 0 ? orv::kNormRanges : uint32_t(r.count)));
                    const unichar first = r.first[which][0], span = r.span[which][0];
                    const uint32_t pick = g.next(4);
                    unichar u = pick == 0 ? first : pick == 1 ? unichar(first + span) : unichar(first + g.next(span + 1u));
                    if (i == outside) u = g.next(2) ? unichar(first - 1) : unichar(first + span + 1);
                    units[size_t(i)] = u;
                }
                const unichar* at = static_cast<const unichar*>(page.Place(units.data(), units.size() * sizeof(unichar)));
                std::vector<unichar> outTwin(size_t(n) + 1, 0xEEEE), outKernel(size_t(n) + 1, 0xEEEE);
                const int32_t twin = orv::NormSpanPortable(at, n, outTwin.data(), r);
                ASSERT_EQ(kernel(at, n, outKernel.data(), r), twin) << k.name << " round " << round;
                ASSERT_EQ(outKernel, outTwin) << k.name << " round " << round;
                ASSERT_EQ(kernel(at, n, nullptr, r), twin) << k.name;
                if (maskKernel)
                    ASSERT_EQ(maskKernel(at, n, r), orv::NormMaskPortable(at, n, r)) << k.name << " round " << round;
                ++compared;
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "no normalization kernel for this processor";
}

TEST(NormalizeKernels, PortableTwinStopsAtTheFirstBlockWithAUnitOutside) {
    const unichar first[] = {1, 0x0400}, span[] = {0x2FE, 0x00FF};
    const NormUnitRanges r = orv::MakeNormRanges(first, span, 1);
    std::vector<unichar> units(24, u'a');
    unichar out[24] = {};
    EXPECT_EQ(orv::NormSpanPortable(units.data(), 24, out, r), 24);
    EXPECT_EQ(orv::NormSpanPortable(units.data(), 23, out, r), 16);  // only whole blocks
    units[13] = 0x0301;
    EXPECT_EQ(orv::NormSpanPortable(units.data(), 24, out, r), 8);
    units[13] = 0x0400;  // in the second range, which is not in use
    EXPECT_EQ(orv::NormSpanPortable(units.data(), 24, out, r), 8);
    EXPECT_EQ(orv::NormSpanPortable(units.data(), 24, out, orv::MakeNormRanges(first, span, 2)), 24);
    units[0] = 0;
    EXPECT_EQ(orv::NormSpanPortable(units.data(), 24, out, r), 0);
}

TEST(NormalizeKernels, PortableMaskHasABitPerUnitInTheRanges) {
    const unichar first[] = {1, 0x0400}, span[] = {0x2FE, 0x00FF};
    const NormUnitRanges one = orv::MakeNormRanges(first, span, 1), two = orv::MakeNormRanges(first, span, 2);
    std::vector<unichar> units(70, u'a');
    units[3] = 0x0301;
    units[5] = 0x0400;  // in the second range only
    units[63] = 0;
    const uint64_t upTo64 = ~uint64_t(0) & ~(uint64_t(1) << 3 | uint64_t(1) << 5 | uint64_t(1) << 63);
    struct Case {
        int32_t n;
        const NormUnitRanges* r;
        uint64_t bits;
    };
    const Case cases[] = {
        {70, &one, upTo64},                        // no more than 64 units
        {64, &two, upTo64 | uint64_t(1) << 5},     // a range in use lets its units in
        {6, &one, 0x17},                           // bits from n on are clear
        {6, &two, 0x37},
        {0, &one, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(orv::NormMaskPortable(units.data(), c.n, *c.r), c.bits) << c.n << " units, " << c.r->count << " ranges";
}

}  // namespace
