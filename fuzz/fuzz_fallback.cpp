// Fuzzes the fallback conversion: every flag combination and destination size; the output stays
// in bounds, is ASCII unless a Latin-1 target was asked for, and a short destination holds a prefix
// of the full result. The plain-run kernels match their portable twin on counted text that ends at
// an unreadable page.
#include <cstring>
#include <memory>

#include "conv/kernels/fallback_kernels.h"
#include "fuzz_common.h"

namespace {

void PlainRunsMatchTwin(FuzzedDataProvider& in, const std::vector<unichar>& text, uint32_t flags) {
    static fuzz::PageEnd page(4096);
    // Counted text: the terminator is left out, so the last unit touches the guard.
    const uint32_t units = uint32_t(text.size() - 1);
    const auto* s = static_cast<const unichar*>(page.Place(text.data(), units * sizeof(unichar)));
    const uint32_t room = in.ConsumeIntegralInRange<uint32_t>(0, units + 8);
    const bool latin1 = (flags & 1) != 0;
    std::vector<uint8_t> want(room + 1), got(room + 1);
    const uint32_t w = orv::FallbackPlainRun_Portable(s, units, want.data(), room, latin1);
    FUZZ_CHECK(w <= units && w <= room);
#if ORV_X86_KERNELS
    if (orv::CpuFeaturesDetected() & orv::kCpuSse2) {
        FUZZ_CHECK(orv::FallbackPlainRun_Sse2(s, units, got.data(), room, latin1) == w);
        FUZZ_CHECK(std::memcmp(want.data(), got.data(), w) == 0);
    }
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const uint32_t flags = in.ConsumeIntegralInRange<uint32_t>(0, 7);
    std::vector<unichar> src = fuzz::Units(in, 64);
    // Mostly the rows that have approximations.
    for (unichar& u : src)
        if (u && (u & 0x8000)) {
            static const unichar rows[] = {0x0000, 0x0100, 0xFB00, 0xFF00, 0x0080, 0x2000, 0xD800, 0x0000};
            u = unichar(rows[(u >> 8) & 7] | (u & 0xFF));
            if (!u) u = 'x';
        }
    src.back() = 0;
    PlainRunsMatchTwin(in, src, flags);
    const int32_t n = int32_t(src.size() - 1);
    std::vector<uint8_t> full(size_t(n) * 8 + 2);
    const int32_t total = uniflbak_DataConvert(full.data(), int32_t(full.size()), src.data(), uint32_t(n), flags);
    FUZZ_CHECK(total >= 0 && total < int32_t(full.size()));
    if ((flags & 1) == 0)
        for (int32_t i = 0; i < total; ++i) FUZZ_CHECK(full[size_t(i)] < 0x80);

    const int32_t dstSize = fuzz::DestSize(in, total + 1);
    std::unique_ptr<uint8_t[]> dst(new uint8_t[dstSize > 0 ? dstSize : 0]);
    if (in.ConsumeBool()) {
        const int32_t r = uniflbak_DataConvert(dst.get(), dstSize, src.data(), uint32_t(n), flags);
        if (dstSize >= total && (total > 0 || dstSize >= 1)) {
            FUZZ_CHECK(r == total);
            FUZZ_CHECK(std::memcmp(dst.get(), full.data(), size_t(total)) == 0);
        } else {
            FUZZ_CHECK(r == ORV_E_FALLBACK_TOO_SMALL);
        }
    } else {
        const int32_t r = uniflbak_Convert(dst.get(), dstSize, src.data(), flags);
        if (dstSize < 1) {
            FUZZ_CHECK(r == ORV_E_FALLBACK_TOO_SMALL);
        } else if (dstSize > total) {
            FUZZ_CHECK(r == total && dst[size_t(total)] == 0);
            FUZZ_CHECK(std::memcmp(dst.get(), full.data(), size_t(total)) == 0);
        } else {
            FUZZ_CHECK(r == ORV_E_FALLBACK_TOO_SMALL && dst[size_t(dstSize - 1)] == 0);
            const size_t kept = std::strlen(reinterpret_cast<const char*>(dst.get()));
            FUZZ_CHECK(std::memcmp(dst.get(), full.data(), kept) == 0);
        }
    }
    return 0;
}
