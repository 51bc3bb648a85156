// Concurrency under load: sixteen threads, with the pthread lock callbacks of the test host, mix
// handle gets and frees on all three caches, conversions, comparisons, localization reads (mode 0)
// and updates (mode 1, on other files) and cache clears for a bounded time. Every result is checked
// against one computed alone beforehand; a watchdog turns a deadlock into a failure. Run under
// ThreadSanitizer too (.ci/run), which must report nothing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>

#include "fixtures.h"

namespace {

using orvtest::U;

// SetUp writes the localization and sort files and records reference results on one thread, stored
// by table index. The test body then starts the workers, each drawing operations from its own
// generator until a common deadline. Workers report through Fail, whose count is asserted after
// they are joined, so a mismatch does not stop the run. Updates keep an in-memory count per file
// in step with the count stored in that file, and the main thread rereads both files at the end.
// Caches are cleared before each reading of hard::Live, so that the readings can be compared.
constexpr int kThreads = 16;

// Conversions checked by every converting thread: identifier and the expected bytes of kText.
const std::u16string kText = u"Abc \u3042\u4E9C\u00E9\uFF71xyz";
// The position in this table is also the index into expectedBytes_, which SetUp fills in the same
// order.
constexpr int32_t kCharsets[] = {6, 7, 932, 936, 949, 950, 48, 930, 939, 437, 1252, 850, 37, 1047, 1};

struct Collation {
    int32_t id;
    bool fromFile;
};
// Entries with fromFile set are opened through table.ust in the temporary directory, the others
// with null directory and name. The position is also the first index into expectedOrder_.
constexpr Collation kCollations[] = {{45, false}, {0, false}, {55, false}, {69, false}, {258, false},
                                     {-2, true}, {100, true}};
const std::u16string kPairs[][2] = {{u"abc", u"abd"}, {u"a", u"A"}, {u"ch", u"cz"}, {u"a-b", u"ab"},
                                    {u"c\u00F4te", u"cot\u00E9"}, {u"", u"a"}, {u"cs", u"cz"}};

// Text that atof cannot parse gives 0: the workers then stop at once and the check on the
// operation count fails.
double StressSeconds() {
    const char* s = std::getenv("ORV_STRESS_SECONDS");
    return s ? std::atof(s) : 3.0;
}

class Stress : public testing::Test {
protected:
    void SetUp() override {
        hard::UseDataTree();
        dir_ = orvtest::Widen(tmp_.path());
        orvtest::WriteFileBytes(tmp_.file("table.ust"), hard::SortTableFile());
        for (const char16_t* name : {u"read0", u"read1"})
            hard::MakeLocFile(tmp_.path(), name, {{u"k0", u"zero"}, {u"k1", u"one"}, {u"k2", u"two"}});
        // The stored count starts at 0 to match the initial updates_; Update compares the two on
        // every successful open.
        for (const char16_t* name : {u"upd0", u"upd1"}) hard::MakeLocFile(tmp_.path(), name, {{u"count", u"0"}});
        // Clearing first keeps blocks cached by earlier work out of the baseline; the later
        // comparisons with live0_ also follow a clear.
        hard::ClearAllCaches();
        live0_ = hard::Live();

        // Expected results, computed by one thread.
        for (int32_t id : kCharsets) {
            UniconvHandle* h = nullptr;
            // A fatal failure here leaves SetUp, and GoogleTest then skips the test body, so no
            // worker indexes a half-filled table.
            ASSERT_EQ(ORV_OK, uniconv_HandleGet(id, &h)) << id;
            std::vector<uint8_t> out(64);
            int32_t written = 0;
            uniconv_unistrToS(h, out.data(), 64, U(kText), &written);
            out.resize(size_t(written));
            expectedBytes_.push_back(out);
            ASSERT_EQ(ORV_OK, uniconv_HandleFree(h));
        }
        for (const Collation& c : kCollations) {
            UnisortHandle* h = GetSort(c);
            ASSERT_NE(nullptr, h);
            std::vector<int32_t> r;
            // The raw return value is kept, and Compare requires the same number again, not merely
            // the same sign.
            for (const auto& p : kPairs) r.push_back(unisort_StringCompare(h, U(p[0]), U(p[1])));
            expectedOrder_.push_back(r);
            ASSERT_EQ(ORV_OK, unisort_HandleFree(h));
        }
        // The workers start with cleared caches, and a leak in single-threaded use shows here,
        // before any thread runs.
        hard::ClearAllCaches();
        EXPECT_EQ(live0_, hard::Live());
    }

    // The error code is dropped on failure, so callers test for null and Compare reports the
    // collation id instead.
    UnisortHandle* GetSort(const Collation& c) {
        I18nRequest req = hard::UserDirRequest();
        UnisortHandle* h = nullptr;
        const int32_t r = c.fromFile ? unisort_HandleGetById(c.id, &req, U(dir_), U(u"table"), &h)
                                     : unisort_HandleGetById(c.id, &req, nullptr, nullptr, &h);
        return r == ORV_OK ? h : nullptr;
    }

    // Every failure is counted, but the atomic increment gives each caller its own number, so at
    // most 20 lines are printed however many threads fail.
    void Fail(const char* what, int32_t code) {
        if (++failures_ <= 20) std::fprintf(stderr, "stress: %s: %d\n", what, code);
    }

    void Convert(std::mt19937& rng) {
        const size_t i = rng() % (sizeof kCharsets / sizeof kCharsets[0]);
        UniconvHandle* h = nullptr;
        const int32_t r = uniconv_HandleGet(kCharsets[i], &h);
        if (r != ORV_OK) return Fail("conversion handle", r);
        std::vector<uint8_t> out(64);
        int32_t written = 0;
        uniconv_unistrToS(h, out.data(), 64, U(kText), &written);
        // A negative count would become a huge size_t; as 0 it gives an empty result that the
        // comparison below reports.
        out.resize(size_t(written > 0 ? written : 0));
        if (out != expectedBytes_[i]) Fail("conversion result", kCharsets[i]);
        if (const int32_t f = uniconv_HandleFree(h); f != ORV_OK) Fail("conversion free", f);
    }

    void Compare(std::mt19937& rng) {
        const size_t i = rng() % (sizeof kCollations / sizeof kCollations[0]);
        UnisortHandle* h = GetSort(kCollations[i]);
        if (!h) return Fail("sort handle", kCollations[i].id);
        for (size_t p = 0; p < sizeof kPairs / sizeof kPairs[0]; ++p)
            if (unisort_StringCompare(h, U(kPairs[p][0]), U(kPairs[p][1])) != expectedOrder_[i][p])
                Fail("comparison", kCollations[i].id);
        if (const int32_t f = unisort_HandleFree(h); f != ORV_OK) Fail("sort free", f);
    }

    void Read(std::mt19937& rng) {
        const std::u16string name = rng() % 2 ? u"read0" : u"read1";
        I18nRequest req = hard::UserDirRequest();
        I18nuniHandle* h = nullptr;
        int32_t r = i18nuni_HandleGet(U(u"hard"), U(dir_), U(name), &req, &h);
        if (r != ORV_OK) return Fail("reader get", r);
        // A failed open still falls through to HandleFree, because the handle was already
        // obtained.
        if ((r = i18nuni_FileOpen(h, 0)) != ORV_OK) {
            Fail("reader open", r);
        } else {
            unichar buf[16];
            if (i18nuni_LookupByKey(h, U(u"k1"), buf, 16) != ORV_OK || orvtest::FromUnits(buf) != u"one")
                Fail("reader lookup", 0);
            // Just the return code is checked. SetUp's lists name k0 to k2 alone, so this relies
            // on MakeLocFile writing section sec with key s.
            if (i18nuni_LookupBySection(h, U(u"sec"), U(u"s"), buf, 16) != ORV_OK) Fail("reader section", 0);
            if ((r = i18nuni_FileClose(h)) != ORV_OK) Fail("reader close", r);
        }
        if ((r = i18nuni_HandleFree(h)) != ORV_OK) Fail("reader free", r);
    }

    void Update(std::mt19937& rng) {
        const int which = int(rng() % 2);
        const std::u16string name = which ? u"upd1" : u"upd0";
        I18nRequest req = hard::UserDirRequest();
        I18nuniHandle* h = nullptr;
        int32_t r = i18nuni_HandleGet(U(u"hard"), U(dir_), U(name), &req, &h);
        if (r != ORV_OK) return Fail("updater get", r);
        r = i18nuni_FileOpen(h, 1);
        if (r == ORV_OK) {
            // One updater at a time: the count read is the count of earlier updates.
            unichar buf[16];
            uint32_t n = 0;
            // The order matters: buf is parsed after a successful lookup, and n is compared after
            // a successful parse. If the lookup fails, n is still 0 and that is what gets
            // reported.
            if (i18nuni_LookupByKey(h, U(u"count"), buf, 16) != ORV_OK ||
                unictfrm_StrToInt(&n, buf, 10) != ORV_OK || n != updates_[which].load())
                Fail("updater count", int32_t(n));
            unichar next[16];
            unictfrm_IntToStr(next, 16, n + 1, 10, 0);
            if ((r = i18nuni_UpdateKey(h, U(u"count"), next)) != ORV_OK) Fail("updater edit", r);
            // This must come before FileClose. With a stored count of 5, closing first would let
            // another updater read 6 while updates_ still held 5, and report a false mismatch.
            ++updates_[which];
            if ((r = i18nuni_FileClose(h)) != ORV_OK) Fail("updater close", r);
        } else if (r != ORV_E_NOT_OPEN) {  // another updater holds the file
            Fail("updater open", r);
        }
        if ((r = i18nuni_HandleFree(h)) != ORV_OK) Fail("updater free", r);
    }

    // Other threads may hold handles at this moment, so an in-use refusal counts as success; the
    // conversion cache has its own code for it. One draw in four reads the message cache state
    // instead of clearing.
    void Clear(std::mt19937& rng) {
        int32_t r;
        switch (rng() % 4) {
            case 0:
                r = uniconv_CvtCacheClear();
                if (r != ORV_OK && r != ORV_E_CONV_TABLES_IN_USE) Fail("conversion clear", r);
                break;
            case 1:
                r = unisort_SrtCacheClear();
                if (r != ORV_OK && r != ORV_E_IN_USE) Fail("sort clear", r);
                break;
            case 2:
                r = i18nuni_MsgCacheClear();
                if (r != ORV_OK && r != ORV_E_IN_USE) Fail("message clear", r);
                break;
            default: {
                CacheState s;
                if ((r = unidebug_GetMsgCacheState(&s)) != ORV_OK) Fail("state", r);
            }
        }
    }

    orvtest::TempDir tmp_;
    std::u16string dir_;
    int64_t live0_ = 0;
    std::vector<std::vector<uint8_t>> expectedBytes_;
    std::vector<std::vector<int32_t>> expectedOrder_;
    std::atomic<int> failures_{0};
    std::atomic<uint32_t> updates_[2] = {0, 0};
};

TEST_F(Stress, SixteenThreadsOverAllCaches) {
    const auto seconds = std::chrono::duration<double>(StressSeconds());
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    // A deadlock never ends: give up loudly well after the planned time.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers spurious wakeups and a notification sent before the wait begins.
        // With the default 3 seconds the limit is 123 seconds.
        if (!cv.wait_for(lock, seconds + std::chrono::seconds(120), [&] { return finished; })) {
            std::fprintf(stderr, "stress: threads still running long after the end: deadlock\n");
            // _Exit ends the process without destructors or exit handlers, which matters because
            // the stuck threads could not be joined.
            std::_Exit(3);
        }
    });
    std::atomic<int64_t> ops{0};
    std::vector<std::thread> threads;
    const auto end = std::chrono::steady_clock::now() + seconds;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it; the locals captured by reference
        // outlive the workers, which are joined below.
        threads.emplace_back([&, t] {
            // Seeds 1000 to 1015 give each thread a repeatable stream of draws, though the
            // interleaving still varies between runs.
            std::mt19937 rng(uint32_t(1000 + t));
            while (std::chrono::steady_clock::now() < end) {
                // Out of ten draws, three convert, two compare, two read, two update and one
                // clears.
                switch (rng() % 10) {
                    case 0: case 1: case 2: Convert(rng); break;
                    case 3: case 4: Compare(rng); break;
                    case 5: case 6: Read(rng); break;
                    case 7: case 8: Update(rng); break;
                    default: Clear(rng); break;
                }
                ++ops;
            }
        });
    }
    // The watchdog is still armed during these joins, so a worker that never returns ends the
    // process instead of hanging it here.
    for (std::thread& th : threads) th.join();
    {
        // Setting the flag under the mutex means the watchdog cannot miss it between testing the
        // predicate and going to sleep.
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    cv.notify_one();
    // The watchdog uses m, cv and finished by reference, so it must end before they go out of
    // scope.
    watchdog.join();

    EXPECT_EQ(0, failures_.load());
    // These lower bounds keep a run that did almost nothing from passing: more than 16 operations
    // and at least one update.
    EXPECT_GT(ops.load(), int64_t(kThreads));
    EXPECT_GT(updates_[0].load() + updates_[1].load(), 0u);
    // The updates reached the files: a fresh read sees the last count.
    hard::ClearAllCaches();
    for (int which = 0; which < 2; ++which) {
        I18nRequest req = hard::UserDirRequest();
        I18nuniHandle* h = nullptr;
        ASSERT_EQ(ORV_OK, i18nuni_HandleGet(U(u"hard"), U(dir_), U(which ? u"upd1" : u"upd0"), &req, &h));
        ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
        unichar buf[16];
        uint32_t n = 0;
        ASSERT_EQ(ORV_OK, i18nuni_LookupByKey(h, U(u"count"), buf, 16));
        ASSERT_EQ(ORV_OK, unictfrm_StrToInt(&n, buf, 10));
        // Equality shows that no update was lost or applied twice, since each successful open for
        // update raised both counts by one.
        EXPECT_EQ(updates_[which].load(), n);
        EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
        EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
    }
    hard::ClearAllCaches();
    // All handles are freed and the caches cleared by now, so a difference from the baseline means
    // something is still held.
    EXPECT_EQ(live0_, hard::Live());
}

}  // namespace
