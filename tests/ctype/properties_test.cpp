// Property words: fixed words, uniform rows, the member lists given in full, predicates, identifier
// tests, bidi defaults and the span functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

#include "orvunic.h"
#include "unitext.h"

using orvtest::U;

namespace {

// Word of any code point through the exported pointer form.
uint32_t WordOf(uint32_t cp) {
    // The zeros terminate the string in both cases: a single unit is followed by 0, and a pair
    // leaves u[2] as 0. Without them a high surrogate passed in alone could be joined with
    // whatever came next.
    unichar u[3] = {0, 0, 0};
    if (cp < 0x10000) {
        u[0] = unichar(cp);
    } else {
        // Splits the code point into a surrogate pair. For U+1D400, 0xD400 >> 10 is 0x35, giving
        // D835, and the low ten bits are 0, giving DC00. The low half needs no subtraction because
        // 0x10000 has no bits in its low ten.
        u[0] = unichar(0xD800 + ((cp - 0x10000) >> 10));
        u[1] = unichar(0xDC00 + (cp & 0x3FF));
    }
    return unictype_UTF16GetProperty(u);
}

using Range = std::pair<uint32_t, uint32_t>;
// Expands inclusive ranges into a set, so a single character is written with the same value twice.
// A range whose end lies before its start adds nothing.
std::set<uint32_t> Members(std::initializer_list<Range> ranges) {
    std::set<uint32_t> s;
    for (auto [a, b] : ranges)
        for (uint32_t c = a; c <= b; ++c) s.insert(c);
    return s;
}

TEST(Properties, FixedWords) {
    // The top four bits of a word are the kind, the next four the bidi class, and the rest are
    // flags. For A, 0x21020081 reads as kind 2, bidi 1, identifier part (0x20000), hex digit
    // (0x80) and alphabetic (0x1). An unassigned code point has the word 0.
    const struct {
        uint32_t cp;
        uint32_t word;
    } cases[] = {
        {0x0041, 0x21020081}, {0x0030, 0x230200B0}, {0x0020, 0x1A800006}, {0x0009, 0x1980000C},
        {0x00A0, 0x17C00006}, {0x002D, 0x25081C00}, {0x0028, 0x20881300}, {0x005F, 0x20021000},
        {0x0300, 0x2C330000}, {0x200B, 0x1D800003}, {0xFEFF, 0x1D400141}, {0x202A, 0x1F000111},
        {0x202B, 0x1F000111}, {0x202D, 0x1F000111}, {0x202E, 0x1F000111}, {0x202C, 0x1E000111},
        {0x200E, 0x11000111}, {0x200F, 0x12000111}, {0x06DD, 0x0C300000}, {0x06DE, 0x0C300000},
        {0xFFFD, 0x20000000}, {0x0903, 0x21220001}, {0x1D400, 0x210A0001}, {0xE0001, 0x1D000141},
        {0xE007F, 0x1D000141}, {0xE0002, 0}, {0xE0080, 0}, {0x2F800, 0x21020002}, {0x100000, 0x41000000},
        // new in 3.1: letters; new in 3.2 or later: unassigned
        {0x03F4, 0x21020001}, {0x03F5, 0x21020001}, {0x03F6, 0}, {0x0220, 0}, {0x2060, 0}, {0x10000, 0},
        {0x2A6D7, 0}, {0x2FA1E, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << c.cp);
        EXPECT_EQ(WordOf(c.cp), c.word);
        // Characters of the basic plane are also looked up by single unit, so the unit form and
        // the pointer form are held to the same word.
        if (c.cp < 0x10000) EXPECT_EQ(unictype_GetProperty(unichar(c.cp)), c.word);
    }
}

TEST(Properties, UniformRanges) {
    // Both ends are included, and each code point in a range must have the identical word, bidi
    // class included. Changing a single character inside one of these blocks therefore breaks the
    // test.
    const struct {
        uint32_t first, last, word;
    } ranges[] = {
        {0x3400, 0x4DB5, 0x21020002},   {0x4E00, 0x9FA5, 0x21020002},  {0x20000, 0x2A6D6, 0x21020002},
        {0x2F800, 0x2FA1D, 0x21020002}, {0xAC00, 0xD7A3, 0x21020009},  {0xD800, 0xDFFF, 0x31000000},
        {0xE000, 0xF8EF, 0x41000000},   {0xF8F0, 0xF8FF, 0x4C300000},  {0xF0000, 0x10FFFF, 0x41000000},
        {0xFDD0, 0xFDEF, 0x8F000000},   {0xFFFE, 0xFFFF, 0x8F000000},  {0x1500, 0x15FF, 0x21020001},
        {0xA000, 0xA3FF, 0x21020001},   {0x10800, 0x1CFFF, 0},          {0x2FA1E, 0xDFFFF, 0},
    };
    for (const auto& r : ranges) {
        for (uint32_t c = r.first; c <= r.last; ++c) {
            // the surrogate units themselves are only reachable one at a time
            uint32_t w = c < 0x10000 ? unictype_GetProperty(unichar(c)) : WordOf(c);
            // The mask ignores the lowest bit, so it matches both FFFE and FFFF at the end of a
            // plane. The long unassigned range ending at U+DFFFF runs across several such pairs.
            // Planes 15 and 16 are not skipped, because their last two code points carry the same
            // private-use word as the rest.
            if (c >= 0x10000 && (c & 0xFFFE) == 0xFFFE && c < 0xF0000) continue;  // noncharacters, below
            ASSERT_EQ(w, r.word) << std::hex << "U+" << c;
        }
    }
}

TEST(Properties, SupplementaryNoncharactersAndSurrogates) {
    // The last two code points of planes 1 to 14 are noncharacters like U+FFFE; planes 15 and 16
    // are private use throughout.
    for (uint32_t plane = 1; plane <= 16; ++plane)
        for (uint32_t c : {(plane << 16) | 0xFFFE, (plane << 16) | 0xFFFF})
            EXPECT_EQ(WordOf(c), plane <= 14 ? 0x8F000000u : 0x41000000u) << std::hex << c;
    // U+4FFFD comes just before the two noncharacters of plane 4 and must still be plain
    // unassigned, which shows that the special case does not start too early.
    EXPECT_EQ(WordOf(0x4FFFD), 0u);
    // A high surrogate without a low one, and a lone low surrogate, are surrogate units.
    const unichar loneHigh[] = {0xD800, 0x0041, 0};
    // A low surrogate followed by a high one is the wrong order for a pair, so the first unit has
    // to be judged alone.
    const unichar loneLow[] = {0xDC00, 0xD800, 0};
    // Here the unit after the high surrogate is the terminator, which must not be taken for a low
    // half.
    const unichar highAtEnd[] = {0xDBFF, 0};
    EXPECT_EQ(unictype_UTF16GetProperty(loneHigh), 0x31000000u);
    EXPECT_EQ(unictype_UTF16GetProperty(loneLow), 0x31000000u);
    EXPECT_EQ(unictype_UTF16GetProperty(highAtEnd), 0x31000000u);
}

// Each list given in full is exactly the set of characters with that flag, over all code points.
TEST(Properties, MemberListsAreExact) {
    // The same low bit means different things under different kinds: bit 0 is zero width with kind
    // 1 and alphabetic with kind 2, so most masks carry the kind bits too. The non-break mask has
    // none, because its members belong to both kinds: U+00A0 is kind 1 and U+2011 is kind 2. Some
    // masks include a second flag, as left of pair (0x300) contains the paired flag (0x100).
    const struct {
        const char* name;
        uint32_t mask;
        std::set<uint32_t> members;
    } lists[] = {
        {"zero width", 0x10000001,
         Members({{0x070F, 0x070F}, {0x180B, 0x180E}, {0x200B, 0x200F}, {0x202A, 0x202E}, {0x206A, 0x206F},
                  {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
                  {0xE0020, 0xE007F}})},
        {"space", 0x10000002,
         Members({{0x20, 0x20}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200B}, {0x202F, 0x202F},
                  {0x3000, 0x3000}})},
        {"white space", 0x10000004,
         Members({{0x09, 0x0D}, {0x20, 0x20}, {0x85, 0x85}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200A},
                  {0x2028, 0x2029}, {0x202F, 0x202F}, {0x3000, 0x3000}})},
        {"ISO control", 0x10000008, Members({{0x00, 0x1F}, {0x7F, 0x9F}})},
        {"bidi control", 0x10000010, Members({{0x200E, 0x200F}, {0x202A, 0x202E}})},
        {"join control", 0x10000020, Members({{0x200C, 0x200D}})},
        {"format control", 0x10000040,
         Members({{0x070F, 0x070F}, {0x180E, 0x180E}, {0x206A, 0x206F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB},
                  {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}})},
        {"identifier ignorable", 0x10000100,
         Members({{0x070F, 0x070F}, {0x180B, 0x180E}, {0x200C, 0x200F}, {0x202A, 0x202E}, {0x206A, 0x206F},
                  {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
                  {0xE0020, 0xE007F}})},
        {"ideographic", 0x20000002,
         Members({{0x3006, 0x3007}, {0x3021, 0x3029}, {0x3038, 0x303A}, {0x3400, 0x4DB5}, {0x4E00, 0x9FA5},
                  {0xF900, 0xFA2D}, {0x20000, 0x2A6D6}, {0x2F800, 0x2FA1D}})},
        {"extender", 0x20000040,
         Members({{0xB7, 0xB7}, {0x2D0, 0x2D1}, {0x640, 0x640}, {0xE46, 0xE46}, {0xEC6, 0xEC6}, {0x1843, 0x1843},
                  {0x3005, 0x3005}, {0x3031, 0x3035}, {0x309D, 0x309E}, {0x30FC, 0x30FE}, {0xFF70, 0xFF70}})},
        {"hex digit", 0x20000080,
         Members({{0x30, 0x39}, {0x41, 0x46}, {0x61, 0x66}, {0xFF10, 0xFF19}, {0xFF21, 0xFF26}, {0xFF41, 0xFF46}})},
        {"left of pair", 0x20000300,
         Members({{0x28, 0x28}, {0x5B, 0x5B}, {0x7B, 0x7B}, {0xAB, 0xAB}, {0xF3A, 0xF3A}, {0xF3C, 0xF3C},
                  {0x169B, 0x169B}, {0x2018, 0x2018}, {0x201A, 0x201C}, {0x201E, 0x201F}, {0x2039, 0x2039},
                  {0x2045, 0x2045}, {0x207D, 0x207D}, {0x208D, 0x208D}, {0x2329, 0x2329}, {0x3008, 0x3008},
                  {0x300A, 0x300A}, {0x300C, 0x300C}, {0x300E, 0x300E}, {0x3010, 0x3010}, {0x3014, 0x3014},
                  {0x3016, 0x3016}, {0x3018, 0x3018}, {0x301A, 0x301A}, {0x301D, 0x301D}, {0xFD3E, 0xFD3E},
                  {0xFE35, 0xFE35}, {0xFE37, 0xFE37}, {0xFE39, 0xFE39}, {0xFE3B, 0xFE3B}, {0xFE3D, 0xFE3D},
                  {0xFE3F, 0xFE3F}, {0xFE41, 0xFE41}, {0xFE43, 0xFE43}, {0xFE59, 0xFE59}, {0xFE5B, 0xFE5B},
                  {0xFE5D, 0xFE5D}, {0xFF08, 0xFF08}, {0xFF3B, 0xFF3B}, {0xFF5B, 0xFF5B}, {0xFF62, 0xFF62}})},
        {"dash", 0x20000400,
         Members({{0x2D, 0x2D}, {0xAD, 0xAD}, {0x58A, 0x58A}, {0x1806, 0x1806}, {0x2010, 0x2015}, {0x207B, 0x207B},
                  {0x208B, 0x208B}, {0x2212, 0x2212}, {0x301C, 0x301C}, {0x3030, 0x3030}, {0xFE31, 0xFE32},
                  {0xFE58, 0xFE58}, {0xFE63, 0xFE63}, {0xFF0D, 0xFF0D}})},
        {"hyphen", 0x20000800,
         Members({{0x2D, 0x2D}, {0xAD, 0xAD}, {0x58A, 0x58A}, {0x1806, 0x1806}, {0x2010, 0x2011}, {0x30FB, 0x30FB},
                  {0xFE63, 0xFE63}, {0xFF0D, 0xFF0D}, {0xFF65, 0xFF65}})},
        {"quotation mark", 0x20002000,
         Members({{0x22, 0x22}, {0x27, 0x27}, {0xAB, 0xAB}, {0xBB, 0xBB}, {0x2018, 0x201F}, {0x2039, 0x203A},
                  {0x300C, 0x300F}, {0x301D, 0x301F}, {0xFE41, 0xFE44}, {0xFF02, 0xFF02}, {0xFF07, 0xFF07},
                  {0xFF62, 0xFF63}})},
        {"terminal punctuation", 0x20004000,
         Members({{0x21, 0x21}, {0x2C, 0x2C}, {0x2E, 0x2E}, {0x3A, 0x3B}, {0x3F, 0x3F}, {0x37E, 0x37E},
                  {0x387, 0x387}, {0x589, 0x589}, {0x60C, 0x60C}, {0x61B, 0x61B}, {0x61F, 0x61F}, {0x6D4, 0x6D4},
                  {0x700, 0x70A}, {0x70C, 0x70C}, {0x964, 0x965}, {0xE5A, 0xE5B}, {0x104A, 0x104B},
                  {0x1361, 0x1368}, {0x166D, 0x166E}, {0x16EB, 0x16ED}, {0x17D4, 0x17D6}, {0x17DA, 0x17DA},
                  {0x1802, 0x1805}, {0x1808, 0x1809}, {0x203C, 0x203D}, {0x2048, 0x2049}, {0x3001, 0x3002},
                  {0xFE50, 0xFE52}, {0xFE54, 0xFE57}, {0xFF01, 0xFF01}, {0xFF0C, 0xFF0C}, {0xFF0E, 0xFF0E},
                  {0xFF1A, 0xFF1B}, {0xFF1F, 0xFF1F}, {0xFF61, 0xFF61}, {0xFF64, 0xFF64}})},
        {"currency", 0x20008000,
         Members({{0x24, 0x24}, {0xA2, 0xA5}, {0x9F2, 0x9F3}, {0xE3F, 0xE3F}, {0x17DB, 0x17DB}, {0x20A0, 0x20AF},
                  {0xFE69, 0xFE69}, {0xFF04, 0xFF04}, {0xFFE0, 0xFFE1}, {0xFFE5, 0xFFE6}})},
        {"non-break", 0x00400000,
         Members({{0xA0, 0xA0}, {0xF0C, 0xF0C}, {0x2007, 0x2007}, {0x2011, 0x2011}, {0x202F, 0x202F},
                  {0xFEFF, 0xFEFF}})},
    };
    for (const auto& l : lists) {
        SCOPED_TRACE(l.name);
        // Differences are gathered and only the first of each sort is printed; a wrong mask could
        // otherwise produce a message for very many code points.
        std::vector<uint32_t> extra, missing;
        for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
            // All bits of the mask must be present, so a nonzero result is not enough. For A,
            // 0x21020081 & 0x10000001 is 1, yet A is not zero width, because the kind bit is
            // missing.
            bool has = (WordOf(c) & l.mask) == l.mask;
            bool want = l.members.count(c) != 0;
            if (has && !want) extra.push_back(c);
            if (want && !has) missing.push_back(c);
        }
        EXPECT_TRUE(extra.empty()) << "first extra U+" << std::hex << (extra.empty() ? 0 : extra[0]);
        EXPECT_TRUE(missing.empty()) << "first missing U+" << std::hex << (missing.empty() ? 0 : missing[0]);
    }
}

TEST(Properties, DelimitersAndCounts) {
    // Kind 1 delimiters are exactly the listed spaces and controls; kind 2 has 197.
    std::set<uint32_t> kind1 = Members({{0x00, 0x00}, {0x09, 0x0D}, {0x1C, 0x20}, {0x85, 0x85}, {0xA0, 0xA0},
                                        {0x1680, 0x1680}, {0x2000, 0x200B}, {0x2028, 0x2029}, {0x202F, 0x202F},
                                        {0x3000, 0x3000}});
    int kind2 = 0, titleCase = 0;
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        uint32_t w = WordOf(c);
        // 0x00800000 is the delimiter flag. It is tested without kind bits here so that a
        // delimiter of an unexpected kind is still seen and reported by the last branch below.
        if (!(w & 0x00800000)) continue;
        if ((w >> 28) == 1)
            EXPECT_TRUE(kind1.count(c)) << std::hex << c;
        else if ((w >> 28) == 2)
            ++kind2;
        else
            ADD_FAILURE() << std::hex << c;
    }
    // The walk above shows that no other kind 1 character is a delimiter; this loop shows that
    // each listed one is. The mask joins the kind bit and the delimiter flag, so both have to be
    // present.
    for (uint32_t c : kind1) EXPECT_EQ(WordOf(c) & 0x10800000u, 0x10800000u) << std::hex << c;
    // Kind 2 delimiters are checked by number only, so swapping one for another would keep the
    // total. The two loops below pin some particular characters on either side of the line.
    EXPECT_EQ(kind2, 197);
    for (unichar c : {0x21, 0x22, 0x23, 0x28, 0x29, 0x2C, 0x2E, 0x2F, 0x3A, 0x3B, 0x3F, 0x5B, 0x5C, 0x5D, 0x7B,
                      0x7D, 0xA1, 0xA6, 0xA7, 0xAB, 0xB6, 0xBB, 0xBF, 0x3008, 0x2039})
        EXPECT_EQ(unictype_IsDelimiter(c), 1) << std::hex << c;
    // These are punctuation marks and symbols that could be expected to separate words but do not,
    // among them the hyphen, the apostrophe and the underscore.
    for (unichar c : {0x2D, 0x27, 0x2A, 0x40, 0x5F, 0xB7}) EXPECT_EQ(unictype_IsDelimiter(c), 0) << std::hex << c;
    (void)titleCase;
}

// Rules of the flags described by category; alphabetic never goes with ideographic.
TEST(Properties, RuleSets) {
    // A want of 1 means that every bit of the mask is set, and 0 that at least one is missing.
    // Several characters appear twice to separate related flags: U+00B2 is numeric (0x10) but not
    // a decimal digit (0x30), U+00BB is paired but not the left of a pair, and U+0903 is composing
    // but not non-spacing.
    const struct {
        uint32_t cp;
        uint32_t mask;
        int want;
    } cases[] = {
        {0x00C5, 0x20000008, 1},  {0x1E00, 0x20000008, 1}, {0x0419, 0x20000008, 1}, {0x00BC, 0x20000008, 1},
        {0xFB01, 0x20000008, 1},  {0x3392, 0x20000008, 1}, {0x2460, 0x20000008, 1}, {0xFE8E, 0x20000008, 1},
        {0x0041, 0x20000008, 0},  {0x1D400, 0x20000008, 0}, {0xFF21, 0x20000008, 0}, {0xF900, 0x20000008, 0},
        {0x0903, 0x20000001, 1},  {0x093F, 0x20000001, 1}, {0x0E31, 0x20000001, 1}, {0x0300, 0x20000001, 0},
        {0x02D0, 0x20000001, 0},  {0x3005, 0x20000001, 0}, {0x3007, 0x20000001, 0}, {0x2160, 0x20000001, 1},
        {0x3042, 0x20000001, 1},  {0x02B0, 0x20000001, 1}, {0x02B0, 0x20010000, 1}, {0x0640, 0x20010000, 0},
        {0x00B7, 0x20010000, 1},  {0x005E, 0x20010000, 1}, {0x064B, 0x20010000, 1}, {0x094D, 0x20010000, 1},
        {0x05B0, 0x20010000, 1},  {0x0903, 0x20010000, 0}, {0x30FC, 0x20010000, 1}, {0x30FD, 0x20010000, 0},
        {0x002B, 0x20080000, 1},  {0x2200, 0x20080000, 1}, {0x007D, 0x20080000, 1}, {0x20D0, 0x20080000, 1},
        {0x2102, 0x20080000, 1},  {0x1D7FF, 0x20080000, 1}, {0x0021, 0x20080000, 0}, {0x17D7, 0x20001000, 1},
        {0x17DC, 0x20001000, 1},  {0x17D7, 0x20020000, 0}, {0x180B, 0x20020000, 0}, {0x203F, 0x20020000, 1},
        {0x2160, 0x20000010, 1},  {0x00B2, 0x20000010, 1}, {0x00B2, 0x20000030, 0}, {0x0661, 0x20000030, 1},
        {0x1D7CE, 0x20000030, 1}, {0x0488, 0x00100000, 1}, {0x0903, 0x00100000, 0}, {0x0903, 0x00200000, 1},
        {0x00AB, 0x20000300, 1},  {0x00BB, 0x20000300, 0}, {0x00BB, 0x20000100, 1}, {0x3009, 0x20000100, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ((WordOf(c.cp) & c.mask) == c.mask, c.want == 1) << std::hex << "U+" << c.cp << " mask " << c.mask;
    // The kind bit in the mask matters. U+200B has the word 0x1D800003 with both low bits set, but
    // under kind 1 these mean zero width and space, so it does not count as alphabetic and
    // ideographic.
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        uint32_t w = WordOf(c);
        ASSERT_FALSE((w & 0x20000003u) == 0x20000003u) << std::hex << c;
    }
}

// Every single-flag predicate tests its own mask, for every unit.
TEST(Properties, PredicatesMatchTheirMasks) {
    // Pairs each predicate with the mask it stands for, so one loop can test them all. A new
    // single-flag predicate is covered once it has a row here.
    const struct {
        int32_t (*fn)(unichar);
        uint32_t mask;
    } preds[] = {
        {unictype_IsZeroWidth, 0x10000001},   {unictype_IsSpace, 0x10000002},       {unictype_IsWhiteSpace, 0x10000004},
        {unictype_IsISOControl, 0x10000008},  {unictype_IsAlphabetic, 0x20000001},  {unictype_IsIdeographic, 0x20000002},
        {unictype_IsComposite, 0x20000008},   {unictype_IsNumeric, 0x20000010},     {unictype_IsDecimalDigit, 0x20000030},
        {unictype_IsExtender, 0x20000040},    {unictype_IsHexDigit, 0x20000080},    {unictype_IsPaired, 0x20000100},
        {unictype_IsLeftOfPair, 0x20000300},  {unictype_IsDash, 0x20000400},        {unictype_IsHyphen, 0x20000800},
        {unictype_IsPunctuation, 0x20001000}, {unictype_IsQuote, 0x20002000},       {unictype_IsTerminal, 0x20004000},
        {unictype_IsCurrency, 0x20008000},    {unictype_IsDiacritic, 0x20010000},   {unictype_IsComposing, 0x00200000},
        {unictype_IsNonBreak, 0x00400000},    {unictype_IsDelimiter, 0x00800000},
    };
    for (uint32_t c = 0; c < 0x10000; ++c) {
        uint32_t w = unictype_GetProperty(unichar(c));
        // The result must be exactly 1 or 0, and the comparison is against the whole mask. For a
        // decimal digit, having only the numeric bit of 0x20000030 must give 0.
        for (const auto& p : preds) ASSERT_EQ(p.fn(unichar(c)), (w & p.mask) == p.mask ? 1 : 0) << std::hex << c << " " << p.mask;
        unichar one[2] = {unichar(c), 0};
        // High surrogates are left out of this comparison; FixedWords and UniformRanges check
        // surrogate words by other routes. A low surrogate does go through the pointer form here.
        if ((c & 0xFC00) != 0xD800) ASSERT_EQ(unictype_UTF16GetProperty(one), w);
        ASSERT_EQ(unictype_HasProperty(one, 0x20000001), (w & 0x20000001) == 0x20000001 ? 1 : 0);
    }
    // No predicate holds for a surrogate unit, though the word has both kind bits.
    for (const auto& p : preds) EXPECT_EQ(p.fn(0xDA00), 0);
}

TEST(Properties, IdentifierAndCombinedTests) {
    // The columns differ in small ways. U+4E00 can start an identifier but is not alphabetic, so
    // the last three tests reject it. A combining mark or a digit can continue an identifier but
    // not start one. U+200C and U+FEFF are accepted inside identifiers although they are not
    // letters, while U+200B is not. The apostrophe passes only the test that names it.
    const struct {
        unichar c;
        int start, part, alnum, alphaDia, alphaApos;
    } cases[] = {
        {0x0041, 1, 1, 1, 1, 1}, {0x4E00, 1, 1, 0, 0, 0}, {0x0300, 0, 1, 0, 1, 0}, {0x0903, 0, 1, 1, 1, 1},
        {0x005F, 0, 1, 0, 0, 0}, {0x0030, 0, 1, 1, 0, 0}, {0x200C, 0, 1, 0, 0, 0}, {0x0020, 0, 0, 0, 0, 0},
        {0x200B, 0, 0, 0, 0, 0}, {0x0027, 0, 0, 0, 0, 1}, {0x0022, 0, 0, 0, 0, 0}, {0x02B0, 1, 1, 1, 1, 1},
        {0x00B7, 0, 0, 0, 1, 0}, {0x0661, 0, 1, 1, 0, 0}, {0x2160, 1, 1, 1, 1, 1}, {0xFEFF, 0, 1, 0, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << t.c);
        EXPECT_EQ(unictype_IsSQLIDStart(t.c), t.start);
        EXPECT_EQ(unictype_IsSQLIDPart(t.c), t.part);
        EXPECT_EQ(unictype_IsAlphaOrDigit(t.c), t.alnum);
        EXPECT_EQ(unictype_IsAlphaOrDiacritic(t.c), t.alphaDia);
        EXPECT_EQ(unictype_IsAlphaOrApostrophe(t.c), t.alphaApos);
        unichar one[2] = {t.c, 0};
        // The second argument selects the test: 0 asks whether the character can start an
        // identifier, and a nonzero value whether it can continue one. The call with 7 shows that
        // 1 is not the only value accepted for the latter.
        EXPECT_EQ(unictype_HasSQLProperty(one, 0), t.start);
        EXPECT_EQ(unictype_HasSQLProperty(one, 1), t.part);
        EXPECT_EQ(unictype_HasSQLProperty(one, 7), t.part);
    }
    // Pairs can be tested only through the pointer form. Together the two show that an ideograph
    // beyond the basic plane can start an identifier, and that an ignorable character there can
    // continue one but not start it.
    const unichar ext[] = {0xD840, 0xDC00, 0};  // U+20000
    const unichar tag[] = {0xDB40, 0xDC01, 0};  // U+E0001, identifier ignorable
    EXPECT_EQ(unictype_HasSQLProperty(ext, 0), 1);
    EXPECT_EQ(unictype_HasSQLProperty(tag, 0), 0);
    EXPECT_EQ(unictype_HasSQLProperty(tag, 1), 1);
}

TEST(Properties, Bidi) {
    // The class is not always the raw four bits of the word. Unassigned U+0220 has the word 0 and
    // U+FFFE has 0x8F000000, yet both must report 1, the left-to-right default. U+F8F0 keeps the
    // 12 from its word. The embedding and override controls U+202A, U+202B, U+202D and U+202E
    // share the value 15, while U+202C has 14 of its own.
    const struct {
        uint32_t cp;
        int32_t bidi;
    } cases[] = {
        {0x0041, 1}, {0x05D0, 2}, {0x0627, 11}, {0x0030, 3}, {0x2460, 3}, {0x2487, 3}, {0x002F, 4},
        {0x002B, 5}, {0x002D, 5}, {0x0661, 6}, {0x002C, 7}, {0x000A, 8}, {0x0009, 9}, {0x0020, 10},
        {0x0300, 12}, {0x0000, 13}, {0x202C, 14}, {0x202A, 15}, {0x202B, 15}, {0x202D, 15}, {0x202E, 15},
        {0x0021, 0}, {0xFFFE, 1}, {0xFFFF, 1}, {0x0220, 1}, {0x10000, 1}, {0xDC00, 1}, {0xE000, 1},
        {0xF8F0, 12}, {0x06DD, 12}, {0x1D7CE, 3}, {0x1FFFE, 1},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "U+" << t.cp);
        // Above the basic plane the cast cuts the value off, but both units are then overwritten
        // with the proper pair.
        unichar u[3] = {unichar(t.cp), 0, 0};
        if (t.cp >= 0x10000) {
            u[0] = unichar(0xD800 + ((t.cp - 0x10000) >> 10));
            u[1] = unichar(0xDC00 + (t.cp & 0x3FF));
        } else {
            EXPECT_EQ(unictype_GetBidiProperty(unichar(t.cp)), t.bidi);
        }
        EXPECT_EQ(unictype_UTF16GetBidiProperty(u), t.bidi);
        EXPECT_EQ(unictype_HasBidiProperty(u, t.bidi), 1);
        // The neighbouring class must be refused; the remainder keeps it within the four-bit
        // range, so 15 is followed by 0.
        EXPECT_EQ(unictype_HasBidiProperty(u, (t.bidi + 1) % 16), 0);
    }
}

TEST(Properties, SpanAndCSpan) {
    // Span measures the leading run of characters that match the mask, and CSpan the leading run
    // that do not, both in units. Unlike the predicates, one matching flag is enough: with mask
    // 0x20000031 the letters of ab1 match by 0x1 and the digit by 0x10 or 0x20, giving 3. Mask
    // 0x20000001 stops at the digit and gives 2.
    const struct {
        std::u16string s;
        uint32_t mask;
        uint32_t span, cspan;
    } cases[] = {
        {u"ab1 c", 0x20000001, 2, 0},
        {u"ab1 c", 0x20000031, 3, 0},
        {u"ab c", 0x10000002, 0, 2},
        {u"", 0x20000001, 0, 0},
        {u"", 0x10000002, 0, 0},
        {u"\U0001D400\U0001D401x.", 0x20000001, 5, 0},  // pairs count two units each
        {u"\U0001D400x", 0x10000002, 0, 3},
        {u"a\xD800" u"b", 0x20000001, 1, 0},           // a lone surrogate matches no kind flag
        {u"\xD800\xD801" u"a", 0x20000001, 0, 2},
        {u"\x0300\x0301" u"a", 0x00100000, 2, 0},      // a general flag matches whatever the kind
        {u"\x0300" u"a", 0x20100000, 1, 0},
        {u"a\x0300" u"b", 0x20100000, 0, 1},           // kind 2 without kind flags: only the general flag counts
        {u"a b", 0x2F000001, 1, 0},                    // bits 24-27 are ignored
        {u" \t\x3000" u"a", 0x10000004, 3, 0},
        {u"\x200B" u"a", 0x10000001, 1, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << "case of length " << t.s.size() << " mask " << std::hex << t.mask);
        // The first character either matches or does not, so at most one of the two lengths can be
        // above zero. Both are zero only for an empty string, where there is nothing to measure.
        EXPECT_EQ(unictype_Span(U(t.s), t.mask), t.span);
        EXPECT_EQ(unictype_CSpan(U(t.s), t.mask), t.cspan);
    }
}

}  // namespace
