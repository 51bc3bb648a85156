// Two pages, the second unreadable: data copied against it ends at the first page's end, so a
// read past that end faults instead of passing unnoticed.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvtest {

class GuardedPage {
public:
    GuardedPage() : size_(size_t(sysconf(_SC_PAGESIZE))) {
        void* m = mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = m == MAP_FAILED ? nullptr : static_cast<uint8_t*>(m);
        if (base_ && mprotect(base_ + size_, size_, PROT_NONE) != 0) {
            munmap(base_, 2 * size_);
            base_ = nullptr;
        }
    }
    ~GuardedPage() {
        if (base_) munmap(base_, 2 * size_);
    }
    GuardedPage(const GuardedPage&) = delete;
    GuardedPage& operator=(const GuardedPage&) = delete;
    bool ok() const { return base_ != nullptr; }
    // A copy of n bytes ending at the guard.
    void* Place(const void* data, size_t n) {
        uint8_t* at = base_ + size_ - n;
        if (n != 0) std::memcpy(at, data, n);  // an empty vector's data may be null
        return at;
    }

private:
    size_t size_;
    uint8_t* base_;
};

}  // namespace orvtest
