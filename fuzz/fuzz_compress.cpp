// Fuzzes both compressors: their expanders on arbitrary input (exactly sized buffers, so a read or
// write past the caller's string is caught) and the compress/expand round trip, which must give the
// source back.
#include <cstring>
#include <memory>

#include "fuzz_common.h"

namespace {

// The source as a heap block of exactly its units and terminator.
std::unique_ptr<unichar[]> Exact(const std::vector<unichar>& v) {
    std::unique_ptr<unichar[]> p(new unichar[v.size()]);
    std::memcpy(p.get(), v.data(), v.size() * sizeof(unichar));
    return p;
}

void CompactExpand(FuzzedDataProvider& in) {
    std::vector<unichar> v = fuzz::Units(in, 96);
    // Let markers appear often, they are what the format hangs on.
    for (unichar& u : v)
        if (u == 0x2020 || (u & 0xFF) == 0xFF) u = 0xFFFF;
    v.back() = 0;
    // A run outside block 0 may hold 0x0000 as packed data, so a run cut by the terminator cannot
    // be told from a complete one: the expander may read up to one run past it (header and 128
    // packed units), which the zero padding provides. Anything further is caught.
    v.insert(v.end(), 129, 0);
    auto src = Exact(v);
    const int32_t len = unicmprs_strLength(src.get());
    FUZZ_CHECK(len >= 1);
    const int32_t dstSize = fuzz::DestSize(in, len);
    std::unique_ptr<unichar[]> dst(new unichar[dstSize > 0 ? dstSize : 0]);
    const unichar* err = nullptr;
    const int32_t r = unicmprs_strExpand(dst.get(), dstSize, src.get(), &err);
    FUZZ_CHECK(r == -1 || r == -2 || (r >= 1 && r <= dstSize && dst[r - 1] == 0));
    if (r < 0 && dstSize >= 1) FUZZ_CHECK(err >= src.get() && err < src.get() + v.size());
    unicmprs_strIsCompressed(src.get());
}

void CompactRoundTrip(FuzzedDataProvider& in) {
    std::vector<unichar> v = fuzz::Units(in, 400);
    // Mostly one or two blocks, so that runs form.
    const unichar block = unichar(in.ConsumeIntegral<uint8_t>() << 8);
    for (unichar& u : v)
        if (u && (u & 0x8000)) u = unichar(block | (u & 0xFF));
    for (unichar& u : v)
        if (u == 0xFFFF || u == 0) u = 0xFFFE;
    v.back() = 0;
    auto src = Exact(v);
    const int32_t cap = fuzz::DestSize(in, int32_t(v.size()));
    std::unique_ptr<unichar[]> packed(new unichar[cap > 0 ? cap : 0]);
    const unichar* err = nullptr;
    const int32_t c = unicmprs_strCompress(packed.get(), cap, src.get(), &err);
    if (c < 0) {
        FUZZ_CHECK(c == -1 && err >= src.get() && err < src.get() + v.size());
        return;
    }
    FUZZ_CHECK(c >= 1 && c <= cap && c <= int32_t(v.size()));
    FUZZ_CHECK(unicmprs_strLength(packed.get()) == int32_t(v.size()));
    std::vector<unichar> back(v.size());
    const int32_t e = unicmprs_strExpand(back.data(), int32_t(back.size()), packed.get(), &err);
    FUZZ_CHECK(e == int32_t(v.size()));
    FUZZ_CHECK(std::memcmp(back.data(), v.data(), v.size() * sizeof(unichar)) == 0);

    // In place gives the same units.
    auto inPlace = Exact(v);
    unichar* perr = nullptr;
    const uint32_t ip = unicmprs_strCompressInPlace(inPlace.get(), &perr);
    FUZZ_CHECK(int32_t(ip) == c);
    FUZZ_CHECK(std::memcmp(inPlace.get(), packed.get(), size_t(c) * sizeof(unichar)) == 0);
}

void RcsuExpand(FuzzedDataProvider& in) {
    const bool counted = in.ConsumeBool();
    std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 160));
    // The terminated form ends in two or three zero bytes (the coded U+0000 and one more), and a
    // zero byte inside a quote or a pair is data, so readers may look that far past the first one.
    if (!counted) bytes.insert(bytes.end(), 3, 0);
    std::unique_ptr<uint8_t[]> src(new uint8_t[bytes.size()]);
    if (!bytes.empty()) std::memcpy(src.get(), bytes.data(), bytes.size());
    const int32_t dstSize = fuzz::DestSize(in, int32_t(bytes.size()) + 1);
    std::unique_ptr<unichar[]> dst(new unichar[dstSize > 0 ? dstSize : 0]);
    const uint8_t* err = nullptr;
    if (counted) {
        const int32_t r = unircsu_dataExpand(dst.get(), dstSize, src.get(), int32_t(bytes.size()), &err);
        FUZZ_CHECK(r >= -4 && r < (dstSize > 0 ? dstSize : 1));
        if (r < 0) FUZZ_CHECK(err >= src.get() && err <= src.get() + bytes.size());
    } else {
        const int32_t r = unircsu_strExpand(dst.get(), dstSize, src.get(), &err);
        FUZZ_CHECK(r >= -4 && r <= (dstSize > 0 ? dstSize : 0));
        if (r > 0) FUZZ_CHECK(dst[r - 1] == 0);
        const int32_t len = unircsu_strLength(src.get());
        FUZZ_CHECK(len >= 1);
        if (r > 0) FUZZ_CHECK(len == r);
    }
}

void RcsuRoundTrip(FuzzedDataProvider& in) {
    std::vector<unichar> v = fuzz::Units(in, 200);
    // Draw from a few scripts so that windows, quotes and Unicode mode all occur.
    static const unichar bases[] = {0x0000, 0x0080, 0x0400, 0x0530, 0x0F40, 0x3040, 0x3130, 0x4E00,
                                    0x7A00, 0xE000, 0xEF80, 0xFF60, 0xAC00, 0xD800, 0xFF80};
    for (unichar& u : v) {
        if (!u) continue;
        if (u & 0x8000) u = unichar(bases[(u >> 8) % 15] + (u & 0x7F));
        if (u == 0xFFFE || u == 0xFFFF || u == 0) u = 0x41;
    }
    v.back() = 0;
    const int32_t n = int32_t(v.size() - 1);
    const int32_t cap = fuzz::DestSize(in, 3 * n + 8);
    std::unique_ptr<uint8_t[]> packed(new uint8_t[cap > 0 ? cap : 0]);
    const unichar* err = nullptr;
    const bool counted = in.ConsumeBool();
    auto src = Exact(v);
    const int32_t c = counted ? unircsu_dataCompress(packed.get(), cap, src.get(), n, &err)
                              : unircsu_strCompress(packed.get(), cap, src.get(), &err);
    if (c < 0) {
        FUZZ_CHECK(c == -1);
        FUZZ_CHECK(err >= src.get() && err <= src.get() + n);
        return;
    }
    FUZZ_CHECK(c == 0 || c < cap || (!counted && c <= cap));
    std::vector<unichar> back(v.size() + 1);
    const uint8_t* berr = nullptr;
    if (counted) {
        const int32_t e = unircsu_dataExpand(back.data(), int32_t(back.size()), packed.get(), c, &berr);
        FUZZ_CHECK(e == n);
        FUZZ_CHECK(std::memcmp(back.data(), v.data(), size_t(n) * sizeof(unichar)) == 0);
    } else {
        const int32_t e = unircsu_strExpand(back.data(), int32_t(back.size()), packed.get(), &berr);
        FUZZ_CHECK(e == n + 1);
        FUZZ_CHECK(std::memcmp(back.data(), v.data(), v.size() * sizeof(unichar)) == 0);
        FUZZ_CHECK(unircsu_strLength(packed.get()) == n + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: CompactExpand(in); break;
        case 1: CompactRoundTrip(in); break;
        case 2: RcsuExpand(in); break;
        default: RcsuRoundTrip(in); break;
    }
    return 0;
}
