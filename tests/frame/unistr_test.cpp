// UTF-16 string functions and byte-order helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "frame/frame.h"
#include "unitext.h"

using orvtest::FromUnits;
using orvtest::U;

namespace {

// The default 0x7777 marks units that no call has written, so an untouched unit can be told from a
// written zero.
std::vector<unichar> Filled(size_t n, unichar v = 0x7777) { return std::vector<unichar>(n, v); }

TEST(Unistr, BoundedCopiesAndAppends) {
    auto d = Filled(6);
    // All 5 units are written: two copied, then three zeros. The sixth keeps 0x7777, which shows
    // that nothing past n is touched.
    unistrncpy(d.data(), U(u"ab"), 5);
    EXPECT_EQ((std::vector<unichar>{'a', 'b', 0, 0, 0, 0x7777}), d);
    d = Filled(6);
    // Same input without the padding: one terminator follows the copy, and indexes 3 to 5 keep the
    // fill value.
    unistrncpynozip(d.data(), U(u"ab"), 5);
    EXPECT_EQ((std::vector<unichar>{'a', 'b', 0, 0x7777, 0x7777, 0x7777}), d);
    // A source of exactly n units: n units, no terminator.
    for (auto fn : {unistrncpy, unistrncpynozip}) {
        d = Filled(4);
        fn(d.data(), U(u"abc"), 3);
        EXPECT_EQ((std::vector<unichar>{'a', 'b', 'c', 0x7777}), d);
        // A count of 0 writes nothing, not even a terminator, and still returns the destination.
        d = Filled(2);
        EXPECT_EQ(d.data(), fn(d.data(), U(u"abc"), 0));
        EXPECT_EQ(Filled(2), d);
    }
    d = Filled(8);
    d[0] = 'x';
    d[1] = 0;
    // The source is exactly n units long, and index 4 keeps 0x7777: the append, like the copies,
    // adds no terminator when the source uses up the count.
    unistrncat(d.data(), U(u"abc"), 3);
    EXPECT_EQ((std::vector<unichar>{'x', 'a', 'b', 'c', 0x7777}), std::vector<unichar>(d.begin(), d.begin() + 5));
    // Cuts the string back to "x" while index 3 still holds the c of the first append, so the 0
    // expected there must be written by the next call.
    d[1] = 0;
    unistrncat(d.data(), U(u"ab"), 3);
    EXPECT_EQ((std::vector<unichar>{'x', 'a', 'b', 0}), std::vector<unichar>(d.begin(), d.begin() + 4));
    unichar buf[16] = {'h', 'i', 0};
    EXPECT_EQ(buf, unistrcat(buf, U(u"there")));
    EXPECT_EQ(u"hithere", FromUnits(buf));
    EXPECT_EQ(buf, unistrcpy(buf, U(u"")));
    EXPECT_EQ(0, buf[0]);
}

TEST(Unistr, Comparisons) {
    struct Case {
        std::u16string a, b;
        // cmp orders by 16-bit unit, scalar by code point. U+10000 is stored as D800 DC00, so
        // against U+E000 its first unit is lower and cmp is -1, while 0x10000 is above 0xE000 and
        // scalar is 1.
        int cmp, scalar;
    } cases[] = {
        {u"a", u"ab", -1, -1},
        {u"ab", u"a", 1, 1},
        {u"", u"", 0, 0},
        {u"\uFFFD", u"\U00010000", 1, -1},  // a pair sorts after U+FFFD only by code point
        {u"\uE000", u"\uD7FF", 1, 1},
        {u"\U00010000", u"\uE000", -1, 1},
        {u"abc", u"abd", -1, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.cmp, unistrcmp(U(c.a), U(c.b)));
        EXPECT_EQ(c.scalar, unistrcmpscalar(U(c.a), U(c.b)));
        // The limit of 100 is longer than any string in the table, so the bounded forms must stop
        // at the terminator and agree with the unbounded ones.
        EXPECT_EQ(c.cmp, unistrncmp(U(c.a), U(c.b), 100));
        EXPECT_EQ(c.scalar, unistrncmpscalar(U(c.a), U(c.b), 100));
    }
    EXPECT_EQ(0, unistrncmp(U(u"abc"), U(u"abd"), 2));
    EXPECT_EQ(0, unistrncmp(U(u"x"), U(u"y"), 0));
    EXPECT_EQ(0, unistrncmpscalar(U(u"x"), U(u"y"), 0));
    // Long strings exercise the block-wise path, with the difference in every position.
    std::u16string base(300, u'q');
    // A step of 7 shares no factor with a power-of-two block size, so the 43 positions tried, 0 to
    // 294, reach every offset within a block of 8 units.
    for (size_t i = 0; i < base.size(); i += 7) {
        std::u16string other = base;
        other[i] = u'r';
        EXPECT_EQ(-1, unistrcmp(U(base), U(other)));
        EXPECT_EQ(1, unistrcmp(U(other), U(base)));
        EXPECT_EQ(0, unistrcmp(U(other), U(other)));
    }
}

TEST(Unistr, SearchAndMeasure) {
    std::u16string s = u"abcabc";
    EXPECT_EQ(U(s) + 1, unistrchr(U(s), 'b'));
    EXPECT_EQ(U(s) + 4, unistrrchr(U(s), 'b'));
    // Unlike strchr, a search for 0 does not find the terminator but gives null, in both
    // directions.
    EXPECT_EQ(nullptr, unistrchr(U(s), 0));
    EXPECT_EQ(nullptr, unistrrchr(U(s), 0));
    EXPECT_EQ(nullptr, unistrrchr(U(u""), 'a'));
    // 0x10062 cut to 16 bits is 0x0062, the letter b, hence index 1.
    EXPECT_EQ(U(s) + 1, unistrchr(U(s), 0x10062));  // only the low 16 bits count
    // With an empty set nothing stops unistrcspn, which runs to the end at 6, and nothing is
    // accepted by unistrspn, which stays at 0.
    EXPECT_EQ(6u, unistrcspn(U(s), U(u"")));
    EXPECT_EQ(0u, unistrspn(U(s), U(u"")));
    EXPECT_EQ(2u, unistrspn(U(s), U(u"ba")));
    EXPECT_EQ(2u, unistrcspn(U(s), U(u"xc")));
    EXPECT_EQ(0u, unistrcspn(U(u""), U(u"x")));
    EXPECT_EQ(U(s) + 2, unistrpbrk(U(s), U(u"zc")));
    EXPECT_EQ(nullptr, unistrpbrk(U(s), U(u"")));
    EXPECT_EQ(nullptr, unistrstr(U(u"abc"), U(u"abcd")));
    EXPECT_EQ(U(s) + 2, unistrstr(U(s), U(u"ca")));
    // Both c units start a partial match that breaks off: the one at index 2 is followed by a, the
    // one at index 5 by the terminator.
    EXPECT_EQ(nullptr, unistrstr(U(s), U(u"cb")));
    EXPECT_EQ(U(s) + 3, unistrstr(U(s) + 1, U(u"abc")));
    // Length at every alignment and around block edges.
    std::vector<unichar> buf(80, 'x');
    for (size_t start = 0; start < 8; ++start)
        for (size_t len = 0; len < 40; ++len) {
            // The refill removes the terminator of the previous round, which could otherwise end
            // the string early.
            std::fill(buf.begin(), buf.end(), unichar('x'));
            buf[start + len] = 0;
            EXPECT_EQ(len, unistrlen(buf.data() + start));
        }
    // Strings in heap blocks of exactly their size: the sanitizer build sees any read past them
    // that the scan does not declare as its own.
    for (size_t len = 0; len < 40; ++len) {
        std::unique_ptr<unichar[]> exact(new unichar[len + 1]);
        std::fill(exact.get(), exact.get() + len, unichar('x'));
        exact[len] = 0;
        EXPECT_EQ(len, unistrlen(exact.get()));
        EXPECT_EQ(0, unistrcmp(exact.get(), exact.get()));
    }
}

TEST(ByteOrder, SwapsInPlace) {
    unsigned char s[2] = {0x12, 0x34};
    i18nswap_SwapOneShort(s);
    EXPECT_EQ(0x34, s[0]);
    EXPECT_EQ(0x12, s[1]);
    unsigned char l[5] = {0, 0x12, 0x34, 0x56, 0x78};  // unaligned on purpose
    i18nswap_SwapOneLong(l + 1);
    EXPECT_EQ((std::vector<unsigned char>{0, 0x78, 0x56, 0x34, 0x12}), std::vector<unsigned char>(l, l + 5));
    unsigned char a[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    orv::i18nswap_SwapShortArray(a, 3);
    EXPECT_EQ((std::vector<unsigned char>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}), std::vector<unsigned char>(a, a + 6));
    // The count is in elements, not bytes; zero and negative counts must leave the array as the
    // swap above left it.
    for (int32_t n : {0, -1}) {
        orv::i18nswap_SwapShortArray(a, n);
        orv::i18nswap_SwapLongArray(a, n);
    }
    EXPECT_EQ((std::vector<unsigned char>{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}), std::vector<unsigned char>(a, a + 6));
    unsigned char b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    orv::i18nswap_SwapLongArray(b, 2);
    EXPECT_EQ((std::vector<unsigned char>{4, 3, 2, 1, 8, 7, 6, 5}), std::vector<unsigned char>(b, b + 8));
}

}  // namespace
