// Double-byte encoder and decoder of the Chinese, Korean and Big5 code pages (and the encoder of
// Shift-JIS): one or two bytes a character, every code through the loaded table.
#include "conv/engines/dbcs.h"

namespace orv {

int32_t Engine_DbcsToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                       int32_t* written, UniconvHandle* handle) {
    // Units up to U+007E are themselves.
    struct P : NoUdc {
        static bool Direct(uint32_t c) { return c <= 0x7E; }
        static uint32_t DirectOr(uint32_t c, uint32_t v) { return ChooseAtMost<0x7E>(c, c, v); }
    };
    return EncodeDoubleByte<P>(dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_DbcsFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    return DecodeDoubleByte<DbcsBytes>(dst, dstSize, src, srcStop, written, handle);
}

}  // namespace orv
