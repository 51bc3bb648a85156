// Lock-failure injection: with every lock callback failing, each operation that locks returns its
// lock-failure code (-1337 for conversion handles, else -489), allocates nothing it keeps and
// changes nothing: once locks work again the same handles and caches behave as before.
#include "fixtures.h"

namespace {

using orvtest::U;

class LockFailure : public testing::Test {
protected:
    void SetUp() override {
        hard::UseDataTree();
        dir_ = orvtest::Widen(tmp_.path());
        orvtest::WriteFileBytes(tmp_.file("table.ust"), hard::SortTableFile());
        hard::MakeLocFile(tmp_.path(), u"texts", {{u"a", u"one"}});
        hard::ClearAllCaches();
        live0_ = hard::Live();
    }
    void TearDown() override {
        orvtest::FailLocks(false);
        hard::ClearAllCaches();
        EXPECT_EQ(live0_, hard::Live());
    }

    // Runs op with failing locks and checks its result and that no block was kept.
    template <typename Op>
    void Failing(const char* what, int32_t expected, Op op) {
        SCOPED_TRACE(what);
        const int64_t live = hard::Live();
        orvtest::FailLocks(true);
        const int32_t r = op();
        orvtest::FailLocks(false);
        EXPECT_EQ(expected, r);
        EXPECT_EQ(live, hard::Live());
    }

    orvtest::TempDir tmp_;
    std::u16string dir_;
    int64_t live0_ = 0;
};

TEST_F(LockFailure, ConversionHandles) {
    UniconvHandle* h = reinterpret_cast<UniconvHandle*>(1);
    Failing("get", ORV_E_CONV_LOCK_FAILED, [&] { return uniconv_HandleGet(6, &h); });
    EXPECT_EQ(nullptr, h);
    // A built-in character set takes no lock.
    UniconvHandle* builtIn = nullptr;
    orvtest::FailLocks(true);
    EXPECT_EQ(ORV_OK, uniconv_HandleGet(1047, &builtIn));
    EXPECT_EQ(ORV_OK, uniconv_HandleFree(builtIn));
    orvtest::FailLocks(false);

    ASSERT_EQ(ORV_OK, uniconv_HandleGet(6, &h));
    Failing("free", ORV_E_CONV_LOCK_FAILED, [&] { return uniconv_HandleFree(h); });
    Failing("clear", ORV_E_LOCK_FAILED, [] { return uniconv_CvtCacheClear(); });
    // The handle survived the failed free and still holds its table.
    uint8_t out[4];
    int32_t written = 0;
    EXPECT_EQ(ORV_OK, uniconv_unistrToS(h, out, 4, U(u"\u3042"), &written));
    EXPECT_EQ(ORV_E_CONV_TABLES_IN_USE, uniconv_CvtCacheClear());
    EXPECT_EQ(ORV_OK, uniconv_HandleFree(h));
}

TEST_F(LockFailure, SortHandles) {
    I18nRequest req = hard::UserDirRequest();
    UnisortHandle* h = reinterpret_cast<UnisortHandle*>(1);
    Failing("get", ORV_E_LOCK_FAILED, [&] { return unisort_HandleGetById(-2, &req, U(dir_), U(u"table"), &h); });
    EXPECT_EQ(nullptr, h);
    ASSERT_EQ(ORV_OK, unisort_HandleGetById(-2, &req, U(dir_), U(u"table"), &h));
    Failing("free", ORV_E_LOCK_FAILED, [&] { return unisort_HandleFree(h); });
    Failing("clear", ORV_E_LOCK_FAILED, [] { return unisort_SrtCacheClear(); });
    EXPECT_EQ(-1, unisort_StringCompare(h, U(u"a"), U(u"b")));
    EXPECT_EQ(ORV_E_IN_USE, unisort_SrtCacheClear());
    EXPECT_EQ(ORV_OK, unisort_HandleFree(h));
}

TEST_F(LockFailure, LocalizationFiles) {
    I18nRequest req = hard::UserDirRequest();
    I18nuniHandle* h = reinterpret_cast<I18nuniHandle*>(1);
    Failing("get", ORV_E_LOCK_FAILED, [&] { return i18nuni_HandleGet(U(u"hard"), U(dir_), U(u"texts"), &req, &h); });
    EXPECT_EQ(nullptr, h);
    ASSERT_EQ(ORV_OK, i18nuni_HandleGet(U(u"hard"), U(dir_), U(u"texts"), &req, &h));
    Failing("open", ORV_E_LOCK_FAILED, [&] { return i18nuni_FileOpen(h, 1); });
    unichar buf[8];
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_LookupByKey(h, U(u"a"), buf, 8));
    // Creation first tests for the file through an open in mode 3, and reports any failure of that
    // test other than "exists" or "cannot open" as "cannot create".
    Failing("create", ORV_E_CANNOT_CREATE, [&] { return i18nuni_FileCreate(h, 1, "x"); });
    EXPECT_EQ(ORV_E_NOT_OPEN, i18nuni_LookupByKey(h, U(u"a"), buf, 8));
    const hard::Bytes before = orvtest::ReadFileBytes(tmp_.file("texts.lcu"));
    EXPECT_GT(before.size(), 128u);  // the failed create did not empty the file

    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 1));
    ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(u"b"), U(u"two")));
    Failing("close", ORV_E_LOCK_FAILED, [&] { return i18nuni_FileClose(h); });
    EXPECT_EQ(before, orvtest::ReadFileBytes(tmp_.file("texts.lcu")));  // nothing written
    EXPECT_EQ(ORV_OK, i18nuni_LookupByKey(h, U(u"b"), buf, 8));          // still open
    Failing("free", ORV_E_LOCK_FAILED, [&] { return i18nuni_HandleFree(h); });
    Failing("clear", ORV_E_LOCK_FAILED, [] { return i18nuni_MsgCacheClear(); });
    CacheState state;
    Failing("state", ORV_E_LOCK_FAILED, [&] { return unidebug_GetMsgCacheState(&state); });

    // With working locks the close writes the edit, and the handle frees normally.
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    EXPECT_NE(before, orvtest::ReadFileBytes(tmp_.file("texts.lcu")));
    EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
}

}  // namespace
