// Shared pieces of the libFuzzer harnesses: the installation root, a reader over the fuzzed bytes,
// the identifier lists that the harnesses draw from, and a check that aborts on a broken contract.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvunic.h"

// A broken contract is a finding: print it and abort, so that libFuzzer keeps the input.
#define FUZZ_CHECK(cond)                                                                   \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace fuzz {

// A region whose end touches an unreadable page: data placed there ends at the guard, so a
// vector kernel that reads past the end of its input faults in every build (the sanitizers do
// not instrument the kernels). One region per harness process, reused for every input.
class PageEnd {
public:
    explicit PageEnd(size_t maxBytes) {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        size_ = (maxBytes + page - 1) / page * page;
        void* m = mmap(nullptr, size_ + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) std::abort();
        base_ = static_cast<uint8_t*>(m);
        if (mprotect(base_ + size_, page, PROT_NONE) != 0) std::abort();
    }
    PageEnd(const PageEnd&) = delete;
    PageEnd& operator=(const PageEnd&) = delete;
    // A copy of n bytes (n <= maxBytes) ending at the guard.
    void* Place(const void* data, size_t n) {
        if (n > size_) std::abort();
        uint8_t* at = base_ + size_ - n;
        if (n) std::memcpy(at, data, n);
        return at;
    }
    template <typename T>
    T* Place(const std::vector<T>& v) { return static_cast<T*>(Place(v.data(), v.size() * sizeof(T))); }

private:
    size_t size_ = 0;
    uint8_t* base_ = nullptr;
};

// Points the library at the shipped data tree unless the caller chose a root already.
inline void UseDataTree() { setenv("ORVTEST", ORV_DATA_DIR, 0); }

// A private scratch directory for harnesses that write resource files (one per process, so that
// parallel workers never share a file).
inline const std::string& ScratchDir() {
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/orvfuzz.XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) std::abort();
        return std::string(buf.data());
    }();
    return dir;
}

inline std::u16string Widen(const std::string& s) {
    std::u16string r;
    for (unsigned char c : s) r.push_back(char16_t(c));
    return r;
}

inline const unichar* U(const std::u16string& s) { return reinterpret_cast<const unichar*>(s.c_str()); }

// UTF-16 text from the fuzzed bytes: units without zeros, terminated.
inline std::vector<unichar> Units(FuzzedDataProvider& in, size_t maxUnits) {
    size_t n = in.ConsumeIntegralInRange<size_t>(0, maxUnits);
    std::vector<unichar> v;
    v.reserve(n + 1);
    for (size_t i = 0; i < n && in.remaining_bytes() >= 2; ++i) {
        unichar u = in.ConsumeIntegral<uint16_t>();
        if (u == 0) u = 0x20;
        v.push_back(u);
    }
    v.push_back(0);
    return v;
}

// Bytes without zeros, terminated.
inline std::vector<uint8_t> Bytes(FuzzedDataProvider& in, size_t maxBytes) {
    std::vector<uint8_t> v = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, maxBytes));
    for (uint8_t& b : v)
        if (b == 0) b = 0x20;
    v.push_back(0);
    return v;
}

// Every identifier with a record or a table name, a few aliases, and some without either.
inline const std::vector<int32_t>& CharsetIds() {
    static const std::vector<int32_t> ids = {
        -5, -4, -3, -2, -1, 0, 1, 819,
        // records that need tables
        6, 7, 954, 8, 9, 10, 11, 34, 950, 36, 47, 48, 49, 50, 52, 53, 55, 932, 936, 949,
        // host single-byte, built in
        290, 420, 833, 836, 870, 875, 1027, 1047,
        // host double-byte and mixed
        300, 4396, 834, 835, 837, 930, 939, 5026, 5035, 3000, 3001, 3002, 3003, 933, 935, 937,
        // named tables without a record
        2, 3, 4, 5, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 26, 27, 28, 29, 30, 31, 32, 33, 41, 42,
        43, 44, 45, 46, 51, 54, 921, 923,
        // numbered tables
        37, 273, 277, 278, 280, 284, 285, 297, 424, 437, 500, 737, 775, 850, 852, 855, 856, 857,
        858, 860, 861, 862, 863, 864, 865, 866, 869, 871, 874, 1006, 1026, 1140, 1141, 1142, 1143,
        1144, 1145, 1146, 1147, 1148, 1149, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258,
        // nothing at all
        22, 35, 56, 1259};
    return ids;
}

// Collation identifiers the library knows, and a few it does not.
inline const std::vector<int32_t>& CollationIds() {
    static const std::vector<int32_t> ids = {
        -5, -2, -1, 0, 39, 45, 46, 47, 48, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 63, 64, 65, 69,
        70, 71, 72, 73, 74, 257, 258, 259, 260, 261, 262, 263, 264, 265, 513, 514,
        // unknown
        1, 40, 100, 266, 515};
    return ids;
}

// A destination size: mostly around the needed size, sometimes tiny, zero or negative.
inline int32_t DestSize(FuzzedDataProvider& in, int32_t needed) {
    switch (in.ConsumeIntegralInRange<int>(0, 7)) {
        case 0: return in.ConsumeIntegralInRange<int32_t>(-2, 3);
        case 1: return needed;
        case 2: return needed + 1;
        default: return in.ConsumeIntegralInRange<int32_t>(1, needed + 8);
    }
}

// Writes a whole file; false when that failed.
inline bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace fuzz
