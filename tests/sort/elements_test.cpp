// Collation elements: the default table's fixed rows and counts, the element step under the
// built-in collations, the character queries and the accent sequence lookup.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sort/sort_tables.h"
#include "unitext.h"
#ifdef ORV_HAVE_ICU
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#endif

using namespace orv;
using orvtest::U;

namespace {

struct Handle {
    explicit Handle(int32_t id) {
        EXPECT_EQ(unisort_HandleGetById(id, nullptr, nullptr, nullptr, &h), ORV_OK) << id;
    }
    ~Handle() { unisort_HandleFree(h); }
    UnisortHandle* h = nullptr;
};

struct Step {
    std::vector<uint32_t> elements;
    int32_t consumed;
};

Step First(const UnisortHandle* h, const std::u16string& s) {
    uint32_t e[kMaxElements];
    int32_t n = -1;
    const unichar* p = U(s);
    int32_t consumed = unisort_NextElements(h, p, p + s.size(), e, &n);
    int32_t n2 = -1;
    EXPECT_EQ(unisort_CountElements(h, p, p + s.size(), &n2), consumed);
    EXPECT_EQ(n2, n);
    return {std::vector<uint32_t>(e, e + n), consumed};
}

// Every element of a string, step after step.
std::vector<uint32_t> All(const UnisortHandle* h, const std::u16string& s) {
    std::vector<uint32_t> out;
    const unichar* p = U(s);
    const unichar* end = p + s.size();
    while (p < end) {
        uint32_t e[kMaxElements];
        int32_t n = 0;
        int32_t c = unisort_NextElements(h, p, end, e, &n);
        EXPECT_GT(c, 0);
        out.insert(out.end(), e, e + n);
        p += c;
    }
    return out;
}

uint32_t DefaultWeight(unichar u) {
    const uint32_t* page = defaultPages[u >> 8];
    return page ? PageWeight(page, u & 0xFF) : 0;
}

TEST(DefaultTable, TellingRows) {
    const std::map<unichar, uint32_t> rows = {
        {0x0000, 0x00006000}, {0x0008, 0x00006000}, {0x0009, 0x02016402}, {0x0020, 0x02096402},
        {0x002D, 0x020D6402}, {'0', 0x08570402},    {'9', 0x08600402},    {'A', 0x08610408},
        {'a', 0x08610402},    {'Z', 0x0A5F0408},    {'z', 0x0A5F0402},    {'b', 0x08750402},
        {0x00C5, 0x08610868}, {0x00DF, 0x00004000}, {0x00E0, 0x086106A2}, {0x0300, 0x000006A2},
        {0x0301, 0x00000642}, {0x0327, 0x00000AA2}, {0x0345, 0x000012C2}, {0x0391, 0x0ADD0408},
        {0x0410, 0x0B012408}, {0x0660, 0x0857AB62}, {0x0E40, 0x11DD8402}, {0x1100, 0x16840402},
        {0x3041, 0x1774040D}, {0x30A2, 0x17740411}, {0xF900, 0x8C480402}, {0xFA0E, 0x9FA60402},
        {0xFF21, 0x08610409}, {0xFFFD, 0x080E6402}};
    for (auto [u, w] : rows) EXPECT_EQ(DefaultWeight(u), w) << std::hex << u;
    // digits are consecutive
    for (unichar d = '0'; d <= '9'; ++d) EXPECT_EQ(DefaultWeight(d) >> 16, 0x0857u + (d - '0'));
    // the letters the tailorings are written against
    const std::map<char, uint32_t> letters = {{'c', 0x0889}, {'d', 0x0895}, {'e', 0x08B1},
                                              {'g', 0x08E5}, {'l', 0x094F}, {'n', 0x097F},
                                              {'o', 0x0997}, {'s', 0x09F3}, {'t', 0x0A0B},
                                              {'u', 0x0A23}};
    for (auto [c, p] : letters) EXPECT_EQ(DefaultWeight(unichar(c)), (p << 16) | 0x0402) << c;
}

TEST(DefaultTable, RunsAndCounts) {
    const char* runs =
        "00:00-FF 01:00-FF 02:00-EE 03:00-F3 04:00-F9 05:31-F4 06:0C-FE 07:00-B0 09:01-FA "
        "0A:02-EF 0B:01-F2 0C:01-EF 0D:02-F4 0E:01-DD 0F:00-CF 10:00-FB 11:00-F9 12:00-FF "
        "13:00-F4 14:01-FF 15:00-FF 16:00-F0 17:80-E9 18:00-A9 1E:00-F9 1F:00-FE 20:00-E3 "
        "21:00-F3 22:00-F1 23:00-9A 24:00-EA 25:00-F7 26:00-71 27:01-BE 28:00-FF 2E:80-F3 "
        "2F:00-FB 30:00-FE 31:05-B7 32:00-FE 33:00-FE F9:00-FF FA:00-2D FB:00-FF FC:00-FF "
        "FD:00-FB FE:20-FF FF:01-FD";
    std::map<int, std::pair<uint32_t, uint32_t>> want;
    for (const char* p = runs; *p; p += 9) {
        unsigned h, f, l;
        ASSERT_EQ(sscanf(p, "%2x:%2x-%2x", &h, &f, &l), 3);
        want[h] = {f, l};
        if (!p[8]) break;
    }
    ASSERT_EQ(want.size(), 48u);
    int entries = 0;
    std::map<uint32_t, int> types;
    for (int h = 0; h < 256; ++h) {
        const uint32_t* page = defaultPages[h];
        ASSERT_EQ(page != nullptr, want.count(h) == 1) << h;
        if (!page) continue;
        EXPECT_EQ(page[0], want[h].first) << h;
        EXPECT_EQ(page[1], want[h].second) << h;
        for (uint32_t l = page[0]; l <= page[1]; ++l, ++entries)
            if (page[2 + l - page[0]]) ++types[TypeOf(page[2 + l - page[0]])];
    }
    EXPECT_EQ(entries, 10805);
    EXPECT_EQ(types[kTypeContracts], 52);
    EXPECT_EQ(types[kTypeReorders], 10);
    // every expanding character has an entry, in ascending order, and nothing else has one
    std::map<int, int> lengths;
    int expanding = 0;
    for (const ExpansionEntry* e = defaultExpansions; e->code != 0xFFFF; ++e, ++expanding) {
        if (e != defaultExpansions) EXPECT_LT(e[-1].code, e->code);
        EXPECT_EQ(TypeOf(DefaultWeight(e->code)), kTypeExpands) << std::hex << e->code;
        ++lengths[e->count];
    }
    EXPECT_EQ(expanding, types[kTypeExpands]);
    for (auto [len, n] : std::map<int, int>{{3, 352}, {4, 62}, {5, 15}, {6, 2}, {8, 1}, {18, 1}})
        EXPECT_EQ(lengths[len], n) << len;
    const uint32_t half[] = {0x0858041E, 0x0291041E, 0x0859041E};
    const uint32_t oe[] = {0x09970A8A, 0x08B1040A};
    for (const ExpansionEntry* e = defaultExpansions; e->code != 0xFFFF; ++e) {
        if (e->code == 0x00BD) EXPECT_EQ(std::vector<uint32_t>(e->weights, e->weights + 3),
                                         std::vector<uint32_t>(half, half + 3));
        if (e->code == 0x0152) EXPECT_EQ(std::vector<uint32_t>(e->weights, e->weights + 2),
                                         std::vector<uint32_t>(oe, oe + 2));
        if (e->code == 0xFDFA) EXPECT_EQ(e->count, 18);
    }
    // script groups start where the tailorings expect them
    const std::map<unichar, uint32_t> starts = {{0x03B1, 0x0ADD}, {0x0430, 0x0B01},
                                                {0x1100, 0x1684}, {0x3042, 0x1774}};
    for (auto [u, p] : starts) EXPECT_EQ(DefaultWeight(u) >> 16, p) << std::hex << u;
}

// No two characters of a script's block weigh the same: the few rare signs that share the
// primary of the letter before them are its variants, apart at the second level. (That distinct
// letters have distinct primaries is checked against ICU's root order, in icu_order_test.)
TEST(DefaultTable, NoTwoCharactersOfAScriptWeighTheSame) {
    const std::pair<uint32_t, uint32_t> blocks[] = {
        {0x0370, 0x03FF}, {0x0400, 0x04FF}, {0x0530, 0x058F}, {0x0590, 0x05FF}, {0x0600, 0x06FF},
        {0x0900, 0x097F}, {0x0980, 0x09FF}, {0x0A00, 0x0A7F}, {0x0A80, 0x0AFF}, {0x0B00, 0x0B7F},
        {0x0B80, 0x0BFF}, {0x0C00, 0x0C7F}, {0x0C80, 0x0CFF}, {0x0D00, 0x0D7F}, {0x0D80, 0x0DFF},
        {0x0E00, 0x0E7F}, {0x0E80, 0x0EFF}, {0x0F00, 0x0FFF}, {0x1000, 0x109F}, {0x10A0, 0x10FF},
        {0x1200, 0x137F}, {0x13A0, 0x13FF}, {0x1780, 0x17FF}, {0x1800, 0x18AF}, {0x3100, 0x312F},
        {0x31A0, 0x31BF}};
    for (auto [first, last] : blocks) {
        std::map<uint32_t, unichar> byWeight;
        for (uint32_t c = first; c <= last; ++c) {
            uint32_t w = DefaultWeight(unichar(c));
            uint32_t t = TypeOf(w);
            if ((w >> 16) == 0 || (t != kTypePlain && t != kTypeVariant)) continue;
            auto [same, fresh] = byWeight.emplace(w, unichar(c));
            EXPECT_TRUE(fresh) << std::hex << c << " weighs as " << same->second;
        }
    }
    // Sara u before sara uu: the vowels differ at the first level.
    Handle h(0);
    const std::u16string a = u"\u0E2D\u0E38\u0E19\u0E33", b = u"\u0E2D\u0E39";
    EXPECT_EQ(unisort_DataCompare(h.h, U(a), int32_t(a.size()), U(b), int32_t(b.size())), -1);
}

TEST(Elements, Examples) {
    struct Case {
        int32_t id;
        std::u16string text;
        std::vector<uint32_t> elements;
        int32_t consumed;
    };
    const Case cases[] = {
        {45, u"e\u0301", {0x08B10642}, 2},
        {45, u"\u00E9", {0x08B10642}, 1},
        {45, u"a\u0302\u0301", {0x08610000 | (0x3D << 5) | 2}, 3},
        {45, u"a\u0301\u0302", {0x08610000 | (0x33 << 5) | 2}, 3},
        {45, u"\u0301", {0x00000642}, 1},
        {55, u"ch", {0x088A0408}, 2},
        {55, u"c", {0x08890408}, 1},  // last character: type bits cleared, upper-first tertiary
        {55, u"cx", {0x08890408}, 1},
        {69, u"dzs", {0x08960402}, 3},
        {69, u"dz", {0x08950402}, 1},
        {45, u"\u00DF", {0x09F30A84, 0x09F30404}, 1},
        {46, u"\u00DF", {0x09F30A80, 0x09F30400}, 1},
        {45, u" ", {}, 1},
        {0, u"\u0E40\u0E01", {DefaultWeight(0x0E01), 0x11DD0402}, 2},
        {0, u"\u0E40", {0x11DD0402}, 1},
        {65, u"\u0E40\u0E01", {0x11DD0402}, 1},
        {45, u"\u4E00", {0xFB400402, 0xCE000402}, 1},
        {45, u"\u3400", {0xFB800402, 0xB4000402}, 1},
        {45, u"\uE000", {0xFBC10402, 0xE0000402}, 1},
        {45, u"\uFFFF", {0xFFFF1FFF}, 1},
        {45, u"\U00020000", {0xFB840402, 0x80000402}, 2},
        {45, u"\uAC00", {0x16840402, 0x16E00402}, 1},
        {45, u"\uAC01", {0x16840402, 0x16E00402, 0x17220402}, 1},
        {45, std::u16string(1, char16_t(0xD800)), {}, 1},
        {45, std::u16string{char16_t(0xDC00), u'a'}, {}, 1},
        {260, u"\uD7FF", {0xD7FF0000}, 1},
        {260, u"\uE000", {0xFFE00000, 0xE0000000}, 1},
        {260, u"\U00010000", {0xFFE10000, 0x00000000}, 2},
        {260, u"\U0010FFFF", {0xFFF00000, 0xFFFF0000}, 2},
        {260, std::u16string(1, char16_t(0xD800)), {0xFFE00000, 0xD8000000}, 1},
        {50, u"\U00010000", {0xD8000000}, 1},
        {51, u"A", {0x08610402}, 1},
        {51, u"a", {0x08610408}, 1},
        {45, u"\u00C6", {0x08610408, 0x08B10408}, 1},  // P2 and the Æ table
        {65, u"\u00C6", {}, 1},                           // filled in below from the default
        // a character without table weight keeps its implicit elements; the mark follows alone
        {45, u"\u4E00\u0301", {0xFB400402, 0xCE000402}, 1},
    };
    for (const Case& c : cases) {
        Handle h(c.id);
        Step s = First(h.h, c.text);
        if (c.id == 65 && c.text == u"\u00C6") {
            EXPECT_EQ(s.elements.size(), 2u);  // default expansion of Æ
            continue;
        }
        EXPECT_EQ(s.elements, c.elements) << c.id << " " << std::hex << unsigned(c.text[0]);
        EXPECT_EQ(s.consumed, c.consumed) << c.id << " " << std::hex << unsigned(c.text[0]);
    }
    Handle h45(45);
    EXPECT_EQ(All(h45.h, u"\u4E00\u0301"),
              (std::vector<uint32_t>{0xFB400402, 0xCE000402, 0x00000642}));
    // A high surrogate at the end of the text is unpaired, under the table and under 260.
    std::u16string pair = u"\U00010000";
    uint32_t e[kMaxElements];
    int32_t n = 0;
    EXPECT_EQ(unisort_NextElements(h45.h, U(pair), U(pair) + 1, e, &n), 1);
    EXPECT_EQ(n, 0);
    Handle h260(260);
    EXPECT_EQ(unisort_NextElements(h260.h, U(pair), U(pair) + 1, e, &n), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(e[0], 0xFFE00000u);
    EXPECT_EQ(unisort_NextElements(h260.h, U(pair), U(pair), e, &n), 0);
    EXPECT_EQ(n, 0);
}

TEST(Elements, ContractionsNeverReadPastTheEnd) {
    Handle h69(69), h55(55), h45(45);
    // "dzs" cut after "dz": no match, the d stands alone
    std::u16string s = u"dzs";
    uint32_t e[kMaxElements];
    int32_t n = 0;
    EXPECT_EQ(unisort_NextElements(h69.h, U(s), U(s) + 2, e, &n), 1);
    EXPECT_EQ(e[0], 0x08950402u);
    // Cyrillic и + breve is one contraction; cut before the mark it is и alone
    std::u16string yi = u"\u0438\u0306";
    EXPECT_EQ(First(h45.h, yi).elements, std::vector<uint32_t>{0x0B750402});
    EXPECT_EQ(unisort_NextElements(h45.h, U(yi), U(yi) + 1, e, &n), 1);
    EXPECT_EQ(e[0], DefaultWeight(0x0438) & kNoTypeMask);
    // first match wins: Sinhala U+0DD9 + U+0DCF U+0DCA is the three-unit entry
    EXPECT_EQ(First(h45.h, u"\u0DD9\u0DCF\u0DCA").consumed, 3);
    EXPECT_EQ(First(h45.h, u"\u0DD9\u0DCF").elements, std::vector<uint32_t>{0x119D0402});
    // Spanish: "ll" and "LL"; "lL" contracts too (upper-case tail)
    EXPECT_EQ(First(h55.h, u"lL").elements, std::vector<uint32_t>{0x09500408});
}

TEST(Elements, PrecomposedContractionsAndTheirForms) {
    // A precomposed letter equal to a default contraction weighs as the contraction, and so do
    // its presentation forms (primary level).
    Handle h(65);
    struct Case {
        std::u16string decomposed;
        std::vector<char16_t> forms;
    };
    const Case cases[] = {
        {u"\u0627\u0653", {0x0622, 0xFE81, 0xFE82}}, {u"\u0627\u0654", {0x0623, 0xFE83, 0xFE84}},
        {u"\u0648\u0654", {0x0624, 0xFE85}},         {u"\u0627\u0655", {0x0625, 0xFE87}},
        {u"\u064A\u0654", {0x0626, 0xFE89}},         {u"\u0438\u0306", {0x0439}},
        {u"\u0E4D\u0E32", {0x0E33}},                 {u"\u0DD9\u0DCF", {0x0DDC}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> d = All(h.h, c.decomposed);
        ASSERT_EQ(d.size(), 1u) << std::hex << unsigned(c.decomposed[0]);
        for (char16_t f : c.forms) {
            std::vector<uint32_t> e = All(h.h, std::u16string(1, f));
            ASSERT_FALSE(e.empty()) << std::hex << unsigned(f);
            EXPECT_EQ(e[0] >> 16, d[0] >> 16) << std::hex << unsigned(f);
        }
    }
}

TEST(Elements, MarkFolding) {
    Handle h45(45), h39(39);
    // precomposed and decomposed forms give the same element
    EXPECT_EQ(First(h45.h, u"A\u030A").elements, std::vector<uint32_t>{0x08610868});
    // an ignorable (variable) character stops the folding
    EXPECT_EQ(First(h45.h, u"a-\u0301").consumed, 1);
    // primary-only collation: marks are consumed but the secondary stays
    Step s = First(h39.h, u"a\u0301");
    EXPECT_EQ(s.consumed, 2);
    EXPECT_EQ(s.elements, std::vector<uint32_t>{0x08610000});
    // the half-width voiced mark folds although it is not non-spacing
    Step k = First(h45.h, u"\uFF76\uFF9E");
    EXPECT_EQ(k.consumed, 2);
}

#ifdef ORV_HAVE_ICU
// A precomposed Latin, Greek or Cyrillic letter gives the elements of its canonical
// decomposition (the table's folding and the runtime's folding agree).
TEST(Elements, PrecomposedMatchesDecomposed) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    Handle h(65);
    int checked = 0, differ = 0;
    std::vector<std::pair<unichar, unichar>> ranges = {
        {0x00C0, 0x024F}, {0x0386, 0x03CE}, {0x1E00, 0x1EF9}, {0x1F00, 0x1FFC}};
    for (auto [lo, hi] : ranges) {
        for (unichar c = lo; c <= hi; ++c) {
            uint32_t w = DefaultWeight(c);
            if (w == 0 || TypeOf(w) != kTypePlain) continue;
            icu::UnicodeString src = icu::UnicodeString(UChar32(c)), dst;
            nfd->normalize(src, dst, status);
            if (dst.length() < 2) continue;
            std::u16string d(dst.getBuffer(), dst.length());
            uint32_t base = DefaultWeight(d[0]);
            if (base == 0 || TypeOf(base) != kTypePlain) continue;
            ++checked;
            if (All(h.h, std::u16string(1, char16_t(c))) != All(h.h, d)) ++differ;
        }
    }
    EXPECT_GT(checked, 500);
    EXPECT_LT(differ, checked / 50) << differ << " of " << checked;
}
#endif

TEST(Elements, CharacterQueries) {
    struct Case {
        int32_t id;
        char16_t c;
        int32_t expands, contracts, ignorable;
    };
    const Case cases[] = {
        {51, 0x00DF, 1, 0, 0}, {50, 0x00DF, 0, 0, 0}, {260, 0x00DF, 0, 0, 0}, {45, u'-', 0, 0, 1},
        {50, u'-', 0, 0, 0},   {55, u'c', 0, 1, 0},   {51, u'c', 0, 0, 0},    {45, 0x4E00, 0, 0, 0},
        {45, 0x0410, 0, 1, 0}, {45, 0x00C6, 1, 0, 0},
    };
    for (const Case& c : cases) {
        Handle h(c.id);
        std::u16string s(1, c.c);
        EXPECT_EQ(unisort_CharacterExpands(h.h, U(s)), c.expands) << c.id << " " << int(c.c);
        EXPECT_EQ(unisort_CharacterMayContract(h.h, U(s)), c.contracts) << c.id << " " << int(c.c);
        EXPECT_EQ(unisort_CharacterIsIgnorable(h.h, U(s)), c.ignorable) << c.id << " " << int(c.c);
    }
    Handle h(45);
    std::u16string lone(1, char16_t(0xD800));
    EXPECT_EQ(unisort_CharacterIsIgnorable(h.h, U(lone)), 0);
}

TEST(Elements, AccentSequences) {
    struct Case {
        std::vector<unichar> marks;
        int32_t n;
        uint16_t result;
        unichar mark;
    };
    const Case cases[] = {
        {{0x0302, 0x0301}, 1, 1, 0x0302},
        {{0x0302, 0x0304}, 1, 1, 0x0302},
        {{0x0041, 0x0000}, 1, 0, 0xFFFF},
        {{0x0302, 0x0323}, 1, 2, 0x0323},
        {{0x0313, 0x0301, 0x0345}, 2, 2, 0x0313},
        {{0x0345, 0x0314, 0x0342}, 2, 6, 0x0314},
        {{0x0345, 0x0314, 0x0301, 0x0300}, 3, 1, 0x0345},  // three following marks: none listed
        {{0x0651, 0x0670}, 1, 1, 0x0651},
        {{0xF8F1, 0x0307}, 1, 1, 0xF8F1},
        {{0xFFFE, 0x0307}, 1, 0, 0xFFFF},
    };
    for (const Case& c : cases) {
        unichar r = 0;
        EXPECT_EQ(unicanon_GetWeight(c.marks.data(), c.n, &r), c.result) << std::hex << c.marks[0];
        EXPECT_EQ(r, c.mark) << std::hex << c.marks[0];
    }
    int entries = 0;
    for (const AccentSequence* a = accentSequences; a->key != 0xFFFF; ++a, ++entries)
        if (a != accentSequences) EXPECT_LE(a[-1].key, a->key);
    EXPECT_EQ(entries, 91);
}

}  // namespace

namespace {

// A combining mark after an expanding character is an element of its own: the expansion keeps
// its weights and the mark adds its secondary after them, as a mark does when nothing folds it.
TEST(Elements, MarkAfterAnExpandingCharacter) {
    const int32_t ids[] = {0, 39, 45, 46, 51, 54, 258};
    const char16_t marks[] = {0x0301, 0x0300, 0x0308};
    for (int32_t id : ids) {
        Handle h(id);
        int expanding = 0;
        for (uint32_t c = 0; c < 0x10000; ++c) {
            if ((c & 0xF800) == 0xD800) continue;
            uint32_t w = UnitWeight(h.h->pageDirectory, unichar(c));
            if (w == 0 || TypeOf(w) != kTypeExpands) continue;
            ++expanding;
            std::u16string base(1, char16_t(c));
            for (char16_t m : marks) {
                std::vector<uint32_t> want = All(h.h, base);
                std::vector<uint32_t> mark = All(h.h, std::u16string(1, m));
                want.insert(want.end(), mark.begin(), mark.end());
                ASSERT_EQ(All(h.h, base + m), want) << id << " " << std::hex << c << " " << unsigned(m);
            }
        }
        EXPECT_GE(expanding, 1000) << id;
    }
    // The mark is seen: the strings differ where the marks do.
    Handle h45(45), h46(46);
    const std::u16string pairs[][2] = {{u"\u00DF\u0301", u"\u00DF"},
                                       {u"\u00E6\u0300", u"\u00E6"},
                                       {u"\u0153\u0301", u"\u0153"},
                                       {u"\uFB01\u0308", u"\uFB01"}};
    for (auto& p : pairs) {
        for (const UnisortHandle* h : {(const UnisortHandle*)h45.h, (const UnisortHandle*)h46.h}) {
            EXPECT_EQ(unisort_DataCompare(h, U(p[0]), int32_t(p[0].size()), U(p[1]),
                                          int32_t(p[1].size())),
                      1);
            EXPECT_NE(unisort_HashkeyConstruct(h, U(p[0]), int32_t(p[0].size())),
                      unisort_HashkeyConstruct(h, U(p[1]), int32_t(p[1].size())));
        }
    }
}

// Hangul syllables and characters of implicit weight pass through the collation's mask and
// case remapping like table weights: a syllable equals its jamo under every collation, in
// comparison and in every key, and no element carries a level the collation drops.
TEST(Elements, HangulAndImplicitWeightsAreMaskedAndRemapped) {
    const int32_t ids[] = {0, 39, 45, 46, 47, 48, 51, 52, 54, 55, 56, 57, 65, 69, 70, 71, 257, 258};
    const std::u16string syllables[][2] = {{u"\uAC00", u"\u1100\u1161"},
                                           {u"\uAC01", u"\u1100\u1161\u11A8"},
                                           {u"\uD7A3", u"\u1112\u1175\u11C2"},
                                           {u"x\uB098a", u"x\u1102\u1161a"}};
    for (int32_t id : ids) {
        Handle h(id);
        for (auto& s : syllables) {
            const std::u16string &a = s[0], &b = s[1];
            EXPECT_EQ(unisort_DataCompare(h.h, U(a), int32_t(a.size()), U(b), int32_t(b.size())), 0)
                << id << " " << std::hex << unsigned(a[0]);
            EXPECT_EQ(All(h.h, a), All(h.h, b)) << id;
            EXPECT_EQ(unisort_HashkeyConstruct(h.h, U(a), int32_t(a.size())),
                      unisort_HashkeyConstruct(h.h, U(b), int32_t(b.size())))
                << id;
        }
        uint32_t dropped = ~h.h->weightMask;
        for (const char16_t* s : {u"\u4E00", u"\u3400", u"\uE000", u"\uFFFF", u"\uAC01", u"\U00010000"})
            for (uint32_t e : All(h.h, s)) EXPECT_EQ(e & dropped, 0u) << id << " " << std::hex << e;
        if ((h.h->collationFlags & kFlagUpperFirst) && h.h->weightMask == 0xFFFF1FFFu) {
            // Lower case sorts after upper case, so the lower-case tertiary 0x02 becomes 0x08.
            EXPECT_EQ(All(h.h, u"\u4E00"), (std::vector<uint32_t>{0xFB400408, 0xCE000408})) << id;
        }
    }
}

}  // namespace
