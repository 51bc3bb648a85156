// Fuzzes the four normalization forms with random destination sizes, and checks what any correct
// normalizer gives: decomposed forms are fixed points, composing after decomposing changes
// nothing, text that passes the quick form-C test is already in form C; a call fails exactly when
// the result does not fit, and what it stored and the rest from its stop make the whole result.
// The counted calls also read text that ends at an unreadable page, for the block kernels.
#include <cstring>
#include <memory>

#include "fuzz_common.h"

namespace {

// Normalizes into a buffer that is surely large enough; false when the call did not succeed.
bool Normalize(const std::vector<unichar>& src, int32_t form, std::vector<unichar>& out) {
    const size_t n = src.size() - 1;
    out.assign(n * 18 + 2, 0xBEEF);
    int32_t len = -1;
    const unichar* stop = nullptr;
    const int32_t r = unictfrm_Normalize(out.data(), int32_t(out.size()), src.data(), &len, &stop, form);
    FUZZ_CHECK(r == ORV_OK);
    FUZZ_CHECK(len >= 0 && size_t(len) < out.size() && out[size_t(len)] == 0);
    out.resize(size_t(len));
    out.push_back(0);
    return true;
}

// The text with a few combining marks, jamo and Hangul syllables mixed in.
std::vector<unichar> Text(FuzzedDataProvider& in) {
    std::vector<unichar> v = fuzz::Units(in, 48);
    static const unichar pool[] = {0x0300, 0x0301, 0x0308, 0x0323, 0x0327, 0x0345, 0x05B0, 0x093C,
                                   0x0F71, 0x0F72, 0x1100, 0x1161, 0x11A8, 0xAC00, 0x0041, 0x0061,
                                   0x00C5, 0x212B, 0x0B47, 0x0B3E, 0x0CC6, 0x0CC2, 0x0CD5, 0x3099,
                                   0x304B, 0xFB01, 0xD834, 0xDD5E, 0xDD65, 0x1E0B, 0x03B1, 0x0313};
    for (unichar& u : v)
        if (u >= 0xE000 && u < 0xF800) u = pool[u & 31];
    // now and then repeated, so that runs cross the copy path's 64-unit looks at the text
    v.pop_back();
    const size_t once = v.size();
    for (int copies = in.ConsumeIntegralInRange<int>(1, 4); --copies > 0;) v.insert(v.end(), v.begin(), v.begin() + long(once));
    v.push_back(0);
    return v;
}

void Bounded(FuzzedDataProvider& in, const std::vector<unichar>& src, int32_t form) {
    const int32_t n = int32_t(src.size() - 1);
    const int32_t dstSize = fuzz::DestSize(in, n * 3 + 1);
    std::unique_ptr<unichar[]> dst(new unichar[dstSize > 0 ? dstSize : 0]);
    int32_t len = -1;
    const unichar* stop = nullptr;
    const bool counted = in.ConsumeBool();
    const int32_t r = counted
        ? unictfrm_DataNormalize(dst.get(), dstSize, src.data(), n, &len, &stop, form)
        : unictfrm_Normalize(dst.get(), dstSize, src.data(), &len, &stop, form);
    if (form < 1 || form > 4) {
        FUZZ_CHECK(r == ORV_E_BAD_VARIANT || (dstSize <= 0 && r == ORV_E_BUFFER_TOO_SMALL));
        return;
    }
    FUZZ_CHECK(r == ORV_OK || r == ORV_E_BUFFER_TOO_SMALL);
    if (dstSize <= 0) {
        FUZZ_CHECK(r == ORV_E_BUFFER_TOO_SMALL);
        return;
    }
    FUZZ_CHECK(len >= 0 && len <= dstSize);
    std::vector<unichar> full;
    Normalize(src, form, full);
    const int32_t fullLen = int32_t(full.size() - 1);
    FUZZ_CHECK((r == ORV_OK) == (counted ? fullLen <= dstSize : fullLen < dstSize));
    if (r == ORV_OK) {
        if (!counted) FUZZ_CHECK(len < dstSize && dst[len] == 0);
        FUZZ_CHECK(len == fullLen && std::memcmp(dst.get(), full.data(), size_t(len) * sizeof(unichar)) == 0);
    } else {
        FUZZ_CHECK(stop >= src.data() && stop <= src.data() + n);
        std::vector<unichar> rest(stop, src.data() + n + 1), restOut;
        Normalize(rest, form, restOut);
        std::vector<unichar> joined(dst.get(), dst.get() + len);
        joined.insert(joined.end(), restOut.begin(), restOut.end());
        FUZZ_CHECK(joined == full);
    }
}

// The counted calls on the text placed against an unreadable page give the same results.
void AtPageEnd(const std::vector<unichar>& src, int32_t form, const std::vector<unichar>& expected) {
    static fuzz::PageEnd page(4096);
    const int32_t n = int32_t(src.size() - 1);
    const unichar* at = static_cast<const unichar*>(page.Place(src.data(), size_t(n) * sizeof(unichar)));
    std::vector<unichar> out(size_t(n) * 18 + 2);
    int32_t len = -1;
    const unichar* stop = nullptr;
    FUZZ_CHECK(unictfrm_DataNormalize(out.data(), int32_t(out.size()), at, n, &len, &stop, form) == ORV_OK);
    FUZZ_CHECK(len == int32_t(expected.size() - 1) &&
               std::memcmp(out.data(), expected.data(), size_t(len) * sizeof(unichar)) == 0);
    FUZZ_CHECK(unictfrm_IsFormCData(at, n) == unictfrm_IsFormC(src.data()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int32_t form = in.ConsumeIntegralInRange<int32_t>(0, 5);
    std::vector<unichar> src = Text(in);
    Bounded(in, src, form);
    unictfrm_GetCombiningClass(src.data());
    const int32_t quickC = unictfrm_IsFormC(src.data());
    FUZZ_CHECK(quickC == 0 || quickC == 1);
    if (form < 1 || form > 4) return 0;

    std::vector<unichar> once, twice, viaD;
    Normalize(src, form, once);
    AtPageEnd(src, form, once);
    Normalize(once, form, twice);
    if (form == UNICTFRM_NFD || form == UNICTFRM_NFKD) FUZZ_CHECK(once == twice);
    // Composition works on the decomposed text, so composing the decomposed form is the same.
    if (form == UNICTFRM_NFC || form == UNICTFRM_NFKC) {
        std::vector<unichar> d;
        Normalize(src, form == UNICTFRM_NFC ? UNICTFRM_NFD : UNICTFRM_NFKD, d);
        Normalize(d, form, viaD);
        FUZZ_CHECK(viaD == once);
    }
    if (quickC == 1 && form == UNICTFRM_NFC) FUZZ_CHECK(once == src);
    return 0;
}
