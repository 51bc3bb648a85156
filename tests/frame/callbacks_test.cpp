// Registration windows of the memory and lock hooks. Each case forks, so it starts from the
// state the library has when it is loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "frame/frame.h"
#include "unitext.h"

using orvtest::RunInChild;

namespace {

int allocCalls = 0;
void* CountAlloc(uint32_t n) { ++allocCalls; return std::malloc(n); }
void* CountRealloc(void* p, uint32_t n) { return std::realloc(p, n); }
void CountFree(void* p) { std::free(p); }

std::vector<uint32_t> created, destroyed;
int createFailAt = 0;  // 1-based creation that fails; 0 = none
int32_t Create(uint32_t* slot) {
    if (int(created.size()) + 1 == createFailAt) {
        createFailAt = 0;
        return 0;
    }
    created.push_back(uint32_t(100 + created.size()));
    *slot = created.back();
    return 1;
}
void Destroy(uint32_t lock) { destroyed.push_back(lock); }
int lockCalls = 0;
int32_t Lock(uint32_t) { ++lockCalls; return 1; }
void Spare(uint32_t) {}
int32_t Unlock(uint32_t) { return 1; }

TEST(MemoryHooks, AcceptedOnlyBeforeFirstAllocationAndWhenComplete) {
    // Accepted: all three given, nothing allocated yet.
    EXPECT_EQ(0, RunInChild([] {
        unimem_RegisterCallbacks(CountAlloc, CountRealloc, CountFree);
        void* p = orv::unimem_Alloc(8);
        orv::unimem_Free(p);
        return allocCalls == 1 ? 0 : 1;
    }));
    // One null callback: the standard allocator stays.
    EXPECT_EQ(0, RunInChild([] {
        unimem_RegisterCallbacks(CountAlloc, nullptr, CountFree);
        orv::unimem_Free(orv::unimem_Alloc(8));
        return allocCalls == 0 ? 0 : 1;
    }));
    // After any allocation, even through the standard allocator, registration is ignored.
    EXPECT_EQ(0, RunInChild([] {
        orv::unimem_Free(orv::unimem_Alloc(8));
        unimem_RegisterCallbacks(CountAlloc, CountRealloc, CountFree);
        orv::unimem_Free(orv::unimem_Alloc(8));
        return allocCalls == 0 ? 0 : 1;
    }));
    // A second registration does not replace the first.
    EXPECT_EQ(0, RunInChild([] {
        unimem_RegisterCallbacks(CountAlloc, CountRealloc, CountFree);
        unimem_RegisterCallbacks(
            [](uint32_t) -> void* { return nullptr; }, CountRealloc, CountFree);
        void* p = orv::unimem_Alloc(8);
        orv::unimem_Free(p);
        return p != nullptr && allocCalls == 1 ? 0 : 1;
    }));
}

TEST(LockHooks, CreatesFourLocksInOrder) {
    EXPECT_EQ(0, RunInChild([] {
        if (unisem_RegisterCallbacks(Create, Destroy, Lock, Spare, Unlock) != 1) return 1;
        if (created != std::vector<uint32_t>{100, 101, 102, 103}) return 2;
        if (orv::CvtCacheLock != 100 || orv::MsgCacheLock != 101 || orv::LocFileLock != 102 ||
            orv::SrtCacheLock != 103)
            return 3;
        if (orv::unisem_Lock(orv::SrtCacheLock) != 1 || lockCalls != 1) return 4;
        // A second registration after success is refused and creates nothing.
        if (unisem_RegisterCallbacks(Create, Destroy, Lock, Spare, Unlock) != 0) return 5;
        return created.size() == 4 ? 0 : 6;
    }));
}

TEST(LockHooks, RefusalsAndFailedCreation) {
    // Any null callback refuses.
    EXPECT_EQ(0, RunInChild([] {
        return unisem_RegisterCallbacks(Create, Destroy, Lock, nullptr, Unlock) == 0 &&
                       created.empty()
                   ? 0
                   : 1;
    }));
    // A lock operation without callbacks closes the window for good.
    EXPECT_EQ(0, RunInChild([] {
        if (orv::unisem_Lock(orv::CvtCacheLock) != 1) return 1;
        return unisem_RegisterCallbacks(Create, Destroy, Lock, Spare, Unlock) == 0 ? 0 : 2;
    }));
    // Third creation fails: the first two are destroyed in creation order, and a later
    // registration may succeed.
    EXPECT_EQ(0, RunInChild([] {
        createFailAt = 3;
        if (unisem_RegisterCallbacks(Create, Destroy, Lock, Spare, Unlock) != 0) return 1;
        if (destroyed != std::vector<uint32_t>{100, 101}) return 2;
        // Still unregistered, so lock operations do nothing (and they would close the window:
        // register again first).
        created.clear();
        if (unisem_RegisterCallbacks(Create, Destroy, Lock, Spare, Unlock) != 1) return 3;
        return created.size() == 4 ? 0 : 4;
    }));
}

// Eight threads get, use and free handles of table-driven character sets and clear the cache, so
// that tables are loaded, shared, evicted and freed concurrently. Returns 0 when every conversion
// gave its expected bytes.
int HammerConversionHandles() {
    setenv("ORVTEST", ORV_DATA_DIR "/", 1);
    struct Set {
        int32_t id;
        uint8_t euro;  // U+20AC in that character set
    };
    static constexpr Set kSets[] = {{1252, 0x80}, {858, 0xD5}, {1140, 0x9F}, {1251, 0x88}, {1148, 0x9F}};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &failures] {
            const unichar euro[] = {0x20AC, 0};
            for (int i = 0; i < 400; ++i) {
                const Set& s = kSets[size_t(t + i) % (sizeof kSets / sizeof kSets[0])];
                UniconvHandle* h = nullptr;
                if (uniconv_HandleGet(s.id, &h) != 1) {
                    ++failures;
                    continue;
                }
                uint8_t out[4] = {0};
                int32_t written = 0;
                if (uniconv_unistrToS(h, out, 4, euro, &written) != 1 || out[0] != s.euro) ++failures;
                if (uniconv_HandleFree(h) != 1) ++failures;
                if (i % 16 == t) uniconv_CvtCacheClear();  // 1, or "in use" while others hold tables
            }
        });
    for (auto& th : threads) th.join();
    return failures.load();
}

// Without registered callbacks the library serialises its caches with mutexes of its own, so
// threads need no ceremony; the window for registering closes as before.
TEST(LockHooks, WithoutCallbacksThreadsShareCachesSafely) {
    EXPECT_EQ(0, RunInChild([] {
        if (HammerConversionHandles() != 0) return 1;
        return unisem_RegisterCallbacks(Create, Destroy, Lock, Spare, Unlock) == 0 ? 0 : 2;
    }));
    // A failed registration leaves the library on its own mutexes.
    EXPECT_EQ(0, RunInChild([] {
        createFailAt = 2;
        if (unisem_RegisterCallbacks(Create, Destroy, Lock, Spare, Unlock) != 0) return 1;
        return HammerConversionHandles() == 0 ? 0 : 2;
    }));
}

TEST(Version, IsSevenTwo) {
    uint16_t major = 0, minor = 0;
    universn_GetLibVersion(&major, &minor);
    EXPECT_EQ(7, major);
    EXPECT_EQ(2, minor);
}

}  // namespace
