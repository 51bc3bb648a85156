// GB18030 encoder and decoder: one- and two-byte codes from the loaded table, four-byte codes of
// the BMP from the built-in range table, supplementary characters by arithmetic.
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

// code + n, carrying through the digits from b4 upwards (the carry into b1 is unbounded).
inline uint32_t Gb4Add(uint32_t code, uint32_t n) {
    uint32_t lin = Gb4Linear(code) + n;
    uint32_t b4 = lin % 10;
    lin /= 10;
    uint32_t b3 = lin % 126;
    lin /= 126;
    uint32_t b2 = lin % 10;
    lin /= 10;
    return (0x81 + lin) << 24 | (0x30 + b2) << 16 | (0x81 + b3) << 8 | (0x30 + b4);
}

// Search bounds per block: for each 256-unit block of the BMP (by unit) and each 256-step block
// of the four-byte linear index (by code), the first range that reaches into the block. A
// search then looks only between the first ranges of a block and of the next one.
struct Gb4Blocks {
    uint8_t byUnit[257];
    uint8_t byLinear[257];
};

constexpr Gb4Blocks MakeGb4Blocks() {
    Gb4Blocks t{};
    for (uint32_t blk = 0; blk <= 256; ++blk) {
        uint32_t i = 0;
        while (i < uint32_t(kGb18030RangeCount) &&
               uint32_t(kGb18030Ranges[i].firstUnit) + kGb18030Ranges[i].count <= blk * 256)
            ++i;
        t.byUnit[blk] = uint8_t(i < 255 ? i : 255);
        uint32_t j = 0;
        while (j < uint32_t(kGb18030RangeCount) && Gb4Linear(kGb18030Ranges[j].lastCode) < blk * 256) ++j;
        t.byLinear[blk] = uint8_t(j < 255 ? j : 255);
    }
    return t;
}

static_assert(kGb18030RangeCount < 255, "range numbers must fit the block bounds");
constexpr Gb4Blocks kGb4Blocks = MakeGb4Blocks();

// Unit -> four-byte code: binary search of the ranges of the unit's block (units ascending).
inline bool UnitToGb4(uint32_t unit, uint32_t* code) {
    uint32_t blk = unit >> 8;
    int32_t lo = kGb4Blocks.byUnit[blk];
    int32_t hi = kGb4Blocks.byUnit[blk + 1];  // a range reaching into the next block is its first
    if (hi >= kGb18030RangeCount) hi = kGb18030RangeCount - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) >> 1;
        const Gb18030Range& r = kGb18030Ranges[mid];
        if (unit < r.firstUnit) {
            hi = mid - 1;
        } else if (unit >= uint32_t(r.firstUnit) + r.count) {
            lo = mid + 1;
        } else {
            *code = Gb4Add(r.firstCode, unit - r.firstUnit);
            return true;
        }
    }
    return false;
}

// Four-byte code -> code point.
inline bool Gb4ToCodePoint(uint32_t code, uint32_t* cp) {
    if (code >= kSupplementaryBase) {
        if (code > kLastCode) return false;
        *cp = 0x10000 + Gb4Linear(code) - Gb4Linear(kSupplementaryBase);
        return true;
    }
    uint32_t blk = Gb4Linear(code) >> 8;
    if (blk > 255) return false;  // beyond the last BMP range
    int32_t lo = kGb4Blocks.byLinear[blk];
    int32_t hi = kGb4Blocks.byLinear[blk + 1];
    if (hi >= kGb18030RangeCount) hi = kGb18030RangeCount - 1;
    while (lo <= hi) {
        int32_t mid = (lo + hi) >> 1;
        const Gb18030Range& r = kGb18030Ranges[mid];
        if (code < r.firstCode) {
            hi = mid - 1;
        } else if (code > r.lastCode) {
            lo = mid + 1;
        } else {
            *cp = r.firstUnit + Gb4Linear(code) - Gb4Linear(r.firstCode);
            return true;
        }
    }
    return false;
}

inline void StoreFourBytes(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Fast loops: ASCII is direct; units with a two-byte table code and two-byte codes that the
// table maps go without the full loop (surrogates and four-byte codes take the full loop).
struct GbPolicy {
    static bool Direct(uint32_t c) { return c <= 0x7E; }
};

struct GbTwoByte {
    static bool Two(const FastView& view, uint32_t c, uint16_t* v) {
        return !IsHighSurrogate(c) && view.Lookup(c, v) && *v > 0xFF;
    }
};

struct GbDecodePolicy {
    static bool Direct(uint32_t b) { return b <= 0x7F; }
};

struct GbPair {
    static bool Pair(uint32_t b, uint32_t t, uint32_t* code) {
        *code = b << 8 | t;
        return (b - 0x81 <= 0xFE - 0x81) & (t - 0x30 > 9);
    }
};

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
            FastRun<unichar> r = EncodeRun<GbPolicy, GbTwoByte>(dst, count, limit, p, view);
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
            StoreFourBytes(dst + count, Gb4Add(kSupplementaryBase, cp - 0x10000));
            count += 4;
            p += 2;
            continue;
        }
        uint16_t v = 0;
        uint32_t code;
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
        } else if (UnitToGb4(c, &code)) {
            if (!ConvHasRoom(count, dstSize, 4))
                return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            StoreFourBytes(dst + count, code);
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
            FastRun<uint8_t> r = DecodeRun<GbDecodePolicy, GbPair>(dst, count, limit, p, view);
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
