// Localization handles and lookup: cache sharing, header settings, values by key, number and
// section, buffer limits, key iteration and its position, and the one-call Immed forms.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "i18n/locfile.h"
#include "lcu_fixture.h"

using namespace lcu;
using orvtest::FromUnits;
using orvtest::U;
using orvtest::WriteFileBytes;

namespace {

// Each test starts from one freshly written file, f. Name A exists both outside any section and in
// S, B exists only in S, and 000000FF is a key number in text form, so lookups by name, section
// and number give different answers.
class LocLookup : public LcuTest {
protected:
    void SetUp() override {
        LcuTest::SetUp();
        Layout l;
        l.sections = {{1, u"S"}};
        // The first number is the section, 0 for none. The order matters: a lookup of A without a
        // section must meet "plain" before "in S", and the iteration test expects the keys in
        // exactly this order.
        l.keys = {{0, u"A", u"plain"}, {1, u"A", u"in S"}, {0, u"000000FF", u"ff"},
                  {0, u"ABCDE", u"vwxyz"}, {1, u"B", u"b of S"}};
        WriteFileBytes(Path("f"), Build(l));
    }
};

TEST_F(LocLookup, HandlesShareAnEntryPerPathAndKeys) {
    I18nuniHandle* a = Get("f");
    I18nuniHandle* b = Get("f");
    // The same file name with a second argument of 0 must lead to a different entry, which the
    // ORV_E_IN_USE and idle-entry checks below rely on.
    I18nuniHandle* c = Get("f", 0);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->entry, b->entry);
    EXPECT_EQ(2, a->entry->users);
    EXPECT_NE(a->entry, c->entry);
    EXPECT_EQ(0, a->entry->openCount);  // getting a handle opens nothing
    EXPECT_EQ(ORV_OK, i18nuni_HandleFree(b));
    EXPECT_EQ(1, a->entry->users);
    // A clear keeps the entries in use and frees the idle ones.
    EXPECT_EQ(ORV_OK, i18nuni_FileOpen(c, 0));
    EXPECT_EQ(ORV_OK, i18nuni_HandleFree(c));
    // The handle a still holds its entry, so the clear reports ORV_E_IN_USE, yet it still frees
    // the idle entry that c left behind.
    EXPECT_EQ(ORV_E_IN_USE, i18nuni_MsgCacheClear());
    EXPECT_EQ(1, a->entry->users);
    I18nuniHandle* d = Get("f", 0);
    EXPECT_EQ(0, d->entry->openCount);  // a new entry: the idle one was freed
    EXPECT_EQ(ORV_OK, i18nuni_HandleFree(d));
    a->entry->users = 0;  // an entry that lost count of its users
    EXPECT_EQ(ORV_E_INCONSISTENT, i18nuni_HandleFree(a));
    EXPECT_EQ(ORV_E_NULL_HANDLE, i18nuni_HandleFree(nullptr));
}

TEST_F(LocLookup, ImageNamesFromTheRequest) {
    I18nRequest req{1, 0, 0};
    orvtest::ScopedEnv root("ORVTEST", dir_.path().c_str());
    I18nuniHandle* h = nullptr;
    // The first name has 20 letters and the image keeps the first 15, a to o; the second name is
    // short enough to be kept whole.
    ASSERT_EQ(ORV_OK, i18nuni_HandleGet(U(u"abcdefghijklmnopqrst"), U(u"second"), U(u"n"), &req, &h));
    EXPECT_EQ(u"abcdefghijklmno", FromUnits(orv::ImageOf(h)->firstName));
    EXPECT_EQ(u"second", FromUnits(orv::ImageOf(h)->secondName));
    i18nuni_HandleFree(h);
    req.storeType = 2;
    const std::u16string dir = orvtest::Widen(dir_.path());
    ASSERT_EQ(ORV_OK, i18nuni_HandleGet(U(u"x"), U(dir), U(u"n"), &req, &h));
    // With store type 2 the second name is passed as a directory, and the image records the fixed
    // name "user" instead of that path.
    EXPECT_EQ(u"user", FromUnits(orv::ImageOf(h)->secondName));
    i18nuni_HandleFree(h);
    // Path errors pass through and leave nothing allocated; so do null records.
    EXPECT_EQ(ORV_E_BAD_RESOURCE_NAME, i18nuni_HandleGet(U(u"x"), U(dir), nullptr, &req, &h));
    // Until this call h still held the pointer freed above, so null here shows that a failed call
    // overwrites the output and does not just leave it untouched.
    EXPECT_EQ(nullptr, h);
    req.storeType = 3;
    EXPECT_EQ(ORV_E_BAD_DIRECTORY, i18nuni_HandleGet(U(u"x"), U(dir), U(u"n"), &req, &h));
    EXPECT_EQ(ORV_E_NULL_REQUEST, i18nuni_HandleGet(U(u"x"), U(dir), U(u"n"), nullptr, &h));
}

TEST_F(LocLookup, HandleGetFailuresLeaveNothing) {
    I18nuniHandle* h = nullptr;
    // Each round lets a later allocation fail, so every partly built state has to be undone once.
    // An allocation added to i18nuni_HandleGet needs a higher limit here.
    for (int64_t n = 1; n <= 4; ++n) {  // handle, image, entry, path copy
        orvtest::FailAllocationAfter(n);
        I18nRequest req{1, 0, 2};
        const std::u16string dir = orvtest::Widen(dir_.path());
        EXPECT_EQ(ORV_E_NO_MEMORY, i18nuni_HandleGet(U(u"x"), U(dir), U(u"f"), &req, &h)) << n;
        EXPECT_EQ(nullptr, h);
        // Zero switches the failure off again; left armed, it could hit an allocation of a later
        // step.
        orvtest::FailAllocationAfter(0);
    }
    orvtest::FailLocks(true);
    I18nRequest req{1, 0, 2};
    const std::u16string dir = orvtest::Widen(dir_.path());
    EXPECT_EQ(ORV_E_LOCK_FAILED, i18nuni_HandleGet(U(u"x"), U(dir), U(u"f"), &req, &h));
    orvtest::FailLocks(false);
    h = Get("f");
    // The handle is opened first, so the free that fails below is tried on a handle that is still
    // attached to its image.
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    orvtest::FailLocks(true);
    EXPECT_EQ(ORV_E_LOCK_FAILED, i18nuni_HandleFree(h));  // the handle stays valid
    orvtest::FailLocks(false);
    // Freeing the same handle again must succeed, which it could not do if the failed call had
    // already released part of it.
    EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
}

// Setters need an open in mode 1: a closed handle gives ORV_E_NOT_OPEN and mode 0 gives
// ORV_E_READ_ONLY. The values are then checked twice, as bytes in the file and through the getters
// after a new open.
TEST_F(LocLookup, HeaderSettings) {
    I18nuniHandle* h = Get("f");
    uint16_t v = 0;
    uint32_t id = 0;
    unichar c = 0;
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_GetVersion(h, &v));
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_SetEscape(h, u'~'));
    EXPECT_EQ(ORV_E_NULL_HANDLE, i18nuni_GetVersion(nullptr, &v));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(ORV_E_READ_ONLY, i18nuni_SetEscape(h, u'~'));
    EXPECT_EQ(ORV_E_READ_ONLY, i18nuni_SetModuleId(h, 7));
    // An attached handle refuses a second open with ORV_E_ALREADY_OPEN, so it must be closed
    // before the mode can change.
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 1));
    EXPECT_EQ(ORV_OK, i18nuni_SetEscape(h, u'~'));
    EXPECT_EQ(ORV_OK, i18nuni_SetListSeparator(h, u';'));
    EXPECT_EQ(ORV_OK, i18nuni_SetModuleId(h, 0xDEADBEEF));
    EXPECT_EQ(ORV_OK, i18nuni_SetStoreType(h, 9));
    // The close writes the image back, so the file may be read only after it.
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
    const Bytes file = orvtest::ReadFileBytes(Path("f"));
    // The highest read below covers bytes 120 to 123, so a file shorter than the 128-byte header
    // must stop the test here.
    ASSERT_GE(file.size(), 128u);
    EXPECT_EQ(u';', Get16(file, 112));
    EXPECT_EQ(u'~', Get16(file, 114));
    EXPECT_EQ(9, Get16(file, 116));
    EXPECT_EQ(0xDEADBEEFu, Get32(file, 120));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(ORV_OK, i18nuni_GetEscape(h, &c));
    EXPECT_EQ(u'~', c);
    EXPECT_EQ(ORV_OK, i18nuni_GetListSeparator(h, &c));
    EXPECT_EQ(u';', c);
    EXPECT_EQ(ORV_OK, i18nuni_GetModuleId(h, &id));
    EXPECT_EQ(0xDEADBEEFu, id);
    EXPECT_EQ(ORV_OK, i18nuni_GetStoreType(h, &v));
    EXPECT_EQ(9, v);
    EXPECT_EQ(u"in S", ValueIn(h, u"S", u"A"));  // the keys came through the rewrite
    i18nuni_HandleFree(h);
}

TEST_F(LocLookup, ValuesAndBufferLimits) {
    I18nuniHandle* h = Get("f");
    unichar buf[16];
    uint32_t len = 0;
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_LookupByKey(h, U(u"A"), buf, 16));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    // A null section selects the calls that search by key alone; any other value selects the calls
    // by section. A null key is passed on as it is, to test its refusal.
    struct Case {
        const char16_t* section;
        const char16_t* key;
        int32_t bufLen;
        int32_t rc;
        const char16_t* value;
    } cases[] = {
        {nullptr, u"A", 6, ORV_OK, u"plain"},  // exactly length + 1
        {nullptr, u"A", 5, ORV_E_VALUE_TOO_LONG_FOR_BUFFER, nullptr},
        {nullptr, u"A", 0, ORV_E_VALUE_TOO_LONG_FOR_BUFFER, nullptr},
        {nullptr, u"B", 16, ORV_OK, u"b of S"},  // any section
        {nullptr, u"ABCD", 16, ORV_E_NO_SUCH_KEY, nullptr},
        {nullptr, u"ABCDEF", 16, ORV_E_NO_SUCH_KEY, nullptr},
        {nullptr, nullptr, 16, ORV_E_BAD_KEY_NAME, nullptr},
        {u"S", u"A", 5, ORV_OK, u"in S"},
        {u"S", u"ABCDE", 16, ORV_E_NO_SUCH_KEY, nullptr},
        {u"T", u"A", 16, ORV_E_NO_SUCH_SECTION, nullptr},
        {u"S", nullptr, 16, ORV_E_BAD_KEY_NAME, nullptr},
    };
    for (const Case& c : cases) {
        // The filler shows which units a call wrote. For "plain" the text takes buf[0] to buf[4]
        // and the zero unit buf[5], so buf[6] must still hold 0x7777.
        std::fill(std::begin(buf), std::end(buf), unichar(0x7777));
        // A plain cast keeps a null key null, so the call under test gets to see it.
        const unichar* key = reinterpret_cast<const unichar*>(c.key);
        const int32_t rc = c.section ? i18nuni_LookupBySection(h, U(c.section), key, buf, c.bufLen)
                                     : i18nuni_LookupByKey(h, key, buf, c.bufLen);
        EXPECT_EQ(c.rc, rc) << (c.key ? "key" : "null key");
        if (c.value) {
            EXPECT_EQ(c.value, FromUnits(buf));
            EXPECT_EQ(0x7777, buf[std::char_traits<char16_t>::length(c.value) + 1]);  // nothing beyond
        } else {
            EXPECT_EQ(0x7777, buf[0]);  // a failed lookup leaves the buffer alone
        }
        const int32_t lrc = c.section ? i18nuni_StrLenBySection(h, U(c.section), key, &len)
                                      : i18nuni_StrLenByKey(h, key, &len);
        if (c.value) {
            EXPECT_EQ(ORV_OK, lrc);
            EXPECT_EQ(std::char_traits<char16_t>::length(c.value), len);
        } else if (c.rc != ORV_E_VALUE_TOO_LONG_FOR_BUFFER) {
            EXPECT_EQ(c.rc, lrc);
        }
    }
    // A null section cannot be a row of the table, where null already means a search by key alone.
    EXPECT_EQ(ORV_E_BAD_SECTION_NAME, i18nuni_LookupBySection(h, nullptr, U(u"A"), buf, 16));
    EXPECT_EQ(ORV_E_BAD_SECTION_NAME, i18nuni_StrLenBySection(h, nullptr, U(u"A"), &len));
    i18nuni_HandleFree(h);
}

TEST_F(LocLookup, KeyNumbersAreEightUpperCaseHexDigits) {
    unichar buf[12];
    // Eight digits and the zero unit need 9 units, so 9 is the smallest size accepted and 8 is
    // refused below.
    EXPECT_EQ(ORV_OK, i18nuni_ConvertKeyNumToStr(255, buf, 9));
    EXPECT_EQ(u"000000FF", FromUnits(buf));
    EXPECT_EQ(ORV_OK, i18nuni_ConvertKeyNumToStr(0xFEDCBA98u, buf, 12));
    EXPECT_EQ(u"FEDCBA98", FromUnits(buf));
    EXPECT_EQ(ORV_OK, i18nuni_ConvertKeyNumToStr(0, buf, 9));
    EXPECT_EQ(u"00000000", FromUnits(buf));
    EXPECT_EQ(ORV_E_VALUE_TOO_LONG_FOR_BUFFER, i18nuni_ConvertKeyNumToStr(255, buf, 8));
    EXPECT_EQ(ORV_E_BAD_VALUE, i18nuni_ConvertKeyNumToStr(255, nullptr, 9));

    I18nuniHandle* h = Get("f");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    uint32_t len = 0;
    // The number 255 is looked up as the name 000000FF, which the fixture's file holds; 0xFF00
    // becomes 0000FF00, which it lacks.
    EXPECT_EQ(ORV_OK, i18nuni_LookupByKeyNum(h, 255, buf, 12));
    EXPECT_EQ(u"ff", FromUnits(buf));
    EXPECT_EQ(ORV_OK, i18nuni_StrLenByKeyNum(h, 255, &len));
    EXPECT_EQ(2u, len);
    EXPECT_EQ(ORV_E_NO_SUCH_KEY, i18nuni_LookupByKeyNum(h, 0xFF00, buf, 12));
    i18nuni_HandleFree(h);
}

TEST_F(LocLookup, Iteration) {
    I18nuniHandle* h = Get("f");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ((std::vector<std::u16string>{u"A", u"A", u"000000FF", u"ABCDE", u"B"}), Keys(h));
    EXPECT_EQ((std::vector<std::u16string>{u"A", u"B"}), Keys(h, u"S"));
    EXPECT_EQ(5u, Keys(h, u"nosuch").size());  // a name that names no section: every key

    unichar key[8], value[8];
    KeyIterRecord rec{nullptr, key, value, 0, 8, 8, 0, 0, 0};
    EXPECT_EQ(ORV_E_BAD_KEY_NAME, i18nuni_GetFirstKey(h, nullptr));
    EXPECT_EQ(ORV_E_NO_MORE_KEYS, i18nuni_GetNextKey(h, &rec));  // no position yet
    ASSERT_EQ(ORV_OK, i18nuni_GetLastKey(h, &rec));
    EXPECT_EQ(u"B", FromUnits(key));
    EXPECT_EQ(u"b of S", FromUnits(value));
    EXPECT_EQ(ORV_E_NO_MORE_KEYS, i18nuni_GetNextKey(h, &rec));
    // The end is stable: asking again neither wraps round to the first key nor changes the code.
    EXPECT_EQ(ORV_E_NO_MORE_KEYS, i18nuni_GetNextKey(h, &rec));
    rec.bySection = 1;
    rec.section = L(u"S");
    ASSERT_EQ(ORV_OK, i18nuni_GetLastKey(h, &rec));
    EXPECT_EQ(u"B", FromUnits(key));
    ASSERT_EQ(ORV_OK, i18nuni_GetFirstKey(h, &rec));
    // The first key of the whole file is also named A but has the value "plain", so "in S" proves
    // that the walk skipped keys outside the section.
    EXPECT_EQ(u"in S", FromUnits(value));
    rec.section = nullptr;
    EXPECT_EQ(ORV_E_BAD_SECTION_NAME, i18nuni_GetFirstKey(h, &rec));
    // With bySection 0 the null section left in the record is not looked at, and the walk covers
    // all keys again.
    rec.bySection = 0;

    // Too small buffers: the position moves, then the fill fails with the missing units.
    rec.keyBufLen = 4;
    ASSERT_EQ(ORV_OK, i18nuni_GetFirstKey(h, &rec));  // A fits
    ASSERT_EQ(ORV_OK, i18nuni_GetNextKey(h, &rec));
    EXPECT_EQ(ORV_E_KEY_TOO_LONG_FOR_BUFFER, i18nuni_GetNextKey(h, &rec));  // 000000FF
    EXPECT_EQ(ORV_E_KEY_TOO_LONG_FOR_BUFFER, rec.status);
    // The name needs 8 units and a zero unit, 9 in all; the buffer has 4, so 5 are missing.
    EXPECT_EQ(5, rec.needed);
    EXPECT_EQ(ORV_E_KEY_TOO_LONG_FOR_BUFFER, i18nuni_GetNextKey(h, &rec));  // ABCDE
    // The failed call had already moved on, so this one met ABCDE and not the same key again: 6
    // units needed, 4 present, 2 missing.
    EXPECT_EQ(2, rec.needed);
    rec.keyBufLen = 8;
    rec.valueBufLen = 6;
    EXPECT_EQ(ORV_E_VALUE_TOO_LONG_FOR_BUFFER, i18nuni_GetNextKey(h, &rec));  // B, "b of S"
    EXPECT_EQ(ORV_E_VALUE_TOO_LONG_FOR_BUFFER, rec.status);
    // "b of S" needs 6 units and a zero unit, one more than the 6 given.
    EXPECT_EQ(1, rec.needed);
    rec.valueBufLen = 7;
    ASSERT_EQ(ORV_OK, i18nuni_GetFirstKey(h, &rec));
    // A call that succeeds resets both needed and status, so nothing of the earlier failure stays
    // in the record.
    EXPECT_EQ(0, rec.needed);
    EXPECT_EQ(ORV_OK, rec.status);
    i18nuni_HandleFree(h);
}

// A position kept across a reload of the image must never be followed.
TEST_F(LocLookup, StalePositionIsClearedWhenOpened) {
    // Both handles share one cache entry, so the reload through b replaces the very blocks that
    // a's position refers to.
    I18nuniHandle* a = Get("f");
    I18nuniHandle* b = Get("f");
    unichar key[8], value[8];
    KeyIterRecord rec{nullptr, key, value, 0, 8, 8, 0, 0, 0};
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(a, 0));
    ASSERT_EQ(ORV_OK, i18nuni_GetFirstKey(a, &rec));
    // A reader keeps updaters out, so b can open in mode 1 only after a has closed.
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(a));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(b, 1));  // reloads: the old blocks are freed
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(b));
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(a, 0));
    EXPECT_EQ(ORV_E_NO_MORE_KEYS, i18nuni_GetNextKey(a, &rec));
    i18nuni_HandleFree(a);
    i18nuni_HandleFree(b);
}

TEST_F(LocLookup, ImmedFormsOpenLookUpAndRelease) {
    orvtest::ScopedEnv root("ORVTEST", dir_.path().c_str());
    // ROOT/locales/unicode/en/base/msg.lcu
    std::string dir = dir_.path();
    // mkdir makes one level at a time and needs the parent to exist, so the path grows part by
    // part; afterwards dir is the folder the file belongs in.
    for (const char* part : {"/locales", "/unicode", "/en", "/base"}) {
        dir += part;
        mkdir(dir.c_str(), 0777);
    }
    Layout l;
    l.sections = {{1, u"S"}};
    l.keys = {{0, u"k", u"value"}, {1, u"k", u"in S"}, {0, u"0000000A", u"ten"}};
    WriteFileBytes(dir + "/msg.lcu", Build(l));
    unichar buf[8];
    EXPECT_EQ(ORV_OK, i18nuni_LookupByKeyImmed(U(u"en"), U(u"base"), U(u"msg"), U(u"k"), buf, 8));
    EXPECT_EQ(u"value", FromUnits(buf));
    EXPECT_EQ(ORV_OK, i18nuni_LookupBySectionImmed(U(u"en"), U(u"base"), U(u"msg"), U(u"S"), U(u"k"), buf, 8));
    EXPECT_EQ(u"in S", FromUnits(buf));
    // The number 10 is searched as 0000000A, the third key of the layout.
    EXPECT_EQ(ORV_OK, i18nuni_LookupByKeyNumImmed(U(u"en"), U(u"base"), U(u"msg"), 10, buf, 8));
    EXPECT_EQ(u"ten", FromUnits(buf));
    // "value" needs 6 units with its zero unit, so 5 are refused; this and the calls below also
    // take the error paths, which have to release their handles too.
    EXPECT_EQ(ORV_E_VALUE_TOO_LONG_FOR_BUFFER,
              i18nuni_LookupByKeyImmed(U(u"en"), U(u"base"), U(u"msg"), U(u"k"), buf, 5));
    EXPECT_EQ(ORV_E_NO_SUCH_KEY, i18nuni_LookupByKeyImmed(U(u"en"), U(u"base"), U(u"msg"), U(u"z"), buf, 8));
    EXPECT_EQ(ORV_E_CANNOT_OPEN, i18nuni_LookupByKeyImmed(U(u"en"), U(u"base"), U(u"nofile"), U(u"k"), buf, 8));
    EXPECT_EQ(ORV_E_BAD_RESOURCE_NAME, i18nuni_LookupByKeyImmed(U(u"en"), U(u"base"), nullptr, U(u"k"), buf, 8));
    // Each call released its handle and attachment: an updater can attach now.
    I18nRequest req{1, 0, 0};
    I18nuniHandle* h = nullptr;
    ASSERT_EQ(ORV_OK, i18nuni_HandleGet(U(u"en"), U(u"base"), U(u"msg"), &req, &h));
    EXPECT_EQ(ORV_OK, i18nuni_FileOpen(h, 1));
    // The count covers h alone, so the calls that ended in an error left no user behind either.
    EXPECT_EQ(1, h->entry->users);
    i18nuni_HandleFree(h);
}

}  // namespace
