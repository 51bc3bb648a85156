// Lock hooks: the host's five lock callbacks and the four locks they create, and the library's
// own mutexes that stand in for them while no callbacks are registered.
#include <atomic>
#include <mutex>

#include "frame.h"

namespace orv {

namespace {
// Until the host's callbacks create the four locks, each slot names one of the library's own
// mutexes (1..4), so that a host that registers nothing may still call from many threads.
constexpr uint32_t kOwnLocks = 4;
constexpr uint32_t kOwnCvt = 1, kOwnMsg = 2, kOwnLocFile = 3, kOwnSrt = 4;
std::mutex ownMutexes[kOwnLocks];
}  // namespace

uint32_t CvtCacheLock = kOwnCvt;
uint32_t MsgCacheLock = kOwnMsg;
uint32_t LocFileLock = kOwnLocFile;
uint32_t SrtCacheLock = kOwnSrt;

namespace {
unisem_CreateFn lockCreateFn = nullptr;
unisem_DestroyFn lockDestroyFn = nullptr;
unisem_LockFn lockFn = nullptr;
unisem_SpareFn lockSpareFn = nullptr;  // kept for the host; never called
unisem_UnlockFn unlockFn = nullptr;
int32_t semRegistered = 0;
// Written by every lock operation without callbacks, possibly from many threads at once.
std::atomic<int32_t> semUsed{0};

std::mutex* OwnMutex(uint32_t lock) {
    return lock >= 1 && lock <= kOwnLocks ? &ownMutexes[lock - 1] : nullptr;
}
}  // namespace

int32_t unisem_Lock(uint32_t lock) {
    if (semRegistered) return lockFn(lock);
    semUsed.store(1, std::memory_order_relaxed);
    if (std::mutex* m = OwnMutex(lock)) m->lock();
    return ORV_OK;
}

int32_t unisem_Unlock(uint32_t lock) {
    if (semRegistered) return unlockFn(lock);
    semUsed.store(1, std::memory_order_relaxed);
    if (std::mutex* m = OwnMutex(lock)) m->unlock();
    return ORV_OK;
}

}  // namespace orv

using namespace orv;

ORV_API int32_t unisem_RegisterCallbacks(unisem_CreateFn create, unisem_DestroyFn destroy,
                                         unisem_LockFn lock, unisem_SpareFn spare,
                                         unisem_UnlockFn unlock) {
    // After a lock operation on the library's own mutexes, switching to the host's cannot be
    // done safely any more.
    if (semRegistered || semUsed.load(std::memory_order_relaxed)) return 0;
    if (!create || !destroy || !lock || !spare || !unlock) return 0;
    lockCreateFn = create;
    lockDestroyFn = destroy;
    lockFn = lock;
    lockSpareFn = spare;
    unlockFn = unlock;

    uint32_t* const slots[] = {&CvtCacheLock, &MsgCacheLock, &LocFileLock, &SrtCacheLock};
    constexpr uint32_t own[] = {kOwnCvt, kOwnMsg, kOwnLocFile, kOwnSrt};
    for (int i = 0; i < 4; ++i) {
        if (lockCreateFn(slots[i]) != 1) {
            for (int j = 0; j < i; ++j) lockDestroyFn(*slots[j]);
            // Unregistered again: the slots name the library's own mutexes once more.
            for (int j = 0; j < 4; ++j) *slots[j] = own[j];
            return 0;
        }
    }
    semRegistered = 1;
    return 1;
}
