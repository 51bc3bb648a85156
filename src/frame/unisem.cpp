// Lock hooks: the host's five lock callbacks and the four locks they create.
#include <atomic>

#include "frame.h"

namespace orv {

uint32_t CvtCacheLock = 0;
uint32_t MsgCacheLock = 0;
uint32_t LocFileLock = 0;
uint32_t SrtCacheLock = 0;

namespace {
unisem_CreateFn lockCreateFn = nullptr;
unisem_DestroyFn lockDestroyFn = nullptr;
unisem_LockFn lockFn = nullptr;
unisem_SpareFn lockSpareFn = nullptr;  // kept for the host; never called
unisem_UnlockFn unlockFn = nullptr;
int32_t semRegistered = 0;
// Written by every unlocked lock operation, possibly from many threads at once.
std::atomic<int32_t> semUsed{0};
}  // namespace

int32_t unisem_Lock(uint32_t lock) {
    if (semRegistered) return lockFn(lock);
    semUsed.store(1, std::memory_order_relaxed);
    return ORV_OK;
}

int32_t unisem_Unlock(uint32_t lock) {
    if (semRegistered) return unlockFn(lock);
    semUsed.store(1, std::memory_order_relaxed);
    return ORV_OK;
}

}  // namespace orv

using namespace orv;

ORV_API int32_t unisem_RegisterCallbacks(unisem_CreateFn create, unisem_DestroyFn destroy,
                                         unisem_LockFn lock, unisem_SpareFn spare,
                                         unisem_UnlockFn unlock) {
    // After an unlocked operation ran, locking cannot start safely any more.
    if (semRegistered || semUsed.load(std::memory_order_relaxed)) return 0;
    if (!create || !destroy || !lock || !spare || !unlock) return 0;
    lockCreateFn = create;
    lockDestroyFn = destroy;
    lockFn = lock;
    lockSpareFn = spare;
    unlockFn = unlock;

    uint32_t* const slots[] = {&CvtCacheLock, &MsgCacheLock, &LocFileLock, &SrtCacheLock};
    for (int i = 0; i < 4; ++i) {
        if (lockCreateFn(slots[i]) != 1) {
            for (int j = 0; j < i; ++j) lockDestroyFn(*slots[j]);
            return 0;
        }
    }
    semRegistered = 1;
    return 1;
}
