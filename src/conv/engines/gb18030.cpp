// GB18030 encoder and decoder: one- and two-byte codes from the loaded table, four-byte codes of
// the BMP from the built-in range table, supplementary characters by arithmetic.
#include <bit>
#include <cstring>

#include "conv/engines/dbcs.h"
#include "conv/engines/generated/gb18030_ranges.h"

namespace orv {

namespace {

constexpr uint32_t kGb4SupplementaryBase = 0x90308130;  // U+10000
constexpr uint32_t kGb4LastCode = 0xE3329A35;           // U+10FFFF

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
constexpr uint32_t kGb4SupplementaryLinear = Gb4Linear(kGb4SupplementaryBase);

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

// Linear index of a four-byte code of the BMP from its digits (b1 0x81.., b2 and b4 '0'..'9',
// b3 0x81..0xFE), and back.
inline uint32_t Gb4LinearOf(uint32_t b1, uint32_t b2, uint32_t b3, uint32_t b4) {
    return ((b1 - 0x81) * 10 + (b2 - 0x30)) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30);
}

// Linear index (below kGb4BmpCount) -> unit.
inline uint32_t Gb4LinearToUnit(uint32_t lin) {
    uint32_t i = kGb4Linears.rangeAt[lin >> 6];
    i += lin >= kGb4Linears.end[i];  // the usual case without a branch
    while (lin >= kGb4Linears.end[i]) ++i;
    return lin + kGb4Linears.unitDelta[i];
}

// The four-byte code at *pp, whose lead and digit are known, with room for two units: false,
// nothing consumed, when its last two bytes are malformed or cut or it has no character.
inline bool DecodeFourBytes(unichar* dst, int32_t* count, const uint8_t** pp) {
    const uint8_t* p = *pp;
    uint32_t b3 = p[2];
    if (b3 - 0x81 > 0xFE - 0x81) return false;
    uint32_t b4 = p[3];
    if (b4 - 0x30 > 9) return false;
    // A BMP unit and a pair take one path (mixed text has both at random); after a unit the
    // second place is scratch that the next unit or the terminator overwrites.
    uint32_t lin = Gb4LinearOf(p[0], p[1], b3, b4);
    uint32_t bmp = lin < kGb4BmpCount;
    uint32_t cp = lin - kGb4SupplementaryLinear;
    if (!bmp & (cp > 0x10FFFF - 0x10000)) return false;  // between the planes or beyond U+10FFFF
    uint32_t unit = Gb4LinearToUnit(bmp ? lin : 0);
    dst[*count] = unichar(bmp ? unit : 0xD800 + (cp >> 10));
    dst[*count + 1] = unichar(0xDC00 + (cp & 0x3FF));
    *count += 2 - int32_t(bmp);
    *pp = p + 4;
    return true;
}

// One character of the spread decoder at *pp with room for two units: false, nothing consumed,
// when it needs the full loop (terminator, malformed or cut, unmapped).
inline bool Gb18030DecodeOne(unichar* dst, int32_t* count, const uint8_t** pp, const uint16_t* const* rows) {
    const uint8_t* p = *pp;
    uint32_t b = p[0];
    if (b - 1 < 0x7F) {
        dst[(*count)++] = unichar(b);
        *pp = p + 1;
        return true;
    }
    if (b - 0x81 > 0xFE - 0x81) return false;
    uint32_t t = p[1];
    if (t - 0x30 > 9) {
        uint32_t u = t != 0 ? rows[b][t] : 0;
        if (u == 0) return false;
        dst[(*count)++] = unichar(u);
        *pp = p + 2;
        return true;
    }
    return DecodeFourBytes(dst, count, pp);
}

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

// The bytes of a four-byte code from its linear index (at most that of U+10FFFF): the first two
// by lin / 1260 and the last two by lin % 1260 from two small tables, one division in all.
constexpr uint32_t kGb4LinearEnd = kGb4SupplementaryLinear + 0x100000;  // one past U+10FFFF

struct Gb4ByteTables {
    uint8_t head[(kGb4LinearEnd + 1259) / 1260][2];
    uint8_t tail[1260][2];
};

constexpr Gb4ByteTables MakeGb4ByteTables() {
    Gb4ByteTables t{};
    for (uint32_t q = 0; q < (kGb4LinearEnd + 1259) / 1260; ++q) {
        t.head[q][0] = uint8_t(0x81 + q / 10);
        t.head[q][1] = uint8_t(0x30 + q % 10);
    }
    for (uint32_t r = 0; r < 1260; ++r) {
        t.tail[r][0] = uint8_t(0x81 + r / 10);
        t.tail[r][1] = uint8_t(0x30 + r % 10);
    }
    return t;
}

constexpr Gb4ByteTables kGb4Bytes = MakeGb4ByteTables();

inline void StoreGb4Linear(uint8_t* p, uint32_t lin) {
    uint32_t q = lin / 1260;
    std::memcpy(p, kGb4Bytes.head[q], 2);
    std::memcpy(p + 2, kGb4Bytes.tail[lin - q * 1260], 2);
}

// Bits set in x, inline (without a popcount instruction in the baseline the library function
// would be called).
constexpr uint32_t CountBits(uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return uint32_t((x * 0x0101010101010101ull) >> 56);
}

// Unit -> linear index of its four-byte code, false when no range holds it.
inline bool UnitToGb4Linear(uint32_t unit, uint32_t* lin) {
    uint64_t word = kGb4Units.bits[unit >> 6];
    uint32_t bit = unit & 63;
    *lin = kGb4Units.rank[unit >> 6] + CountBits(word & ((uint64_t(1) << bit) - 1));
    return (word >> bit) & 1;
}

// Four-byte code -> code point.
inline bool Gb4ToCodePoint(uint32_t code, uint32_t* cp) {
    if (code >= kGb4SupplementaryBase) {
        if (code > kGb4LastCode) return false;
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

// Policies of the shared fast steps: ASCII is direct (DEL too when decoding), two-byte codes as
// above.
struct GbUnits {
    static bool Direct(uint32_t c) { return c <= 0x7E; }
    static bool Two(const FastView& view, uint32_t c, uint16_t* v) { return TwoByteCode(view, c, v); }
};
struct GbBytes {
    static bool Direct(uint32_t b) { return b <= 0x7F; }
    static bool Pair(uint32_t b, uint32_t t, uint32_t* code) {
        *code = b << 8 | t;
        return TwoByteForm(b, t);
    }
};

// Fast part of the encoder while four bytes fit: ASCII and units with a two-byte table code two
// at a time where they come in pairs of one kind, four-byte units and supplementary pairs
// without leaving the loop. Stops, without consuming it, at the terminator, a lone high
// surrogate, a unit with a one-byte table code other than ASCII, or one without a code.
[[gnu::noinline]] FastRun<unichar> Gb18030EncodeRun(uint8_t* dst, int32_t count, int32_t limit,
                                                    const unichar* p, const TableView& tableView) {
    const FastView view(tableView);
    while (count <= limit - 4) {
        uint32_t c = p[0];
        if (DirectUnit<GbUnits>(c)) {
            DirectStep<GbUnits>(dst, count, p);
            continue;
        }
        if (c == 0) break;
        uint16_t v = 0;
        if (TwoByteCode(view, c, &v)) {
            StoreTwoBytes(dst + count, v);
            SecondTwoByteCode<GbUnits, GbUnits>(dst, count, p, view);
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
        if (DirectUnit<GbBytes>(b)) {
            DirectStep<GbBytes>(dst, count, p);
            continue;
        }
        if (b == 0) break;
        uint32_t t = p[1];
        if (t - 0x30 > 9) {
            uint16_t u = 0;
            if (t == 0 || !TwoByteForm(b, t) || !view.Lookup(b << 8 | t, &u)) break;
            dst[count] = u;
            SecondTwoByteChar<GbBytes>(dst, count, p, view);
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

// ---- fast loops over the spread rows of the table ------------------------------------------
//
// With the table's rows spread a unit's two-byte code is two loads away without a bounds test, so
// ASCII and table codes take one path: the two bytes to store are chosen by one test on the unit
// and the step always stores two (after a one-byte code the second is scratch that the next store
// or the terminator overwrites). A value 0 (terminator, four-byte unit, unmapped) or a high
// surrogate takes one rarely taken test; four-byte units and pairs are then written without
// leaving the loop.

// The careful step of the spread encoder: unit *pp as the full loop would write it, with room
// for four bytes; false, nothing consumed, to leave the run (terminator, lone high surrogate,
// U+FFFE and U+FFFF, which read 0 in the spread rows whatever the table holds, or no code).
inline bool EncodeSpreadOne(uint8_t* dst, int32_t* count, const unichar** pp, const uint16_t* const* rows) {
    const unichar* p = *pp;
    uint32_t c = p[0];
    if (c == 0) return false;
    uint32_t high = IsHighSurrogate(c);
    uint32_t v = rows[c >> 8][c & 0xFF];
    if ((high ^ 1) & ((c <= 0x7E) | (v != 0))) {
        if (c <= 0x7E) v = c;
        if (v <= 0xFF) {
            dst[(*count)++] = uint8_t(v);
        } else {
            StoreTwoBytes(dst + *count, uint16_t(v));
            *count += 2;
        }
        *pp = p + 1;
        return true;
    }
    // Four bytes: a pair and a unit of the ranges on one path (mixed text has both at random).
    uint32_t c1 = p[1];
    uint32_t linUnit;
    uint32_t inRange = UnitToGb4Linear(c, &linUnit);
    uint32_t linPair = kGb4SupplementaryLinear + ((c - 0xD800) << 10) + (c1 - 0xDC00);
    uint32_t ok = high ? IsLowSurrogate(c1) : inRange & (c < 0xFFFE);
    if (!ok) return false;
    StoreGb4Linear(dst + *count, high ? linPair : linUnit);
    *count += 4;
    *pp = p + 1 + high;
    return true;
}

// The two bytes of the fast step for unit c, as stored (first byte at the lower address): ASCII
// as c twice (one byte and scratch), a two-byte code high byte first. Their low byte is 0 for
// whatever needs the careful step: the terminator, a unit without a table code (four-byte units,
// pairs whose rows are absent) and one with a one-byte code other than ASCII.
inline uint32_t FastWord(uint32_t c, const uint16_t* const* rows) {
    uint32_t v = rows[c >> 8][c & 0xFF];
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return c <= 0x7E ? c * 0x101 : __builtin_bswap16(uint16_t(v));
#else
    return c <= 0x7E ? c * 0x101 : (v & 0xFF) << 8 | v >> 8;
#endif
}

inline void StoreWord(uint8_t* p, uint32_t w) {
    uint8_t b[2] = {uint8_t(w), uint8_t(w >> 8)};
    std::memcpy(p, b, 2);
}

[[gnu::noinline]] FastRun<unichar> Gb18030EncodeSpreadRun(uint8_t* dst, int32_t count, int32_t limit,
                                                          const unichar* p, const uint16_t* const* rows) {
    // The fast step gives a high surrogate to the careful one only when its row is absent (0),
    // as in any GB18030 table: absent rows share one row, present rows each have their own.
    const bool fast = rows[0xD8] == rows[0xD9] && rows[0xD8] == rows[0xDA] && rows[0xD8] == rows[0xDB];
    while (count <= limit - 8) {
        if (fast) {
            // Four units a round, unrolled; the first that needs care ends it.
            int32_t k = 0;
#pragma GCC unroll 4
            for (; k < 4; ++k) {
                uint32_t c = p[k];
                uint32_t w = FastWord(c, rows);
                if ((w & 0xFF) == 0) [[unlikely]]
                    break;
                StoreWord(dst + count, w);
                count += 1 + int32_t(c > 0x7E);
            }
            p += k;
            if (k == 4) continue;
        }
        // (after fast steps of this round the room for four bytes needs a look)
        if (count > limit - 4 || !EncodeSpreadOne(dst, &count, &p, rows)) return {p, count};
    }
    while (count <= limit - 4) {
        if (fast) {
            uint32_t c = p[0];
            uint32_t w = FastWord(c, rows);
            if ((w & 0xFF) != 0) {
                StoreWord(dst + count, w);
                count += 1 + int32_t(c > 0x7E);
                ++p;
                continue;
            }
        }
        if (!EncodeSpreadOne(dst, &count, &p, rows)) break;
    }
    return {p, count};
}

// Fast part of the decoder while two units fit, over the spread rows: a character at a time,
// leaving to the full loop anything that needs its checks (terminator, malformed or cut,
// unmapped). (Blocks of 16 and 32 bytes split with SSE2 were measured no faster on mixed text:
// the four-byte codes end a block too often.)
[[gnu::noinline]] FastRun<uint8_t> Gb18030DecodeSpreadRun(unichar* dst, int32_t count, int32_t limit,
                                                          const uint8_t* p, const uint16_t* const* rows) {
    while (count < limit - 1 && Gb18030DecodeOne(dst, &count, &p, rows)) {
    }
    return {p, count};
}

}  // namespace

int32_t Engine_Gb18030ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                          int32_t* written, UniconvHandle* handle) {
    return ConvLoop(handle, kViewToS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t limit, bool stop, int32_t& count, int32_t& status,
                        const unichar*& p) -> int32_t {
        for (;;) {
            {
                FastRun<unichar> r = view.rows ? Gb18030EncodeSpreadRun(dst, count, limit, p, view.rows)
                                               : Gb18030EncodeRun(dst, count, limit, p, view);
                p = r.p;
                count = r.count;
            }
            uint32_t c = *p;
            while (c != 0 && c <= 0x7E) {
                if (count >= limit) return ConvFullResult(status);
                dst[count++] = uint8_t(c);
                c = *++p;
            }
            if (c == 0) break;
            if (IsHighSurrogate(c)) {
                uint32_t cp;
                if (DecodeUtf16(p, &cp) != 2) return ORV_E_CONV_MALFORMED;
                if (!ConvHasRoom(count, dstSize, 4))
                    return ConvFullResult(status);
                StoreGb4Linear(dst + count, kGb4SupplementaryLinear + cp - 0x10000);
                count += 4;
                p += 2;
                continue;
            }
            uint16_t v = 0;
            uint32_t lin;
            if (ViewLookupWord(view, c, &v) == ORV_OK) {
                if (v <= 0xFF) {
                    if (count >= limit) return ConvFullResult(status);
                    dst[count++] = uint8_t(v);
                } else {
                    if (!ConvHasRoom(count, dstSize, 2))
                        return ConvFullResult(status);
                    StoreTwoBytes(dst + count, v);
                    count += 2;
                }
            } else if (UnitToGb4Linear(c, &lin)) {
                if (!ConvHasRoom(count, dstSize, 4))
                    return ConvFullResult(status);
                StoreGb4Linear(dst + count, lin);
                count += 4;
            } else {
                if (!ConvHasRoom(count, dstSize, 2))
                    return ConvFullResult(status);
                if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                StoreTwoBytes(dst + count, handle->dbcsSubstituteChar);
                count += 2;
            }
            ++p;
        }
        return status;
    });
}

int32_t Engine_Gb18030FromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                            int32_t* written, UniconvHandle* handle) {
    return ConvLoop(handle, kViewFromS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t limit, bool stop, int32_t& count, int32_t& status,
                        const uint8_t*& p) -> int32_t {
        for (;;) {
            {
                FastRun<uint8_t> r = view.rows ? Gb18030DecodeSpreadRun(dst, count, limit, p, view.rows)
                                               : Gb18030DecodeRun(dst, count, limit, p, view);
                p = r.p;
                count = r.count;
            }
            uint32_t b = *p;
            while (b != 0 && b <= 0x7F) {
                if (count >= limit) return ConvFullResult(status);
                dst[count++] = unichar(b);
                b = *++p;
            }
            if (b == 0) break;
            if (b == 0x80 || b == 0xFF) return ORV_E_CONV_MALFORMED;
            uint32_t b2 = p[1];
            if (b2 == 0) return ORV_E_CONV_MALFORMED;
            uint32_t cp = 0;
            bool found;
            int32_t len;
            if (b2 >= 0x30 && b2 <= 0x39) {
                uint32_t b3 = p[2];
                if (b3 < 0x81 || b3 > 0xFE) return ORV_E_CONV_MALFORMED;
                uint32_t b4 = p[3];
                if (b4 < 0x30 || b4 > 0x39) return ORV_E_CONV_MALFORMED;
                found = Gb4ToCodePoint(b << 24 | b2 << 16 | b3 << 8 | b4, &cp);
                len = 4;
            } else if (b2 >= 0x40 && b2 <= 0xFE && b2 != 0x7F) {
                uint16_t u = 0;
                found = ViewLookupWord(view, b << 8 | b2, &u) == ORV_OK;
                cp = u;
                len = 2;
            } else {
                // A byte that cannot follow a lead byte is not part of the character: the lead byte
                // alone is unconvertible, the byte stands on its own.
                found = false;
                len = 1;
            }
            if (found && cp >= 0x10000) {
                if (!ConvHasRoom(count, dstSize, 2))
                    return ConvFullResult(status);
                cp -= 0x10000;
                dst[count++] = unichar(0xD800 + (cp >> 10));
                dst[count++] = unichar(0xDC00 + (cp & 0x3FF));
                p += len;
                continue;
            }
            if (count >= limit) return ConvFullResult(status);
            if (!found) {
                if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                cp = kReplacementChar;
            }
            dst[count++] = unichar(cp);
            p += len;
        }
        return status;
    });
}

}  // namespace orv
