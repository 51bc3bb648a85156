// Counting host callbacks: malloc-backed allocator and pthread mutex locks, both counted.
#include "counting_host.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "orvunic.h"

namespace orvtest {
namespace {

std::atomic<int64_t> allocs{0}, reallocs{0}, frees{0}, live{0}, locks{0}, unlocks{0}, created{0};
// HostAlloc and HostRealloc share this countdown. From 2, the next request succeeds and leaves 1,
// the one after fails and leaves 0, which means off.
std::atomic<int64_t> failCountdown{0};
std::atomic<bool> failLocks{false};

constexpr int kMaxLocks = 16;
pthread_mutex_t mutexes[kMaxLocks];

void* HostAlloc(uint32_t size) {
    int64_t left = failCountdown.load();
    // Testing the value fetch_sub returns lets just one of several racing threads see 1 and fail.
    if (left > 0 && failCountdown.fetch_sub(1) == 1) return nullptr;
    // malloc(0) may return null, which would look like a failed allocation.
    void* p = std::malloc(size ? size : 1);
    if (p) {
        ++allocs;
        ++live;
    }
    return p;
}

void* HostRealloc(void* block, uint32_t size) {
    int64_t left = failCountdown.load();
    if (left > 0 && failCountdown.fetch_sub(1) == 1) return nullptr;
    void* p = std::realloc(block, size ? size : 1);
    if (p) {
        ++reallocs;
        // Resizing an existing block keeps the live count; only a null block makes realloc a new
        // allocation.
        if (!block) ++live;
    }
    return p;
}

void HostFree(void* block) {
    if (!block) return;
    ++frees;
    --live;
    std::free(block);
}

int32_t HostCreate(uint32_t* slot) {
    // Indexes are never handed back, even after HostDestroy, so the seventeenth creation is
    // refused.
    int64_t n = created.fetch_add(1);
    if (n >= kMaxLocks) return 0;
    pthread_mutex_init(&mutexes[n], nullptr);
    *slot = uint32_t(n + 1);  // never 0, so an unset slot is visible
    return 1;
}

void HostDestroy(uint32_t lock) {
    if (lock >= 1 && lock <= kMaxLocks) pthread_mutex_destroy(&mutexes[lock - 1]);
}

int32_t HostLock(uint32_t lock) {
    // Counted before the checks, so refused attempts show up too.
    ++locks;
    if (failLocks.load() || lock < 1 || lock > kMaxLocks) return 0;
    return pthread_mutex_lock(&mutexes[lock - 1]) == 0 ? 1 : 0;
}

void HostSpare(uint32_t) {}

int32_t HostUnlock(uint32_t lock) {
    // failLocks is not consulted here, so a mutex taken before FailLocks(true) can still be
    // released.
    ++unlocks;
    if (lock < 1 || lock > kMaxLocks) return 0;
    return pthread_mutex_unlock(&mutexes[lock - 1]) == 0 ? 1 : 0;
}

}  // namespace

bool InstallCountingHost() {
    unimem_RegisterCallbacks(HostAlloc, HostRealloc, HostFree);
    int32_t sem = unisem_RegisterCallbacks(HostCreate, HostDestroy, HostLock, HostSpare, HostUnlock);
    return sem == 1;
}

HostCounters Counters() {
    // Each counter is loaded separately, so the values match one another only while no other
    // thread uses the host.
    return HostCounters{allocs.load(), reallocs.load(), frees.load(), live.load(),
                        locks.load(),  unlocks.load(),  created.load()};
}

void FailAllocationAfter(int64_t n) { failCountdown.store(n); }
void FailLocks(bool on) { failLocks.store(on); }

}  // namespace orvtest
