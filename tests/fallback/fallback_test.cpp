// Fallback conversion: the four variants over the table rows, the flag bits, and the room limits
// of the counted and terminated forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvunic.h"

namespace {

// The conversion of one unit, or "<-650>".
std::string One(unichar u, uint32_t flags) {
    uint8_t buf[16];
    // The counted form writes no terminator, so the string is built from the returned length; this
    // also keeps a zero byte that comes from a zero unit.
    int32_t n = uniflbak_DataConvert(buf, 16, &u, 1, flags);
    if (n < 0) return "<" + std::to_string(n) + ">";
    return std::string(reinterpret_cast<char*>(buf), size_t(n));
}

// Flags of each variant: 1, 2 (no bit), 3, 4.
constexpr uint32_t kV1 = 1, kV2 = 0, kV3 = 2, kV4 = 6;

// Row i belongs to U+00A0 + i, so row 9 is U+00A9 with "(C)", "c" and "?". Variant 1 has no column
// because its result is the unit's own value as one byte. In variant 4 only the ordinal indicators
// U+00AA and U+00BA give anything but "?".
TEST(Fallback, Latin1SymbolsInFull) {
    // U+00A0..U+00BF, variants 2 / 3 / 4; "?" where there is no string.
    const char* rows[32][3] = {
        {" ", " ", "?"},     {"!", "!", "?"},   {"c/", "c", "?"}, {"L-", "L", "?"},  {"C", "C", "?"},
        {"Y=", "Y", "?"},    {"|", "|", "?"},   {"Sec", "S", "?"}, {"?", "?", "?"},  {"(C)", "c", "?"},
        {"a", "a", "a"},     {"\"", "\"", "?"}, {"not", "~", "?"}, {"-", "-", "?"},  {"(R)", "r", "?"},
        {"?", "?", "?"},     {"Deg", "D", "?"}, {"+/-", "?", "?"}, {"^2", "2", "?"}, {"^3", "3", "?"},
        {"'", "?", "?"},     {"not", "?", "?"}, {"par", "?", "?"}, {".", "?", "?"},  {"?", "?", "?"},
        {"^1", "1", "?"},    {"o", "o", "o"},   {"\"", "\"", "?"}, {"1/4", "?", "?"}, {"1/2", "?", "?"},
        {"3/4", "?", "?"},   {"?", "?", "?"},
    };
    for (int i = 0; i < 32; ++i) {
        const unichar u = unichar(0xA0 + i);
        EXPECT_EQ(rows[i][0], One(u, kV2)) << std::hex << u;
        EXPECT_EQ(rows[i][1], One(u, kV3)) << std::hex << u;
        EXPECT_EQ(rows[i][2], One(u, kV4)) << std::hex << u;
        EXPECT_EQ(std::string(1, char(u)), One(u, kV1));
    }
}

// Variant 1 copies U+0080..U+00FF as a byte and may use such bytes for higher units, as in U+0100
// giving A and 0xAF. Variant 2 spells the same units in ASCII. Variants 3 and 4 give one character
// per unit here, so U+FB03 shrinks from "ffi" to "f"; they part only at U+00D7, U+00F7, U+01B8,
// U+01C0 and U+01C3, where variant 4 gives "?". Rows such as U+FF00 and U+FF5F sit just outside a
// converted range.
TEST(Fallback, LettersByVariant) {
    struct Case {
        unichar u;
        const char *v1, *v2, *v3, *v4;
    } cases[] = {
        {0x00E9, "\xE9", "e'", "e", "e"},
        {0x00C4, "\xC4", "Ae", "A", "A"},
        {0x00EB, "\xEB", "e\"", "e", "e"},
        {0x00C5, "\xC5", "Aa", "A", "A"},
        {0x00E0, "\xE0", "a`", "a", "a"},
        {0x00D1, "\xD1", "N~", "N", "N"},
        {0x00C7, "\xC7", "C,", "C", "C"},
        {0x00CE, "\xCE", "I^", "I", "I"},
        {0x00FC, "\xFC", "ue", "u", "u"},
        {0x00FF, "\xFF", "y\"", "y", "y"},
        {0x00C6, "\xC6", "Ae", "A", "A"},
        {0x00F8, "\xF8", "oe", "o", "o"},
        {0x00D0, "\xD0", "D", "D", "D"},
        {0x00DE, "\xDE", "Th", "T", "T"},
        {0x00FE, "\xFE", "th", "t", "t"},
        {0x00DF, "\xDF", "ss", "s", "s"},
        {0x00D7, "\xD7", "x", "x", "?"},
        {0x00F7, "\xF7", "/", "/", "?"},
        {0x0100, "A\xAF", "A", "A", "A"},
        {0x0104, "A", "A", "A", "A"},
        {0x0106, "C\xB4", "C'", "C", "C"},
        {0x0108, "C^", "C^", "C", "C"},
        {0x010C, "Ch", "Ch", "C", "C"},
        {0x010D, "ch", "ch", "c", "c"},
        {0x0110, "Dj", "Dj", "D", "D"},
        {0x0111, "dj", "dj", "d", "d"},
        {0x0122, "G\xB8", "G,", "G", "G"},
        {0x013F, "L\xB7", "L", "L", "L"},
        {0x014A, "Ng", "Ng", "N", "N"},
        {0x0150, "O\xB4\xB4", "O", "O", "O"},
        {0x0152, "Oe", "Oe", "O", "O"},
        {0x0153, "oe", "oe", "o", "o"},
        {0x0178, "Y\"", "Y\"", "Y", "Y"},
        {0x0131, "i", "i", "i", "i"},
        {0x01B8, "?", "?", "E", "?"},
        {0x01C0, "?", "?", "|", "?"},
        {0x01C3, "?", "?", "!", "?"},
        {0x01C4, "DZ", "DZ", "D", "D"},
        {0x018F, "?", "?", "?", "?"},  // schwa: no Latin base letter
        {0xFB00, "ff", "ff", "f", "f"},
        {0xFB03, "ffi", "ffi", "f", "f"},
        {0xFB05, "st", "st", "s", "s"},
        {0xFB06, "st", "st", "s", "s"},
        {0xFB07, "?", "?", "?", "?"},
        {0xFF21, "A", "A", "A", "A"},
        {0xFF01, "!", "!", "!", "!"},
        {0xFF5E, "~", "~", "~", "~"},
        {0xFF5F, "?", "?", "?", "?"},
        {0xFF00, "?", "?", "?", "?"},
        {0x20AC, "?", "?", "?", "?"},
        {0x0085, "\x85", "?", "?", "?"},
        {0x0200, "?", "?", "?", "?"},
        {0xD800, "?", "?", "?", "?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.v1, One(c.u, kV1)) << std::hex << c.u;
        EXPECT_EQ(c.v2, One(c.u, kV2)) << std::hex << c.u;
        EXPECT_EQ(c.v3, One(c.u, kV3)) << std::hex << c.u;
        EXPECT_EQ(c.v4, One(c.u, kV4)) << std::hex << c.u;
    }
}

TEST(Fallback, FlagBits) {
    // Bit 2 alone changes nothing; bit 0 is ignored for the table when bit 1 is set, but still
    // copies U+0080..U+00FF; only the low three bits are read.
    struct Case {
        // Flags 3 show both low bits at work: bit 0 copies U+00A9 and U+00E9 as bytes, while bit 1
        // picks the table that turns U+0106 into a plain C. Bit 2 matters only together with bit
        // 1: 2 gives "c" for U+00A9, 6 gives "?".
        uint32_t flags;
        const char* a9;  // U+00A9
        const char* e9;  // U+00E9
        // This unit lies above the copied range, so it reveals which table was chosen even when
        // bit 0 hides that for the other two.
        const char* c6;  // U+0106
    } cases[] = {
        {0, "(C)", "e'", "C'"},   {4, "(C)", "e'", "C'"},     {1, "\xA9", "\xE9", "C\xB4"},
        {5, "\xA9", "\xE9", "C\xB4"}, {2, "c", "e", "C"},     {3, "\xA9", "\xE9", "C"},
        {6, "?", "e", "C"},       {7, "\xA9", "\xE9", "C"},   {0xFFFFFFF8u, "(C)", "e'", "C'"},
        {0x10u | 6u, "?", "e", "C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a9, One(0xA9, c.flags)) << c.flags;
        EXPECT_EQ(c.e9, One(0xE9, c.flags)) << c.flags;
        EXPECT_EQ(c.c6, One(0x106, c.flags)) << c.flags;
    }
}

TEST(Fallback, CountedForm) {
    // Units are converted one at a time, so the surrogate pair becomes two question marks. The
    // total is 1 + 1 + 1 + 1 + 2 + 1 = 7 bytes.
    const unichar src[] = {'a', 0, 0xD83D, 0xDE00, 0xC4, 'b'};
    uint8_t buf[16];
    ASSERT_EQ(7, uniflbak_DataConvert(buf, 16, src, 6, 0));  // zero units included, no terminator
    // The explicit length is needed on both sides, since a string built up to the first zero would
    // hold only "a".
    EXPECT_EQ(std::string("a\0??Aeb", 7), std::string(reinterpret_cast<char*>(buf), 7));
    EXPECT_EQ(0, uniflbak_DataConvert(buf, 1, src, 0, 0));
    // A size of zero fails even when there is nothing to convert, whereas a size of one returns 0.
    EXPECT_EQ(-650, uniflbak_DataConvert(buf, 0, src, 0, 0));
    EXPECT_EQ(-650, uniflbak_DataConvert(buf, 6, src, 6, 0));  // the full buffer while 'b' remains
    EXPECT_EQ(-650, uniflbak_DataConvert(buf, 5, src, 6, 0));  // no room for the e of Ae
    // Without 'b' the output is exactly 6 bytes and fits, because the counted form needs no room
    // for a terminator.
    EXPECT_EQ(6, uniflbak_DataConvert(buf, 6, src, 5, 0));
}

// Long texts (ASCII runs and others mixed) give the concatenation of their units' conversions,
// and need exactly that much room.
TEST(Fallback, LongTextsMatchUnitByUnit) {
    // The fixed seed repeats the same texts on each run. The shift leaves 16-bit values, enough
    // for the last kind below to reach any unit, zero and surrogates included.
    uint32_t seed = 1;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 200; ++round) {
        std::vector<unichar> text;
        const size_t len = next() % 90;
        while (text.size() < len) {
            const uint32_t kind = next() % 4;
            // The run length is drawn once, and a run is never cut short, so a text may pass len
            // by up to 19 units.
            for (uint32_t k = 0, run = 1 + next() % 20; k < run; ++k)
                text.push_back(unichar(kind == 0 ? 0x20 + next() % 0x5F
                                     : kind == 1 ? 0x80 + next() % 0x80
                                     : kind == 2 ? 0x100 + next() % 0x100
                                                 : next() % 0x10000));
        }
        for (uint32_t flags : {kV1, kV2, kV3, kV4}) {
            std::string expect;
            for (unichar u : text) expect += One(u, flags);
            // The spare byte keeps the size at one or more, since an empty text with size 0 would
            // return -650 instead of 0.
            std::vector<uint8_t> buf(expect.size() + 1);
            ASSERT_EQ(int32_t(expect.size()), uniflbak_DataConvert(buf.data(), int32_t(expect.size() + 1), text.data(),
                                                                    uint32_t(text.size()), flags));
            ASSERT_EQ(expect, std::string(reinterpret_cast<char*>(buf.data()), expect.size()));
            // Empty output is left out because its exact size is 0, which is refused, and one less
            // would be negative.
            if (!expect.empty()) {
                ASSERT_EQ(int32_t(expect.size()), uniflbak_DataConvert(buf.data(), int32_t(expect.size()), text.data(),
                                                                        uint32_t(text.size()), flags));
                // One byte short must fail whichever unit comes last, also when that byte is the
                // second or third of its string.
                ASSERT_EQ(-650, uniflbak_DataConvert(buf.data(), int32_t(expect.size() - 1), text.data(),
                                                     uint32_t(text.size()), flags));
            }
        }
    }
}

TEST(Fallback, TerminatedForm) {
    // dstSize counts the terminator and result does not, so "abc" needs 4 and returns 3. On -650
    // the buffer still holds a terminated prefix, which may end inside a unit's string: U+00C4
    // with size 2 leaves just "A".
    struct Case {
        std::u16string src;
        int32_t dstSize;
        int32_t result;
        std::string out;
    } cases[] = {
        {u"\u00C4", 3, 2, "Ae"},
        {u"\u00C4", 2, -650, "A"},
        {u"\u00C4", 1, -650, ""},
        {u"", 1, 0, ""},
        {u"abc", 4, 3, "abc"},
        {u"abc", 3, -650, "ab"},
        {u"\u00A9x", 5, 4, "(C)x"},
        {u"\u00A9x", 4, -650, "(C)"},
    };
    for (const auto& c : cases) {
        // The buffer has exactly dstSize bytes and no zero among them, so reading it back as a
        // string depends on the call writing the terminator, on failure too.
        std::vector<uint8_t> buf(size_t(c.dstSize), 0xEE);
        EXPECT_EQ(c.result, uniflbak_Convert(buf.data(), c.dstSize, reinterpret_cast<const unichar*>(c.src.c_str()), 0));
        EXPECT_EQ(c.out, std::string(reinterpret_cast<char*>(buf.data())));
    }
    uint8_t b = 0xEE;
    // With size 0 there is no room even for the terminator, so the byte must keep its old value.
    EXPECT_EQ(-650, uniflbak_Convert(&b, 0, reinterpret_cast<const unichar*>(u"a"), 0));
    EXPECT_EQ(0xEE, b);
}

}  // namespace
