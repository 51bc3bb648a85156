// GB18030 encoder and decoder: one- and two-byte codes from the loaded table, four-byte codes of
// the BMP from the built-in range table, supplementary characters by arithmetic.
#include <bit>

#include "conv/engines/dbcs.h"
#include "conv/engines/gb18030_ranges.h"

namespace orv {

namespace {

constexpr uint32_t kSupplementaryBase = 0x90308130;  // U+10000
constexpr uint32_t kLastCode = 0xE3329A35;           // U+10FFFF

// Linear index of a four-byte code: digits of radix 10, 126, 10 under the lead byte.
constexpr uint32_t Gb4Linear(uint32_t code) {
    uint32_t b1 = code >> 24, b2 = (code >> 16) & 0xFF, b3 = (code >> 8) & 0xFF, b4 = code & 0xFF;
    return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

// The four-byte codes of the BMP tile the linear indices 0..kGb4BmpCount-1 in unit order (the
// ranges are ascending in both and without gaps between codes), so a unit's linear index is the
// number of range units below it. One bit per BMP unit marks the range units; per 64-unit word
// the index of its first range unit makes the count a popcount away.
constexpr uint32_t kGb4BmpCount =
    Gb4Linear(kGb18030Ranges[kGb18030RangeCount - 1].lastCode) + 1;
constexpr uint32_t kGb4SupplementaryLinear = Gb4Linear(kSupplementaryBase);

struct Gb4UnitMap {
    uint64_t bits[1024];
    uint16_t rank[1024];
};

constexpr Gb4UnitMap MakeGb4UnitMap() {
    Gb4UnitMap m{};
    for (int32_t i = 0; i < kGb18030RangeCount; ++i) {
        const Gb18030Range& r = kGb18030Ranges[i];
        for (uint32_t u = r.firstUnit; u < uint32_t(r.firstUnit) + r.count; ++u)
            m.bits[u >> 6] |= uint64_t(1) << (u & 63);
    }
    uint32_t n = 0;
    for (uint32_t w = 0; w < 1024; ++w) {
        m.rank[w] = uint16_t(n);
        n += uint32_t(std::popcount(m.bits[w]));
    }
    return m;
}

constexpr Gb4UnitMap kGb4Units = MakeGb4UnitMap();

// Linear index -> unit: per 64 indices the first range reaching into them; the range of an
// index is then that one or one of the few after it. unitDelta = first unit - first index.
constexpr uint32_t kGb4LinearBlocks = (kGb4BmpCount + 63) / 64;

struct Gb4LinearMap {
    uint8_t rangeAt[kGb4LinearBlocks];
    uint16_t end[kGb18030RangeCount];  // one past the last linear index of each range
    uint16_t unitDelta[kGb18030RangeCount];
};

constexpr Gb4LinearMap MakeGb4LinearMap() {
    Gb4LinearMap m{};
    for (int32_t i = 0; i < kGb18030RangeCount; ++i) {
        const Gb18030Range& r = kGb18030Ranges[i];
        m.end[i] = uint16_t(Gb4Linear(r.lastCode) + 1);
        m.unitDelta[i] = uint16_t(r.firstUnit - Gb4Linear(r.firstCode));
    }
    int32_t i = 0;
    for (uint32_t blk = 0; blk < kGb4LinearBlocks; ++blk) {
        while (m.end[i] <= blk * 64) ++i;
        m.rangeAt[blk] = uint8_t(i);
    }
    return m;
}

constexpr Gb4LinearMap kGb4Linears = MakeGb4LinearMap();

// The maps above rest on the tiling; checked here once for the table as generated.
constexpr bool Gb4TablesAgree() {
    uint32_t next = 0;
    for (int32_t i = 0; i < kGb18030RangeCount; ++i) {
        const Gb18030Range& r = kGb18030Ranges[i];
        uint32_t u = r.firstUnit;
        uint32_t rank = kGb4Units.rank[u >> 6] +
                        uint32_t(std::popcount(kGb4Units.bits[u >> 6] & ((uint64_t(1) << (u & 63)) - 1)));
        if (Gb4Linear(r.firstCode) != next || rank != next) return false;
        if (Gb4Linear(r.lastCode) != next + r.count - 1) return false;
        if (r.firstUnit < Gb4Linear(r.firstCode) || uint32_t(r.firstUnit) + r.count > 0x10000) return false;
        next += r.count;
    }
    return next == kGb4BmpCount && kGb4BmpCount <= 0xFFFF && kGb18030RangeCount < 256;
}
static_assert(Gb4TablesAgree(), "the four-byte ranges must tile the linear indices in unit order");

// Linear index of a four-byte code of the BMP from its digits (b1 0x81.., b2 and b4 '0'..'9',
// b3 0x81..0xFE), and back.
inline uint32_t Gb4LinearOf(uint32_t b1, uint32_t b2, uint32_t b3, uint32_t b4) {
    return ((b1 - 0x81) * 10 + (b2 - 0x30)) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30);
}

inline void StoreGb4Linear(uint8_t* p, uint32_t lin) {
    p[0] = uint8_t(0x81 + lin / 12600);
    lin %= 12600;
    p[1] = uint8_t(0x30 + lin / 1260);
    lin %= 1260;
    p[2] = uint8_t(0x81 + lin / 10);
    p[3] = uint8_t(0x30 + lin % 10);
}

// Unit -> linear index of its four-byte code, false when no range holds it.
inline bool UnitToGb4Linear(uint32_t unit, uint32_t* lin) {
    uint64_t word = kGb4Units.bits[unit >> 6];
    uint32_t bit = unit & 63;
    *lin = kGb4Units.rank[unit >> 6] + uint32_t(std::popcount(word & ((uint64_t(1) << bit) - 1)));
    return (word >> bit) & 1;
}

// Linear index (below kGb4BmpCount) -> unit.
inline uint32_t Gb4LinearToUnit(uint32_t lin) {
    uint32_t i = kGb4Linears.rangeAt[lin >> 6];
    while (lin >= kGb4Linears.end[i]) ++i;
    return lin + kGb4Linears.unitDelta[i];
}

// Four-byte code -> code point.
inline bool Gb4ToCodePoint(uint32_t code, uint32_t* cp) {
    if (code >= kSupplementaryBase) {
        if (code > kLastCode) return false;
        *cp = 0x10000 + Gb4Linear(code) - kGb4SupplementaryLinear;
        return true;
    }
    uint32_t lin = Gb4Linear(code);
    if (lin >= kGb4BmpCount) return false;
    *cp = Gb4LinearToUnit(lin);
    return true;
}

// A unit's two-byte code through the table (false also for a one-byte code and for a high
// surrogate, which pairs arithmetically).
inline bool TwoByteCode(const FastView& view, uint32_t c, uint16_t* v) {
    return !IsHighSurrogate(c) && view.Lookup(c, v) && *v > 0xFF;
}

// Lead byte b and trail t (nonzero) of a two-byte code.
inline bool TwoByteForm(uint32_t b, uint32_t t) { return (b - 0x81 <= 0xFE - 0x81) & (t - 0x30 > 9); }

// Fast part of the encoder while four bytes fit: ASCII and units with a two-byte table code two
// at a time where they come in pairs of one kind, four-byte units and supplementary pairs
// without leaving the loop. Stops, without consuming it, at the terminator, a lone high
// surrogate, a unit with a one-byte table code other than ASCII, or one without a code.
[[gnu::noinline]] FastRun<unichar> Gb18030EncodeRun(uint8_t* dst, int32_t count, int32_t limit,
                                                    const unichar* p, const TableView& tableView) {
    const FastView view(tableView);
    while (count <= limit - 4) {
        uint32_t c = p[0];
        if (c - 1 < 0x7E) {
            uint32_t c1 = p[1];
            dst[count] = uint8_t(c);
            if (c1 - 1 < 0x7E) {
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
        uint16_t v = 0;
        if (TwoByteCode(view, c, &v)) {
            StoreTwoBytes(dst + count, v);
            uint32_t c1 = p[1];
            uint16_t v1 = 0;
            if (c1 > 0x7E && TwoByteCode(view, c1, &v1)) {
                StoreTwoBytes(dst + count + 2, v1);
                count += 4;
                p += 2;
            } else {
                count += 2;
                p += 1;
            }
            continue;
        }
        uint32_t lin;
        if (IsHighSurrogate(c)) {
            uint32_t c1 = p[1];
            if (!IsLowSurrogate(c1)) break;
            lin = kGb4SupplementaryLinear + ((c - 0xD800) << 10) + (c1 - 0xDC00);
            p += 2;
        } else {
            if (v != 0 || !UnitToGb4Linear(c, &lin)) break;
            p += 1;
        }
        StoreGb4Linear(dst + count, lin);
        count += 4;
    }
    return {p, count};
}

// Fast part of the decoder while two units fit: ASCII and two-byte codes found in the table two
// at a time where they come in pairs of one kind, four-byte codes of the BMP and of
// supplementary characters without leaving the loop. Stops, without consuming it, at the
// terminator or anything that needs the checks of the full loop (malformed or cut sequences,
// unmapped codes).
[[gnu::noinline]] FastRun<uint8_t> Gb18030DecodeRun(unichar* dst, int32_t count, int32_t limit,
                                                   const uint8_t* p, const TableView& tableView) {
    const FastView view(tableView);
    while (count < limit - 1) {
        uint32_t b = p[0];
        if (b - 1 < 0x7F) {
            uint32_t b1 = p[1];
            dst[count] = unichar(b);
            if (b1 - 1 < 0x7F) {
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
        if (t - 0x30 > 9) {
            uint16_t u = 0;
            if (t == 0 || !TwoByteForm(b, t) || !view.Lookup(b << 8 | t, &u)) break;
            dst[count] = u;
            uint32_t b2 = p[2];
            uint32_t t2 = b2 != 0 ? p[3] : 0;
            uint16_t u2 = 0;
            if (t2 != 0 && TwoByteForm(b2, t2) && view.Lookup(b2 << 8 | t2, &u2)) {
                dst[count + 1] = u2;
                count += 2;
                p += 4;
            } else {
                count += 1;
                p += 2;
            }
            continue;
        }
        // Four bytes: lead 0x81..0xFE, digit, 0x81..0xFE, digit.
        if (b - 0x81 > 0xFE - 0x81) break;
        uint32_t b3 = p[2];
        if (b3 - 0x81 > 0xFE - 0x81) break;
        uint32_t b4 = p[3];
        if (b4 - 0x30 > 9) break;
        uint32_t lin = Gb4LinearOf(b, t, b3, b4);
        if (lin < kGb4BmpCount) {
            dst[count++] = unichar(Gb4LinearToUnit(lin));
        } else {
            uint32_t cp = lin - kGb4SupplementaryLinear;
            if (cp > 0x10FFFF - 0x10000) break;  // between the planes or beyond U+10FFFF
            dst[count] = unichar(0xD800 + (cp >> 10));
            dst[count + 1] = unichar(0xDC00 + (cp & 0x3FF));
            count += 2;
        }
        p += 4;
    }
    return {p, count};
}

}  // namespace

int32_t Engine_Gb18030ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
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
            FastRun<unichar> r = Gb18030EncodeRun(dst, count, limit, p, view);
            p = r.p;
            count = r.count;
        }
        uint32_t c = *p;
        while (c != 0 && c <= 0x7E) {
            if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            dst[count++] = uint8_t(c);
            c = *++p;
        }
        if (c == 0) break;
        if (IsHighSurrogate(c)) {
            uint32_t cp;
            if (DecodeUtf16(p, &cp) != 2) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
            if (!ConvHasRoom(count, dstSize, 4))
                return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            StoreGb4Linear(dst + count, kGb4SupplementaryLinear + cp - 0x10000);
            count += 4;
            p += 2;
            continue;
        }
        uint16_t v = 0;
        uint32_t lin;
        if (ViewLookupWord(view, c, &v) == ORV_OK) {
            if (v <= 0xFF) {
                if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
                dst[count++] = uint8_t(v);
            } else {
                if (!ConvHasRoom(count, dstSize, 2))
                    return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
                StoreTwoBytes(dst + count, v);
                count += 2;
            }
        } else if (UnitToGb4Linear(c, &lin)) {
            if (!ConvHasRoom(count, dstSize, 4))
                return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            StoreGb4Linear(dst + count, lin);
            count += 4;
        } else {
            if (!ConvHasRoom(count, dstSize, 2))
                return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            status = ORV_E_CONV_SUBSTITUTED;
            if (stop) return ConvFinish(dst, count, p, srcStop, written, ConvStopResult(count, dstSize));
            StoreTwoBytes(dst + count, handle->dbcsSubstituteChar);
            count += 2;
        }
        ++p;
    }
    return ConvFinish(dst, count, p, srcStop, written, status);
}

int32_t Engine_Gb18030FromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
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
            FastRun<uint8_t> r = Gb18030DecodeRun(dst, count, limit, p, view);
            p = r.p;
            count = r.count;
        }
        uint32_t b = *p;
        while (b != 0 && b <= 0x7F) {
            if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            dst[count++] = unichar(b);
            b = *++p;
        }
        if (b == 0) break;
        if (b == 0x80 || b == 0xFF) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
        uint32_t b2 = p[1];
        if (b2 == 0) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
        uint32_t cp = 0;
        bool found;
        int32_t len;
        if (b2 >= 0x30 && b2 <= 0x39) {
            uint32_t b3 = p[2];
            if (b3 < 0x81 || b3 > 0xFE) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
            uint32_t b4 = p[3];
            if (b4 < 0x30 || b4 > 0x39) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
            found = Gb4ToCodePoint(b << 24 | b2 << 16 | b3 << 8 | b4, &cp);
            len = 4;
        } else {
            uint16_t u = 0;
            found = ViewLookupWord(view, b << 8 | b2, &u) == ORV_OK;
            cp = u;
            len = 2;
        }
        if (found && cp >= 0x10000) {
            if (!ConvHasRoom(count, dstSize, 2))
                return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            cp -= 0x10000;
            dst[count++] = unichar(0xD800 + (cp >> 10));
            dst[count++] = unichar(0xDC00 + (cp & 0x3FF));
            p += len;
            continue;
        }
        if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
        if (!found) {
            status = ORV_E_CONV_SUBSTITUTED;
            if (stop) return ConvFinish(dst, count, p, srcStop, written, ConvStopResult(count, dstSize));
            cp = kReplacementChar;
        }
        dst[count++] = unichar(cp);
        p += len;
    }
    return ConvFinish(dst, count, p, srcStop, written, status);
}

}  // namespace orv
