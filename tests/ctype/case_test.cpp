// Case mapping and folding: telling rows, case kinds, strings with surrogate pairs, and the folds
// of full-width and half-width forms.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "orvunic.h"
#include "unitext.h"

using orvtest::FromUnits;
using orvtest::U;

namespace {

// Checks the case mappings, the case-kind predicates and the width folds against hand-written rows
// and by walking the Basic Multilingual Plane. The rows pin single characters, while the walks
// check relations across many units, such as at most one case kind per unit and a string mapping
// that agrees with the single-unit one. The string functions change a zero-terminated buffer in
// place, so Mapped copies its input, adds the terminator and reads the result back. Supplementary
// characters take two units, so their mappings and kinds are reached through the string and
// pointer forms.
TEST(Case, TellingRows) {
    // U+01C5 is the one row where both mappings change the character: as a title-case letter it
    // goes up to U+01C4 and down to U+01C6. Rows such as U+00DF have a case kind although neither
    // mapping moves them, so kind and mappings have to be checked separately.
    const struct {
        unichar c, upper, lower;
        int kind;  // 0 none, 1 lower, 2 upper, 3 title
    } rows[] = {
        {0x0041, 0x0041, 0x0061, 2}, {0x0061, 0x0041, 0x0061, 1}, {0x00DF, 0x00DF, 0x00DF, 1},
        {0x01C5, 0x01C4, 0x01C6, 3}, {0x0130, 0x0130, 0x0069, 2}, {0x0131, 0x0049, 0x0131, 1},
        {0x03C2, 0x03A3, 0x03C2, 1}, {0x017F, 0x0053, 0x017F, 1}, {0x1F80, 0x1F88, 0x1F80, 1},
        {0x1F88, 0x1F88, 0x1F80, 3}, {0x10A0, 0x10A0, 0x10D0, 2}, {0x2160, 0x2160, 0x2170, 2},
        {0x24B6, 0x24B6, 0x24D0, 2}, {0xFF21, 0xFF21, 0xFF41, 2}, {0x00B5, 0x00B5, 0x00B5, 1},
        {0x1E9B, 0x1E9B, 0x1E9B, 1}, {0x1FBE, 0x1FBE, 0x1FBE, 1}, {0x2126, 0x2126, 0x2126, 2},
        {0x212A, 0x212A, 0x212A, 2}, {0x212B, 0x212B, 0x212B, 2}, {0x037A, 0x0399, 0x037A, 1},
        {0x0390, 0x038A, 0x0390, 1}, {0x03B0, 0x038E, 0x03B0, 1}, {0x02B0, 0x02B0, 0x02B0, 1},
        {0x2170, 0x2160, 0x2170, 1}, {0x24E9, 0x24CF, 0x24E9, 1}, {0x0345, 0x0399, 0x0345, 1},
        {0xFF5A, 0xFF3A, 0xFF5A, 1}, {0x0030, 0x0030, 0x0030, 0}, {0x4E00, 0x4E00, 0x4E00, 0},
        {0xD801, 0xD801, 0xD801, 0}, {0xDC00, 0xDC00, 0xDC00, 0}, {0x10D0, 0x10D0, 0x10D0, 0},
        {0x01C4, 0x01C4, 0x01C6, 2}, {0x01C6, 0x01C4, 0x01C6, 1}, {0x00FF, 0x0178, 0x00FF, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << r.c);
        EXPECT_EQ(unictfrm_ToUpper(r.c), r.upper);
        EXPECT_EQ(unictfrm_ToLower(r.c), r.lower);
        // The predicates must return exactly 1 or 0, not just some nonzero value;
        // KindsOverTheBasicPlane adds their results and depends on that.
        EXPECT_EQ(unictfrm_IsLower(r.c), r.kind == 1 ? 1 : 0);
        EXPECT_EQ(unictfrm_IsUpper(r.c), r.kind == 2 ? 1 : 0);
        EXPECT_EQ(unictfrm_IsTitle(r.c), r.kind == 3 ? 1 : 0);
        unichar one[2] = {r.c, 0};
        // The mask drops the low ten bits, so D800..DBFF are left out of the pointer forms here,
        // while a low surrogate such as 0xDC00 still goes through them. SupplementaryKinds covers
        // a high surrogate followed by an ordinary letter.
        if ((r.c & 0xFC00) != 0xD800) {
            EXPECT_EQ(unictfrm_UTF16IsLower(one), r.kind == 1 ? 1 : 0);
            EXPECT_EQ(unictfrm_UTF16IsUpper(one), r.kind == 2 ? 1 : 0);
            EXPECT_EQ(unictfrm_UTF16IsTitle(one), r.kind == 3 ? 1 : 0);
        }
    }
}

TEST(Case, KindsOverTheBasicPlane) {
    // Exactly 31 title-case characters; only the listed rows carry case data.
    const std::set<int> rows = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x10, 0x1E, 0x1F, 0x20, 0x21, 0x24, 0xFB, 0xFF};
    // Seven single characters; together with the three runs of eight accepted below they give 7 +
    // 24 = 31, the total expected at the end.
    const std::set<unichar> title = {0x01C5, 0x01C8, 0x01CB, 0x01F2, 0x1FBC, 0x1FCC, 0x1FFC};
    int titles = 0;
    std::set<int> seen;
    // The counter is 32 bits wide because a 16-bit one would wrap to 0 before reaching 0x10000 and
    // the loop would not end.
    for (uint32_t c = 0; c < 0x10000; ++c) {
        unichar u = unichar(c);
        int kinds = unictfrm_IsLower(u) + unictfrm_IsUpper(u) + unictfrm_IsTitle(u);
        ASSERT_LE(kinds, 1) << std::hex << c;
        if (unictfrm_IsTitle(u)) {
            ++titles;
            // This check catches a title-case character that should not be one; the final count of
            // 31 catches one that has been lost.
            bool listed = title.count(u) || (c >= 0x1F88 && c <= 0x1F8F) || (c >= 0x1F98 && c <= 0x1F9F) ||
                          (c >= 0x1FA8 && c <= 0x1FAF);
            EXPECT_TRUE(listed) << std::hex << c;
        }
        // The high byte names the row, so U+2170 lands in row 0x21. Having a kind is enough to
        // count, which matters for letters that map to themselves both ways.
        if (kinds || unictfrm_ToUpper(u) != u || unictfrm_ToLower(u) != u) seen.insert(int(c >> 8));
        // A mapping never leaves its character's case: a cased result has the opposite kind or
        // is the character itself.
        unichar up = unictfrm_ToUpper(u);
        // Title case is accepted as the result of upper-casing because U+1F80 maps to U+1F88,
        // which is a title-case letter.
        if (up != u) ASSERT_NE(unictfrm_IsUpper(up) + unictfrm_IsTitle(up), 0) << std::hex << c;
    }
    EXPECT_EQ(titles, 31);
    // Set equality works both ways: case data in an unlisted row fails, and so does a listed row
    // that no longer has any.
    EXPECT_EQ(seen, rows);
}

// Runs one in-place mapping on a private copy of the string. For empty input the buffer still
// holds the terminator, so the mapping gets a valid pointer to an empty string.
std::u16string Mapped(std::u16string s, bool upper) {
    std::vector<unichar> buf(s.begin(), s.end());
    buf.push_back(0);
    (upper ? unictfrm_StrToUpper : unictfrm_StrToLower)(buf.data());
    return FromUnits(buf.data());
}

TEST(Case, Strings) {
    // Mapping is one unit to one unit, so U+00DF stays as it is instead of growing into two
    // letters. A Deseret capital and its small letter lie 0x28 apart in the low unit: DC25 becomes
    // DC4D. Literals such as \xD801 followed by A are split in two because a hex escape would
    // otherwise swallow the A as another digit.
    const struct {
        std::u16string in;
        bool upper;
        std::u16string out;
    } cases[] = {
        {u"stra\u00DFe", true, u"STRA\u00DFE"},
        {u"", true, u""},
        {u"", false, u""},
        {u"\xD801\xDC00", false, u"\xD801\xDC28"},
        {u"\xD801\xDC28", true, u"\xD801\xDC00"},
        {u"\xD801\xDC25\xD801\xDC4D", false, u"\xD801\xDC4D\xD801\xDC4D"},
        {u"\xD801" u"A", false, u"\xD801" u"a"},
        {u"\xD801\xDC00", true, u"\xD801\xDC00"},
        {u"\xD835\xDC1A" u"a", true, u"\xD835\xDC1A" u"A"},  // mathematical letters keep their case
        {u"\xDC00" u"a", true, u"\xDC00" u"A"},
        {u"\xD801\xDC4E", true, u"\xD801\xDC4E"},            // past the Deseret letters
        {u"Hello, \u03A3\u03BF\u03C6\u03AF\u03B1 \u0418\u0432\u0430\u043D", true,
         u"HELLO, \u03A3\u039F\u03A6\u038A\u0391 \u0418\u0412\u0410\u041D"},
        {u"\u0130\u0049\u0131", false, u"\u0069\u0069\u0131"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << "length " << t.in.size() << (t.upper ? " upper" : " lower"));
        EXPECT_EQ(Mapped(t.in, t.upper), t.out);
    }
}

// The string walk gives the same unit as the single-unit mapping for every non-surrogate unit.
TEST(Case, StringsAgreeWithUnits) {
    std::u16string all;
    // Zero is left out because it would end the string early, and surrogates because DBFF followed
    // by DC00 would be read as a pair. That leaves 65535 - 2048 = 63487 units.
    for (uint32_t c = 1; c < 0x10000; ++c)
        if ((c & 0xF800) != 0xD800) all.push_back(char16_t(c));
    std::u16string up = Mapped(all, true), lo = Mapped(all, false);
    // The lengths are asserted first, since the loop below indexes both results by positions in
    // the input.
    ASSERT_EQ(up.size(), all.size());
    ASSERT_EQ(lo.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(up[i], unictfrm_ToUpper(all[i])) << std::hex << unsigned(all[i]);
        ASSERT_EQ(lo[i], unictfrm_ToLower(all[i])) << std::hex << unsigned(all[i]);
    }
}

TEST(Case, SupplementaryKinds) {
    // The rows sit on the edges of the Deseret letters: DC4D is the last small letter and DC4E,
    // one further, has no kind. A high surrogate followed by A must not borrow the kind of the A.
    const struct {
        std::u16string s;
        int upper, lower, title;
    } cases[] = {
        {u"\xD801\xDC00", 1, 0, 0}, {u"\xD801\xDC25", 1, 0, 0}, {u"\xD801\xDC28", 0, 1, 0}, {u"\xD801\xDC4D", 0, 1, 0},
        {u"\xD801\xDC4E", 0, 0, 0}, {u"\xD835\xDC00", 0, 0, 0}, {u"\xD801" u"A", 0, 0, 0}, {u"\xD800\xDC00", 0, 0, 0},
        {u"\xDBFF\xDFFF", 0, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << unsigned(t.s[0]) << " " << unsigned(t.s[1]));
        EXPECT_EQ(unictfrm_UTF16IsUpper(U(t.s)), t.upper);
        EXPECT_EQ(unictfrm_UTF16IsLower(U(t.s)), t.lower);
        EXPECT_EQ(unictfrm_UTF16IsTitle(U(t.s)), t.title);
    }
    // The single-unit forms see a surrogate as kind 0, unchanged.
    EXPECT_EQ(unictfrm_IsUpper(0xD801), 0);
    EXPECT_EQ(unictfrm_ToLower(0xDC00), 0xDC00);
}

TEST(Case, Folds) {
    // Full-width forms U+FF01..U+FF5E lie 0xFEE0 above ASCII, so 0xFF21 - 0xFEE0 = 0x0041; U+3000
    // is outside that rule and folds to a plain space. In these rows the second fold gives the
    // same result wherever the first one changes something, and also converts half-width forms
    // that the first leaves alone.
    const struct {
        unichar c, ascii, czone;
    } cases[] = {
        {0xFF21, 0x0041, 0x0041}, {0x3000, 0x0020, 0x0020}, {0xFF01, 0x0021, 0x0021}, {0xFF5E, 0x007E, 0x007E},
        {0xFF5F, 0xFF5F, 0xFF5F}, {0xFF60, 0xFF60, 0xFF60}, {0xFF61, 0xFF61, 0x3002}, {0xFF65, 0xFF65, 0x30FB},
        {0xFF66, 0xFF66, 0x30F2}, {0xFF6F, 0xFF6F, 0x30C3}, {0xFF71, 0xFF71, 0x30A2}, {0xFF8A, 0xFF8A, 0x30CF},
        {0xFF9E, 0xFF9E, 0x309B}, {0xFFA0, 0xFFA0, 0x3164}, {0xFFA1, 0xFFA1, 0x3131}, {0xFFC2, 0xFFC2, 0x314F},
        {0xFFE0, 0xFFE0, 0x00A2}, {0xFFE6, 0xFFE6, 0x20A9}, {0xFFE8, 0xFFE8, 0x2502}, {0xFFEE, 0xFFEE, 0x25CB},
        {0xFFBF, 0xFFBF, 0xFFBF}, {0xFFE7, 0xFFE7, 0xFFE7}, {0xFFEF, 0xFFEF, 0xFFEF}, {0xFFFF, 0xFFFF, 0xFFFF},
        {0x0041, 0x0041, 0x0041}, {0x3001, 0x3001, 0x3001}, {0xFF00, 0xFF00, 0xFF00}, {0x2FFF, 0x2FFF, 0x2FFF},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << t.c);
        EXPECT_EQ(unictfrm_FoldASCII(t.c), t.ascii);
        EXPECT_EQ(unictfrm_FoldCZone(t.c), t.czone);
    }
    // Exactly the listed forms have no fold in U+FF60..U+FFEE.
    const std::set<unichar> none = {0xFF60, 0xFFBF, 0xFFC0, 0xFFC1, 0xFFC8, 0xFFC9, 0xFFD0, 0xFFD1,
                                    0xFFD8, 0xFFD9, 0xFFDD, 0xFFDE, 0xFFDF, 0xFFE7};
    // Comparing two truth values checks both directions at once: a listed form that folds fails,
    // and so does an unlisted form that does not.
    for (uint32_t c = 0xFF60; c <= 0xFFEE; ++c)
        EXPECT_EQ(unictfrm_FoldCZone(unichar(c)) == c, none.count(unichar(c)) == 1) << std::hex << c;

    std::vector<unichar> s = {0xFF21, 0x3000, 0xFF61, 0xD801, 0xDC00, 0x0061, 0xFFE0, 0};
    // Both folds write in place, so each gets its own copy of the same input.
    std::vector<unichar> a = s, z = s;
    unictfrm_StrFoldASCII(a.data());
    unictfrm_StrFoldCZone(z.data());
    // The vectors are compared with their final zero, so a fold that damaged the terminator or the
    // surrogate pair would show up here.
    EXPECT_EQ(a, (std::vector<unichar>{0x0041, 0x0020, 0xFF61, 0xD801, 0xDC00, 0x0061, 0xFFE0, 0}));
    EXPECT_EQ(z, (std::vector<unichar>{0x0041, 0x0020, 0x3002, 0xD801, 0xDC00, 0x0061, 0x00A2, 0}));
    unichar empty[1] = {0};
    unictfrm_StrFoldASCII(empty);
    unictfrm_StrFoldCZone(empty);
    EXPECT_EQ(empty[0], 0);
}

}  // namespace
