// Shared loops of the table-driven double-byte engines: one encoder and one decoder, specialised
// by a small policy (which units/bytes bypass the table, which bytes lead, the user-defined area).
#pragma once

#include "conv/engine.h"

namespace orv {

constexpr unichar kReplacementChar = 0xFFFD;

// Where a fast run stopped: the next source position and the output count.
template <class S>
struct FastRun {
    const S* p;
    int32_t count;
};

// P::Direct(c) for a unit that is not the terminator, as one test.
template <class P>
inline bool DirectUnit(uint32_t c) {
    return P::Direct(c) & (c != 0);
}

// The table pointers of a view held in registers by the fast loops (stores of output units
// would otherwise make the compiler reload them), with a lookup of few instructions: the loader
// guarantees first <= last, so one unsigned comparison places the low byte in the segment.
struct FastView {
    const uint32_t* index;
    const uint8_t* pool;
    explicit FastView(const TableView& view) : index(view.index), pool(view.pool) {}
    bool Lookup(uint32_t code, uint16_t* out) const {
        uint32_t off = index[(code >> 8) & 0xFF];
        if (off == kNoRow) return false;
        const uint16_t* s = reinterpret_cast<const uint16_t*>(pool + off);
        uint32_t k = (code & 0xFF) - s[0];
        if (k > uint32_t(s[1] - s[0])) return false;
        *out = s[2 + k];
        return *out != 0;
    }
};

// The two-byte code of unit c through the table, false for a malformed unit, one without a
// table entry and one with a one-byte code (the full loop decides those).
struct TableTwoByte {
    static bool Two(const FastView& view, uint32_t c, uint16_t* v) {
        return c < 0xFFFE && view.Lookup(c, v) && *v > 0xFF;
    }
};

// Lead byte b and trail t (nonzero) as the table code of a two-byte character.
template <class P>
struct LeadPair {
    static bool Pair(uint32_t b, uint32_t t, uint32_t* code) {
        *code = b << 8 | t;
        return P::Lead(b);
    }
};

// Fast part of the encoder while four bytes fit: direct units and units with a two-byte code,
// two at a time where they come in pairs of one kind (in mixed text this halves the branches
// that go the other way at each change of kind). Stops, without consuming it, at the
// terminator or any unit that needs more care. Out of line so its loop has the registers.
template <class P, class T = TableTwoByte>
[[gnu::noinline]] FastRun<unichar> EncodeRun(uint8_t* dst, int32_t count, int32_t limit, const unichar* p,
                                             const TableView& tableView) {
    const FastView view(tableView);
    while (count <= limit - 4) {
        uint32_t c = p[0];
        if (DirectUnit<P>(c)) {
            uint32_t c1 = p[1];
            dst[count] = uint8_t(c);
            if (DirectUnit<P>(c1)) {
                dst[count + 1] = uint8_t(c1);
                count += 2;
                p += 2;
            } else {
                count += 1;
                p += 1;
            }
            continue;
        }
        if (c == 0) break;
        uint32_t c1 = p[1];
        uint16_t v = 0, v1 = 0;
        if (!T::Two(view, c, &v)) break;
        StoreTwoBytes(dst + count, v);
        if (!P::Direct(c1) && T::Two(view, c1, &v1)) {
            StoreTwoBytes(dst + count + 2, v1);
            count += 4;
            p += 2;
        } else {
            count += 2;
            p += 1;
        }
    }
    return {p, count};
}

// Fast part of the decoder while two units fit: direct bytes and two-byte codes found in the
// table, two at a time where they come in pairs of one kind. Stops, without consuming it, at
// the terminator or any byte that needs more care.
template <class P, class T = LeadPair<P>>
[[gnu::noinline]] FastRun<uint8_t> DecodeRun(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                             const TableView& tableView) {
    const FastView view(tableView);
    while (count < limit - 1) {
        uint32_t b = p[0];
        if (DirectUnit<P>(b)) {
            uint32_t b1 = p[1];
            dst[count] = unichar(b);
            if (DirectUnit<P>(b1)) {
                dst[count + 1] = unichar(b1);
                count += 2;
                p += 2;
            } else {
                count += 1;
                p += 1;
            }
            continue;
        }
        if (b == 0) break;
        uint32_t t = p[1];
        uint32_t code, code2;
        uint16_t u = 0;
        if (t == 0 || !T::Pair(b, t, &code) || !view.Lookup(code, &u)) break;
        dst[count] = u;
        uint32_t b2 = p[2];
        uint32_t t2 = b2 != 0 ? p[3] : 0;
        uint16_t u2 = 0;
        if (t2 != 0 && T::Pair(b2, t2, &code2) && view.Lookup(code2, &u2)) {
            dst[count + 1] = u2;
            count += 2;
            p += 4;
        } else {
            count += 1;
            p += 2;
        }
    }
    return {p, count};
}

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
        {
            FastRun<unichar> r = EncodeRun<P>(dst, count, limit, p, view);
            p = r.p;
            count = r.count;
        }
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
        {
            FastRun<uint8_t> r = DecodeRun<P>(dst, count, limit, p, view);
            p = r.p;
            count = r.count;
        }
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
