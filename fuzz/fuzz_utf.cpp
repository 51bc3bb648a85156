// Fuzzes the UTF-8 and UTF-32 transforms: decoding arbitrary bytes and values into destinations of
// random size, and the round trip UTF-16 -> UTF-8/UTF-32 -> UTF-16, which must give the text back;
// the vector kernels of the UTF-8 fast parts against their portable twins, on text at a page end.
#include <cstring>
#include <memory>

#include "conv/kernels/utf8_kernels.h"
#include "fuzz_common.h"

namespace {

using EncodeFastFn = orv::Utf8Progress (*)(const unichar*, uint8_t*, int32_t);
using DecodeFastFn = orv::Utf8Progress (*)(const uint8_t*, int32_t, unichar*, int32_t, bool*);

struct FastParts {
    uint32_t feature;
    EncodeFastFn encode;  // null: the level has no encoder kernel of its own
    // Must not be null: the decode loop calls it without the test that encode gets.
    DecodeFastFn decode;
};

// The kernels this processor runs.
std::vector<FastParts> Kernels() {
    std::vector<FastParts> out;
#if ORV_X86_KERNELS
    // A kernel is listed only when the processor reports its feature, since calling it elsewhere
    // could fault. Without x86 kernels the list stays empty, and only the portable twin's own
    // checks run.
    const uint32_t f = orv::CpuFeaturesDetected();
    if (f & orv::kCpuSse2) out.push_back({orv::kCpuSse2, &orv::Utf8EncodeFast_Sse2, &orv::Utf8DecodeFast_Sse2});
    if (f & orv::kCpuSsse3) out.push_back({orv::kCpuSsse3, &orv::Utf8EncodeFast_Ssse3, &orv::Utf8DecodeFast_Ssse3});
#endif
    return out;
}

// Same progress, same flag and same output as the twin, for text that ends at the guard page.
void KernelsMatchTwins(FuzzedDataProvider& in) {
    static const std::vector<FastParts> kernels = Kernels();
    static fuzz::PageEnd page(4096);
    if (in.ConsumeBool()) {
        const std::vector<unichar> src = fuzz::Units(in, 300);
        const auto* s = page.Place(src);
        // One unit needs at most 3 bytes (a pair takes 4 for two units), so the range runs from no
        // room to more than enough. Ten units and a terminator give size 11 and a room of up to
        // 41, where the text needs at most 30.
        const int32_t room = in.ConsumeIntegralInRange<int32_t>(0, int32_t(3 * src.size() + 8));
        // The extra element keeps data() usable when room is 0; the kernels are still told only
        // room.
        std::vector<uint8_t> want(size_t(room) + 1), got(size_t(room) + 1);
        const orv::Utf8Progress w = orv::Utf8EncodeFast_Portable(s, want.data(), room);
        // src.size() counts the terminator, so read may reach the terminator but not pass it.
        FUZZ_CHECK(w.written <= room && w.read < int32_t(src.size()));
        for (const FastParts& k : kernels) {
            if (!k.encode) continue;
            const orv::Utf8Progress g = k.encode(s, got.data(), room);
            FUZZ_CHECK(g.read == w.read && g.written == w.written);
            FUZZ_CHECK(std::memcmp(want.data(), got.data(), size_t(w.written)) == 0);
        }
    } else {
        const std::vector<uint8_t> src = fuzz::Bytes(in, 600);
        // Terminated, or counted with the budget's last byte at the guard.
        const bool counted = in.ConsumeBool();
        const int32_t avail = counted ? in.ConsumeIntegralInRange<int32_t>(0, int32_t(src.size() - 1)) : INT32_MAX;
        // In counted mode only avail bytes are placed, without the terminator, so a kernel that
        // reads past its budget touches the guard page instead of finding a 0.
        const auto* s = static_cast<const uint8_t*>(page.Place(src.data(), counted ? size_t(avail) : src.size()));
        const int32_t room = in.ConsumeIntegralInRange<int32_t>(0, int32_t(src.size() + 20));
        std::vector<unichar> want(size_t(room) + 1), got(size_t(room) + 1);
        bool wantOverlong = false;
        const orv::Utf8Progress w = orv::Utf8DecodeFast_Portable(s, avail, want.data(), room, &wantOverlong);
        FUZZ_CHECK(w.written <= room && w.read < int32_t(src.size()) && w.read <= avail);
        for (const FastParts& k : kernels) {
            // Cleared for each kernel, so that a flag set by one can't hide that the next failed
            // to set it.
            bool gotOverlong = false;
            const orv::Utf8Progress g = k.decode(s, avail, got.data(), room, &gotOverlong);
            FUZZ_CHECK(g.read == w.read && g.written == w.written && gotOverlong == wantOverlong);
            FUZZ_CHECK(std::memcmp(want.data(), got.data(), size_t(w.written) * sizeof(unichar)) == 0);
        }
    }
}

void DecodeUtf8(FuzzedDataProvider& in) {
    std::vector<uint8_t> src = fuzz::Bytes(in, 128);
    const int32_t n = int32_t(src.size() - 1);
    const int32_t dstSize = fuzz::DestSize(in, n + 2);
    std::unique_ptr<unichar[]> dst(new unichar[dstSize > 0 ? dstSize : 0]);
    const uint8_t* stop = nullptr;
    int32_t r;
    if (in.ConsumeBool()) {
        // The budget runs from a negative value to n + 1, which just covers the terminator and so
        // stays inside src.
        r = uniutf8_unistrNFromUTF8(dst.get(), dstSize, src.data(), in.ConsumeIntegralInRange<int32_t>(-1, n + 1), &stop);
    } else {
        r = uniutf8_unistrFromUTF8(dst.get(), dstSize, src.data(), &stop);
    }
    // -3 and -4 are the "no successor" results of uniutf8_nextChar and must not come from a string
    // decoder.
    FUZZ_CHECK(r >= -5 && r != -3 && r != -4);
    if (dstSize < 1) {
        FUZZ_CHECK(r == -2);
        return;
    }
    // r leaves out the terminator, so the terminator sits at index r and r itself must be below
    // dstSize.
    if (r >= 0) FUZZ_CHECK(r < dstSize && dst[r] == 0);
    if (stop) FUZZ_CHECK(stop >= src.data() && stop <= src.data() + n);

    uint8_t one[8];
    std::memcpy(one, src.data(), std::min<size_t>(src.size(), 8));
    // Ends the copy when src fills all 8 bytes; a shorter src brings its own 0.
    one[7] = 0;
    unichar out[4] = {0};
    int32_t c = uniutf8_unicodeFromUTF8(out, one);
    FUZZ_CHECK(c == -1 || c == -5 || (c >= 1 && c <= 3));
    int32_t s = uniutf8_synchUTF8(one);
    // The 0 in one[7] counts as a character start, so seven continuation bytes before it give the
    // largest distance, 7.
    FUZZ_CHECK(s >= -1 && s <= 7);
    uint8_t next[8];
    int32_t nx = uniutf8_nextChar(next, in.ConsumeIntegralInRange<uint32_t>(0, 8), one);
    FUZZ_CHECK(nx >= -4 && nx <= 7);
}

void RoundTripUtf8(FuzzedDataProvider& in) {
    std::vector<unichar> src = fuzz::Units(in, 64);
    const int32_t n = int32_t(src.size() - 1);
    // Worst case: 3 bytes for each unit plus the terminator.
    const int32_t dstSize = fuzz::DestSize(in, 3 * n + 1);
    std::unique_ptr<uint8_t[]> mid(new uint8_t[dstSize > 0 ? dstSize : 0]);
    const unichar* stop = nullptr;
    int32_t r;
    const bool bounded = in.ConsumeBool();
    // Reaches one past the text's length, so that the terminator as well as the limit may end the
    // conversion; 0 converts nothing.
    uint32_t maxChars = bounded ? in.ConsumeIntegralInRange<uint32_t>(0, uint32_t(n) + 1) : 0;
    r = bounded ? uniutf8_unistrNToUTF8(mid.get(), dstSize, src.data(), maxChars, &stop)
                : uniutf8_unistrToUTF8(mid.get(), dstSize, src.data(), &stop);
    FUZZ_CHECK(r >= -2);
    if (dstSize < 1) {
        FUZZ_CHECK(r == -2);
        return;
    }
    FUZZ_CHECK(stop >= src.data() && stop <= src.data() + n);
    if (r < 0) {
        // A failed encode must still leave a terminated buffer. Its length isn't known here,
        // because r holds the error code, so the whole buffer is searched.
        FUZZ_CHECK(std::memchr(mid.get(), 0, size_t(dstSize)) != nullptr);
        return;
    }
    FUZZ_CHECK(r < dstSize && mid[r] == 0);
    // Every unit before the stop was encoded; decoding gives exactly those units back.
    const size_t units = size_t(stop - src.data());
    // The decoder wants 2 free units for a character and 3 for a pair, terminator included, so
    // this size can't cause a -2.
    std::vector<unichar> back(units + 2);
    const uint8_t* bstop = nullptr;
    int32_t b = uniutf8_unistrFromUTF8(back.data(), int32_t(back.size()), mid.get(), &bstop);
    // Equality also rules out -5, so the encoder may not produce overlong forms. Unpaired
    // surrogates survive too, as both directions keep their 3-byte form.
    FUZZ_CHECK(b == int32_t(units));
    FUZZ_CHECK(std::memcmp(back.data(), src.data(), units * sizeof(unichar)) == 0);
    // Without a character limit, success means that the whole text was read; with one, stopping
    // early is legitimate.
    if (!bounded) FUZZ_CHECK(units == size_t(n));
}

void RoundTripUtf32(FuzzedDataProvider& in) {
    std::vector<unichar> src = fuzz::Units(in, 64);
    const int32_t n = int32_t(src.size() - 1);
    // A pair becomes a single value, so n + 1 values hold any text with its terminator.
    const int32_t dstSize = fuzz::DestSize(in, n + 1);
    std::unique_ptr<uint32_t[]> mid(new uint32_t[dstSize > 0 ? dstSize : 0]);
    const unichar* stop = nullptr;
    int32_t r = uniutf32_unistrToUTF32(mid.get(), dstSize, src.data(), &stop);
    FUZZ_CHECK(r >= -2);
    // Unlike the UTF-8 encoder, this one terminates only on success, so there is nothing to check
    // after an unpaired surrogate (-1) or a full buffer (-2).
    if (r < 0) return;
    FUZZ_CHECK(r < dstSize && mid[r] == 0 && stop == src.data() + n);
    std::vector<unichar> back(size_t(n) + 2);
    const uint32_t* bstop = nullptr;
    int32_t b = uniutf32_unistrFromUTF32(back.data(), int32_t(back.size()), mid.get(), &bstop);
    FUZZ_CHECK(b == n);
    FUZZ_CHECK(std::memcmp(back.data(), src.data(), size_t(n) * sizeof(unichar)) == 0);
}

void DecodeUtf32(FuzzedDataProvider& in) {
    size_t count = in.ConsumeIntegralInRange<size_t>(0, 32);
    std::vector<uint32_t> src;
    // Stops once fewer than 4 bytes are left, so that an exhausted input doesn't add made-up
    // values.
    for (size_t i = 0; i < count && in.remaining_bytes() >= 4; ++i) {
        uint32_t v = in.ConsumeIntegral<uint32_t>();
        // Few raw 32-bit values lie within 0x10FFFF, and one above it ends the conversion. The
        // mask brings some into range, such as 0x9A01F600 to 0x1F600, while values from 0x110000
        // to 0x1FFFFF remain as errors.
        if (in.ConsumeBool()) v &= 0x1FFFFF;
        // A 0 would end the array early, so it becomes 1.
        src.push_back(v ? v : 1);
    }
    src.push_back(0);
    const int32_t dstSize = fuzz::DestSize(in, int32_t(2 * src.size() + 1));
    std::unique_ptr<unichar[]> dst(new unichar[dstSize > 0 ? dstSize : 0]);
    const uint32_t* stop = nullptr;
    int32_t r = uniutf32_unistrFromUTF32(dst.get(), dstSize, src.data(), &stop);
    FUZZ_CHECK(r >= -2);
    if (r >= 0) FUZZ_CHECK(r < dstSize && dst[r] == 0);
    unichar three[3];
    uniutf32_unicodeFromUTF32(three, src[0]);
    uint32_t one = 0;
    // The values are cut to 16 bits, which can form valid pairs as well as broken ones. The final
    // 0 keeps a unit readable after a high surrogate.
    unichar pair[3] = {unichar(src[0]), unichar(src.size() > 1 ? src[1] : 0), 0};
    uniutf32_unicodeToUTF32(&one, pair);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // Changing this range maps stored inputs to other cases, so a saved input may no longer reach
    // the transform it was found with.
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: DecodeUtf8(in); break;
        case 1: RoundTripUtf8(in); break;
        case 2: RoundTripUtf32(in); break;
        case 3: KernelsMatchTwins(in); break;
        default: DecodeUtf32(in); break;
    }
    return 0;
}
