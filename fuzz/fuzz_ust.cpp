// Fuzzes the sort table loader: the fuzzed bytes are a .ust file named by the caller for a
// file-based collation; a loaded table is then used for comparison, prefix and the three key forms,
// and the handle freed and the cache cleared so that the next input is read afresh.
#include <memory>

#include "fuzz_common.h"

namespace {

std::u16string g_dir;

// The first input byte picks an entry by its remainder. An identifier the library doesn't know
// would give ORV_E_BAD_COLLATION, which the failure checks below don't accept, so add only known
// file-based ones.
constexpr int32_t kIds[] = {-2, 58, 59, 63, 72, 73, 74, 259, 513, 514, 100};

std::vector<unichar> Text(FuzzedDataProvider& in) {
    std::vector<unichar> v = fuzz::Units(in, 24);
    // Units from 0xC000 up, surrogates included, are folded into 0x20..0xFF or 0x420..0x4FF:
    // 0xD841 & 0x04FF is 0x41, and | 0x20 makes it 0x61.
    for (unichar& u : v)
        if ((u & 0xC000) == 0xC000) u = unichar((u & 0x04FF) | 0x20);  // rows a small table may hold
    v.back() = 0;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_dir = fuzz::Widen(fuzz::ScratchDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const int32_t id = kIds[data[0] % (sizeof kIds / sizeof kIds[0])];
    // Little-endian and cut to 0..511: bytes 0x10, 0x03 give 0x0310 = 784, and 784 % 512 = 272
    // bytes for the strings.
    const uint16_t textBytes = uint16_t(data[1] | (data[2] << 8)) % 512;
    data += 3;
    size -= 3;
    // The table takes the front and the strings the tail. When the input is no longer than
    // textBytes, the file is empty and everything goes to the strings.
    const size_t fileSize = size > textBytes ? size - textBytes : 0;
    FuzzedDataProvider in(data + fileSize, size - fileSize);
    if (!fuzz::WriteFile(fuzz::ScratchDir() + "/fuzzed.ust", data, fileSize)) std::abort();

    I18nRequest req;
    i18nuni_RequestSetDefaults(&req);
    req.storeType = 2;
    // A non-null marker, so that the null check after a failure proves that the call itself
    // cleared the handle.
    UnisortHandle* h = reinterpret_cast<UnisortHandle*>(1);
    // Must match the file written above, without its extension.
    static const std::u16string name = u"fuzzed";
    const int32_t got = unisort_HandleGetById(id, &req, fuzz::U(g_dir), fuzz::U(name), &h);
    if (got != ORV_OK) {
        FUZZ_CHECK(h == nullptr);
        FUZZ_CHECK(got == ORV_E_FILE_TOO_SHORT || got == ORV_E_INVALID_FILE || got == ORV_E_NO_MEMORY);
        // ORV_E_IN_USE here would mean that the failed load left a cache entry in use.
        FUZZ_CHECK(unisort_SrtCacheClear() == ORV_OK);
        return 0;
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<unichar> a = Text(in), b = Text(in);
        const int32_t la = int32_t(a.size() - 1), lb = int32_t(b.size() - 1);
        const int32_t ab = unisort_DataCompare(h, a.data(), la, b.data(), lb);
        FUZZ_CHECK(ab == -unisort_DataCompare(h, b.data(), lb, a.data(), la));
        FUZZ_CHECK(unisort_DataPrefix(h, a.data(), la, a.data(), la / 2) >= 0);
        int32_t sizeA = 0;
        FUZZ_CHECK(unisort_SortkeySize(h, a.data(), &sizeA) == ORV_OK);
        std::vector<uint32_t> key(size_t(sizeA) + 1);
        int32_t length = -1;
        FUZZ_CHECK(unisort_SortkeyConstruct(h, a.data(), key.data(), sizeA, &length) == ORV_OK);
        FUZZ_CHECK(length >= 0 && length <= sizeA);
        uint32_t sum = 0;
        for (int32_t i = 0; i < length; ++i) sum += key[size_t(i)];
        // The hash must equal the sum of the key's entries; sum wraps modulo 2^32 just as the hash
        // does.
        FUZZ_CHECK(unisort_HashkeyConstruct(h, a.data(), la) == sum);
        // Capacities from 0 up are drawn, so a short buffer is an accepted outcome; the exact
        // allocation lets a memory checker catch a write one unit past it.
        const int32_t gcap = in.ConsumeIntegralInRange<int32_t>(0, 4 * sizeA + 4);
        std::unique_ptr<uint16_t[]> group(new uint16_t[gcap > 0 ? gcap : 0]);
        int32_t glen = -1;
        const int32_t g = unisort_GroupSortkeyConstruct(h, a.data(), group.get(), gcap, &glen);
        FUZZ_CHECK(g == ORV_OK || g == ORV_E_SORTKEY_TOO_SMALL);
        unisort_CharacterExpands(h, a.data());
        unisort_CharacterMayContract(h, a.data());
        unisort_CharacterIsIgnorable(h, a.data());
    }
    // The handle goes first: while it holds the table, the clear would return ORV_E_IN_USE.
    FUZZ_CHECK(unisort_HandleFree(h) == ORV_OK);
    FUZZ_CHECK(unisort_SrtCacheClear() == ORV_OK);
    return 0;
}
