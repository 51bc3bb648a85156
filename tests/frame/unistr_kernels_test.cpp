// The vector scans of the UTF-16 string functions against their portable twins, on strings
// that end at an unreadable page, at every offset of a block.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "frame/kernels/unistr_kernels.h"
#include "guarded_page.h"
#include "kernel_variants.h"

namespace {

struct Scans {
    std::string name;
    uint32_t (*len)(const unichar*);
    uint32_t (*diff)(const unichar*, const unichar*);
};

std::vector<Scans> Kernels() {
    const std::vector<Scans> all = {
#if ORV_X86_KERNELS
        {"sse2", &orv::StrLen_Sse2, &orv::StrDiff_Sse2},
#endif
    };
    std::vector<Scans> out;
    for (const auto& v : orvtest::AvailableKernels())
        for (const auto& k : all)
            if (k.name == v.name) out.push_back(k);
    return out;
}

TEST(UnistrKernels, LengthMatchesTwin) {
    const auto kernels = Kernels();
    if (kernels.empty()) GTEST_SKIP() << "no string kernel on this processor";
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    // Every length up to a few blocks puts the terminator at every place of a block; a string
    // that ends at the guard also starts at every alignment.
    for (uint32_t len = 0; len < 80; ++len) {
        std::vector<unichar> s(len, unichar(0x41));
        for (uint32_t i = 0; i < len; ++i) s[i] = unichar(1 + (i * 7919) % 0xFFFF);
        s.push_back(0);
        const auto* p = static_cast<const unichar*>(page.Place(s.data(), s.size() * 2));
        for (uint32_t from = 0; from <= len; ++from) {
            const uint32_t want = orv::StrLen_Portable(p + from);
            ASSERT_EQ(len - from, want);
            for (const auto& k : kernels) ASSERT_EQ(want, k.len(p + from)) << k.name << " " << len << " " << from;
        }
        // Strings packed one after another: terminators just before the start, in the block
        // that holds it, are not this string's.
        for (uint32_t from = 1; from <= len; ++from) {
            std::vector<unichar> packed = s;
            for (uint32_t i = 0; i < from; i += 2) packed[i] = 0;
            packed[from - 1] = 0;
            const auto* q = static_cast<const unichar*>(page.Place(packed.data(), packed.size() * 2));
            for (const auto& k : kernels) ASSERT_EQ(len - from, k.len(q + from)) << k.name << " " << len << " " << from;
        }
    }
}

TEST(UnistrKernels, FirstDifferenceMatchesTwin) {
    const auto kernels = Kernels();
    if (kernels.empty()) GTEST_SKIP() << "no string kernel on this processor";
    orvtest::GuardedPage a, b;
    ASSERT_TRUE(a.ok() && b.ok());
    std::mt19937 rng(9);
    for (int round = 0; round < 4000; ++round) {
        // Equal strings, a prefix of the other, or one unit changed anywhere (high units too).
        const uint32_t len = rng() % 70;
        std::vector<unichar> x(len), y;
        for (auto& u : x) u = unichar(rng() % 3 ? 1 + rng() % 0x7F : 1 + rng() % 0xFFFF);
        y = x;
        switch (round % 3) {
            case 0: break;
            case 1: y.resize(rng() % (len + 1)); break;
            default:
                if (len) y[rng() % len] ^= unichar(1u << (rng() % 16));
                break;
        }
        x.push_back(0);
        y.push_back(0);
        const auto* p = static_cast<const unichar*>(a.Place(x.data(), x.size() * 2));
        const auto* q = static_cast<const unichar*>(b.Place(y.data(), y.size() * 2));
        const uint32_t want = orv::StrDiff_Portable(p, q);
        for (const auto& k : kernels) {
            ASSERT_EQ(want, k.diff(p, q)) << k.name << " round " << round;
            ASSERT_EQ(want, k.diff(q, p)) << k.name << " round " << round;
        }
    }
}

}  // namespace
