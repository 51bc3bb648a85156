// Fuzzes the handle-free conversions: the printable rendering (a short destination holds a prefix
// of what a large one holds, and the text is printable ASCII when escaping), the plain 8-bit pair
// (its round trip gives Latin-1 text back) and the expansion query between identifiers.
#include <cstring>
#include <memory>

#include "fuzz_common.h"

// One of three checks runs per input, on text drawn before the branch, though the expansion query
// ignores that text. The printable check renders once with ample room and uses that result as the
// reference for a second call with a fuzzed size. The 8-bit check narrows the text, widens it
// again and compares unit by unit with the source.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 2);
    std::vector<unichar> src = fuzz::Units(in, 64);
    const int32_t n = int32_t(src.size() - 1);
    if (which == 0) {
        const int32_t escape = in.ConsumeIntegralInRange<int32_t>(0, 2);
        // Six bytes per unit plus the terminator, so 10 units get 61 bytes and this call has to
        // succeed.
        std::vector<uint8_t> full(size_t(n) * 6 + 1);
        const int32_t r = uniconv_ToPrintable(full.data(), int32_t(full.size()), src.data(), escape);
        FUZZ_CHECK(r == ORV_OK);
        const size_t len = std::strlen(reinterpret_cast<const char*>(full.data()));
        FUZZ_CHECK(len < full.size());
        if (escape)
            for (size_t i = 0; i < len; ++i) FUZZ_CHECK(full[i] >= 0x20 && full[i] < 0x7F);
        const int32_t dstSize = fuzz::DestSize(in, int32_t(len) + 1);
        std::unique_ptr<uint8_t[]> dst(new uint8_t[dstSize > 0 ? dstSize : 0]);
        const int32_t s = uniconv_ToPrintable(dst.get(), dstSize, src.data(), escape);
        if (dstSize < 1) {
            FUZZ_CHECK(s == ORV_E_CONV_BAD_DEST);
            return 0;
        }
        FUZZ_CHECK(s == ORV_OK || s == ORV_E_CONV_TOO_SMALL);
        FUZZ_CHECK(std::memchr(dst.get(), 0, size_t(dstSize)) != nullptr);
        const size_t got = std::strlen(reinterpret_cast<const char*>(dst.get()));
        FUZZ_CHECK(got <= len && std::memcmp(dst.get(), full.data(), got) == 0);
        // The whole text is demanded only if its terminator fits too: with len 10, a dstSize of 11
        // must succeed, while 10 may fall short.
        if (size_t(dstSize) > len) FUZZ_CHECK(s == ORV_OK && got == len);
    } else if (which == 1) {
        const bool latin = in.ConsumeBool();
        if (latin)
            for (unichar& u : src)
                if (u > 0xFF) u &= 0xFF;
        // Masking can produce zero (0x0100 becomes 0), which would end the text early and make n
        // wrong. The loop also overwrites the terminator, hence the next line restores it.
        for (unichar& u : src)
            if (u == 0) u = 1;
        src.back() = 0;
        const int32_t maxChars = in.ConsumeIntegralInRange<int32_t>(0, n + 2);
        // maxChars does not count the terminator, so the buffer has one byte more.
        std::unique_ptr<uint8_t[]> narrow(new uint8_t[size_t(maxChars) + 1]);
        const int32_t r = uniconv_ToASCII(narrow.get(), maxChars, src.data());
        FUZZ_CHECK(r == ORV_OK || r == ORV_E_CONV_TOO_SMALL || r == ORV_E_CONV_SUBSTITUTED);
        const size_t kept = std::strlen(reinterpret_cast<const char*>(narrow.get()));
        FUZZ_CHECK(kept == size_t(std::min(maxChars, n)));
        // For text not forced to Latin-1 the first comparison always holds, leaving substitution
        // allowed but not a size failure.
        if (maxChars >= n) FUZZ_CHECK(r == (latin ? ORV_OK : r) && r != ORV_E_CONV_TOO_SMALL);
        std::unique_ptr<unichar[]> wide(new unichar[kept + 1]);
        FUZZ_CHECK(uniconv_FromASCII(wide.get(), int32_t(kept), narrow.get()) == ORV_OK);
        // A unit above 0xFF comes back as the substitute: 0x4E00 returns as 0x1A.
        for (size_t i = 0; i < kept; ++i)
            FUZZ_CHECK(wide[i] == (src[i] <= 0xFF ? src[i] : 0x1A));
        FUZZ_CHECK(wide[kept] == 0);
    } else {
        const std::vector<int32_t>& ids = fuzz::CharsetIds();
        const int32_t from = ids[in.ConsumeIntegralInRange<size_t>(0, ids.size() - 1)];
        // Half the targets are arbitrary numbers, so unknown identifiers are tried too; out is
        // examined only on success.
        const int32_t to = in.ConsumeBool() ? ids[in.ConsumeIntegralInRange<size_t>(0, ids.size() - 1)]
                                            : in.ConsumeIntegral<int32_t>();
        int32_t out = -99;
        const int32_t r = uniconv_GetExpansion(from, to, &out);
        if (r == ORV_OK) FUZZ_CHECK(out >= 0 && out <= 8);
    }
    return 0;
}
