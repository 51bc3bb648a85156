// UTF-8 and UTF-32 transforms: counts, error results, room rules and stop positions, plus a
// differential check of valid text against ICU.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "counting_host.h"
#include "orvunic.h"
#include "unitext.h"

#ifdef ORV_HAVE_ICU
#include <unicode/ustring.h>
#endif

using orvtest::U;

namespace {

using Bytes = std::vector<uint8_t>;

// Reads up to the first zero byte, so the buffer must be terminated. The four-byte scratch holds
// two hex digits, the space and the terminator.
std::string Hex(const uint8_t* p) {
    std::string s;
    char b[4];
    for (; *p; ++p) {
        std::snprintf(b, sizeof b, "%02X ", *p);
        s += b;
    }
    return s;
}

std::u16string Units(std::initializer_list<unichar> l) { return std::u16string(l.begin(), l.end()); }

// One encoder call and what it must leave behind. A result of zero or more is the byte count
// without the terminator, -1 marks a unit that cannot be encoded, and -2 means the output ran out
// of room.
struct ToUtf8Case {
    const char* what;
    std::u16string src;
    // Room in bytes, terminator included: "abc" needs 4.
    int32_t dstSize;
    int32_t result;
    const char* bytes;   // hex of the terminated output
    size_t stopIndex;    // srcStop - src
};

TEST(Utf8, EncodeStrings) {
    // A character is written whole or not at all, and one byte stays reserved for the terminator.
    // In "3-byte short", 'a' uses 1 of 4 bytes; the euro sign needs 3 and the terminator 1, so the
    // call gives -2 with "61" written and the stop at index 1. Lone surrogates are encoded by
    // value, while U+FFFE and U+FFFF give -1.
    const ToUtf8Case cases[] = {
        {"abc fits exactly", u"abc", 4, 3, "61 62 63 ", 3},
        {"abc one short", u"abc", 3, -2, "61 62 ", 2},
        {"2-byte", u"\u00E9", 3, 2, "C3 A9 ", 1},
        {"2-byte no room for terminator", u"\u00E9", 2, -2, "", 0},
        {"3-byte", u"\u20AC", 4, 3, "E2 82 AC ", 1},
        {"3-byte short", u"a\u20AC", 4, -2, "61 ", 1},
        {"pair", Units({0xD83D, 0xDE00}), 5, 4, "F0 9F 98 80 ", 2},
        {"pair short", Units({0xD83D, 0xDE00}), 4, -2, "", 0},
        {"lone high then a", Units({0xD800, 'a'}), 10, 4, "ED A0 80 61 ", 2},
        {"lone high at end", Units({'x', 0xDBFF}), 10, 4, "78 ED AF BF ", 2},
        {"lone low", Units({0xDC00}), 10, 3, "ED B0 80 ", 1},
        {"FFFE invalid", Units({'a', 'b', 0xFFFE, 'c'}), 10, -1, "61 62 ", 2},
        {"FFFF invalid", Units({0xFFFF}), 10, -1, "", 0},
        {"FFFD valid", Units({0xFFFD}), 10, 3, "EF BF BD ", 1},
        {"empty", u"", 1, 0, "", 0},
        {"size 1 nonempty", u"a", 1, -2, "", 0},
    };
    for (const auto& c : cases) {
        uint8_t dst[16];
        // With no zero in the fill, Hex can only end at a terminator the call itself wrote. This
        // covers the -1 and -2 rows too, where the partial output must still be terminated.
        std::memset(dst, 0xEE, sizeof dst);
        const unichar* stop = nullptr;
        EXPECT_EQ(uniutf8_unistrToUTF8(dst, c.dstSize, U(c.src), &stop), c.result) << c.what;
        EXPECT_EQ(Hex(dst), c.bytes) << c.what;
        EXPECT_EQ(size_t(stop - U(c.src)), c.stopIndex) << c.what;
    }
    // With a size of 0 even the terminator has no room, so the result is -2 and the buffer stays
    // untouched. Passing nullptr for the stop is allowed.
    uint8_t dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(uniutf8_unistrToUTF8(dst, 0, U(u"a"), nullptr), -2);
    EXPECT_EQ(dst[0], 0xEE);
}

// U+4E00 encodes as E4 B8 80, so a run of 20 gives 60 bytes. The intruders sit after 5, 10 or 20
// units to break the run at different offsets.
TEST(Utf8, ThreeByteRuns) {
    // Long runs take the block path; what stops a run must still be seen at its place.
    std::u16string run(20, u'\u4E00');
    // Sized up front and then overwritten three bytes at a time, so the expected outputs can be
    // cut from it at multiples of 3.
    std::string e4(20 * 3, '\0');
    for (int i = 0; i < 20; ++i) e4.replace(3 * i, 3, "\xE4\xB8\x80");
    struct Case {
        std::u16string src;
        int32_t rc;
        std::string out;
        // Counted in source units, not bytes or characters. In the last row it is 5 + 2 + 9 = 16,
        // because the pair takes two units, while the byte count is 15 + 4 + 27 = 46.
        size_t stop;
    } cases[] = {
        {run + u'\uFFFE' + u"a", -1, e4, 20},
        {run + u'\uFFFF' + run, -1, e4, 20},
        {run + u'\uFFFD', 63, e4 + "\xEF\xBF\xBD", 21},
        {run.substr(0, 10) + char16_t(0xD800) + run.substr(0, 10), 63,
         e4.substr(0, 30) + "\xED\xA0\x80" + e4.substr(0, 30), 21},
        {run.substr(0, 5) + std::u16string({char16_t(0xD83D), char16_t(0xDE00)}) + run.substr(0, 9), 46,
         e4.substr(0, 15) + "\xF0\x9F\x98\x80" + e4.substr(0, 27), 16},
    };
    for (const auto& c : cases) {
        uint8_t dst[128];
        const unichar* stop;
        EXPECT_EQ(uniutf8_unistrToUTF8(dst, 128, U(c.src), &stop), c.rc);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dst)), c.out);
        EXPECT_EQ(size_t(stop - U(c.src)), c.stop);
        unichar back[128];
        // Only successful rows hold the whole text, so only they can make the round trip. The row
        // with a lone D800 is among them: its bytes ED A0 80 must decode to the same single unit.
        if (c.rc > 0) {
            EXPECT_EQ(uniutf8_unistrFromUTF8(back, 128, dst, nullptr), int32_t(c.src.size()));
            EXPECT_EQ(orvtest::FromUnits(back), c.src);
        }
    }
}

TEST(Utf8, TwoByteRunsAndOverlongForms) {
    // Runs long enough for the block paths, with what must stop or mark them inside.
    struct Case {
        Bytes src;
        int32_t rc;
        std::u16string out;
    } cases[] = {
        {{0xD0, 0xB0, 0xD0, 0xB1, 0xD0, 0xB2, 0xC1, 0x81, 0xD0, 0xB3, 0xD0, 0xB4, 0xD0, 0xB5, 0xD0, 0xB6}, -5,
         u"\u0430\u0431\u0432A\u0433\u0434\u0435\u0436"},
        {{0xD0, 0xB0, 0xD0, 0xB1, 0xD0, 0xB2, 0xD0, 0xB3, 0xD0, 0xB4, 0xD0, 0xB5, 0xD0, 0xB6, 0xD0, 0xB7}, 8,
         u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437"},
        {{0xD0, 0xB0, 0xD0, 0xB1, 0xD0, 0x41, 0xD0, 0xB3, 0xD0, 0xB4}, -1, u"\u0430\u0431"},
        {{0xE0, 0x80, 0x80, 0xE4, 0xB8, 0x80, 0xE4, 0xB8, 0x80, 0xE4, 0xB8, 0x80, 0xE4, 0xB8, 0x80}, -5,
         std::u16string({char16_t(0), u'\u4E00', u'\u4E00', u'\u4E00', u'\u4E00'})},
        {{0xE4, 0xB8, 0x80, 0xE4, 0xB8, 0x80, 0xE4, 0x38, 0x80, 0xE4, 0xB8, 0x80, 0x41, 0x41}, -1, u"\u4E00\u4E00"},
    };
    for (const auto& c : cases) {
        Bytes src = c.src;
        // The letters after the terminator are bait: a block step that ran past the zero would put
        // them in the output and change the result.
        src.insert(src.end(), {0, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41});
        unichar dst[64];
        EXPECT_EQ(uniutf8_unistrFromUTF8(dst, 64, src.data(), nullptr), c.rc);
        // Compared by expected length because E0 80 80 decodes to U+0000, which would end a
        // zero-terminated comparison at the first unit.
        EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(dst), c.out.size()), c.out);
        EXPECT_EQ(dst[c.out.size()], 0);
    }
#ifdef ORV_HAVE_ICU
    // Encoding: a two-byte run broken by an ASCII letter, a three-byte unit and a pair.
    std::u16string text = u"\u0430\u0431\u0432\u0433\u0434a\u0435\u0436\u4E00\u0437\u0438\u0439\u043A";
    text += std::u16string({char16_t(0xD83D), char16_t(0xDE00)});
    text += u"\u043B\u043C\u043D\u043E\u043F";
    uint8_t out[96];
    int32_t n = uniutf8_unistrToUTF8(out, 96, U(text), nullptr);
    char expect[96];
    int32_t en = 0;
    UErrorCode ec = U_ZERO_ERROR;
    u_strToUTF8(expect, 96, &en, reinterpret_cast<const UChar*>(text.c_str()), -1, &ec);
    // This must stop the test on a mismatch, since n is the length of the comparison below and a
    // negative error code would become a huge size.
    ASSERT_EQ(n, en);
    EXPECT_EQ(std::memcmp(out, expect, n), 0);
#endif
}

// The limit counts characters, while the stop is measured in units. With a limit of 2, 'a' and the
// pair give 1 + 4 = 5 bytes and the stop lands 3 units in. A limit of 0 succeeds and still writes
// the terminator.
TEST(Utf8, EncodeWithCharacterLimit) {
    std::u16string src = Units({'a', 0xD83D, 0xDE00, 'b'});
    uint8_t dst[16];
    const unichar* stop;
    EXPECT_EQ(uniutf8_unistrNToUTF8(dst, 16, U(src), 2, &stop), 5);  // the pair counts as one
    EXPECT_EQ(stop - U(src), 3);
    EXPECT_EQ(uniutf8_unistrNToUTF8(dst, 16, U(src), 0, &stop), 0);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(stop, U(src));
    // A long ASCII run with a limit inside it: the word-at-a-time path must stop exactly.
    std::u16string run(100, u'q');
    // 13 bytes and the terminator fit in 16, so the limit ends this call, not the room. If the
    // limit were overrun, the 100 units would run out of space and give -2.
    EXPECT_EQ(uniutf8_unistrNToUTF8(dst, 16, U(run), 13, &stop), 13);
    EXPECT_EQ(stop - U(run), 13);
}

// The result is the number of bytes written. 0x7FF is the last two-byte value: its top five bits,
// all set, give 0xC0 | 0x1F = 0xDF.
TEST(Utf8, EncodeSingleUnit) {
    uint8_t out[4] = {};
    EXPECT_EQ(uniutf8_unicodeToUTF8(out, 0x41), 1);
    EXPECT_EQ(uniutf8_unicodeToUTF8(out, 0x7FF), 2);
    EXPECT_EQ(out[0], 0xDF);
    EXPECT_EQ(uniutf8_unicodeToUTF8(out, 0xD800), 3);  // surrogates by value
    EXPECT_EQ(out[0], 0xED);
    EXPECT_EQ(out[1], 0xA0);
    EXPECT_EQ(uniutf8_unicodeToUTF8(out, 0xFFFE), -1);
    EXPECT_EQ(uniutf8_unicodeToUTF8(out, 0xFFFF), -1);
}

// One decoder call. Room is counted in UTF-16 units with the terminator, the stop in source bytes.
// Besides -1 and -2, a result of -5 means everything was decoded but an overlong form was met.
struct FromUtf8Case {
    const char* what;
    Bytes src;           // without terminator
    int32_t dstSize;
    int32_t maxBytes;    // -1: unbounded form
    int32_t result;
    std::u16string out;
    size_t stopIndex;
};

TEST(Utf8, DecodeStrings) {
    // On -1 and -2 the stop stays at the start of the character that failed, even if some of its
    // bytes were good. In "4-byte needs 3", 'a' leaves 2 of 3 units, too few for a pair and the
    // terminator. F4 90 80 80 works out to 0x110000, one past the last code point. A byte budget
    // that cuts a character gives -1, but one that ends between characters is a normal end.
    const FromUtf8Case cases[] = {
        {"ascii", {'a', 'b'}, 3, -1, 2, u"ab", 2},
        {"ascii short", {'a', 'b'}, 2, -1, -2, u"a", 1},
        {"2-byte", {0xC3, 0xA9}, 2, -1, 1, u"\u00E9", 2},
        {"3-byte", {0xE2, 0x82, 0xAC}, 2, -1, 1, u"\u20AC", 3},
        {"4-byte pair", {0xF0, 0x9F, 0x98, 0x80}, 3, -1, 2, Units({0xD83D, 0xDE00}), 4},
        {"4-byte needs 3", {'a', 0xF0, 0x9F, 0x98, 0x80}, 3, -1, -2, u"a", 1},
        {"C0 80 overlong", {0xC0, 0x80, 'a'}, 4, -1, -5, Units({0, 'a'}), 3},
        {"E0 80 AF overlong", {0xE0, 0x80, 0xAF}, 4, -1, -5, u"/", 3},
        {"F0 overlong to one unit", {0xF0, 0x80, 0x81, 0x81}, 4, -1, -5, u"A", 4},
        {"above 10FFFF", {0xF4, 0x90, 0x80, 0x80}, 4, -1, -1, u"", 0},
        {"10FFFF", {0xF4, 0x8F, 0xBF, 0xBF}, 4, -1, 2, Units({0xDBFF, 0xDFFF}), 4},
        {"lone trail", {'a', 0x80}, 4, -1, -1, u"a", 1},
        {"F8 lead", {0xF8, 0x80, 0x80, 0x80, 0x80}, 4, -1, -1, u"", 0},
        {"FF lead", {0xFF}, 4, -1, -1, u"", 0},
        {"bad trail", {0xE2, 0x82, 0x41}, 4, -1, -1, u"", 0},
        {"cut by terminator", {'x', 0xE2, 0x82}, 4, -1, -1, u"x", 1},
        {"surrogate form kept", {0xED, 0xA0, 0x80}, 4, -1, 1, Units({0xD800}), 3},
        {"FFFF kept", {0xEF, 0xBF, 0xBF}, 4, -1, 1, Units({0xFFFF}), 3},
        {"empty", {}, 1, -1, 0, u"", 0},
        {"budget 1 cuts C3 A9", {0xC3, 0xA9}, 4, 1, -1, u"", 0},
        {"budget ends run", {'a', 'b', 'c'}, 4, 2, 2, u"ab", 2},
        {"budget 0", {'a'}, 4, 0, 0, u"", 0},
    };
    for (const auto& c : cases) {
        Bytes src = c.src;
        // The zero is part of the "cut by terminator" row: it stands where the third byte of E2 82
        // should be and must be refused as a trail byte.
        src.push_back(0);
        unichar dst[16];
        const uint8_t* stop = nullptr;
        int32_t rc = c.maxBytes < 0 ? uniutf8_unistrFromUTF8(dst, c.dstSize, src.data(), &stop)
                                    : uniutf8_unistrNFromUTF8(dst, c.dstSize, src.data(), c.maxBytes, &stop);
        EXPECT_EQ(rc, c.result) << c.what;
        // The output may hold a U+0000 from an overlong form: compare by the expected length.
        EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(dst), c.out.size()), c.out) << c.what;
        EXPECT_EQ(dst[c.out.size()], 0) << c.what;
        EXPECT_EQ(size_t(stop - src.data()), c.stopIndex) << c.what;
    }
    unichar dst[2] = {0x7777, 0x7777};
    EXPECT_EQ(uniutf8_unistrFromUTF8(dst, 0, reinterpret_cast<const uint8_t*>("a"), nullptr), -2);
    EXPECT_EQ(dst[0], 0x7777);
}

// The result is the number of source bytes used. The output is a single unit with no place for a
// pair, so a well-formed four-byte character that the string form accepts gives -1 here.
TEST(Utf8, DecodeSingleCharacter) {
    unichar u = 0;
    const uint8_t c080[] = {0xC0, 0x80, 0};
    EXPECT_EQ(uniutf8_unicodeFromUTF8(&u, c080), -5);
    EXPECT_EQ(u, 0);
    const uint8_t e9[] = {0xC3, 0xA9, 0};
    EXPECT_EQ(uniutf8_unicodeFromUTF8(&u, e9), 2);
    EXPECT_EQ(u, 0xE9);
    const uint8_t euro[] = {0xE2, 0x82, 0xAC, 0};
    EXPECT_EQ(uniutf8_unicodeFromUTF8(&u, euro), 3);
    EXPECT_EQ(u, 0x20AC);
    const uint8_t four[] = {0xF0, 0x9F, 0x98, 0x80, 0};
    EXPECT_EQ(uniutf8_unicodeFromUTF8(&u, four), -1);
    const uint8_t trail[] = {0x80, 0};
    EXPECT_EQ(uniutf8_unicodeFromUTF8(&u, trail), -1);
}

// The result is how many bytes to skip to reach the start of a character: 0 on a lead byte, 2 and
// 1 on the two trail bytes of the euro sign. The terminator counts as a valid place to land. C0
// and C1 do not, whether met at once or after skipping.
TEST(Utf8, Synch) {
    const uint8_t euroA[] = {0xE2, 0x82, 0xAC, 0x41, 0};
    EXPECT_EQ(uniutf8_synchUTF8(euroA), 0);
    EXPECT_EQ(uniutf8_synchUTF8(euroA + 1), 2);
    EXPECT_EQ(uniutf8_synchUTF8(euroA + 2), 1);
    const uint8_t c0[] = {0xC0, 0x80, 0};
    EXPECT_EQ(uniutf8_synchUTF8(c0), -1);
    const uint8_t trailThenBad[] = {0x80, 0xC1, 0};
    EXPECT_EQ(uniutf8_synchUTF8(trailThenBad), -1);
    const uint8_t trailThenEnd[] = {0x80, 0};
    EXPECT_EQ(uniutf8_synchUTF8(trailThenEnd), 1);
}

// Steps a one-character string to the next code point and returns the byte length of the output.
// With no usable successor the result is the negated length: -3 for U+FFFD, which is followed by
// the invalid U+FFFE, and -4 for U+10FFFF. Malformed input gives -1. An empty string steps to
// U+0001.
TEST(Utf8, NextChar) {
    struct Case {
        Bytes src;
        int32_t result;
        // Null where the call fails and the output is not checked.
        const char* out;
    } cases[] = {
        {{0x61}, 1, "62 "},
        {{0xEF, 0xBF, 0xBC}, 3, "EF BF BD "},
        {{0xEF, 0xBF, 0xBD}, -3, nullptr},
        {{0xF4, 0x8F, 0xBF, 0xBF}, -4, nullptr},
        {{0xF0, 0x9F, 0x98, 0x80}, 4, "F0 9F 98 81 "},
        {{0xF0, 0x9F, 0xBF, 0xBF}, 4, "F0 A0 80 80 "},  // low half at DFFF carries into the high
        {{}, 1, "01 "},
        {{0xED, 0x9F, 0xBF}, 3, "ED A0 80 "},  // U+D7FF -> lone D800
        {{0x80}, -1, nullptr},
        {{'a', 'b', 'c', 'd'}, 2, "61 62 "},  // more than two units: the first two unchanged
    };
    for (const auto& c : cases) {
        Bytes src = c.src;
        src.push_back(0);
        uint8_t dst[8] = {};
        EXPECT_EQ(uniutf8_nextChar(dst, 8, src.data()), c.result) << Hex(src.data());
        if (c.out) EXPECT_EQ(Hex(dst), c.out);
    }
}

// The single form returns 0 for success, not a length; the string form returns the number of
// characters. Both refuse lone surrogates, which the UTF-8 encoder passes through by value.
TEST(Utf32, ToUtf32) {
    uint32_t v = 0;
    const unichar pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(uniutf32_unicodeToUTF32(&v, pair), 0);
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(v, 0x1F600u);
    const unichar lowFirst[] = {0xDC00, 0};
    // A marker value, to show that a failed call leaves the output alone.
    v = 7;
    EXPECT_EQ(uniutf32_unicodeToUTF32(&v, lowFirst), -1);
    EXPECT_EQ(v, 7u);
    const unichar highAlone[] = {0xD800, 'a', 0};
    EXPECT_EQ(uniutf32_unicodeToUTF32(&v, highAlone), -1);

    uint32_t dst[8];
    const unichar* stop;
    const unichar text[] = {'a', 0xD83D, 0xDE00, 'b', 0};
    // Three characters and the terminator fill the 4 elements exactly. The stop is at 4 because
    // the pair takes two source units.
    EXPECT_EQ(uniutf32_unistrToUTF32(dst, 4, text, &stop), 3);
    EXPECT_EQ(dst[1], 0x1F600u);
    EXPECT_EQ(dst[3], 0u);
    EXPECT_EQ(stop, text + 4);
    std::fill(dst, dst + 8, 0xABu);
    EXPECT_EQ(uniutf32_unistrToUTF32(dst, 3, text, &stop), -2);  // 'b' needs 2 free
    EXPECT_EQ(stop, text + 3);
    EXPECT_EQ(dst[2], 0xABu);  // no terminator on failure
    const unichar lone[] = {'a', 0xDC00, 0};
    // Refilled because the call before wrote to dst[1]; without this the check below could not
    // tell whether the failing call stored anything there.
    std::fill(dst, dst + 8, 0xABu);
    EXPECT_EQ(uniutf32_unistrToUTF32(dst, 8, lone, &stop), -1);
    EXPECT_EQ(stop, lone + 1);
    EXPECT_EQ(dst[1], 0xABu);
    EXPECT_EQ(uniutf32_unistrToUTF32(dst, 0, lone, &stop), -2);
}

TEST(Utf32, FromUtf32) {
    // Three units are needed: a pair and its terminator. The nonzero fill shows that the
    // terminator is really written.
    unichar out[3] = {9, 9, 9};
    EXPECT_EQ(uniutf32_unicodeFromUTF32(out, 0x1F600), 0);
    // 0x1F600 - 0x10000 = 0xF600; its upper bits 0x3D go into the high half and its low ten bits
    // 0x200 into the low half.
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(uniutf32_unicodeFromUTF32(out, 0xDC00), 0);  // not checked
    EXPECT_EQ(out[0], 0xDC00);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(uniutf32_unicodeFromUTF32(out, 0x110000), -1);

    unichar dst[8];
    const uint32_t* stop;
    const uint32_t text[] = {'a', 0x10FFFF, 0};
    // 'a', the pair DBFF DFFF for the last code point and the terminator fill all 4 units.
    EXPECT_EQ(uniutf32_unistrFromUTF32(dst, 4, text, &stop), 3);
    EXPECT_EQ(dst[2], 0xDFFF);
    EXPECT_EQ(dst[3], 0);
    EXPECT_EQ(stop, text + 2);
    EXPECT_EQ(uniutf32_unistrFromUTF32(dst, 3, text, &stop), -2);  // the pair needs 3 free
    EXPECT_EQ(stop, text + 1);
    const uint32_t bad[] = {'a', 0x110000, 0};
    EXPECT_EQ(uniutf32_unistrFromUTF32(dst, 8, bad, &stop), -1);
    EXPECT_EQ(stop, bad + 1);
}

#ifdef ORV_HAVE_ICU
// Random valid UTF-16 of every length class, with ASCII runs long enough for the wide paths,
// both ways against ICU; also every destination size around the exact fit.
TEST(Utf8, MatchesIcuOnValidText) {
    // The fixed seed gives the same texts on each run. Adding, removing or reordering draws
    // changes all the text generated after that point.
    std::mt19937 rng(7);
    auto pick = [&](int kind) -> std::u16string {
        switch (kind) {
            // Starts at 1 because a zero unit would end the string early for both converters.
            case 0: return std::u16string(1, char16_t(1 + rng() % 0x7F));
            case 1: return std::u16string(1, char16_t(0x80 + rng() % 0x780));
            case 2: {
                char16_t c = char16_t(0x800 + rng() % (0xFFFE - 0x800));  // up to U+FFFD
                // Lone surrogates are not valid text and ICU reports them as errors, so a draw in
                // that range is replaced.
                if (c >= 0xD800 && c <= 0xDFFF) c = 0x4E00;
                return std::u16string(1, c);
            }
            case 3:
                // A quarter of these draws give U+FFFB to U+FFFD, the last values before the two
                // units the encoder refuses. The rest fall through to a surrogate pair.
                if (rng() % 4 == 0) return std::u16string(1, char16_t(0xFFFD - rng() % 3));
                [[fallthrough]];
            default: {
                uint32_t cp = 0x10000 + rng() % 0x100000;
                // The low half can mask cp directly, since subtracting 0x10000 does not change the
                // low ten bits.
                return {char16_t(0xD800 + ((cp - 0x10000) >> 10)), char16_t(0xDC00 + (cp & 0x3FF))};
            }
        }
    };
    const auto before = orvtest::Counters().allocs;
    for (int round = 0; round < 400; ++round) {
        std::u16string s;
        int len = rng() % 80;
        // Every other round is a run of one class (long enough for the block paths).
        int only = round % 2 ? int(rng() % 4) : -1;
        // In a single-class round about one draw in 16 goes to the mixed choice instead, which may
        // break the run at a random place. The mixed choice is ASCII in 70 of 100 draws: 60
        // directly and a quarter of the other 40.
        for (int i = 0; i < len; ++i) s += pick(only >= 0 && rng() % 16 ? only : rng() % 10 < 6 ? 0 : rng() % 4);
        // At most 79 characters of 4 bytes, 316 in all, so ICU has room for its terminator, which
        // the comparison below includes.
        char expect[512];
        int32_t expectLen = 0;
        UErrorCode ec = U_ZERO_ERROR;
        u_strToUTF8(expect, sizeof expect, &expectLen, reinterpret_cast<const UChar*>(s.c_str()), -1, &ec);
        ASSERT_TRUE(U_SUCCESS(ec));
        // Exactly the size needed, so a success here and a -2 with one byte less pin down the
        // limit from both sides.
        std::vector<uint8_t> dst(expectLen + 1);
        const unichar* stop;
        ASSERT_EQ(uniutf8_unistrToUTF8(dst.data(), expectLen + 1, U(s), &stop), expectLen);
        ASSERT_EQ(std::memcmp(dst.data(), expect, expectLen + 1), 0);
        if (expectLen > 0) {
            EXPECT_EQ(uniutf8_unistrToUTF8(dst.data(), expectLen, U(s), &stop), -2);
        }
        UChar back[256];
        int32_t backLen = 0;
        ec = U_ZERO_ERROR;
        u_strFromUTF8(back, 256, &backLen, expect, expectLen, &ec);
        ASSERT_TRUE(U_SUCCESS(ec));
        std::vector<unichar> out(backLen + 1);
        const uint8_t* bstop;
        // Decodes ICU's bytes rather than our own, so an encoder mistake cannot hide a matching
        // decoder mistake.
        ASSERT_EQ(uniutf8_unistrFromUTF8(out.data(), backLen + 1, reinterpret_cast<const uint8_t*>(expect), &bstop),
                  backLen);
        ASSERT_EQ(std::memcmp(out.data(), back, backLen * 2), 0);
        EXPECT_EQ(bstop, reinterpret_cast<const uint8_t*>(expect) + expectLen);
    }
    EXPECT_EQ(orvtest::Counters().allocs, before);  // the transforms allocate nothing
}

// Every destination size: the output is the longest run of whole characters that fits with its
// terminator, srcStop is after it, and nothing is written at or past dstSize.
TEST(Utf8, EveryDestinationSize) {
    std::mt19937 rng(11);
    for (int round = 0; round < 60; ++round) {
        std::u16string s;
        // Parallel lists with one entry per character. The model below uses them to work out where
        // each size must cut the text, without asking the code under test.
        std::vector<int> u8len, u16len;  // per character
        int len = 1 + rng() % 60;
        for (int i = 0; i < len; ++i) {
            int kind = rng() % 10 < 5 ? 0 : rng() % 4;
            if (kind == 0) { s += char16_t('a' + rng() % 26); u8len.push_back(1); u16len.push_back(1); }
            else if (kind == 1) { s += char16_t(0xE9); u8len.push_back(2); u16len.push_back(1); }
            else if (kind == 2) { s += char16_t(0x4E2D); u8len.push_back(3); u16len.push_back(1); }
            else { s += u"\U0001F600"; u8len.push_back(4); u16len.push_back(2); }
        }
        // Three bytes per unit is enough: a single unit takes at most 3, and a pair takes 4 for
        // its two units.
        std::vector<uint8_t> full(s.size() * 3 + 1);
        int32_t total = uniutf8_unistrToUTF8(full.data(), int32_t(full.size()), U(s), nullptr);
        ASSERT_GT(total, 0);
        // The last size, total + 1, is the first with room for the whole text and the terminator;
        // the smaller ones must give -2.
        for (int32_t size = 1; size <= total + 1; ++size) {
            // The 32 extra bytes lie beyond the size passed in, so a wide store that spills over
            // shows as a changed 0xEE.
            std::vector<uint8_t> dst(size + 32, 0xEE);
            const unichar* stop;
            int32_t rc = uniutf8_unistrToUTF8(dst.data(), size, U(s), &stop);
            int32_t bytes = 0;
            size_t units = 0;
            // Adds characters while they fit in size - 1, leaving a byte for the terminator. For
            // 'a' then U+00E9 at size 3, 'a' gives 1, and 1 + 2 exceeds 2, so the model stops at 1
            // byte and 1 unit.
            for (size_t c = 0; c < u8len.size() && bytes + u8len[c] <= size - 1; ++c) {
                bytes += u8len[c];
                units += u16len[c];
            }
            ASSERT_EQ(rc, bytes == total ? total : -2) << size;
            ASSERT_EQ(std::memcmp(dst.data(), full.data(), bytes), 0);
            ASSERT_EQ(dst[bytes], 0);
            ASSERT_EQ(size_t(stop - U(s)), units);
            for (size_t k = size; k < dst.size(); ++k) ASSERT_EQ(dst[k], 0xEE) << size;
            // And back: the same rule in units, 3 free for a four-byte character.
            std::vector<unichar> back(size + 32, 0x7777);
            const uint8_t* bstop;
            // Here size counts units. The text never has more units than bytes, so the larger
            // sizes also cover a complete decode.
            int32_t brc = uniutf8_unistrFromUTF8(back.data(), size, full.data(), &bstop);
            int32_t outUnits = 0, inBytes = 0;
            for (size_t c = 0; c < u8len.size() && outUnits + u16len[c] + 1 <= size; ++c) {
                outUnits += u16len[c];
                inBytes += u8len[c];
            }
            // Whether the whole text was decoded is judged by source bytes used, but the
            // successful result is the unit count.
            ASSERT_EQ(brc, inBytes == total ? int32_t(s.size()) : -2) << size;
            ASSERT_EQ(std::memcmp(back.data(), s.data(), outUnits * 2), 0);
            ASSERT_EQ(back[outUnits], 0);
            ASSERT_EQ(bstop - full.data(), inBytes);
            for (size_t k = size; k < back.size(); ++k) ASSERT_EQ(back[k], 0x7777) << size;
        }
    }
}
#endif

}  // namespace
