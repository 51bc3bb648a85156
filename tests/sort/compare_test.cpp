// String comparison, prefix test and sort keys: worked examples under identifiers 45, 46, 50,
// 258 and 260, bad lengths and capacities, and a property test over generated strings under
// every built-in collation (comparison, element keys, hash keys and group keys agree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "counting_host.h"
#include "sort/compare.h"
#include "unitext.h"

using namespace orv;
using orvtest::U;

namespace {

struct Handle {
    explicit Handle(int32_t id) {
        EXPECT_EQ(unisort_HandleGetById(id, nullptr, nullptr, nullptr, &h), ORV_OK) << id;
    }
    ~Handle() { unisort_HandleFree(h); }
    operator const UnisortHandle*() const { return h; }
    UnisortHandle* h = nullptr;
};

int32_t Cmp(const UnisortHandle* h, const std::u16string& a, const std::u16string& b) {
    return unisort_DataCompare(h, U(a), int32_t(a.size()), U(b), int32_t(b.size()));
}

std::vector<uint32_t> ElementKey(const UnisortHandle* h, const std::u16string& s) {
    int32_t size = 0;
    EXPECT_EQ(unisort_SortkeySize(h, U(s), &size), ORV_OK);
    std::vector<uint32_t> key(size_t(size) + 1);
    int32_t len = -1;
    EXPECT_EQ(unisort_SortkeyConstruct(h, U(s), key.data(), size, &len), ORV_OK);
    key.resize(size_t(len));
    return key;
}

// A group key is stored big-endian whatever the host: read each unit from its two bytes.
void ReadFileOrder(std::vector<uint16_t>& units) {
    for (uint16_t& u : units) {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&u);
        u = uint16_t((b[0] << 8) | b[1]);
    }
}

std::vector<uint16_t> GroupKey(const UnisortHandle* h, const std::u16string& s) {
    int32_t size = 0;
    unisort_SortkeySize(h, U(s), &size);
    std::vector<uint16_t> key(size_t(size) * 3 + 1);
    int32_t len = -1;
    EXPECT_EQ(unisort_GroupSortkeyConstruct(h, U(s), key.data(), int32_t(key.size()), &len), ORV_OK);
    key.resize(size_t(len));
    ReadFileOrder(key);
    return key;
}

// Group keys ordered unit by unit. Not the vector's own operator<: on big-endian hosts GCC 12's
// libstdc++ orders std::vector<uint16_t> by a byte comparison over too few bytes, so a key that
// differs only in its later units can sort on the wrong side.
bool UnitsBefore(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

int32_t Sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

int32_t KeyCmp(const UnisortHandle* h, const std::vector<uint32_t>& a,
               const std::vector<uint32_t>& b) {
    return unisort_SortkeyCompare(h, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()));
}

TEST(Compare, Examples) {
    struct Case {
        int32_t id;
        std::u16string a, b;
        int32_t result;
    };
    const Case cases[] = {
        {45, u"abc", u"abd", -1},
        {45, u"ab", u"a", 1},
        {45, u"", u"a", -1},
        {45, u"", u"", 0},
        {45, u"a", u"A", -1},
        {46, u"a", u"A", 0},
        {45, u"a", u"\u00E1", -1},
        {45, u"Ab", u"ab", 1},
        {45, u"\u00E1b", u"Ac", -1},
        {258, u"c\u00F4te", u"cot\u00E9", -1},
        {45, u"c\u00F4te", u"cot\u00E9", 1},
        {258, u"co\u0302te", u"cote\u0301", -1},
        {45, u"a-b", u"ab", 1},
        {45, u"ab", u"a-b", -1},
        {45, u"-ab", u"a-b", 1},
        {45, u"a-b", u"a_b", -1},
        {45, u"a-b", u"a-b", 0},
        {50, u"\uE000", u"\U00010000", 1},
        {260, u"\uE000", u"\U00010000", -1},
        {45, u"e\u0301", u"\u00E9", 0},
        {45, u"abc", u"ab\u0301", 1},  // primary c wins over the accent
        {45, u"ab", u"abc", -1},
        {39, u"r\u00E9sum\u00E9", u"RESUME", 0},
        {69, u"csak", u"cz", 1},  // cs sorts after every c + letter
        {55, u"chico", u"cuna", 1},
        {45, u"\u4E00", u"\u4E01", -1},
        {45, u"\uAC00", u"\uAC01", -1},
        {45, std::u16string(1, char16_t(0xD800)), u"", 1},  // only an ignored character
    };
    for (const Case& c : cases) {
        Handle h(c.id);
        EXPECT_EQ(Cmp(h, c.a, c.b), c.result) << c.id << " case " << (&c - cases);
        EXPECT_EQ(Cmp(h, c.b, c.a), -c.result) << c.id << " reversed " << (&c - cases);
        EXPECT_EQ(unisort_StringCompare(h, U(c.a), U(c.b)), c.result) << c.id;
    }
}

TEST(Compare, LaterIgnorableHigherAndLengths) {
    Handle h258(258), h45(45);
    // under 258 an ignored character further right sorts higher
    EXPECT_EQ(Cmp(h258, u"-ab", u"a-b"), -1);
    EXPECT_EQ(Cmp(h45, u"-ab", u"a-b"), 1);
    // negative and zero lengths are empty strings
    std::u16string a = u"a";
    EXPECT_EQ(unisort_DataCompare(h45, U(a), -5, U(a), 0), 0);
    EXPECT_EQ(unisort_DataCompare(h45, U(a), 1, U(a), -1), 1);
    // a long string against itself and against a one-unit change at its end
    std::u16string longA(10000, u'a'), longB = longA;
    longB.back() = u'b';
    EXPECT_EQ(Cmp(h45, longA, longA), 0);
    EXPECT_EQ(Cmp(h45, longA, longB), -1);
    std::u16string longIgnored(10000, u'-');
    EXPECT_EQ(Cmp(h45, longIgnored + u"a", u"a"), 1);
}

TEST(Compare, Prefix) {
    struct Case {
        int32_t id;
        std::u16string data, prefix;
        int32_t result;
    };
    const Case cases[] = {
        {45, u"abc", u"ab", 1},  {45, u"ab", u"abc", 0}, {45, u"Abc", u"ab", 0},
        {46, u"Abc", u"ab", 1},  {45, u"abc", u"", 1},   {45, u"", u"", 1},
        {45, u"a-b", u"a-", 1},  {45, u"ab", u"a-", 0},  {45, u"ab-", u"ab", 1},
        {45, u"a-b", u"ab", 0},  {55, u"chico", u"c", 0}, {45, u"\u00E9t\u00E9", u"e\u0301", 1},
    };
    for (const Case& c : cases) {
        Handle h(c.id);
        EXPECT_EQ(unisort_DataPrefix(h, U(c.data), int32_t(c.data.size()), U(c.prefix),
                                     int32_t(c.prefix.size())),
                  c.result)
            << c.id << " case " << (&c - cases);
    }
}

TEST(Sortkeys, Examples) {
    Handle h45(45), h46(46), h258(258);
    using V = std::vector<uint32_t>;
    using G = std::vector<uint16_t>;
    EXPECT_EQ(ElementKey(h45, u"ab"), (V{0x08610402, 0x08750402}));
    EXPECT_EQ(unisort_HashkeyConstruct(h45, U(u"ab"), 2), 0x10D60804u);
    EXPECT_EQ(GroupKey(h45, u"ab"), (G{0x0861, 0x0875}));
    EXPECT_EQ(ElementKey(h45, u"a-b"), (V{0x08610402, 0x08750402, 3, 0x0001002D}));
    EXPECT_EQ(unisort_HashkeyConstruct(h45, U(u"a-b"), 3), 0x10D70834u);
    EXPECT_EQ(GroupKey(h45, u"a-b"), (G{0x0861, 0x0875, 0x0001, 0xFFFE, 0x002D}));
    EXPECT_EQ(ElementKey(h45, u"-"), (V{3, 0x0000002D}));
    EXPECT_EQ(GroupKey(h45, u"Ab"), (G{0x0861, 0x0875, 0x0008}));
    EXPECT_NE(unisort_HashkeyConstruct(h45, U(u"Ab"), 2), unisort_HashkeyConstruct(h45, U(u"ab"), 2));
    EXPECT_EQ(ElementKey(h46, u"Ab"), ElementKey(h46, u"ab"));
    EXPECT_EQ(GroupKey(h46, u"Ab"), GroupKey(h46, u"ab"));
    EXPECT_EQ(unisort_HashkeyConstruct(h46, U(u"Ab"), 2), unisort_HashkeyConstruct(h46, U(u"ab"), 2));
    EXPECT_EQ(ElementKey(h45, u""), V{});
    EXPECT_EQ(unisort_HashkeyConstruct(h45, U(u"ab"), 0), 0u);
    EXPECT_EQ(unisort_HashkeyConstruct(h45, U(u"ab"), -3), 0u);
    EXPECT_EQ(GroupKey(h45, u""), G{});
    uint16_t g[4];
    int32_t len = -1;
    EXPECT_EQ(unisort_GroupSortkeyConstruct(h45, nullptr, g, 4, &len), ORV_OK);
    EXPECT_EQ(len, 0);
    // French: the secondary section of côte is 0x20, 0x20, 0x3C, that of coté 0x32
    G cote1 = GroupKey(h258, u"c\u00F4te"), cote2 = GroupKey(h258, u"cot\u00E9");
    EXPECT_EQ(G(cote1.begin() + 4, cote1.end()), (G{0x20, 0x20, 0x3C}));
    EXPECT_EQ(G(cote2.begin() + 4, cote2.end()), (G{0x32}));
    EXPECT_TRUE(UnitsBefore(cote1, cote2));
    EXPECT_EQ(unisort_SortkeyElmtCompare(h45, 1, 2), -1);
    EXPECT_EQ(unisort_SortkeyElmtCompare(h45, 0xFFFFFFFF, 2), 1);
    EXPECT_EQ(unisort_SortkeyElmtCompare(nullptr, 1, 2), 0);
}

TEST(Sortkeys, CapacityAndIgnoredLimit) {
    Handle h45(45);
    uint32_t key[64];
    uint16_t g[64];
    int32_t len = -1;
    // element key
    memset(key, 0xAB, sizeof key);
    EXPECT_EQ(unisort_SortkeyConstruct(h45, U(u"ab"), key, 1, &len), ORV_E_SORTKEY_TOO_SMALL);
    EXPECT_EQ(key[1], 0xABABABABu);  // nothing past capacity
    memset(key, 0xAB, sizeof key);
    EXPECT_EQ(unisort_SortkeyConstruct(h45, U(u"ab"), key, 0, &len), ORV_E_SORTKEY_TOO_SMALL);
    EXPECT_EQ(key[0], 0xABABABABu);
    EXPECT_EQ(unisort_SortkeyConstruct(h45, U(u"ab"), key, 2, &len), ORV_OK);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(unisort_SortkeyConstruct(h45, U(u"a-b"), key, 3, &len), ORV_E_SORTKEY_TOO_SMALL);
    EXPECT_EQ(len, 2);
    // group key: the cut-back secondary values count against the capacity
    for (int32_t cap : {0, 1, 2, 3, 4}) {
        memset(g, 0xAB, sizeof g);
        EXPECT_EQ(unisort_GroupSortkeyConstruct(h45, U(u"ab"), g, cap, &len),
                  ORV_E_SORTKEY_TOO_SMALL) << cap;
        EXPECT_EQ(g[cap], 0xABABu) << cap;
    }
    EXPECT_EQ(unisort_GroupSortkeyConstruct(h45, U(u"ab"), g, 5, &len), ORV_OK);
    EXPECT_EQ(len, 2);
    // 30 ignored characters: the size counts all of them, the key records the first 24
    std::u16string s = u"a" + std::u16string(30, u'-') + u"b";
    int32_t size = 0;
    unisort_SortkeySize(h45, U(s), &size);
    EXPECT_EQ(size, 2 + 31);
    std::vector<uint32_t> k(size);
    ASSERT_EQ(unisort_SortkeyConstruct(h45, U(s), k.data(), size, &len), ORV_OK);
    EXPECT_EQ(len, 2 + 25);
    EXPECT_EQ(k[2], 3u);
    EXPECT_EQ(k[3], 0x0001002Du);
    EXPECT_EQ(k[26], (24u << 16) | 0x2D);
    // the group key of the same string: one section unit, then two units for each record
    std::vector<uint16_t> gk(200);
    ASSERT_EQ(unisort_GroupSortkeyConstruct(h45, U(s), gk.data(), 200, &len), ORV_OK);
    EXPECT_EQ(len, 2 + 1 + 48);
    // a key of more than 256 entries takes a block, and gives it back
    std::u16string longS(300, u'x');
    int64_t live = orvtest::Counters().liveBlocks;
    std::vector<uint16_t> big(1000);
    EXPECT_EQ(unisort_GroupSortkeyConstruct(h45, U(longS), big.data(), 1000, &len), ORV_OK);
    EXPECT_EQ(len, 300);
    EXPECT_EQ(orvtest::Counters().liveBlocks, live);
    orvtest::FailAllocationAfter(1);
    EXPECT_EQ(unisort_GroupSortkeyConstruct(h45, U(longS), big.data(), 1000, &len), ORV_E_NO_MEMORY);
    orvtest::FailAllocationAfter(0);
    // a string of 10,000 units
    std::u16string huge(10000, u'y');
    std::vector<uint16_t> hk(30001);
    EXPECT_EQ(unisort_GroupSortkeyConstruct(h45, U(huge), hk.data(), 30001, &len), ORV_OK);
    EXPECT_EQ(len, 10000);
}

TEST(Sortkeys, CompareLikeStrings) {
    Handle h45(45);
    auto K = [&](const std::u16string& s) { return ElementKey(h45, s); };
    EXPECT_EQ(KeyCmp(h45, K(u"a-b"), K(u"ab")), 1);
    EXPECT_EQ(KeyCmp(h45, K(u"ab"), K(u"a-b")), -1);
    EXPECT_EQ(KeyCmp(h45, K(u"-ab"), K(u"a-b")), 1);
    EXPECT_EQ(KeyCmp(h45, K(u"a-b"), K(u"-ab")), -1);
    EXPECT_EQ(KeyCmp(h45, K(u""), K(u"a")), -1);
    EXPECT_EQ(KeyCmp(h45, K(u""), K(u"")), 0);
}

// Pairs that share a prefix ending where an element step crosses from the common part into the
// differing part: the comparison must agree with the keys, which are built without shortcuts.
TEST(Compare, SharedPrefixesEndingInsideAStep) {
    struct Case {
        int32_t id;
        std::u16string a, b;
    };
    const Case cases[] = {
        {55, u"cha", u"cx"},          {55, u"ch", u"c"},            {55, u"llama", u"luz"},
        {69, u"dzsa", u"dzx"},        {69, u"dzs", u"dz"},          {69, u"cs", u"cz"},
        {45, u"e\u0301\u0302", u"e\u0301\u0300"}, {45, u"a\u0302\u0301", u"a\u0302\u0300"},
        {45, u"xa\u0301", u"xa"},      {45, u"\u0438\u0306", u"\u0438\u0308"},
        {0, u"\u0E40\u0E01", u"\u0E40\u0E02"}, {0, u"\u0E40\u0E01", u"\u0E40"},
        {0, u"\u0E40\u0E48\u0E01", u"\u0E40\u0E48"},  // the vowel's step takes its mark too
        {45, u"\U00020000", u"\U00020001"}, {45, u"\U00020000", std::u16string(1, char16_t(0xD840))},
        {45, u"\uFF76\uFF9E", u"\uFF76\uFF9F"}, {45, u"\u0DD9\u0DCF\u0DCA", u"\u0DD9\u0DCF"},
        {45, u"ab-c", u"ab-d"},         {45, u"ab-", u"ab"},          {258, u"cote\u0301", u"cote\u0300"},
    };
    for (const Case& c : cases) {
        Handle h(c.id);
        int32_t keys = Sign(KeyCmp(h, ElementKey(h, c.a), ElementKey(h, c.b)));
        EXPECT_EQ(Cmp(h, c.a, c.b), keys) << c.id << " case " << (&c - cases);
        EXPECT_EQ(unisort_StringCompare(h, U(c.a), U(c.b)), keys) << c.id << " case " << (&c - cases);
        EXPECT_EQ(Cmp(h, c.b, c.a), -keys) << c.id << " case " << (&c - cases);
    }
}

// Random strings from pieces of many scripts, with accents, case, ignorables and lone
// surrogates.
std::u16string RandomString(std::mt19937& rng) {
    static const std::vector<std::u16string> pieces = {
        u"a", u"b", u"c", u"e", u"o", u"z", u"A", u"C", u"E", u"h", u"l", u"L", u"s", u"y", u"d",
        u"\u00E9", u"\u00E8", u"\u00EA", u"\u00E7", u"\u00F6", u"\u00C5", u"\u00E6", u"\u00C6",
        u"\u00DF", u"\u00F8", u"\u0301", u"\u0300", u"\u0302", u"\u0308", u"\u0327", u"\u0345",
        u"\u0430", u"\u0410", u"\u0438\u0306", u"\u0439", u"\u0451", u"\u03B1", u"\u0391",
        u"\u1F00", u"\u4E00", u"\u4E8C", u"\u9FA5", u"\u3400", u"\uAC00", u"\uD55C", u"\u1100",
        u"\u0E40", u"\u0E01", u"\u0E02", u"\u0EC0", u"\u0E81", u"-", u"_", u" ", u"'", u".",
        u"\u00BD", u"\uFB01", u"\U00020000", std::u16string(1, char16_t(0xD800)),
        std::u16string(1, char16_t(0xDC00)), u"\u3042", u"\u30A2",
        u"\uFF76\uFF9E", u"1", u"9", u"\u0660", u"\uFFFF", u"\uE000", u"\u0627\u0653"};
    std::uniform_int_distribution<size_t> len(0, 8), pick(0, pieces.size() - 1);
    std::u16string s;
    size_t n = len(rng);
    for (size_t i = 0; i < n; ++i) s += pieces[pick(rng)];
    return s;
}

// Counted text is read only before its end: every prefix of every string is copied into a block
// of exactly its length (an over-read shows under the address sanitizer) and walked.
TEST(Compare, NothingReadAtOrBeyondTheEnd) {
    std::mt19937 rng(99);
    std::vector<std::u16string> strings = {u"dzs", u"\u0DD9\u0DCF\u0DCA", u"ch", u"\U00020000",
                                           u"\u0E40\u0E01", u"a\u0302\u0301", u"\uFF76\uFF9E"};
    for (int i = 0; i < 150; ++i) strings.push_back(RandomString(rng));
    for (int32_t id : {0, 45, 55, 69, 258, 260, 50}) {
        Handle h(id);
        for (const auto& s : strings) {
            for (size_t k = 0; k <= s.size(); ++k) {
                std::unique_ptr<unichar[]> block(new unichar[k ? k : 1]);
                std::copy(s.begin(), s.begin() + k, block.get());
                const unichar* p = block.get();
                const unichar* end = p + k;
                while (p < end) {
                    uint32_t e[kMaxElements];
                    int32_t n = 0, m = 0;
                    int32_t c = unisort_NextElements(h, p, end, e, &n);
                    ASSERT_EQ(unisort_CountElements(h, p, end, &m), c);
                    ASSERT_EQ(m, n);
                    ASSERT_GT(c, 0);
                    p += c;
                }
                ASSERT_LE(p, end);
                int32_t len = int32_t(k);
                unisort_HashkeyConstruct(h, block.get(), len);
                int32_t c = unisort_DataCompare(h, block.get(), len, U(s), int32_t(s.size()));
                ASSERT_EQ(unisort_DataCompare(h, U(s), int32_t(s.size()), block.get(), len), -c);
                unisort_DataPrefix(h, U(s), int32_t(s.size()), block.get(), len);
                ASSERT_EQ(unisort_DataCompare(h, block.get(), len, block.get(), len), 0);
            }
        }
    }
}

TEST(Sortkeys, PropertyEveryBuiltinCollation) {
    const int32_t ids[] = {0, 39, 45, 46, 47, 48, 50, 51, 52, 54, 55, 56, 57, 65, 69, 70, 71, 257, 258, 260};
    std::mt19937 rng(12345);
    std::vector<std::u16string> strings;
    for (int i = 0; i < 400; ++i) strings.push_back(RandomString(rng));
    for (int i = 0; i < 60; ++i) {  // near neighbours: one piece changed or dropped
        std::u16string s = strings[size_t(i)];
        if (!s.empty()) strings.push_back(s.substr(0, s.size() - 1));
        strings.push_back(s + u"a");
    }
    for (int32_t id : ids) {
        Handle h(id);
        std::vector<std::vector<uint32_t>> keys;
        std::vector<std::vector<uint16_t>> groups;
        for (auto& s : strings) {
            keys.push_back(ElementKey(h, s));
            groups.push_back(GroupKey(h, s));
            uint32_t sum = 0;
            for (uint32_t e : keys.back()) sum += e;
            ASSERT_EQ(unisort_HashkeyConstruct(h, U(s), int32_t(s.size())), sum) << id;
        }
        // An element without primary (a mark standing alone) puts a zero unit into the group
        // key's primary section, which sorts below the unit that starts the ignored section.
        std::vector<bool> zeroPrimary;
        for (auto& k : keys) {
            bool z = false;
            for (uint32_t e : k) {
                if (e == 3) break;
                z = z || (e >> 16) == 0;
            }
            zeroPrimary.push_back(z);
        }
        int groupDisagree = 0;
        for (size_t i = 0; i < strings.size(); i += 3) {
            for (size_t j = 0; j < strings.size(); j += 2) {
                int32_t c = Cmp(h, strings[i], strings[j]);
                ASSERT_EQ(Cmp(h, strings[j], strings[i]), -c) << id << " " << i << " " << j;
                ASSERT_EQ(unisort_StringCompare(h, U(strings[i]), U(strings[j])), c) << id;
                ASSERT_EQ(Sign(KeyCmp(h, keys[i], keys[j])), c) << id << " " << i << " " << j;
                if (keys[i] == keys[j]) {
                    ASSERT_EQ(unisort_HashkeyConstruct(h, U(strings[i]), int32_t(strings[i].size())),
                              unisort_HashkeyConstruct(h, U(strings[j]), int32_t(strings[j].size())));
                }
                int32_t g = UnitsBefore(groups[i], groups[j]) ? -1 : UnitsBefore(groups[j], groups[i]) ? 1 : 0;
                if (zeroPrimary[i] || zeroPrimary[j]) continue;
                if (g != c && ++groupDisagree < 4)
                    ADD_FAILURE() << id << ": group key order differs for strings " << i << ", " << j;
            }
        }
        // Under the French rule the group key's accent section starts at the first accent of
        // each string, where the comparison reads both strings from their starts; there the
        // orders may differ.
        if (!(h.h->collationFlags & kFlagFrench)) EXPECT_EQ(groupDisagree, 0) << id;
    }
}

// Under the French rule comparison is an order: over words of one letter with every mix of
// French and other accents (so that all differences lie in the accents), no three strings
// compare round in a circle, equal strings compare alike with all others, and element keys order
// the words as the comparison does.
TEST(Compare, FrenchAccentOrderIsTransitive) {
    Handle h(258);
    const char16_t* accents[] = {u"",       u"\u0301", u"\u0300", u"\u0302", u"\u0308",
                                 u"\u030C", u"\u0327", u"\u0303", u"\u0307", u"\u0306"};
    std::mt19937 rng(258);
    std::uniform_int_distribution<int> len(1, 4), pick(0, 9);
    std::vector<std::u16string> words;
    for (int i = 0; i < 160; ++i) {
        std::u16string w;
        for (int k = len(rng); k > 0; --k) w += std::u16string(u"e") + accents[pick(rng)];
        words.push_back(w);
    }
    for (const char16_t* s : {u"e\u030Ce\u0327", u"e\u0308e\u030C", u"e\u0301e\u0308"})
        words.push_back(s);  // once a circle: each sorted before the next
    size_t n = words.size();
    std::vector<int8_t> c(n * n);
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) c[i * n + j] = int8_t(Cmp(h, words[i], words[j]));
    int broken = 0;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            ASSERT_EQ(c[i * n + j], -c[j * n + i]);
            if (c[i * n + j] > 0) continue;
            for (size_t k = 0; k < n; ++k) {
                int8_t ij = c[i * n + j], jk = c[j * n + k], ik = c[i * n + k];
                bool bad = (ij < 0 && jk <= 0 && ik >= 0) || (ij == 0 && jk < 0 && ik >= 0) ||
                           (ij == 0 && jk == 0 && ik != 0);
                if (bad && ++broken <= 3)
                    ADD_FAILURE() << "not an order: " << i << " " << j << " " << k;
            }
        }
    EXPECT_EQ(broken, 0);
    for (size_t i = 0; i < n; i += 3)
        for (size_t j = 0; j < n; j += 2) {
            int32_t r = c[i * n + j];
            EXPECT_EQ(Sign(KeyCmp(h, ElementKey(h, words[i]), ElementKey(h, words[j]))), r);
        }
    // The last difference between French accents still decides.
    EXPECT_EQ(Cmp(h, u"c\u00F4te", u"cot\u00E9"), -1);
    EXPECT_EQ(Cmp(h, u"e\u0301e", u"ee\u0300"), -1);
}

// Group keys of long texts (beyond the element entries kept on the stack), with room to spare
// and with the least room that fits, against the group key's layout built from the element key.
TEST(Sortkeys, LongGroupKeysFollowTheElementKey) {
    std::mt19937 rng(400);
    std::vector<std::u16string> texts;
    for (int i = 0; i < 12; ++i) {
        std::u16string t;
        while (t.size() < 300 + 60 * size_t(i)) t += RandomString(rng) + u"-";
        texts.push_back(t);
    }
    texts.push_back(std::u16string(290, u'A') + u"\u00E9");
    for (int32_t id : {0, 39, 45, 46, 51, 54, 258, 50, 260}) {
        Handle h(id);
        for (const std::u16string& t : texts) {
            std::vector<uint32_t> ek = ElementKey(h, t);
            size_t m = 0;
            while (m < ek.size() && ek[m] != 3) ++m;
            std::vector<uint16_t> want;
            for (size_t i = 0; i < m; ++i) want.push_back(uint16_t(ek[i] >> 16));
            if (h.h->weightMask & 0x1FE0u && !(h.h->collationFlags & kFlagFrench)) {
                size_t last = 0;
                for (size_t i = 0; i < m; ++i)
                    if (((ek[i] >> 5) & 0x7FF) > 0x20) last = i + 1;
                for (size_t i = 0; i < last; ++i) want.push_back(uint16_t((ek[i] >> 5) & 0x7FF));
            }
            std::vector<uint16_t> tertiary;
            if (h.h->weightMask & 0x1Fu) {
                size_t last = 0;
                for (size_t i = 0; i < m; ++i)
                    if ((ek[i] & 0x1F) > 2) last = i + 1;
                for (size_t i = 0; i < last; ++i) tertiary.push_back(uint16_t(ek[i] & 0x1F));
            }
            std::vector<uint16_t> ignored;
            if (m < ek.size()) {
                ignored.push_back(1);
                bool later = (h.h->collationFlags & kFlagLaterIgnorableHigher) != 0;
                for (size_t i = m + 1; i < ek.size(); ++i) {
                    uint16_t step = uint16_t(ek[i] >> 16);
                    ignored.push_back(later ? step : uint16_t(0xFFFF - step));
                    ignored.push_back(uint16_t(ek[i]));
                }
            }
            std::vector<uint16_t> roomy = GroupKey(h, t);
            if (!(h.h->collationFlags & kFlagFrench)) {
                want.insert(want.end(), tertiary.begin(), tertiary.end());
                want.insert(want.end(), ignored.begin(), ignored.end());
                ASSERT_EQ(roomy, want) << id << " " << t.size();
            } else {
                ASSERT_TRUE(std::equal(want.begin(), want.end(), roomy.begin())) << id;
                ASSERT_TRUE(std::equal(ignored.rbegin(), ignored.rend(), roomy.rbegin())) << id;
            }
            // The least capacity that fits gives the same key; one less does not fit.
            std::vector<uint16_t> tight(roomy.size() * 3 + 2, 0xABAB);
            int32_t lo = int32_t(roomy.size()) + 1, len = -1;
            while (unisort_GroupSortkeyConstruct(h, U(t), tight.data(), lo, &len) != ORV_OK) ++lo;
            std::vector<uint16_t> got(tight.begin(), tight.begin() + len);
            ReadFileOrder(got);
            ASSERT_EQ(got, roomy) << id;
            EXPECT_EQ(unisort_GroupSortkeyConstruct(h, U(t), tight.data(), lo - 1, &len),
                      ORV_E_SORTKEY_TOO_SMALL);
        }
    }
}

}  // namespace
