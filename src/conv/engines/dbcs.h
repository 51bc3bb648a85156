// Shared loops of the table-driven double-byte engines: one encoder and one decoder, specialised
// by a small policy (which units/bytes bypass the table, which bytes lead, the user-defined area).
#pragma once

#include "conv/engine.h"

namespace orv {

constexpr unichar kReplacementChar = 0xFFFD;

// Encoder loop shared by the double-byte and CP932 encoders. P::Direct(c) says that unit c is
// written as itself without a lookup (c != 0); P::Udc(c, handle, &code) gives the code of a unit
// whose row is absent from the ToS index (false: unconvertible).
template <class P>
int32_t EncodeDoubleByte(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    TableView view;
    int32_t limit;
    bool stop;
    if (int32_t r = ConvBegin(handle, kViewToS, dstSize, src, srcStop, written, &view, &limit, &stop); r != ORV_OK)
        return r;
    int32_t count = 0;
    int32_t status = ORV_OK;
    const unichar* p = src;
    for (;;) {
        uint32_t c = *p;
        // Runs of units that bypass the table (ASCII) are copied in a tight loop.
        while (c != 0 && P::Direct(c)) {
            if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            dst[count++] = uint8_t(c);
            c = *++p;
        }
        if (c == 0) break;
        if (c >= 0xFFFE) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
        uint16_t v = 0;
        const uint8_t* seg = RowSegment(view, c >> 8);
        bool found = seg ? SegmentLookupWord(seg, c, &v) == ORV_OK : P::Udc(c, handle, &v);
        if (found && v <= 0xFF) {
            if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            dst[count++] = uint8_t(v);
        } else {
            // The room test comes before substitution: a full destination wins.
            if (!ConvHasRoom(count, dstSize, 2))
                return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            if (!found) {
                status = ORV_E_CONV_SUBSTITUTED;
                if (stop) return ConvFinish(dst, count, p, srcStop, written, ConvStopResult(count, dstSize));
                v = handle->dbcsSubstituteChar;
            }
            StoreTwoBytes(dst + count, v);
            count += 2;
        }
        ++p;
    }
    return ConvFinish(dst, count, p, srcStop, written, status);
}

// Decoder loop shared by the double-byte, Shift-JIS and CP932 decoders. P::Direct(b): byte b is
// its own unit (b != 0); P::Lead(b): b starts a two-byte code; P::Udc(code, &unit): the unit of a
// code whose row is absent from the FromS index (false: unconvertible). A stop at an
// unconvertible character leaves srcStop at its first byte.
template <class P>
int32_t DecodeDoubleByte(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    TableView view;
    int32_t limit;
    bool stop;
    if (int32_t r = ConvBegin(handle, kViewFromS, dstSize, src, srcStop, written, &view, &limit, &stop); r != ORV_OK)
        return r;
    int32_t count = 0;
    int32_t status = ORV_OK;
    const uint8_t* p = src;
    for (;;) {
        uint32_t b = *p;
        while (b != 0 && P::Direct(b)) {
            if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            dst[count++] = unichar(b);
            b = *++p;
        }
        if (b == 0) break;
        uint32_t code = b;
        int32_t len = 1;
        if (P::Lead(b)) {
            uint32_t b2 = p[1];
            if (b2 == 0) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
            code = b << 8 | b2;
            len = 2;
        }
        if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
        uint16_t u = 0;
        const uint8_t* seg = RowSegment(view, code >> 8);
        bool found = seg ? SegmentLookupWord(seg, code, &u) == ORV_OK : P::Udc(code, &u);
        if (!found) {
            status = ORV_E_CONV_SUBSTITUTED;
            if (stop) return ConvFinish(dst, count, p, srcStop, written, ConvStopResult(count, dstSize));
            u = kReplacementChar;
        }
        dst[count++] = u;
        p += len;
    }
    return ConvFinish(dst, count, p, srcStop, written, status);
}

// Policies without a user-defined area.
struct NoUdc {
    static bool Udc(uint32_t, UniconvHandle*, uint16_t*) { return false; }
    static bool Udc(uint32_t, uint16_t*) { return false; }
};

// U+E000 <= c < U+E000 + udcCount, compared as unsigned 16-bit values.
inline bool InUdcRange(uint32_t c, const UniconvHandle* handle) {
    uint16_t end = uint16_t(0xE000u + uint32_t(handle->udcCount));
    return c >= 0xE000 && c < end;
}

}  // namespace orv
