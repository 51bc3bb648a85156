// Shift-JIS decoder: lead bytes 0x81..0x9F and 0xE0..0xFC; the half-width katakana 0xA1..0xDF and
// the other high single bytes are one-byte codes of the table's row 0.
#include "conv/engines/dbcs.h"

namespace orv {

namespace {

struct SjisPolicy : NoUdc {
    static bool Direct(uint32_t b) { return b < 0x7F; }
    static bool Lead(uint32_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
    static uint32_t DirectOr(uint32_t b, uint32_t v) { return ChooseAtMost<0x7E>(b, b, v); }
#if ORV_WIDE_LOADS
    // Flipping bit 5 makes the two lead ranges one: 0xA1..0xBF and 0xC0..0xDC.
    static __m128i LeadMask(__m128i v) { return BytesIn(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1, 0xDC); }
    static __m128i DirectMask(__m128i v) { return BytesUpTo(v, 0x7E); }
#endif
};

}  // namespace

int32_t Engine_SjisFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    return DecodeDoubleByte<SjisPolicy>(dst, dstSize, src, srcStop, written, handle);
}

}  // namespace orv
