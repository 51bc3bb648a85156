// Handle caches: sharing by key, aging and the eviction rule, purge and clear with entries in use,
// release of attachments, the state queries, and concurrent use under registered locks.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "counting_host.h"
#include "resource/resource.h"
#include "unitext.h"

using namespace orv;
using orvtest::U;

namespace {

// DestroyName appends here, so the vector gives both which entries were destroyed and in what
// order. It outlives a single test, which is why SetUp empties it.
std::vector<std::string> destroyed;
void DestroyName(void* object) {
    destroyed.push_back(static_cast<const char*>(object));
}

// What an owning subsystem does to get a handle: lookup, or create and insert on a miss.
CacheEntry* Get(HandleCache& cache, const std::u16string& path, I18nRequest req, const char* object) {
    CacheEntry* e = nullptr;
    // A hit leaves the counts to the caller, so they are raised here by hand. The object argument
    // is then ignored and the entry keeps its first one.
    if (HandleCache_Lookup(&cache, U(path), &req, &e) == ORV_OK) {
        ++e->users;
        ++e->openCount;
        HandleCache_Touch(&cache, e);
        return e;
    }
    // A created entry already has users at 1, so unlike the hit path this one sets only openCount.
    if (HandleCache_CreateEntry(U(path), &req, &e) != ORV_OK) return nullptr;
    e->object = const_cast<char*>(object);
    e->openMode = 0;
    e->openCount = 1;
    HandleCache_Insert(&cache, e);
    return e;
}
// Gives back one Get: the release lowers openCount, the decrement lowers users. The entry stays in
// the list, and at users 0 it is idle and may be evicted or purged.
void Free(CacheEntry* e) {
    CacheEntry_Release(e);
    --e->users;
}

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override { destroyed.clear(); }
    void TearDown() override {
        // Tests may end with entries still in use, and those would survive the purge, so their
        // user counts are forced to zero first.
        for (CacheEntry* e = cache.head; e; e = e->next) e->users = 0;
        EXPECT_EQ(ORV_OK, HandleCache_Purge(&cache));
    }
    HandleCache cache{nullptr, DestroyName};
    I18nRequest req{1, 0, 0};
};

TEST_F(CacheTest, SharesEntriesByPathAndKeys) {
    CacheEntry* a = Get(cache, u"/r/a.uct", req, "a");
    CacheEntry* b = Get(cache, u"/r/a.uct", req, "a2");
    ASSERT_EQ(a, b);
    EXPECT_EQ(2, a->users);
    EXPECT_EQ(2, a->openCount);
    Free(b);
    EXPECT_EQ(1, a->users);
    EXPECT_EQ(1, a->openCount);
    // The path matches but a request key differs, so each of these calls makes an entry of its
    // own.
    EXPECT_NE(a, Get(cache, u"/r/a.uct", I18nRequest{2, 0, 0}, "k1"));
    EXPECT_NE(a, Get(cache, u"/r/a.uct", I18nRequest{1, 5, 0}, "k2"));
    CacheEntry* miss = nullptr;
    EXPECT_EQ(ORV_E_NOT_FOUND, HandleCache_Lookup(&cache, U(u"/r/b.uct"), &req, &miss));
    // Fields of a fresh entry.
    CacheEntry* fresh = nullptr;
    ASSERT_EQ(ORV_OK, HandleCache_CreateEntry(U(u"/p"), &req, &fresh));
    EXPECT_EQ(-1, fresh->openMode);
    EXPECT_EQ(1, fresh->users);
    EXPECT_EQ(0, fresh->age);
    EXPECT_EQ(0, fresh->modified);
    // This entry was never inserted, so TearDown's purge would not reach it.
    CacheEntry_Free(fresh);
}

TEST_F(CacheTest, InsertionEvictsTheOldestIdleEntryOnly) {
    CacheEntry* a = Get(cache, u"A", req, "A");
    CacheEntry* b = Get(cache, u"B", req, "B");
    CacheEntry* c = Get(cache, u"C", req, "C");
    Free(a), Free(b), Free(c);
    // Each insertion adds one to the age of the entries in the list, the new one included: A has
    // seen three insertions, B two and C one.
    EXPECT_EQ(3, a->age);
    EXPECT_EQ(2, b->age);
    EXPECT_EQ(1, c->age);
    // One insertion evicts one idle entry here, the one with the highest age: A at 3 goes, B and C
    // stay.
    Get(cache, u"D", req, "D");
    EXPECT_EQ(std::vector<std::string>{"A"}, destroyed);
    // An idle entry looked up again is in use and survives the next insertion.
    CacheEntry* again = Get(cache, u"B", req, "B");
    EXPECT_EQ(1, again->users);
    // B and D are in use now, which leaves C as the only idle entry to evict.
    Get(cache, u"E", req, "E");
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), destroyed);
}

TEST_F(CacheTest, EqualAgesEvictTheNewerEntry) {
    CacheEntry* a = Get(cache, u"A", req, "A");
    CacheEntry* b = Get(cache, u"B", req, "B");
    Free(a), Free(b);
    // Insertions alone would leave A at 2 and B at 1, so the tie has to be set by hand.
    a->age = b->age = 5;
    Get(cache, u"C", req, "C");
    EXPECT_EQ(std::vector<std::string>{"B"}, destroyed);
}

TEST_F(CacheTest, PurgeKeepsEntriesInUse) {
    EXPECT_EQ(ORV_OK, HandleCache_Purge(&cache));  // empty
    CacheEntry* a = Get(cache, u"A", req, "A");
    Get(cache, u"B", req, "B");
    Free(a);
    // Clear destroys what it can before reporting: idle A goes, while B, still in use, stays as
    // the only entry and causes the error.
    EXPECT_EQ(ORV_E_IN_USE, HandleCache_Clear(&cache, MsgCacheLock));
    EXPECT_EQ(std::vector<std::string>{"A"}, destroyed);
    ASSERT_NE(nullptr, cache.head);
    EXPECT_EQ(nullptr, cache.head->next);
    orvtest::FailLocks(true);
    EXPECT_EQ(ORV_E_LOCK_FAILED, HandleCache_Clear(&cache, MsgCacheLock));
    orvtest::FailLocks(false);
}

TEST(CacheEntry, ReleaseUndoesOneAttachment) {
    EXPECT_EQ(ORV_E_NULL_HANDLE, CacheEntry_Release(nullptr));
    CacheEntry e{};
    e.openMode = 0;
    EXPECT_EQ(ORV_OK, CacheEntry_Release(&e));  // nothing attached: unchanged
    EXPECT_EQ(0, e.openCount);
    e.openCount = 2;
    CacheEntry_Release(&e);
    EXPECT_EQ(1, e.openCount);
    // openMode selects the count to lower: with 0 it was openCount, with 2 it is updateCount, so
    // openCount stays at 1.
    e.openMode = 2;
    e.updateCount = 1;
    CacheEntry_Release(&e);
    EXPECT_EQ(0, e.updateCount);
    EXPECT_EQ(1, e.openCount);
}

TEST(CacheEntry, CreationOutOfMemoryAllocatesNothing) {
    I18nRequest req{1, 0, 0};
    const int64_t live = orvtest::Counters().liveBlocks;
    // Creation fails cleanly at either allocation; when the second fails, the first block must be
    // given back for the live count to match.
    for (int failAt : {1, 2}) {
        CacheEntry* e = nullptr;
        orvtest::FailAllocationAfter(failAt);
        EXPECT_EQ(ORV_E_NO_MEMORY, HandleCache_CreateEntry(U(u"/x"), &req, &e));
        orvtest::FailAllocationAfter(0);
        EXPECT_EQ(live, orvtest::Counters().liveBlocks);
    }
}

TEST(CacheState, FixedValues) {
    using Query = int32_t (*)(CacheState*);
    for (Query q : {unidebug_GetCvtCacheState, unidebug_GetSrtCacheState, unidebug_GetMsgCacheState}) {
        EXPECT_EQ(ORV_E_NULL_STATE, q(nullptr));
        // Starting every field at 9 shows that the query really writes each one. The OR below is
        // zero only if all six fields are.
        CacheState s{9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(ORV_OK, q(&s));
        EXPECT_EQ(0, s.field1 | s.field2 | s.field3 | s.field4 | s.field5 | s.field7);
        EXPECT_EQ(1, s.field6);
    }
    orvtest::FailLocks(true);
    CacheState s;
    EXPECT_EQ(ORV_E_LOCK_FAILED, unidebug_GetMsgCacheState(&s));
    orvtest::FailLocks(false);
}

// Eight threads get and free handles of one cache under its lock; the counts must balance and
// the list must stay intact (run under ThreadSanitizer in CI).
TEST(CacheThreads, ConcurrentGetAndFreeKeepTheCacheIntact) {
    HandleCache cache{nullptr, [](void*) {}};
    const char16_t* paths[] = {u"p0", u"p1", u"p2", u"p3", u"p4", u"p5"};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            // Odd and even threads use different second keys, so six paths give at most twelve
            // distinct entries.
            I18nRequest req{1, t % 2, 0};
            for (int i = 0; i < 2000; ++i) {
                const std::u16string path = paths[(i + t) % 6];
                // The lock is held from lookup to Free. Otherwise two threads could both miss and
                // insert the same key, and the plain counts could lose updates.
                LockGuard g(CvtCacheLock);
                if (!g.ok()) {
                    ++failures;
                    continue;
                }
                CacheEntry* e = Get(cache, path, req, "obj");
                if (!e) {
                    ++failures;
                    continue;
                }
                if (e->users < 1) ++failures;
                Free(e);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, failures.load());
    int entries = 0;
    for (CacheEntry* e = cache.head; e; e = e->next) {
        ++entries;
        EXPECT_EQ(0, e->users);
        EXPECT_EQ(0, e->openCount);
    }
    // Twelve is only an upper bound, because an insertion may evict an idle entry.
    EXPECT_LE(entries, 12);
    EXPECT_EQ(ORV_OK, HandleCache_Purge(&cache));
}

}  // namespace
