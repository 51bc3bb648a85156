// Shift-JIS decoder: lead bytes 0x81..0x9F and 0xE0..0xFC; the half-width katakana 0xA1..0xDF and
// the other high single bytes are one-byte codes of the table's row 0.
#include "conv/engines/dbcs.h"

namespace orv {

int32_t Engine_SjisFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    return DecodeDoubleByte<SjisBytes>(dst, dstSize, src, srcStop, written, handle);
}

}  // namespace orv
