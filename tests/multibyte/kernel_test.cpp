// The vector kernels of the double-byte decoders' spread runs against their portable twins: the same units,
// the same stop and count on generated text, on random bytes, and on data that ends at an
// unreadable page.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conv/engines/kernels/dbcs_decode.h"
#include "guarded_page.h"
#include "kernel_variants.h"
#include "mbtest.h"

namespace {

using orv::FastRun;
using orv::SpreadDecodeFn;

struct Family {
    const char* name;
    int32_t id;  // a built-in record whose decoder uses the run
    SpreadDecodeFn portable;
    SpreadDecodeFn sse2;
};

std::vector<Family> Families() {
    std::vector<Family> f = {
        {"big5", 950, orv::DbcsSpreadDecode_Portable, nullptr},
        {"sjis", 6, orv::SjisSpreadDecode_Portable, nullptr},
        {"cp932", 932, orv::Cp932SpreadDecode_Portable, nullptr},
        {"eucjp", 7, orv::EucJpSpreadDecode_Portable, nullptr},
    };
#if ORV_X86_KERNELS
    f[0].sse2 = orv::DbcsSpreadDecode_Sse2;
    f[1].sse2 = orv::SjisSpreadDecode_Sse2;
    f[2].sse2 = orv::Cp932SpreadDecode_Sse2;
    f[3].sse2 = orv::EucJpSpreadDecode_Sse2;
#endif
    return f;
}

// Bytes drawn from the classes the runs tell apart: ASCII, lead and trail ranges, digits (the
// second byte of a four-byte GB18030 code), single-shifts, high bytes, and a rare zero inside.
std::string RandomBytes(std::mt19937& rng, size_t n) {
    static const uint8_t classes[][2] = {{0x20, 0x7E}, {0x81, 0xFE}, {0x40, 0x7E}, {0xA1, 0xFE},
                                         {0x30, 0x39}, {0x8E, 0x8F}, {0x7F, 0xFF}, {0x01, 0x1F}};
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* c = classes[rng() % 8];
        s += char(c[0] + rng() % (c[1] - c[0] + 1));
    }
    return s;
}

// Text of the family: the encoding of random units of the BMP that its table maps, with ASCII.
std::string EncodedText(UniconvHandle* h, std::mt19937& rng, size_t units) {
    std::u16string u;
    for (size_t i = 0; i < units; ++i) {
        uint32_t r = rng() % 8;
        u += char16_t(r < 2 ? 0x20 + rng() % 0x5F : r < 6 ? 0x4E00 + rng() % 0x5200 : 0x3000 + rng() % 0x100);
    }
    return mbtest::Encode(h, u, int32_t(units * 4 + 8)).bytes;
}

void ExpectSame(const Family& f, const uint16_t* const* rows, const uint8_t* src, int32_t limit) {
    std::vector<unichar> a(size_t(limit) + 2, 0x5555), b(size_t(limit) + 2, 0x5555);
    FastRun<uint8_t> ra = f.portable(a.data(), 0, limit, src, rows);
    FastRun<uint8_t> rb = f.sse2(b.data(), 0, limit, src, rows);
    ASSERT_EQ(ra.p - src, rb.p - src) << f.name << " limit " << limit;
    ASSERT_EQ(ra.count, rb.count) << f.name << " limit " << limit;
    ASSERT_TRUE(std::equal(a.begin(), a.begin() + ra.count, b.begin())) << f.name;
}

TEST(MultibyteKernels, AgreeWithPortableTwins) {
    bool any = false;
    for (const orvtest::KernelVariant& k : orvtest::AvailableKernels()) any |= k.name == "sse2";
    if (!any) GTEST_SKIP() << "no kernels for this processor";
    orvtest::GuardedPage page;
    ASSERT_TRUE(page.ok());
    std::mt19937 rng(20261225);
    for (const Family& f : Families()) {
        mbtest::Conv h(f.id);
        ASSERT_EQ(h.rc(), ORV_OK) << f.name;
        orv::TableView view;
        ASSERT_EQ(orv::ConvTable_View(h.get(), orv::kViewFromS, &view), ORV_OK);
        ASSERT_NE(view.rows, nullptr) << f.name;
        for (int round = 0; round < 400; ++round) {
            std::string s = round % 2 ? RandomBytes(rng, 1 + rng() % 200) : EncodedText(h.get(), rng, 1 + rng() % 150);
            // Room from none to more than the text needs, so runs end on room as well as on data.
            int32_t limit = int32_t(rng() % (s.size() + 40));
            std::vector<uint8_t> buf(s.begin(), s.end());
            buf.push_back(0);
            ExpectSame(f, view.rows, buf.data(), limit);
            // The same bytes ending at the unreadable page, terminator last.
            ExpectSame(f, view.rows, static_cast<const uint8_t*>(page.Place(buf.data(), buf.size())), limit);
        }
    }
}

}  // namespace
