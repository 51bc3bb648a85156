// Out-of-memory injection: every allocation of a scenario is made to fail in turn; the operation
// must return success or its stated code, leak nothing once its objects are freed and the caches
// cleared, and leave the caches usable.
#include <functional>
#include <memory>

#include "fixtures.h"

namespace {

using orvtest::U;

// Sweep runs setup, op and cleanup once to count, once for each allocation and once more at the
// end, so the three must be repeatable. They share their handle through captured variables, and
// cleanup has to cope with whatever a failed op leaves behind.
struct Scenario {
    const char* name;
    std::function<void()> setup;     // not counted: runs with allocation working
    std::function<int32_t()> op;     // the operation under test
    std::vector<int32_t> failCodes;  // what it may return when an allocation fails
    std::function<void(int32_t)> cleanup;  // gets the op's result; frees what the op made
};

// Gives each test a private directory with a sort table and a localization file, and starts with
// empty caches so that the first op has to load its data.
class OutOfMemory : public testing::Test {
protected:
    void SetUp() override {
        hard::UseDataTree();
        dir_ = orvtest::Widen(tmp_.path());
        orvtest::WriteFileBytes(tmp_.file("table.ust"), hard::SortTableFile());
        hard::MakeLocFile(tmp_.path(), u"texts", {{u"a", u"one"}, {u"b", u"two"}, {u"c", u"three"}});
        // Taken after the library has closed the file, so the copy is complete and RestoreFile can
        // put it back byte for byte.
        seed_ = orvtest::ReadFileBytes(tmp_.file("texts.lcu"));
        hard::ClearAllCaches();
    }

    // Runs the scenario once to count its allocations, then fails each of them in turn.
    void Sweep(const Scenario& s) {
        SCOPED_TRACE(s.name);
        // Measured before setup, so blocks that setup allocates must also be gone after cleanup
        // and the cache clear.
        const int64_t live0 = hard::Live();
        s.setup();
        // Read after setup, so count covers the op alone and matches the point where the injection
        // is armed in the loop below.
        const int64_t before = hard::AllocCalls();
        const int32_t ok = s.op();
        const int64_t count = hard::AllocCalls() - before;
        ASSERT_EQ(ORV_OK, ok);
        s.cleanup(ok);
        // Besides exposing leaks, the clear makes the next round load everything again. A table
        // left in a cache would spare the op some allocations, and the later values of n would
        // then never be reached.
        hard::ClearAllCaches();
        ASSERT_EQ(live0, hard::Live());
        ASSERT_GT(count, 0) << "the scenario allocates nothing";

        int failures = 0;
        // With a count of 5, say, the rounds arm the injection with 1 to 5, so each allocation
        // seen in the counting run gets its turn.
        for (int64_t n = 1; n <= count; ++n) {
            SCOPED_TRACE("allocation " + std::to_string(n) + " of " + std::to_string(count));
            s.setup();
            orvtest::FailAllocationAfter(n);
            const int32_t r = s.op();
            // Switched off before the checks, because cleanup calls the library again and expects
            // those calls to succeed.
            orvtest::FailAllocationAfter(0);
            // Success is accepted too, as an op may manage without the block it was refused;
            // cleanup then checks that the result really works.
            if (r != ORV_OK) {
                ++failures;
                EXPECT_NE(s.failCodes.end(), std::find(s.failCodes.begin(), s.failCodes.end(), r)) << "result " << r;
            }
            s.cleanup(r);
            hard::ClearAllCaches();
            EXPECT_EQ(live0, hard::Live());
        }
        // If no round failed, either the injection missed the op or its errors were swallowed, and
        // the sweep would have proved nothing.
        EXPECT_GT(failures, 0);
        // Still usable afterwards.
        s.setup();
        // A last run without injection shows that the failures left no damage behind in the
        // library's state.
        EXPECT_EQ(ORV_OK, s.op());
        s.cleanup(ORV_OK);
        hard::ClearAllCaches();
        EXPECT_EQ(live0, hard::Live());
    }

    // Undoes what an earlier round wrote to the file; it has to run before the file is opened
    // again.
    void RestoreFile() { orvtest::WriteFileBytes(tmp_.file("texts.lcu"), seed_); }

    // Uses EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    // key1 becomes requestKey1: with 0 edits stay in memory, with 1 closing the file writes them
    // back.
    I18nuniHandle* OpenTexts(int32_t mode, int32_t key1 = 1) {
        I18nRequest req = hard::UserDirRequest(key1);
        I18nuniHandle* h = nullptr;
        EXPECT_EQ(ORV_OK, i18nuni_HandleGet(U(u"hard"), U(dir_), U(u"texts"), &req, &h));
        EXPECT_EQ(ORV_OK, i18nuni_FileOpen(h, mode));
        return h;
    }

    orvtest::TempDir tmp_;
    std::u16string dir_;
    hard::Bytes seed_;
};

TEST_F(OutOfMemory, ConversionHandleWithTableLoad) {
    UniconvHandle* h = nullptr;
    Sweep({"sjis table", [] {},
           [&] {
               const int32_t r = uniconv_HandleGet(6, &h);
               // A failed get must leave no handle, which is why cleanup frees h on success alone.
               if (r != ORV_OK) EXPECT_EQ(nullptr, h);
               return r;
           },
           {ORV_E_CONV_NO_MEMORY, ORV_E_NO_MEMORY},
           [&](int32_t r) {
               if (r == ORV_OK) {
                   // A table that loaded under pressure converts like any other.
                   uint8_t out[8];
                   int32_t written = 0;
                   // U+3042 takes two bytes starting with 0x82 and A takes one; the fourth byte
                   // counted is the terminator.
                   EXPECT_EQ(ORV_OK, uniconv_unistrToS(h, out, 8, U(u"\u3042A"), &written));
                   EXPECT_EQ(4, written);
                   EXPECT_EQ(0x82, out[0]);
                   EXPECT_EQ(ORV_OK, uniconv_HandleFree(h));
               }
               // Keeps the freed pointer from being carried into the next round, where the op
               // expects null after a failure.
               h = nullptr;
           }});
}

TEST_F(OutOfMemory, SortHandleWithPageDirectory) {
    UnisortHandle* h = nullptr;
    I18nRequest req = hard::UserDirRequest();
    Sweep({"file collation", [] {},
           [&] {
               // The id -2 goes with a directory and a name: the collation is read from the
               // table.ust that SetUp wrote.
               const int32_t r = unisort_HandleGetById(-2, &req, U(dir_), U(u"table"), &h);
               if (r != ORV_OK) EXPECT_EQ(nullptr, h);
               return r;
           },
           {ORV_E_NO_MEMORY},
           [&](int32_t r) {
               if (r == ORV_OK) {
                   // The first letters decide here: a has primary 0x0861 and b 0x0865, so the
                   // longer string still sorts first.
                   EXPECT_EQ(-1, unisort_StringCompare(h, U(u"ab"), U(u"b")));
                   // Both letters have primary 0x0861 and differ in the lowest field alone, 0x02
                   // against 0x08, so lower case sorts first.
                   EXPECT_EQ(-1, unisort_StringCompare(h, U(u"a"), U(u"A")));
                   EXPECT_EQ(ORV_OK, unisort_HandleFree(h));
               }
               h = nullptr;
           }});
}

TEST_F(OutOfMemory, LocalizationOpen) {
    I18nuniHandle* h = nullptr;
    I18nRequest req = hard::UserDirRequest();
    Sweep({"open for reading", [] {},
           [&] {
               // The op has two stages with different leftovers: a failed get leaves h null, while
               // a failed open leaves a handle that cleanup must free but not close.
               int32_t r = i18nuni_HandleGet(U(u"hard"), U(dir_), U(u"texts"), &req, &h);
               if (r != ORV_OK) {
                   EXPECT_EQ(nullptr, h);
                   return r;
               }
               return i18nuni_FileOpen(h, 0);
           },
           {ORV_E_NO_MEMORY},
           [&](int32_t r) {
               if (!h) return;
               if (r == ORV_OK) {
                   unichar buf[16];
                   EXPECT_EQ(ORV_OK, i18nuni_LookupByKey(h, U(u"b"), buf, 16));
                   EXPECT_EQ(u"two", orvtest::FromUnits(buf));
                   EXPECT_EQ(ORV_OK, i18nuni_LookupBySection(h, U(u"sec"), U(u"s"), buf, 16));
                   EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
               }
               EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
               h = nullptr;
           }});
}

TEST_F(OutOfMemory, Edits) {
    I18nuniHandle* h = nullptr;
    // Key 1 0: edits are never written back, so each round starts from the same file.
    Sweep({"edits", [&] { h = OpenTexts(1, 0); },
           [&] {
               int32_t r = ORV_OK;
               // The braced list is evaluated in full, left to right, before the loop body first
               // runs. All six edits are therefore attempted even when an early one fails, and r
               // keeps the first failure code.
               for (int32_t step : {i18nuni_AddKey(h, U(u"new key"), U(u"a new value of some length")),
                                    i18nuni_UpdateKey(h, U(u"a"), U(u"changed")),
                                    i18nuni_AddSection(h, U(u"other")),
                                    i18nuni_AddKeyBySection(h, U(u"third"), U(u"k"), U(u"v")),
                                    i18nuni_UpdateSection(h, U(u"sec"), U(u"renamed")),
                                    i18nuni_AddKeyNum(h, 0xABCD0123u, U(u"numbered"))})
                   if (r == ORV_OK && step != ORV_OK) r = step;
               return r;
           },
           {ORV_E_NO_MEMORY, ORV_E_NO_KEY_ENTRY},
           [&](int32_t) {
               // Setup opened the file, so it is closed whatever the edits returned, and the close
               // must succeed even after a failed edit.
               EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
               EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
               h = nullptr;
           }});
}

TEST_F(OutOfMemory, WriteBack) {
    I18nuniHandle* h = nullptr;
    Sweep({"write-back",
           [&] {
               // A round whose close succeeded has put the section "more" into the file, so the
               // original bytes come back first, and each round adds the section anew.
               RestoreFile();
               h = OpenTexts(1);
               EXPECT_EQ(ORV_OK, i18nuni_AddSection(h, U(u"more")));
               EXPECT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"more"), U(u"x"), U(u"y")));
           },
           [&] { return i18nuni_FileClose(h); },
           {ORV_E_NO_MEMORY},
           [&](int32_t r) {
               // The handle must free normally even when the close before it failed; Sweep then
               // checks that no block remains.
               EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
               h = nullptr;
               if (r != ORV_OK) return;
               // What was written reads back.
               I18nuniHandle* reader = nullptr;
               I18nRequest req = hard::UserDirRequest();
               // Empties the cache so that the reader takes its data from the file on disk and not
               // from a copy still in memory.
               ASSERT_EQ(ORV_OK, i18nuni_MsgCacheClear());
               ASSERT_EQ(ORV_OK, i18nuni_HandleGet(U(u"hard"), U(dir_), U(u"texts"), &req, &reader));
               ASSERT_EQ(ORV_OK, i18nuni_FileOpen(reader, 0));
               unichar buf[8];
               EXPECT_EQ(ORV_OK, i18nuni_LookupBySection(reader, U(u"more"), U(u"x"), buf, 8));
               EXPECT_EQ(ORV_OK, i18nuni_FileClose(reader));
               EXPECT_EQ(ORV_OK, i18nuni_HandleFree(reader));
           }});
}

TEST_F(OutOfMemory, GroupKeyOfLongString) {
    UnisortHandle* h = nullptr;
    // Obtained before Sweep, so it counts in live0 and is freed after the last round. Sweep
    // expects its cache clears to succeed while this handle is alive, so it must be a collation
    // that holds no entry in the sort cache, unlike one loaded from a file.
    ASSERT_EQ(ORV_OK, unisort_HandleGetById(45, nullptr, nullptr, nullptr, &h));
    // Over 256 elements, so the element key needs a block of its own.
    std::u16string text;
    for (int i = 0; i < 300; ++i) text.push_back(char16_t(u'a' + i % 26));
    // Ample room for 300 letters, so that a short output buffer cannot be the cause of a failure.
    std::vector<uint16_t> key(4096);
    int32_t length = 0;
    Sweep({"group key", [] {},
           [&] { return unisort_GroupSortkeyConstruct(h, U(text), key.data(), int32_t(key.size()), &length); },
           {ORV_E_NO_MEMORY},
           [&](int32_t r) {
               // Each of the 300 letters must add at least one unit to the key. The op makes no
               // object, so there is nothing to free here.
               if (r == ORV_OK) EXPECT_GE(length, 300);
           }});
    EXPECT_EQ(ORV_OK, unisort_HandleFree(h));
}

}  // namespace
