// The index of a localization image against the plain scan of the entries: random sequences of
// edits on new and loaded files (scan starts past slot 0, holes, one name in several sections),
// after each of which every search must find the same entry both ways.
#include <gtest/gtest.h>

#include <random>

#include "i18n/locfile.h"
#include "lcu_fixture.h"

using namespace lcu;
using orvtest::U;

namespace {

class LocIndex : public LcuTest {
protected:
    // Every section name the tests use, looked for after each step.
    static inline const std::vector<std::u16string> sectionNames_{u"A", u"B", u"C", u"D", u"E", u""};

    // Every name and section number, through the index and through the scan.
    static void ExpectSameFinds(I18nuniHandle* h, const std::vector<std::u16string>& names,
                                uint16_t maxSection, const std::string& where) {
        orv::LocFile* f = orv::ImageOf(h);
        ASSERT_NE(nullptr, f->index) << where;  // otherwise both sides would be the scan
        for (const std::u16string& s : sectionNames_)
            ASSERT_EQ(orv::LocFile_ScanFindSection(f, U(s)), orv::LocFile_FindSection(f, U(s))) << where;
        for (const std::u16string& n : names)
            for (uint16_t s = 0; s <= maxSection + 1; ++s)
                ASSERT_EQ(orv::LocFile_ScanFindKey(f, s, U(n)), orv::LocFile_FindKey(f, s, U(n)))
                    << where << " key " << std::string(n.begin(), n.end()) << " section " << s;
    }

    // Runs `steps` random edits, comparing after each one.
    static void Edit(I18nuniHandle* h, std::mt19937& rng, int steps, const std::vector<std::u16string>& names,
                     const std::vector<std::u16string>& sections) {
        auto pick = [&](const std::vector<std::u16string>& v) -> const std::u16string& {
            return v[rng() % v.size()];
        };
        for (int i = 0; i < steps; ++i) {
            const std::u16string& k = pick(names);
            const std::u16string& s = pick(sections);
            const std::u16string v(rng() % 40, char16_t(u'a' + rng() % 26));
            switch (rng() % 10) {
                case 0: case 1: i18nuni_AddKey(h, U(k), U(v)); break;
                case 2: case 3: i18nuni_AddKeyBySection(h, U(s), U(k), U(v)); break;
                case 4: i18nuni_UpdateKey(h, U(k), U(v)); break;
                case 5: i18nuni_UpdateKeyBySection(h, U(s), U(k), U(v)); break;
                case 6: i18nuni_DeleteKey(h, U(k)); break;
                case 7: i18nuni_DeleteKeyBySection(h, U(s), U(k)); break;
                case 8: if (rng() % 8 == 0) i18nuni_DeleteSection(h, U(s)); break;
                case 9: i18nuni_UpdateSection(h, U(s), U(pick(sections))); break;
            }
            ExpectSameFinds(h, names, orv::ImageOf(h)->maxSection, "step " + std::to_string(i));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
};

std::vector<std::u16string> Names(int n) {
    std::vector<std::u16string> out{u""};
    for (int i = 0; i < n; ++i) out.push_back(u"k" + orvtest::Widen(std::to_string(i)));
    return out;
}

TEST_F(LocIndex, RandomEditsOfANewFileFindWhatTheScanFinds) {
    const auto names = Names(150);  // enough keys for several blocks, few enough to meet again
    const std::vector<std::u16string> sections{u"A", u"B", u"C", u"D"};
    std::mt19937 rng(20261225);
    I18nuniHandle* h = Get("n");
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 1, "index"));
    Edit(h, rng, 3000, names, sections);
    EXPECT_GT(orv::ImageOf(h)->header.blockCount, 1);
    // The reloaded file builds its index anew and still agrees with the scan, and with what the
    // image held before the write.
    std::vector<std::u16string> before;
    for (const auto& n : names) before.push_back(Value(h, n));
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 1));
    ExpectSameFinds(h, names, orv::ImageOf(h)->maxSection, "reloaded");
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(before[i], Value(h, names[i]));
    Edit(h, rng, 1000, names, sections);
    i18nuni_HandleFree(h);
}

// A loaded file whose scans start at entry 70: entries before it are never found, and names that
// appear twice (in and out of sections, and twice in one section) resolve to the later one.
TEST_F(LocIndex, RandomEditsOfALoadedFileWithALateScanStart) {
    Layout l;
    l.sections = {{1, u"A"}, {2, u"B"}, {3, u"B"}};  // one name twice: the newest comes first
    l.holes = 3;
    l.scanStart = 70;
    const auto names = Names(60);
    for (int i = 0; i < 120; ++i)
        l.keys.push_back({uint16_t(i % 4), names[size_t(i) % names.size()], u"v" + orvtest::Widen(std::to_string(i))});
    orvtest::WriteFileBytes(Path("s"), Build(l));
    I18nuniHandle* h = Get("s");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 1));
    ExpectSameFinds(h, names, 3, "loaded");
    EXPECT_EQ(u"v68", Value(h, names[7]));  // key 7 (entry 10) lies before the start; key 68 follows
    std::mt19937 rng(7);
    Edit(h, rng, 2000, names, {u"A", u"B", u"C"});
    i18nuni_HandleFree(h);
}

// Out of memory while the index grows drops it; the searches then go on by the scan, unchanged.
TEST_F(LocIndex, IndexThatCannotGrowGivesWayToTheScan) {
    I18nuniHandle* h = Get("m");
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 1, "index"));
    int added = 0;
    // Each key is one string record; somewhere among the first hundred keys the index must grow.
    for (; added < 100 && orv::ImageOf(h)->index; ++added) {
        orvtest::FailAllocationAfter(added % 2 ? 1 : 2);
        i18nuni_AddKeyNum(h, uint32_t(added), U(u"v"));
        orvtest::FailAllocationAfter(0);
    }
    ASSERT_EQ(nullptr, orv::ImageOf(h)->index);
    for (int i = 0; i < added + 10; ++i) {
        unichar name[10];
        orv::LocFile_KeyNumName(uint32_t(i), name);
        EXPECT_EQ(orv::LocFile_ScanFindKey(orv::ImageOf(h), 0, name) != nullptr,
                  i18nuni_StrLenByKeyNum(h, uint32_t(i), nullptr) == ORV_E_BAD_VALUE);
    }
    EXPECT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"late"), U(u"1")));
    EXPECT_EQ(ORV_E_KEY_EXISTS, i18nuni_AddKey(h, U(u"late"), U(u"2")));
    EXPECT_EQ(u"1", Value(h, u"late"));
    i18nuni_HandleFree(h);
}

}  // namespace
