// A test host that registers counting memory callbacks and pthread mutexes as lock callbacks,
// so tests can prove that allocations and locks go through the registered hooks.
#pragma once

#include <cstdint>

namespace orvtest {

struct HostCounters {
    int64_t allocs;         // allocFn calls that returned a block
    int64_t reallocs;
    int64_t frees;          // freeFn calls with a non-null block
    int64_t liveBlocks;     // blocks obtained and not yet freed
    int64_t locks;          // lockFn calls
    int64_t unlocks;        // unlockFn calls
    int64_t locksCreated;
};

// Registers both callback sets; returns true when the library accepted both.
bool InstallCountingHost();
HostCounters Counters();

// Makes the next `n`-th allocation fail (1 = the next one); 0 turns failure injection off.
void FailAllocationAfter(int64_t n);
// Makes every lockFn call fail while set.
void FailLocks(bool on);

}  // namespace orvtest
