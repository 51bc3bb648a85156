// Reading localization files: files written by the test's own writer, attachment rules of the
// open modes, and corrupt files (cut, bit-flipped, inconsistent) that must give their codes.
#include <gtest/gtest.h>

#include <set>

#include "lcu_fixture.h"

using namespace lcu;
using orvtest::ReadFileBytes;
using orvtest::U;
using orvtest::WriteFileBytes;

namespace {

Layout Sample() {
    Layout l;
    l.sections = {{2, u"Alpha"}, {1, u"Beta"}};
    l.keys = {{0, u"title", u"Main window"},
              {1, u"title", u"Beta title"},
              {2, u"x", u""},
              {0, u"0000001A", u"twenty-six"},
              {2, u"long", std::u16string(300, u'\u00e9')}};
    return l;
}

class LocRead : public LcuTest {};

TEST_F(LocRead, FileOfOurWriterReadsBack) {
    WriteFileBytes(Path("s"), Build(Sample()));
    I18nuniHandle* h = Get("s");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"Main window", Value(h, u"title"));  // the one met first in scan order
    EXPECT_EQ(u"Beta title", ValueIn(h, u"Beta", u"title"));
    EXPECT_EQ(u"", ValueIn(h, u"Alpha", u"x"));
    EXPECT_EQ(std::u16string(300, u'\u00e9'), ValueIn(h, u"Alpha", u"long"));
    EXPECT_EQ(u"<none>", ValueIn(h, u"Alpha", u"title"));
    unichar buf[32];
    EXPECT_EQ(ORV_OK, i18nuni_LookupByKeyNum(h, 26, buf, 32));
    EXPECT_EQ(u"twenty-six", orvtest::FromUnits(buf));
    std::vector<std::u16string> all = {u"title", u"title", u"x", u"0000001A", u"long"};
    EXPECT_EQ(all, Keys(h));
    uint16_t version = 0;
    unichar sep = 0, esc = 0;
    EXPECT_EQ(ORV_OK, i18nuni_GetVersion(h, &version));
    EXPECT_EQ(ORV_OK, i18nuni_GetListSeparator(h, &sep));
    EXPECT_EQ(ORV_OK, i18nuni_GetEscape(h, &esc));
    EXPECT_EQ(1, version);
    EXPECT_EQ(u',', sep);
    EXPECT_EQ(u'\\', esc);
    EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
}

TEST_F(LocRead, HeaderOnlyFileHasNoKeysAndNoSections) {
    WriteFileBytes(Path("e"), Build(Layout{}));
    ASSERT_EQ(128u, ReadFileBytes(Path("e")).size());
    I18nuniHandle* h = Get("e");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    unichar buf[8];
    KeyIterRecord rec{nullptr, buf, buf, 0, 8, 8, 0, 0, 0};
    EXPECT_EQ(ORV_E_NO_MORE_KEYS, i18nuni_GetFirstKey(h, &rec));
    EXPECT_EQ(ORV_E_NO_SUCH_KEY, i18nuni_LookupByKey(h, U(u"a"), buf, 8));
    EXPECT_EQ(ORV_E_NO_SUCH_SECTION, i18nuni_LookupBySection(h, U(u"s"), U(u"a"), buf, 8));
    i18nuni_HandleFree(h);
}

// Every scan starts at the entry of header field 118, in the first block or a later one.
TEST_F(LocRead, ScansStartAtTheHeadersEntry) {
    Layout l;
    l.keys = {{0, u"a", u"1"}, {0, u"b", u"2"}, {0, u"c", u"3"}, {0, u"d", u"4"}};
    l.scanStart = 1;
    WriteFileBytes(Path("s1"), Build(l));
    I18nuniHandle* h = Get("s1");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ((std::vector<std::u16string>{u"b", u"c", u"d"}), Keys(h));
    EXPECT_EQ(u"<none>", Value(h, u"a"));
    EXPECT_EQ(u"2", Value(h, u"b"));
    i18nuni_HandleFree(h);
    // A start in the second block: the keys are entries 66 to 69.
    l.holes = 66;
    l.scanStart = 67;
    WriteFileBytes(Path("s3"), Build(l));
    h = Get("s3");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ((std::vector<std::u16string>{u"b", u"c", u"d"}), Keys(h));
    EXPECT_EQ(u"<none>", Value(h, u"a"));
    EXPECT_EQ(u"4", Value(h, u"d"));
    i18nuni_HandleFree(h);
}

TEST_F(LocRead, ReadersShareOneLoadAndExcludeUpdaters) {
    WriteFileBytes(Path("r"), Build(Sample()));
    I18nuniHandle* a = Get("r");
    I18nuniHandle* b = Get("r");
    I18nuniHandle* c = Get("r");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(a, 0));
    // A changed file is not read again while a reader holds the image.
    WriteFileBytes(Path("r"), Build(Layout{}));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(b, 0));
    EXPECT_EQ(u"Main window", Value(b, u"title"));
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_FileOpen(c, 1));
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_FileOpen(c, 2));
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(a));
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(b));
    // With no attachment left the next opening loads the file as it is now.
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(c, 1));
    EXPECT_EQ(u"<none>", Value(c, u"title"));
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_FileOpen(a, 0));
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_FileOpen(a, 1));
    for (I18nuniHandle* h : {a, b, c}) EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
}

TEST_F(LocRead, ModesExistenceTestRewriteAndBadModes) {
    WriteFileBytes(Path("m"), Build(Sample()));
    I18nuniHandle* h = Get("m");
    I18nuniHandle* missing = Get("missing");
    uint16_t v;
    // Rewriting an image that was never loaded is refused and keeps the file.
    EXPECT_EQ(ORV_E_INVALID_FILE, i18nuni_FileOpen(h, 2));
    EXPECT_EQ(Build(Sample()), ReadFileBytes(Path("m")));
    EXPECT_EQ(ORV_E_FILE_EXISTS, i18nuni_FileOpen(h, 3));
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_GetVersion(h, &v));  // mode 3 attaches nothing
    EXPECT_EQ(ORV_E_CANNOT_OPEN, i18nuni_FileOpen(missing, 3));
    EXPECT_EQ(ORV_E_CANNOT_OPEN, i18nuni_FileOpen(missing, 0));
    orvtest::FailLocks(true);
    EXPECT_EQ(ORV_E_LOCK_FAILED, i18nuni_FileOpen(h, 0));
    orvtest::FailLocks(false);
    EXPECT_EQ(ORV_E_BAD_OPEN_MODE, i18nuni_FileOpen(h, 5));
    EXPECT_EQ(ORV_E_BAD_OPEN_MODE, i18nuni_FileOpen(h, -1));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    for (int32_t mode : {0, 1, 2, 3, 5}) EXPECT_EQ(ORV_E_ALREADY_OPEN, i18nuni_FileOpen(h, mode)) << mode;
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
    // Rewrite keeps the image, and the old file until the close replaces it.
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 2));
    EXPECT_EQ(Build(Sample()), ReadFileBytes(Path("m")));
    EXPECT_EQ(u"Main window", Value(h, u"title"));
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
    // ... and the close writes that image back.
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"Beta title", ValueIn(h, u"Beta", u"title"));
    i18nuni_HandleFree(h);
    i18nuni_HandleFree(missing);
}

struct Corrupt {
    const char* what;
    void (*patch)(Bytes&);
    int32_t rc;
};

// Cuts and patches of one valid file (5 keys, 2 sections, 1 block), each with its code.
const Corrupt kCorrupt[] = {
    {"wrong magic", [](Bytes& b) { b[3] = 'G'; }, ORV_E_INVALID_FILE},
    {"mark FF FE", [](Bytes& b) { b[6] = 0xFF; b[7] = 0xFE; }, ORV_E_INVALID_FILE},
    {"field 100 off by one", [](Bytes& b) { Put32(b, 100, 767); }, ORV_E_INVALID_FILE},
    {"block count 2 for 1 block", [](Bytes& b) { Put16(b, 98, 2); }, ORV_E_INVALID_FILE},
    {"section end before blocks", [](Bytes& b) { Put32(b, 104, 700); }, ORV_E_INVALID_FILE},
    {"string end before sections", [](Bytes& b) { Put32(b, 108, Get32(b, 104) - 1); }, ORV_E_INVALID_FILE},
    {"odd string area", [](Bytes& b) { Put32(b, 108, Get32(b, 108) - 1); }, ORV_E_INVALID_FILE},
    {"odd section table", [](Bytes& b) { Put32(b, 104, Get32(b, 104) + 1); }, ORV_E_INVALID_FILE},
    {"entry past string area", [](Bytes& b) { Put32(b, EntryAt(4, 0), 0x10000); }, ORV_E_INVALID_FILE},
    {"value length past end", [](Bytes& b) { Put16(b, EntryAt(4, 6), 301); }, ORV_E_INVALID_FILE},
    {"key length huge", [](Bytes& b) { Put16(b, EntryAt(0, 4), 0xFFFF); }, ORV_E_INVALID_FILE},
    {"odd position", [](Bytes& b) { Put32(b, EntryAt(1, 0), Get32(b, EntryAt(1, 0)) + 1); }, ORV_E_INVALID_FILE},
    {"key without zero unit", [](Bytes& b) { Put16(b, EntryAt(0, 4), 4); }, ORV_E_INVALID_FILE},
    {"section name past table", [](Bytes& b) { Put16(b, 128 + 768 + 2, 200); }, ORV_E_INVALID_FILE},
    {"section without zero unit", [](Bytes& b) { Put16(b, 128 + 768 + 2, 4); }, ORV_E_INVALID_FILE},
    {"header cut", [](Bytes& b) { b.resize(127); }, ORV_E_FILE_TOO_SHORT},
    {"empty file", [](Bytes& b) { b.clear(); }, ORV_E_FILE_TOO_SHORT},
    {"cut after header", [](Bytes& b) { b.resize(128); }, ORV_E_FILE_TOO_SHORT},
    {"cut in block", [](Bytes& b) { b.resize(128 + 500); }, ORV_E_FILE_TOO_SHORT},
    {"cut after blocks", [](Bytes& b) { b.resize(128 + 768); }, ORV_E_FILE_TOO_SHORT},
    {"cut in sections", [](Bytes& b) { b.resize(128 + 768 + 10); }, ORV_E_FILE_TOO_SHORT},
    {"cut after sections", [](Bytes& b) { b.resize(128 + Get32(b, 104)); }, ORV_E_FILE_TOO_SHORT},
    {"last byte cut", [](Bytes& b) { b.pop_back(); }, ORV_E_FILE_TOO_SHORT},
    {"key count above the entries in use", [](Bytes& b) { Put16(b, 96, 6); }, ORV_E_INVALID_FILE},
    {"key count below the entries in use", [](Bytes& b) { Put16(b, 96, 4); }, ORV_E_INVALID_FILE},
    {"unused entry marked in use", [](Bytes& b) { b[EntryAt(5, 11)] = 1; }, ORV_E_INVALID_FILE},
    {"string area of 4 GiB", [](Bytes& b) { Put32(b, 108, 0xFFFFFFFFu); }, ORV_E_FILE_TOO_SHORT},
};

TEST_F(LocRead, CorruptFilesGiveTheirCodes) {
    const Bytes good = Build(Sample());
    for (const Corrupt& c : kCorrupt) {
        Bytes b = good;
        c.patch(b);
        WriteFileBytes(Path("c"), b);
        I18nuniHandle* h = Get("c");
        EXPECT_EQ(c.rc, i18nuni_FileOpen(h, 0)) << c.what;
        EXPECT_EQ(c.rc, i18nuni_FileOpen(h, 1)) << c.what;
        uint16_t v;
        EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_GetVersion(h, &v)) << c.what;
        i18nuni_HandleFree(h);
    }
    // The valid file still opens after all of them, so nothing above was refused by accident.
    WriteFileBytes(Path("c"), good);
    I18nuniHandle* h = Get("c");
    EXPECT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
    // Cut anywhere at all: too short, whatever part the cut falls in.
    for (size_t len = 0; len < good.size(); ++len) {
        WriteFileBytes(Path("c"), Bytes(good.begin(), good.begin() + len));
        ASSERT_EQ(ORV_E_FILE_TOO_SHORT, i18nuni_FileOpen(h, 0)) << len;
    }
    i18nuni_HandleFree(h);
}

// Every single bit flip of a small file either opens (and every key can then be read) or gives
// -463/-464; the sanitizer build checks that no flip makes a read go out of bounds.
TEST_F(LocRead, BitFlipsNeverReadOutOfBounds) {
    Layout l = Sample();
    l.keys.pop_back();
    const Bytes good = Build(l);
    std::set<int32_t> seen;
    I18nuniHandle* h = Get("f");
    for (size_t at = 0; at < good.size(); ++at) {
        // The unused entries of the block are alike; a few of them stand for all.
        if (at >= 128 + 12 * 8 && at < 128 + 768) continue;
        for (int bit = 0; bit < 8; ++bit) {
            Bytes b = good;
            b[at] ^= uint8_t(1u << bit);
            WriteFileBytes(Path("f"), b);
            const int32_t rc = i18nuni_FileOpen(h, 0);
            seen.insert(rc);
            ASSERT_TRUE(rc == ORV_OK || rc == ORV_E_INVALID_FILE || rc == ORV_E_FILE_TOO_SHORT)
                << "byte " << at << " bit " << bit << ": " << rc;
            if (rc != ORV_OK) continue;
            for (const std::u16string& k : Keys(h)) Value(h, k);
            ValueIn(h, u"Alpha", u"x");
            ValueIn(h, u"Beta", u"title");
            i18nuni_FileClose(h);
        }
    }
    i18nuni_HandleFree(h);
    EXPECT_EQ((std::set<int32_t>{ORV_OK, ORV_E_INVALID_FILE, ORV_E_FILE_TOO_SHORT}), seen);
}

TEST_F(LocRead, LoadFailuresFreeWhatWasLoaded) {
    WriteFileBytes(Path("o"), Build(Sample()));
    I18nuniHandle* h = Get("o");
    // Block, section table, section nodes and string area: each allocation fails once.
    for (int64_t n = 1; n <= 5; ++n) {
        orvtest::FailAllocationAfter(n);
        EXPECT_EQ(ORV_E_NO_MEMORY, i18nuni_FileOpen(h, 0)) << n;
        orvtest::FailAllocationAfter(0);
    }
    EXPECT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(u"Main window", Value(h, u"title"));
    orvtest::FailLocks(true);
    EXPECT_EQ(ORV_E_LOCK_FAILED, i18nuni_FileClose(h));
    orvtest::FailLocks(false);
    i18nuni_HandleFree(h);
}

}  // namespace
