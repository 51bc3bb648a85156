// Memory hooks: the host's allocator triple, accepted only before the first allocation.
#include <atomic>
#include <cstdlib>

#include "frame.h"

namespace orv {
namespace {
unimem_AllocFn allocFn = nullptr;
unimem_ReallocFn reallocFn = nullptr;
unimem_FreeFn freeFn = nullptr;
int32_t memRegistered = 0;
// Written by every allocation, possibly from many threads at once.
std::atomic<int32_t> memUsed{0};
}  // namespace

void* unimem_Alloc(uint32_t size) {
    memUsed.store(1, std::memory_order_relaxed);
    return memRegistered ? allocFn(size) : std::malloc(size);
}

void* unimem_Realloc(void* block, uint32_t size) {
    return memRegistered ? reallocFn(block, size) : std::realloc(block, size);
}

void unimem_Free(void* block) {
    if (memRegistered)
        freeFn(block);
    else
        std::free(block);
}

}  // namespace orv

using namespace orv;

ORV_API void unimem_RegisterCallbacks(unimem_AllocFn a, unimem_ReallocFn r, unimem_FreeFn f) {
    // Once anything was allocated, blocks must keep going back to the allocator that made them.
    if (memRegistered || memUsed.load(std::memory_order_relaxed) || !a || !r || !f) return;
    allocFn = a;
    reallocFn = r;
    freeFn = f;
    memRegistered = 1;
}
