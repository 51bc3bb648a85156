// Fuzzes Arabic shaping both ways with random destination sizes: results stay in bounds, and a
// short destination holds a prefix of what a large one holds.
#include <cstring>
#include <memory>

#include "fuzz_common.h"

namespace {

using ShapeFn = int32_t (*)(unichar*, int32_t, const unichar*, int32_t, int32_t*);
using ShapeStrFn = int32_t (*)(unichar*, int32_t, const unichar*, int32_t*);

// Arabic letters, presentation forms, marks, joiners and some others.
std::vector<unichar> Text(FuzzedDataProvider& in) {
    std::vector<unichar> v = fuzz::Units(in, 48);
    for (unichar& u : v) {
        // The top two bits pick the group, and the rest choose within it: 0x4003 takes case 1,
        // 0x4003 % 0x8D is 0x1F, and the unit becomes 0xFE8F.
        switch (u >> 14) {
            case 0: u = unichar(0x0621 + u % 0x5A); break;      // letters, marks, digits
            case 1: u = unichar(0xFE70 + u % 0x8D); break;      // forms B
            case 2: u = unichar(0xFB50 + u % 0x9A); break;      // forms A
            default: {
                static const unichar other[] = {0x200C, 0x200D, 0x0020, 0x0640, 0x0644, 0x0627, 0x064B, 0x0041};
                u = other[u & 7];
            }
        }
    }
    // The loop also turns the closing zero into 0x0621, so the terminator has to be put back here.
    v.back() = 0;
    return v;
}

// Shapes the same text twice: first into a roomy buffer for a reference, then into one sized
// around the reference length.
void Counted(ShapeFn fn, const std::vector<unichar>& src, FuzzedDataProvider& in) {
    const int32_t n = int32_t(src.size() - 1);
    const int32_t big = 8 * n + 8;  // a form may give several letters and joiners
    std::vector<unichar> full(static_cast<size_t>(big));
    int32_t fullLen = -1;
    const int32_t r = fn(full.data(), big, src.data(), n, &fullLen);
    FUZZ_CHECK(r == ORV_OK && fullLen >= 0 && fullLen < big);
    // If the text used up the fuzzed bytes, this draw gives -2.
    const int32_t size = fuzz::DestSize(in, fullLen + 1);
    // The block holds exactly size units, so a sanitizer build catches any write past it.
    std::unique_ptr<unichar[]> dst(new unichar[size > 0 ? size : 0]);
    int32_t len = -1;
    const int32_t s = fn(dst.get(), size, src.data(), n, &len);
    FUZZ_CHECK(s == ORV_OK || s == ORV_E_BUFFER_TOO_SMALL);
    if (size < 1) {
        FUZZ_CHECK(s == ORV_E_BUFFER_TOO_SMALL && len == 0);
        return;
    }
    FUZZ_CHECK(len >= 0 && len <= size && len <= fullLen);
    FUZZ_CHECK(std::memcmp(dst.get(), full.data(), size_t(len) * sizeof(unichar)) == 0);
    // Success needs a spare unit after the text: with fullLen 5, size 5 must report too small and
    // size 6 may succeed.
    if (s == ORV_OK) FUZZ_CHECK(len == fullLen && len < size);
}

// There is no reference pass here, so the size is drawn around a guess from n, and only bounds and
// termination are checked.
void Terminated(ShapeStrFn fn, const std::vector<unichar>& src, FuzzedDataProvider& in) {
    const int32_t n = int32_t(src.size() - 1);
    const int32_t size = fuzz::DestSize(in, 3 * n + 2);
    std::unique_ptr<unichar[]> dst(new unichar[size > 0 ? size : 0]);
    int32_t len = -1;
    const int32_t s = fn(dst.get(), size, src.data(), &len);
    FUZZ_CHECK(s == ORV_OK || s == ORV_E_BUFFER_TOO_SMALL);
    // With no units in dst, the terminator checks below would read outside it.
    if (size < 1) return;
    FUZZ_CHECK(len >= 0 && len <= size);
    // A short buffer must be terminated too. If len equals size, the zero is expected in the last
    // unit: size 4 and len 4 look at dst[3].
    if (s == ORV_OK) FUZZ_CHECK(len < size && dst[len] == 0);
    else FUZZ_CHECK(dst[len < size ? len : size - 1] == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    const int which = in.ConsumeIntegralInRange<int>(0, 3);
    std::vector<unichar> src = Text(in);
    switch (which) {
        case 0: Counted(uniarbsn_DataToPosShape, src, in); break;
        case 1: Counted(uniarbsn_DataToBaseForm, src, in); break;
        case 2: Terminated(uniarbsn_ToPosShape, src, in); break;
        default: Terminated(uniarbsn_ToBaseForm, src, in); break;
    }
    return 0;
}
