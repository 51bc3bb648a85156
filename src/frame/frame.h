// Internal services of the library frame: allocation and locking through the host's callbacks,
// the four global locks, and the array forms of the byte-order helpers.
#pragma once

#include <bit>

#include "orvunic.h"

namespace orv {

// Every allocation of the library goes through these three.
void* unimem_Alloc(uint32_t size);
void* unimem_Realloc(void* block, uint32_t size);
void unimem_Free(void* block);

// Every lock of the library goes through these two; 1 means done.
int32_t unisem_Lock(uint32_t lock);
int32_t unisem_Unlock(uint32_t lock);

// The four locks: filled by the host's create callback at registration; until then (and without
// registration) they name the library's own four mutexes.
extern uint32_t CvtCacheLock;
extern uint32_t MsgCacheLock;
extern uint32_t LocFileLock;
extern uint32_t SrtCacheLock;

// In-place byte reversal of count consecutive values; count <= 0 does nothing.
void i18nswap_SwapShortArray(void* values, int32_t count);
void i18nswap_SwapLongArray(void* values, int32_t count);

// Resource files store numbers most significant byte first. These turn count consecutive values
// between file order and host order in place: a reversal on a little-endian processor, nothing on
// a big-endian one (where the unconditional reversal above would spoil them).
constexpr bool kHostIsFileOrder = std::endian::native == std::endian::big;
inline void FileOrderShorts(void* values, int32_t count) {
    if constexpr (!kHostIsFileOrder) i18nswap_SwapShortArray(values, count);
}
inline void FileOrderLongs(void* values, int32_t count) {
    if constexpr (!kHostIsFileOrder) i18nswap_SwapLongArray(values, count);
}

// Big-endian reads and writes of unaligned file bytes.
inline uint16_t ReadBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t ReadBE32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
inline void WriteBE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
inline void WriteBE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// A UTF-16 literal (u"...") seen as library units.
inline const unichar* UL(const char16_t* s) { return reinterpret_cast<const unichar*>(s); }

// Whether n bytes from p lie within p's 4 KiB page: a wide load there may look past a string's
// end but cannot fault.
inline bool WideLoadSafe(const void* p, uintptr_t n) {
    return (reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - n;
}

// Scoped hold of one of the four locks; ok() tells whether the lock was taken.
class LockGuard {
public:
    explicit LockGuard(uint32_t lock) : lock_(lock), held_(unisem_Lock(lock) == ORV_OK) {}
    ~LockGuard() {
        if (held_) unisem_Unlock(lock_);
    }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;
    bool ok() const { return held_; }

private:
    uint32_t lock_;
    bool held_;
};

}  // namespace orv
