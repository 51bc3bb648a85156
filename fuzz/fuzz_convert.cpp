// Fuzzes every encoder and decoder behind conversion handles: every identifier with a record or a
// shipped table, random settings and destination sizes, all four string forms and the one-character
// forms, checking the conversion contract (bounds, terminator, written, stop position). Half the
// decoder sources end at an unreadable page, so that a read past the terminator faults.
#include <memory>

#include "fuzz_common.h"

namespace {

bool IsConvStatus(int32_t st) {
    return st == ORV_OK || st == ORV_E_CONV_TOO_SMALL || st == ORV_E_CONV_SUBSTITUTED ||
           st == ORV_E_CONV_MALFORMED || st == ORV_E_CONV_FFFE || st == ORV_E_CONV_MULTI_UNIT ||
           st == ORV_E_CONV_TOO_SMALL_UNCONV;
}

// The contract of one string conversion; unitsIn counts the source up to its terminator.
template <typename Out, typename In>
void CheckResult(int32_t st, int32_t dstSize, const Out* dst, int32_t written, const In* src,
                 const In* stop, size_t unitsIn) {
    FUZZ_CHECK(IsConvStatus(st));
    if (dstSize < 1) {
        FUZZ_CHECK(st == ORV_E_CONV_TOO_SMALL && written == 0 && stop == src);
        return;
    }
    FUZZ_CHECK(written >= 1 && written <= dstSize);
    FUZZ_CHECK(dst[written - 1] == 0);
    FUZZ_CHECK(stop >= src && stop <= src + unitsIn);
    if (st == ORV_OK || st == ORV_E_CONV_SUBSTITUTED) {
        // Not stopped: the source was read to its end (unless told to stop at an unconvertible).
        if (st == ORV_OK) FUZZ_CHECK(stop == src + unitsIn);
    }
    if (st == ORV_E_CONV_TOO_SMALL) FUZZ_CHECK(stop < src + unitsIn);
}

void ToS(UniconvHandle* h, FuzzedDataProvider& in) {
    std::vector<unichar> src = fuzz::Units(in, 96);
    const int32_t n = int32_t(src.size() - 1);
    int32_t factor = 4;
    const int32_t dstSize = fuzz::DestSize(in, n * factor + 1);
    std::unique_ptr<uint8_t[]> dst(new uint8_t[dstSize > 0 ? dstSize : 0]);
    int32_t written = -7;
    const unichar* stop = nullptr;
    int32_t st;
    if (in.ConsumeBool()) {
        st = uniconv_unistreamToS(h, dst.get(), dstSize, src.data(), &stop, &written);
    } else {
        st = uniconv_unistrToS(h, dst.get(), dstSize, src.data(), &written);
        stop = nullptr;
    }
    if (stop) {
        CheckResult(st, dstSize, dst.get(), written, src.data(), stop, size_t(n));
    } else {
        FUZZ_CHECK(IsConvStatus(st));
        if (dstSize >= 1) FUZZ_CHECK(written >= 1 && written <= dstSize && dst[written - 1] == 0);
    }
}

void FromS(UniconvHandle* h, FuzzedDataProvider& in) {
    std::vector<uint8_t> bytes = fuzz::Bytes(in, 192);
    const int32_t n = int32_t(bytes.size() - 1);
    // Half the sources end, terminator last, at an unreadable page.
    static fuzz::PageEnd page(4096);
    const bool atPageEnd = in.ConsumeBool();
    const uint8_t* src = atPageEnd ? page.Place(bytes) : bytes.data();
    const int32_t dstSize = fuzz::DestSize(in, n + 1);
    std::unique_ptr<unichar[]> dst(new unichar[dstSize > 0 ? dstSize : 0]);
    int32_t written = -7;
    const uint8_t* stop = nullptr;
    int32_t st;
    if (in.ConsumeBool()) {
        st = uniconv_unistreamFromS(h, dst.get(), dstSize, src, &stop, &written);
        CheckResult(st, dstSize, dst.get(), written, src, stop, size_t(n));
    } else {
        st = uniconv_unistrFromS(h, dst.get(), dstSize, src, &written);
        FUZZ_CHECK(IsConvStatus(st));
        if (dstSize >= 1) FUZZ_CHECK(written >= 1 && written <= dstSize && dst[written - 1] == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::UseDataTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const std::vector<int32_t>& ids = fuzz::CharsetIds();
    const int32_t id = ids[in.ConsumeIntegralInRange<size_t>(0, ids.size() - 1)];
    UniconvHandle* h = reinterpret_cast<UniconvHandle*>(1);
    const int32_t got = uniconv_HandleGet(id, &h);
    if (got != ORV_OK) {
        FUZZ_CHECK(h == nullptr);
        return 0;
    }
    FUZZ_CHECK(h != nullptr);
    if (in.ConsumeBool()) FUZZ_CHECK(uniconv_SetProperties(h, in.ConsumeIntegral<uint8_t>()) == ORV_OK);
    if (in.ConsumeBool()) FUZZ_CHECK(uniconv_SetSubstituteChar(h, in.ConsumeIntegral<uint8_t>()) == ORV_OK);
    if (in.ConsumeBool())
        FUZZ_CHECK(uniconv_SetDBCSSubstituteChar(h, in.ConsumeIntegral<uint16_t>()) == ORV_OK);
    int32_t factor = 0, type = 0;
    FUZZ_CHECK(uniconv_GetExpansionFactor(h, &factor) == ORV_OK);
    FUZZ_CHECK(uniconv_GetEncodingType(h, &type) == ORV_OK);

    for (int round = in.ConsumeIntegralInRange<int>(1, 3); round > 0 && in.remaining_bytes(); --round) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
            case 0: ToS(h, in); break;
            case 1: FromS(h, in); break;
            case 2: {
                uint8_t out[8] = {0};
                uniconv_unicodeToC(h, out, in.ConsumeIntegral<uint32_t>());
                break;
            }
            default: {
                unichar out[8] = {0};
                uniconv_unicodeFromC(h, out, in.ConsumeIntegral<uint32_t>());
                break;
            }
        }
    }
    FUZZ_CHECK(uniconv_HandleFree(h) == ORV_OK);
    return 0;
}
