// CP932 encoder and decoder: Shift-JIS lead bytes, 0x5C and 0x7E through the table (the yen sign
// and overline of the variants), and the user-defined area U+E000.. <-> 0xF040..0xF9FC by
// arithmetic where the table has no row.
#include "conv/engines/dbcs.h"

namespace orv {

namespace {

struct Cp932Policy : Cp932Bytes {
    // 188 trail bytes a lead byte: 0x40..0x7E, 0x80..0xFC.
    static bool Udc(uint32_t c, UniconvHandle* handle, uint16_t* code) {
        if (!InUdcRange(c, handle)) return false;
        uint32_t n = c - 0xE000;
        uint32_t trail = 0x40 + n % 188;
        if (trail >= 0x7F) ++trail;
        *code = uint16_t((0xF0 + n / 188) << 8 | trail);
        return true;
    }
    // Fixed range, whatever udcCount says: rows 0xF0..0xF9, the Shift-JIS trail bytes.
    static bool Udc(uint32_t code, uint16_t* unit) {
        uint32_t lead = code >> 8;
        uint32_t trail = code & 0xFF;
        if (lead < 0xF0 || lead > 0xF9 || !SjisTrail(trail)) return false;
        if (trail > 0x7F) --trail;
        *unit = uint16_t(0xE000 + (lead - 0xF0) * 188 + trail - 0x40);
        return true;
    }
};

}  // namespace

int32_t Engine_Cp932ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                        int32_t* written, UniconvHandle* handle) {
    return EncodeDoubleByte<Cp932Policy>(dst, dstSize, src, srcStop, written, handle);
}

int32_t Engine_Cp932FromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return DecodeDoubleByte<Cp932Policy>(dst, dstSize, src, srcStop, written, handle);
}

}  // namespace orv
