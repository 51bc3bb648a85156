// Fuzzes both compressors: their expanders on arbitrary input (exactly sized buffers, so a read or
// write past the caller's string is caught), the compress/expand round trip, which must give the
// source back, and the kernels of both compressors against their portable twins on units that
// end at an unreadable page.
#include <cstring>
#include <memory>

#include "compress/kernels/cmprs_compress.h"
#include "compress/kernels/cmprs_expand.h"
#include "compress/kernels/rcsu_decode.h"
#include "compress/kernels/rcsu_encode.h"
#include "frame/cpu.h"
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

// Each stretch kernel of the RCSU coder the processor can run, from every start, against its
// portable twin: the units done, whether the window was used, what the raw form's source holds,
// and what they wrote.
void RcsuKernels(FuzzedDataProvider& in) {
#if ORV_X86_KERNELS
    if (!(orv::CpuFeaturesDetected() & orv::kCpuSse2)) return;
    static fuzz::PageEnd region(1024);
    static const uint32_t windows[] = {0x0080, 0x0400, 0x0530, 0x3040, 0xE000, 0xEFF0, 0xFF60, 0xFF80};
    const uint32_t w = windows[in.ConsumeIntegralInRange<size_t>(0, 7)];
    std::vector<unichar> v = fuzz::Units(in, 200);
    // Bias toward the units a stretch takes, so that whole blocks of eight pass.
    for (unichar& u : v)
        if ((u & 0xC000) == 0x4000) u = unichar((u & 0x100) ? 0x20 + (u & 0x5F) : w + (u & 0x7F));
    const unichar* s = region.Place(v);
    const int32_t n = int32_t(v.size());
    std::vector<uint8_t> ref(2 * size_t(n) + 2), got(2 * size_t(n) + 2);
    for (int32_t from = 0; from < n; ++from) {
        const int32_t count = n - from;
        bool refUsed = false, gotUsed = false;
        const int32_t r = orv::rcsu::SingleBytesPortable(s + from, count, w, ref.data(), &refUsed);
        const int32_t g = orv::rcsu::SingleBytesSse2(s + from, count, w, got.data(), &gotUsed);
        FUZZ_CHECK(r == g && refUsed == gotUsed && std::memcmp(ref.data(), got.data(), size_t(r)) == 0);
        // The pairs read one successor past count: the last unit is that successor.
        const int32_t p = orv::rcsu::PairsPortable(s + from, count - 1, w, ref.data());
        const int32_t q = orv::rcsu::PairsSse2(s + from, count - 1, w, got.data());
        FUZZ_CHECK(p == q && std::memcmp(ref.data(), got.data(), 2 * size_t(p)) == 0);
        const uint32_t h = orv::rcsu::RawPairsPortable(s + from, count, ref.data());
        const uint32_t k = orv::rcsu::RawPairsSse2(s + from, count, got.data());
        FUZZ_CHECK(h == k && std::memcmp(ref.data(), got.data(), 2 * size_t(count)) == 0);
    }
    // The expander's stretches over the same memory taken as stream bytes ending at the guard.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(s);
    std::vector<unichar> dref(2 * size_t(n)), dgot(2 * size_t(n));
    for (int32_t from = 0; from < 2 * n; ++from) {
        const int32_t count = 2 * n - from;
        const int32_t r = orv::rcsu::DecodeBytesPortable(b + from, count, w, dref.data());
        const int32_t g = orv::rcsu::DecodeBytesSse2(b + from, count, w, dgot.data());
        FUZZ_CHECK(r == g && std::memcmp(dref.data(), dgot.data(), size_t(r) * sizeof(unichar)) == 0);
        const int32_t p = orv::rcsu::DecodePairsPortable(b + from, count / 2, dref.data());
        const int32_t q = orv::rcsu::DecodePairsSse2(b + from, count / 2, dgot.data());
        FUZZ_CHECK(p == q && std::memcmp(dref.data(), dgot.data(), size_t(p) * sizeof(unichar)) == 0);
    }
#else
    (void)in;
#endif
}

// The compact compressor's scans from every start: the end (the last unit, at the guard, is a
// terminator or a marker), the groups with short runs, long runs, and the expansion of runs.
void CompactKernels(FuzzedDataProvider& in) {
#if ORV_X86_KERNELS
    if (!(orv::CpuFeaturesDetected() & orv::kCpuSse2)) return;
    static fuzz::PageEnd region(1024);
    std::vector<unichar> v = fuzz::Units(in, 200);
    // Few blocks, so that groups of every length form.
    for (unichar& u : v)
        if (u & 0x8000) u = unichar((u & 0x0300) | (u & 0xFF));
    v.back() = in.ConsumeBool() ? 0xFFFF : 0;
    const unichar* s = region.Place(v);
    const uint32_t n = uint32_t(v.size());
    std::vector<unichar> ref(n), got(n);
    for (uint32_t from = 0; from < n; ++from) {
        FUZZ_CHECK(orv::cmprs::FindEndPortable(s + from) == orv::cmprs::FindEndSse2(s + from));
        uint32_t refWritten = 0, gotWritten = 0;
        const uint32_t r = orv::cmprs::SpanPortable(s + from, n - from, ref.data(), &refWritten);
        const uint32_t g = orv::cmprs::SpanSse2(s + from, n - from, got.data(), &gotWritten);
        FUZZ_CHECK(r == g && refWritten == gotWritten);
        FUZZ_CHECK(std::memcmp(ref.data(), got.data(), refWritten * sizeof(unichar)) == 0);
        const uint32_t p = orv::cmprs::PackRunPortable(s + from, n - from, s[from], ref.data());
        const uint32_t q = orv::cmprs::PackRunSse2(s + from, n - from, s[from], got.data());
        FUZZ_CHECK(p == q && std::memcmp(ref.data(), got.data(), p / 2 * sizeof(unichar)) == 0);
        ref.assign(n, 0x5555);
        got.assign(n, 0x5555);
        const uint32_t l = orv::cmprs::LiteralsPortable(s + from, n - from, ref.data());
        const uint32_t m = orv::cmprs::LiteralsSse2(s + from, n - from, got.data());
        FUZZ_CHECK(l == m && ref == got);
        // The same units taken as packed units of a run, in a block of their own or in 0x00.
        std::vector<unichar> eref(2 * n), egot(2 * n);
        for (unichar high : {unichar(0x0000), unichar(s[from] & 0xFF00)}) {
            const uint32_t e = orv::cmprs::ExpandRunPortable(s + from, n - from, high, eref.data());
            const uint32_t f = orv::cmprs::ExpandRunSse2(s + from, n - from, high, egot.data());
            FUZZ_CHECK(e == f && std::memcmp(eref.data(), egot.data(), 2 * e * sizeof(unichar)) == 0);
        }
    }
#else
    (void)in;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: CompactExpand(in); break;
        case 1: CompactRoundTrip(in); break;
        case 2: RcsuExpand(in); break;
        case 3: RcsuRoundTrip(in); break;
        case 4: RcsuKernels(in); break;
        default: CompactKernels(in); break;
    }
    return 0;
}
