// The shipped multibyte table files: header values and pool forms that the records and engines
// expect, and the rows that must stay absent for the user-defined areas computed by arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "unitext.h"

namespace {

// Reads four bytes, high byte first. The uint8_t casts matter where char is signed: a byte such as
// 0xFF would otherwise widen to 0xFFFFFFFF and swamp the other bytes. Nothing checks the index, so
// at + 3 must lie inside b.
uint32_t Be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}
uint32_t Be16(const std::string& b, size_t at) { return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]); }

struct TableFile {
    const char* name;
    int32_t encodingType;
    int32_t expansionFactor;
    uint32_t substitute;  // bytes 108, 109
    // Both ends are inclusive, and a row is the high byte of a two-byte code or unit.
    int absentFromSFirst, absentFromSLast;  // FromS rows that must be absent (-1: none)
    int absentToSFirst, absentToSLast;      // ToS rows that must be absent
};

// In the cp932 entries, lead bytes 0xF0 to 0xF9 with 188 trail bytes each give 1880 characters,
// U+E000 to U+E757, hence ToS rows 0xE0 to 0xE7.
const TableFile kFiles[] = {
    {"sjis", 2, 2, 0xFCFC, -1, -1, -1, -1},
    {"cp932", 2, 2, 0xFCFC, 0xF0, 0xF9, 0xE0, 0xE7},
    {"cp932ms", 2, 2, 0xFCFC, 0xF0, 0xF9, 0xE0, 0xE7},
    {"cp932ms2", 2, 2, 0xFCFC, 0xF0, 0xF9, 0xE0, 0xE7},
    {"cp932ms3", 2, 2, 0xFCFC, 0xF0, 0xF9, 0xE0, 0xE7},
    {"eucgb", 2, 2, 0xFCFC, -1, -1, -1, -1},
    {"cp936", 2, 2, 0xFCFC, -1, -1, -1, -1},
    {"cp936pua", 2, 2, 0xFCFC, -1, -1, -1, -1},
    {"gb18030", 3, 2, 0xFCFC, -1, -1, -1, -1},
    {"cp949", 2, 2, 0xAFFE, -1, -1, -1, -1},
    {"eucksc", 2, 2, 0xAFFE, -1, -1, -1, -1},
    {"cp950", 2, 2, 0xFCFC, -1, -1, -1, -1},
    {"cp950pua", 2, 2, 0xFCFC, -1, -1, -1, -1},
    {"big5hk", 2, 2, 0xFCFC, -1, -1, -1, -1},
    {"euccns", 3, 4, 0xFCFC, -1, -1, -1, -1},
    {"cp300", 2, 2, 0xFEFE, 0x69, 0x7F, 0xE0, 0xF1},
    {"cp834", 2, 2, 0xFEFE, -1, -1, -1, -1},
    {"cp835", 2, 2, 0xFEFE, -1, -1, -1, -1},
    {"cp837", 2, 2, 0xFEFE, -1, -1, -1, -1},
};

TEST(MultibyteTableFiles, HeadersFormsAndAbsentRows) {
    for (const TableFile& t : kFiles) {
        auto bytes = orvtest::ReadFileBytes(std::string(ORV_DATA_DIR "/charsets/unicode/") + t.name + ".uct");
        std::string b(bytes.begin(), bytes.end());
        // Must stay an ASSERT ahead of the reads: the highest, ToS row 0xF1, ends at byte 1152 + 4
        // * 241 + 3 = 2119.
        ASSERT_GT(b.size(), 2176u) << t.name;
        EXPECT_EQ("UTBL", b.substr(0, 4)) << t.name;
        // Also pins the byte order: a little-endian file would read as 0xFFFE here.
        EXPECT_EQ(0xFEFFu, Be16(b, 6)) << t.name;
        // 2176 is where the row arrays end: 128 + 256 * 4 = 1152 for FromS, then 1152 + 256 * 4
        // for ToS.
        EXPECT_EQ(2176u, Be32(b, 80)) << t.name;
        EXPECT_EQ(2u, Be16(b, 92)) << t.name;  // both pools of 16-bit segments
        EXPECT_EQ(2u, Be16(b, 94)) << t.name;
        EXPECT_EQ(uint32_t(t.encodingType), Be32(b, 96)) << t.name;
        EXPECT_EQ(uint32_t(t.expansionFactor), Be32(b, 104)) << t.name;
        EXPECT_EQ(t.substitute, Be16(b, 108)) << t.name;
        // A first row of -1 fails row >= 0 at once, so such files skip the loop.
        for (int row = t.absentFromSFirst; row >= 0 && row <= t.absentFromSLast; ++row)
            EXPECT_EQ(0xFFFFFFFFu, Be32(b, 128 + 4 * size_t(row))) << t.name << " FromS row " << row;
        for (int row = t.absentToSFirst; row >= 0 && row <= t.absentToSLast; ++row)
            EXPECT_EQ(0xFFFFFFFFu, Be32(b, 1152 + 4 * size_t(row))) << t.name << " ToS row " << row;
    }
}

}  // namespace
