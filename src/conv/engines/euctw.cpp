// EUC-TW encoder and decoder: CNS 11643 plane 1 as two bytes, planes 2 and 14 as SS2 (0x8E) plus
// a plane byte (0xA2, 0xAE) and two bytes, packed into one 16-bit table code.
#include "conv/engines/dbcs.h"

namespace orv {

int32_t Engine_EucTwToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                        int32_t* written, UniconvHandle* handle) {
    return ConvLoop(handle, kViewToS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t limit, bool stop, int32_t& count, int32_t& status,
                        const unichar*& p) -> int32_t {
        for (uint32_t c; (c = *p) != 0; ++p) {
            if (c <= 0x7F) {
                if (count >= limit) return ConvFullResult(status);
                dst[count++] = uint8_t(c);
                continue;
            }
            if (c >= 0xFFFE) return ORV_E_CONV_MALFORMED;
            uint16_t v = 0;
            if (ViewLookupWord(view, c, &v) != ORV_OK) {
                if (!ConvHasRoom(count, dstSize, 2))
                    return ConvFullResult(status);
                if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                StoreTwoBytes(dst + count, handle->dbcsSubstituteChar);
                count += 2;
                continue;
            }
            uint32_t hi = v >> 8;
            uint32_t lo = v & 0xFF;
            if (hi >= 0xA1 && lo >= 0xA1) {  // plane 1
                if (!ConvHasRoom(count, dstSize, 2))
                    return ConvFullResult(status);
                dst[count++] = uint8_t(hi);
                dst[count++] = uint8_t(lo);
            } else if ((hi >= 0xA1 && lo >= 0x41 && lo < 0xA1) || (hi >= 0x41 && hi < 0xA1 && lo >= 0xA1)) {
                if (!ConvHasRoom(count, dstSize, 4))
                    return ConvFullResult(status);
                bool plane2 = hi >= 0xA1;
                dst[count++] = 0x8E;
                dst[count++] = plane2 ? 0xA2 : 0xAE;
                dst[count++] = uint8_t(plane2 ? hi : hi + 0x60);
                dst[count++] = uint8_t(plane2 ? lo + 0x60 : lo);
            } else {
                // A table value that fits no plane: the table is not an EUC-TW table.
                return ORV_E_CONV_MALFORMED;
            }
        }
        return status;
    });
}

int32_t Engine_EucTwFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return ConvLoop(handle, kViewFromS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t limit, bool stop, int32_t& count, int32_t& status,
                        const uint8_t*& p) -> int32_t {
        for (uint32_t b; (b = *p) != 0;) {
            if (b < 0x7F) {
                if (count >= limit) return ConvFullResult(status);
                dst[count++] = unichar(b);
                ++p;
                continue;
            }
            const uint8_t* q = p;  // the byte after SS2 and the plane byte, if any
            uint32_t plane = 0;
            if (b == 0x8E) {
                plane = p[1];
                if ((plane != 0xA2 && plane != 0xAE) || p[2] == 0)
                    return ORV_E_CONV_MALFORMED;
                q = p + 2;
                b = *q;
            }
            uint32_t code = 0xFFFF;
            int32_t len = int32_t(q - p) + 1;
            if (b >= 0x81 && b <= 0xFE) {
                uint32_t t = q[1];
                if (t == 0) return ORV_E_CONV_MALFORMED;
                // Trail bytes are 0xA1..0xFE; any other byte is not part of the character (which is
                // then unconvertible) but stands on its own.
                if (t >= 0xA1 && t <= 0xFE) {
                    uint32_t lead = plane == 0xAE ? b - 0x60 : b;
                    uint32_t trail = plane == 0xA2 ? t - 0x60 : t;
                    code = (lead & 0xFF) << 8 | (trail & 0xFF);
                    ++len;
                }
            } else if (q != p) {
                len = 2;  // SS2 and the plane byte alone; the byte after them stands on its own
            }
            if (count >= limit) return ConvFullResult(status);
            uint16_t u = 0;
            if (ViewLookupWord(view, code, &u) != ORV_OK) {
                if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                u = kReplacementChar;
            }
            dst[count++] = u;
            p += len;
        }
        return status;
    });
}

}  // namespace orv
