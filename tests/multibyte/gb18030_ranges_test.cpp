// The built-in GB18030 range table: 206 rows tiling the four-byte codes 0x81308130..0x8431A439
// in unit order, with the rows the published 2005 form is known by.
#include <gtest/gtest.h>

#include "conv/engines/generated/gb18030_ranges.h"

namespace {

// Turns a four-byte code into its index from 0x81308130, with digits of radix 10, 126 and 10 below
// the lead byte. 0x81308436 gives 3 * 10 + 6 = 36. The bytes are not checked for range.
uint32_t Linear(uint32_t code) {
    uint32_t b1 = code >> 24, b2 = (code >> 16) & 0xFF, b3 = (code >> 8) & 0xFF, b4 = code & 0xFF;
    return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

TEST(Gb18030Ranges, CountTilingAndTellingRows) {
    using orv::kGb18030Ranges;
    // Fatal on a mismatch, because row 205 is read by index below.
    ASSERT_EQ(206, orv::kGb18030RangeCount);
    EXPECT_EQ(0x81308130u, kGb18030Ranges[0].firstCode);
    EXPECT_EQ(0x8431A439u, kGb18030Ranges[205].lastCode);
    uint32_t next = 0;
    uint32_t prevEnd = 0;
    for (const auto& r : kGb18030Ranges) {
        EXPECT_EQ(next, Linear(r.firstCode)) << std::hex << r.firstUnit;
        EXPECT_EQ(Linear(r.firstCode) + r.count - 1, Linear(r.lastCode)) << std::hex << r.firstUnit;
        // prevEnd is one past the last unit of the row before, so equality would mean two rows
        // that should be one. The first row ends at 0x80 + 36 = 0xA4 and the second starts at
        // 0xA5.
        EXPECT_GT(uint32_t(r.firstUnit), prevEnd) << std::hex << r.firstUnit;  // ascending, never touching
        prevEnd = uint32_t(r.firstUnit) + r.count;
        next += r.count;
    }
    // One more than the index of the last code, 0x8431A439: (31 * 126 + 35) * 10 + 9 = 39419.
    EXPECT_EQ(39420u, next);
    struct Row {
        uint16_t unit, count;
        uint32_t first, last;
    } telling[] = {{0x0080, 36, 0x81308130, 0x81308435}, {0x00A5, 2, 0x81308436, 0x81308437},
                   {0x0452, 7102, 0x8130D330, 0x8136A531}, {0x9FA6, 14426, 0x82358F33, 0x8336C738},
                   {0xE865, 4295, 0x8336D030, 0x84308534}, {0xFFE6, 26, 0x8431A234, 0x8431A439}};
    for (const Row& t : telling) {
        // Stays false when no row starts at the unit, so a missing row fails like a wrong one.
        bool found = false;
        for (const auto& r : kGb18030Ranges)
            if (r.firstUnit == t.unit)
                found = r.count == t.count && r.firstCode == t.first && r.lastCode == t.last;
        EXPECT_TRUE(found) << std::hex << t.unit;
    }
}

}  // namespace
