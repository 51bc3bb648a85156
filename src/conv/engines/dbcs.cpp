// Double-byte encoder and decoder of the Chinese, Korean and Big5 code pages (and the encoder of
// Shift-JIS): one or two bytes a character, every code through the loaded table.
#include "conv/engines/dbcs.h"

namespace orv {

namespace {

struct DbcsPolicy : NoUdc {
    static bool Direct(uint32_t c) { return c <= 0x7E; }
    static bool Lead(uint32_t b) { return b >= 0x81 && b <= 0xFE; }
    static uint32_t DirectOr(uint32_t c, uint32_t v) { return ChooseAtMost<0x7E>(c, c, v); }
#if ORV_WIDE_LOADS
    static __m128i LeadMask(__m128i v) { return BytesIn(v, 0x81, 0xFE); }
    static __m128i DirectMask(__m128i v) { return BytesUpTo(v, 0x7E); }
#endif
};

}  // namespace

int32_t Engine_DbcsToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                       int32_t* written, UniconvHandle* handle) {
    return EncodeDoubleByte<DbcsPolicy>(dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_DbcsFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    // Bytes below 0x7F are themselves; 0x7F, 0x80 and 0xFF are one-byte codes of the table.
    struct P : DbcsPolicy {
        static bool Direct(uint32_t b) { return b < 0x7F; }
    };
    return DecodeDoubleByte<P>(dst, dstSize, src, srcStop, written, handle);
}

}  // namespace orv
