// The vector kernel of the fallback converter's plain runs against its portable twin, on
// counted text that ends at an unreadable page, with every room near the end.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "conv/kernels/fallback_kernels.h"
#include "guarded_page.h"
#include "kernel_variants.h"

namespace {

using PlainRunFn = uint32_t (*)(const unichar*, uint32_t, uint8_t*, uint32_t, bool);

struct Kernel {
    std::string name;
    PlainRunFn fn;
};

std::vector<Kernel> Kernels() {
    const std::vector<Kernel> all = {
#if ORV_X86_KERNELS
        {"sse2", &orv::FallbackPlainRun_Sse2},
#endif
    };
    std::vector<Kernel> out;
    for (const auto& v : orvtest::AvailableKernels())
        for (const auto& k : all)
            if (k.name == v.name) out.push_back(k);
    return out;
}

TEST(FallbackKernels, PlainRunMatchesTwin) {
    const auto kernels = Kernels();
    if (kernels.empty()) GTEST_SKIP() << "no fallback kernel on this processor";
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    std::mt19937 rng(13);
    for (int round = 0; round < 2000; ++round) {
        // ASCII with the odd Latin-1 unit, unit of a higher row or zero unit (counted text).
        const uint32_t len = rng() % 60;
        std::vector<unichar> s(len + 1);  // one spare unit keeps data() valid for empty text
        for (auto& u : s) {
            const uint32_t r = rng() % 100;
            u = unichar(r < 90 ? rng() % 0x80 : r < 96 ? 0x80 + rng() % 0x80 : 0x100 + rng() % 0xFF00);
        }
        const auto* p = static_cast<const unichar*>(page.Place(s.data(), len * sizeof(unichar)));
        for (bool latin1 : {false, true}) {
            for (uint32_t room = 0; room <= len + 9; ++room) {
                std::vector<uint8_t> want(room + 1), got(room + 1);
                const uint32_t w = orv::FallbackPlainRun_Portable(p, len, want.data(), room, latin1);
                for (const auto& k : kernels) {
                    ASSERT_EQ(w, k.fn(p, len, got.data(), room, latin1)) << k.name << " round " << round;
                    ASSERT_EQ(0, std::memcmp(want.data(), got.data(), w)) << k.name << " round " << round;
                }
            }
        }
    }
}

}  // namespace
