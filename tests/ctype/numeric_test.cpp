// Numeric values of characters (integer, hexadecimal, float) and digit strings in radixes 2..16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvunic.h"
#include "unitext.h"

using orvtest::FromUnits;
using orvtest::U;

namespace {

// Checks the conversion of characters to numbers and of digit strings to and from 32-bit integers.
// In the character lookups -1 means no value, and -2 from the integer lookup means that the value
// does not fit an int32_t and has to be fetched with the float lookup. Walks over the basic plane
// tie the two lookups together and confirm that no ideograph outside the table has a value. The
// string tests fix the status codes and what a failed call leaves in its output, and the last test
// feeds IntToStr results back into StrToInt for every radix from 2 to 16.
TEST(Numeric, IntValues) {
    const struct {
        unichar c;
        int32_t value;
    } cases[] = {
        {0x0037, 7},  {0x0661, 1},   {0x216B, 12},  {0x216C, 50},  {0x4EBF, 100000000}, {0x00BD, -2}, {0x0041, -1},
        {0x4E03, -1}, {0x0030, 0},   {0x00B2, 2},   {0x2460, 1},   {0x2473, 20},  {0x3007, 0},   {0x3038, 10},
        {0x215F, -1}, {0x2153, -2},  {0x0F33, -2},  {0x5146, -2},  {0xFF19, 9},   {0x1372, 10},  {0x2180, 1000},
        {0x09F4, 1},  {0x09F7, 4},   {0x09F8, -1},  {0x09F9, 16},  {0xF96B, -1},  {0x0000, -1},  {0xFFFF, -1},
        {0xD800, -1}, {0x16EE, 17},  {0x0BF2, 1000},
    };
    for (const auto& t : cases) EXPECT_EQ(unictfrm_ToIntValue(t.c), t.value) << std::hex << "U+" << t.c;
}

// The ideographs with values are exactly those of the numerals table.
TEST(Numeric, Ideographs) {
    // The last row expects -2 because U+5146 stands for 10 to the power 12, which is too large for
    // an int32_t; FloatValues checks its float value.
    const struct {
        int32_t value;
        std::vector<unichar> cs;
    } table[] = {
        {1, {0x4E00, 0x58F1, 0x58F9}},
        {2, {0x4E8C, 0x5F0D, 0x5F10, 0x8CAE, 0x8D30}},
        {3, {0x4E09, 0x53C1, 0x53C2, 0x53C3, 0x5F0E}},
        {4, {0x56DB, 0x8086}},
        {5, {0x4E94, 0x4F0D}},
        {6, {0x516D, 0x9646, 0x9678}},
        {7, {0x67D2}},
        {8, {0x516B, 0x634C}},
        {9, {0x4E5D, 0x7396}},
        {10, {0x5341, 0x62FE}},
        {100, {0x4F70, 0x767E, 0x964C}},
        {1000, {0x4EDF, 0x5343}},
        {10000, {0x4E07, 0x842C}},
        {100000000, {0x4EBF, 0x5104}},
        {-2, {0x5146}},
    };
    // The first loop checks the listed characters and counts them, 37 in all; the second counts
    // every ideograph with a value. Equal totals mean that nothing outside the table has one.
    int listed = 0, valued = 0;
    for (const auto& row : table)
        for (unichar c : row.cs) {
            EXPECT_EQ(unictfrm_ToIntValue(c), row.value) << std::hex << c;
            ++listed;
        }
    // Starting at U+3400 keeps out U+3007 and U+3038, which are ideographic and have values but
    // are not in this table. A result of -2 still counts as a value here.
    for (uint32_t c = 0x3400; c <= 0xFA2D; ++c)
        if (unictype_IsIdeographic(unichar(c)) && unictfrm_ToIntValue(unichar(c)) != -1) ++valued;
    EXPECT_EQ(valued, listed);
}

TEST(Numeric, FloatValues) {
    // Values are held in single precision and widened, so a third is written as double(1.0f /
    // 3.0f); 1.0 / 3.0 would differ in the lower bits and fail the exact comparison. For the same
    // reason 10 to the power 12 appears as 999999995904, the nearest float: neighbouring floats
    // are 65536 apart at that size.
    const struct {
        unichar c;
        double value;
    } cases[] = {
        {0x00BD, 0.5}, {0x00BC, 0.25}, {0x00BE, 0.75}, {0x0F33, -0.5}, {0x0F2A, 0.5}, {0x0F32, 8.5},
        {0x2153, double(1.0f / 3.0f)}, {0x215E, 0.875}, {0x2159, double(1.0f / 6.0f)}, {0x0033, 3.0},
        {0x0041, -1.0}, {0x5146, 999999995904.0}, {0x4EBF, 100000000.0}, {0x215F, -1.0}, {0x4E03, -1.0},
    };
    for (const auto& t : cases) EXPECT_EQ(unictfrm_ToFloatValue(t.c), t.value) << std::hex << "U+" << t.c;
    // Every -2 of the basic plane has a float value, and nothing else needs one.
    for (uint32_t c = 0; c < 0x10000; ++c) {
        int32_t v = unictfrm_ToIntValue(unichar(c));
        double f = unictfrm_ToFloatValue(unichar(c));
        // Only -2 hands over to the float lookup. Any other result, including -1 for no value,
        // must come back from both lookups as the same number.
        if (v == -2)
            EXPECT_NE(f, -1.0) << std::hex << c;
        else
            ASSERT_EQ(f, double(v)) << std::hex << c;
    }
}

TEST(Numeric, CharacterForms) {
    // A high surrogate followed by 5 gives -1 in all three forms: the broken half is what gets
    // evaluated, and the digit after it is not used. The last rows show single units giving the
    // same answers as the single-unit functions.
    const struct {
        std::u16string s;
        int32_t intValue, hexValue;
        double floatValue;
    } cases[] = {
        {u"\xD800\xDF20", 1, -1, -1.0},   // U+10320 OLD ITALIC NUMERAL ONE; surrogates have no hex or float value
        {u"\xD800\xDF23", 50, -1, -1.0},  // U+10323
        {u"\xD800\xDF4A", 900, -1, -1.0}, // U+1034A GOTHIC LETTER NINE HUNDRED
        {u"\xD835\xDFCE", 0, -1, -1.0},   // U+1D7CE MATHEMATICAL BOLD DIGIT ZERO
        {u"\xD835\xDFFF", 9, -1, -1.0},   // U+1D7FF
        {u"\xD835\xDC00", -1, -1, -1.0},
        {u"\xD800" u"5", -1, -1, -1.0},   // high surrogate without its low half
        {u"\xD836\xDC00", -1, -1, -1.0},  // past the numeric span
        {u"\xDBFF\xDFFF", -1, -1, -1.0},
        {u"\xDC00", -1, -1, -1.0},
        {u"7", 7, 7, 7.0},
        {u"\x00BD", -2, -1, 0.5},
        {u"f", -1, 15, -1.0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << unsigned(t.s[0]));
        EXPECT_EQ(unictfrm_UTF16ToIntValue(U(t.s)), t.intValue);
        EXPECT_EQ(unictfrm_UTF16ToHexValue(U(t.s)), t.hexValue);
        EXPECT_EQ(unictfrm_UTF16ToFloatValue(U(t.s)), t.floatValue);
    }
}

TEST(Numeric, HexValues) {
    // Having a numeric value does not make a hex digit: U+0661 and U+00B2 have the integer values
    // 1 and 2 but give -1 here. Only the ASCII and full-width forms count, and U+FF47 is the first
    // full-width letter past F.
    const struct {
        unichar c;
        int32_t value;
    } cases[] = {
        {'a', 10}, {'A', 10}, {0xFF41, 10}, {0xFF21, 10}, {'g', -1},   {0x3000, -1}, {'0', 0},
        {'9', 9},  {'F', 15}, {'f', 15},    {0xFF10, 0},  {0xFF19, 9}, {0xFF46, 15}, {0xFF47, -1},
        {0xFF0F, -1}, {0x0661, -1}, {0x00B2, -1}, {0x0131, -1}, {'G', -1}, {0, -1},
    };
    for (const auto& t : cases) EXPECT_EQ(unictfrm_ToHexValue(t.c), t.value) << std::hex << "U+" << t.c;
}

TEST(Numeric, StrToInt) {
    // On a bad digit the output keeps the value read so far: 789 in radix 8 stores 7 and then
    // stops at the 8. Overflow is not an error, as the result is kept modulo 2 to the power 32, so
    // 4294967296 gives 0 with ORV_OK.
    const struct {
        std::u16string s;
        int32_t radix;
        int32_t status;
        uint32_t out;
    } cases[] = {
        {u"ff", 16, ORV_OK, 255},
        {u"FF", 16, ORV_OK, 255},
        {u"\xFF46\xFF26", 16, ORV_OK, 255},
        {u"12", 2, ORV_E_DIGIT_TOO_BIG, 1},
        {u"1 2", 10, ORV_E_NOT_DIGIT, 1},
        {u" 1", 10, ORV_E_NOT_DIGIT, 0},
        {u"\x3000" u"1", 10, ORV_E_NOT_DIGIT, 0},
        {u"12", 17, ORV_E_BAD_RADIX, 12345},
        {u"12", 1, ORV_E_BAD_RADIX, 12345},
        {u"", 10, ORV_OK, 0},
        {u"101", 2, ORV_OK, 5},
        {u"4294967295", 10, ORV_OK, 4294967295u},
        {u"4294967296", 10, ORV_OK, 0},           // wraps
        {u"100000000", 16, ORV_OK, 0},
        {u"z", 16, ORV_E_NOT_DIGIT, 0},
        {u"\x0661", 10, ORV_E_NOT_DIGIT, 0},     // only ASCII and full-width digits count
        {u"789", 8, ORV_E_DIGIT_TOO_BIG, 7},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << "radix " << t.radix << " length " << t.s.size());
        // The odd starting value shows whether the output was written: a bad radix must leave
        // 12345 in place, while an empty string must replace it with 0.
        uint32_t out = 12345;
        EXPECT_EQ(unictfrm_StrToInt(&out, U(t.s), t.radix), t.status);
        EXPECT_EQ(out, t.out);
    }
}

TEST(Numeric, IntToStr) {
    // The buffer length includes the terminator, so eight digits need 9 units. Width 0 writes as
    // many digits as the value needs; any other width is exact, padding with zeros or dropping
    // high digits, so 0xABCDEF at width 3 gives DEF. The largest width is 32, the digits of a full
    // 32-bit value in radix 2.
    const struct {
        uint32_t value;
        int32_t radix;
        uint32_t width;
        int32_t bufLen;
        int32_t status;
        std::u16string out;
    } cases[] = {
        {26, 16, 8, 9, ORV_OK, u"0000001A"},
        {26, 16, 8, 8, ORV_E_BUFFER_TOO_SMALL, u"untouched"},
        {26, 16, 0, 3, ORV_OK, u"1A"},
        {26, 16, 0, 2, ORV_E_BUFFER_TOO_SMALL, u"untouched"},
        {0, 10, 0, 2, ORV_OK, u"0"},
        {255, 16, 1, 2, ORV_OK, u"F"},
        {255, 2, 0, 9, ORV_OK, u"11111111"},
        {4294967295u, 10, 0, 11, ORV_OK, u"4294967295"},
        {4294967295u, 2, 32, 33, ORV_OK, std::u16string(32, u'1')},
        {5, 2, 32, 33, ORV_OK, std::u16string(29, u'0') + u"101"},
        {5, 10, 33, 64, ORV_E_BAD_WIDTH, u"untouched"},
        {5, 17, 0, 64, ORV_E_BAD_RADIX, u"untouched"},
        {5, 1, 0, 64, ORV_E_BAD_RADIX, u"untouched"},
        {5, 10, 0, 0, ORV_E_BUFFER_TOO_SMALL, u"untouched"},
        {5, 10, 0, -1, ORV_E_BUFFER_TOO_SMALL, u"untouched"},
        {0xABCDEF, 16, 3, 4, ORV_OK, u"DEF"},
        {35, 12, 0, 8, ORV_OK, u"2B"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.value << " radix " << t.radix << " width " << t.width);
        // The real buffer has 64 units whatever length the row claims, and is zero-filled so that
        // the marker text copied into it is terminated. A failing call must leave that marker
        // intact.
        std::vector<unichar> buf(64, 0);
        const std::u16string untouched = u"untouched";
        std::copy(untouched.begin(), untouched.end(), buf.begin());
        EXPECT_EQ(unictfrm_IntToStr(buf.data(), t.bufLen, t.value, t.radix, t.width), t.status);
        EXPECT_EQ(FromUnits(buf.data()), t.out);
    }
}

// Key numbers written with IntToStr read back with StrToInt.
TEST(Numeric, RoundTrip) {
    // The values sit on edges: zero, the step from one to two decimal digits, both sides of the
    // top bit, and the 32-bit maximum.
    for (uint32_t v : {0u, 1u, 9u, 10u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 123456789u})
        for (int32_t radix = 2; radix <= 16; ++radix) {
            // The longest text is 32 binary digits plus the terminator, which 40 units hold.
            unichar buf[40];
            // This has to be an ASSERT: the buffer starts uninitialised, so after a failed write
            // StrToInt would read garbage.
            ASSERT_EQ(unictfrm_IntToStr(buf, 40, v, radix, 0), ORV_OK);
            uint32_t back = 0;
            ASSERT_EQ(unictfrm_StrToInt(&back, buf, radix), ORV_OK);
            EXPECT_EQ(back, v) << radix;
        }
}

}  // namespace
