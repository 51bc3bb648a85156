// GB18030 encoder and decoder: one- and two-byte codes from the loaded table, four-byte codes of
// the BMP from the built-in range table, supplementary characters by arithmetic.
#include <bit>
#include <cstring>

#include "conv/engines/dbcs.h"
#include "conv/engines/gb18030_ranges.h"

#if ORV_WIDE_LOADS
#include <emmintrin.h>
#endif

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

// Linear index (below kGb4BmpCount) -> unit.
inline uint32_t Gb4LinearToUnit(uint32_t lin) {
    uint32_t i = kGb4Linears.rangeAt[lin >> 6];
    i += lin >= kGb4Linears.end[i];  // the usual case without a branch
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
// ASCII and table codes take one path: the value is chosen without a branch and the step stores
// two bytes (after a one-byte code the second is scratch that the next store or the terminator
// overwrites). In mixed text this removes the branch on each character's kind that goes wrong at
// every change. A value 0 (terminator, four-byte unit, unmapped) or a high surrogate takes one
// rarely taken test; four-byte units and pairs are then written without leaving the loop.

// cond ? a : b as a conditional move. Left to itself the compiler merges these selects with
// the tests after them into jumps, which mixed text mispredicts at every change of kind.
inline uint32_t Choose(bool cond, uint32_t a, uint32_t b) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm("testb %b1, %b1\n\tcmovnel %2, %0" : "+r"(b) : "q"(cond), "r"(a) : "cc");
    return b;
#else
    uint32_t m = 0u - uint32_t(cond);
    return (a & m) | (b & ~m);
#endif
}

// code below 0x80 (a direct byte, or 0) ? code : v, as a conditional move (the wide-load loops
// use it; builds without them do not).
[[maybe_unused]] inline uint32_t DirectOr(uint32_t code, uint32_t v) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm("cmpl $0x80, %1\n\tcmovbl %1, %0" : "+r"(v) : "r"(code) : "cc");
    return v;
#else
    return Choose(code < 0x80, code, v);
#endif
}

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
    StoreGb4Linear(dst + *count, Choose(high, linPair, linUnit));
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
    return Choose(c <= 0x7E, c * 0x101, __builtin_bswap16(uint16_t(v)));
#else
    return Choose(c <= 0x7E, c * 0x101, (v & 0xFF) << 8 | v >> 8);
#endif
}

inline void StoreWord(uint8_t* p, uint32_t w) {
    uint8_t b[2] = {uint8_t(w), uint8_t(w >> 8)};
    std::memcpy(p, b, 2);
}

#if ORV_WIDE_LOADS
// Runs of ASCII (U+0001..U+007E) 16 units a step.
[[gnu::noinline]] FastRun<unichar> Gb18030AsciiEncodeRun(uint8_t* dst, int32_t count, int32_t limit,
                                                         const unichar* p) {
    // u - 1 below 0x7E, as signed 16-bit values after moving the range to the bottom.
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000 - 1));
    const __m128i top = _mm_set1_epi16(int16_t(0x7E - 0x8000));
    while (count <= limit - 16) {
        if (WideLoadSafe(p, 32)) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
            __m128i inA = _mm_cmplt_epi16(_mm_add_epi16(a, bias), top);
            __m128i inB = _mm_cmplt_epi16(_mm_add_epi16(b, bias), top);
            if (_mm_movemask_epi8(_mm_and_si128(inA, inB)) != 0xFFFF) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + count), _mm_packus_epi16(a, b));
            count += 16;
            p += 16;
        } else {
            // Near a page's end: one unit at a time past it.
            do {
                uint32_t c = *p;
                if (c - 1 >= 0x7E) return {p, count};
                dst[count++] = uint8_t(c);
                ++p;
            } while (!WideLoadSafe(p, 32));
        }
    }
    return {p, count};
}
#endif

[[gnu::noinline]] FastRun<unichar> Gb18030EncodeSpreadRun(uint8_t* dst, int32_t count, int32_t limit,
                                                          const unichar* p, const uint16_t* const* rows) {
    // The fast step gives a high surrogate to the careful one only when its row is absent (0),
    // as in any GB18030 table: absent rows share one row, present rows each have their own.
    const bool fast = rows[0xD8] == rows[0xD9] && rows[0xD8] == rows[0xDA] && rows[0xD8] == rows[0xDB];
#if ORV_WIDE_LOADS
    // A text that starts with ASCII (all of it, often) goes 16 units a step while it lasts.
    {
        FastRun<unichar> r = Gb18030AsciiEncodeRun(dst, count, limit, p);
        p = r.p;
        count = r.count;
    }
#endif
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
            if (k < 4) goto careful;
            continue;
        }
    careful:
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

// One character of the spread decoder at *pp with room for two units: false, nothing consumed,
// when it needs the full loop (terminator, malformed or cut, unmapped).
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
    uint32_t unit = Gb4LinearToUnit(Choose(bmp, lin, 0));
    dst[*count] = unichar(Choose(bmp, unit, 0xD800 + (cp >> 10)));
    dst[*count + 1] = unichar(0xDC00 + (cp & 0x3FF));
    *count += 2 - int32_t(bmp);
    *pp = p + 4;
    return true;
}

inline bool DecodeSpreadOne(unichar* dst, int32_t* count, const uint8_t** pp, const uint16_t* const* rows) {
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

#if ORV_WIDE_LOADS
// Bit i set where byte i of a block starts a character, given the bits of its bytes 0x81..0xFE
// and a character starting at bit 0: every byte starts one except the one after a byte that
// leads. After any other byte a character starts; in a run of bytes 0x81..0xFE every other one
// leads, from the first (a trail may be 0x81..0xFE too). Adding each run's first bit where it
// is even carries through that run, which picks out the runs that start on an even bit.
inline uint32_t Gb18030Starts(uint32_t high) {
    uint32_t runFirst = high & ~(high << 1);
    uint32_t evenRuns = high & ~(high + (runFirst & 0x5555u));
    uint32_t leads = (evenRuns & 0x5555u) | (high & ~evenRuns & 0xAAAAu);
    return ~(leads << 1) & 0xFFFFu;
}

// The same for a block of 32 bytes.
inline uint64_t Gb18030Starts32(uint64_t high) {
    uint64_t runFirst = high & ~(high << 1);
    uint64_t evenRuns = high & ~(high + (runFirst & 0x55555555u));
    uint64_t leads = (evenRuns & 0x55555555u) | (high & ~evenRuns & 0xAAAAAAAAu);
    return ~(leads << 1) & 0xFFFFFFFFu;
}
#endif

#if ORV_WIDE_LOADS
// Where the ninth character of a block starts, from its start bits, without walking the first
// eight: startsIn[lo] counts the starts among bytes 0..7 (at least four), nthStart[hi][j] is
// 8 + the place of the j-th start among bytes 8..15, or 16. The next block's load waits on this.
struct Gb18030StartTables {
    uint8_t startsIn[256];
    uint8_t nthStart[256][5];
    uint8_t place[256][9];  // place of the j-th start among eight bytes, or 8
};

constexpr Gb18030StartTables MakeStartTables() {
    Gb18030StartTables t{};
    for (uint32_t x = 0; x < 256; ++x) {
        t.startsIn[x] = uint8_t(std::popcount(x));
        uint32_t j = 0;
        for (uint32_t bit = 0; bit < 8 && j < 5; ++bit)
            if (x >> bit & 1) t.nthStart[x][j++] = uint8_t(8 + bit);
        for (; j < 5; ++j) t.nthStart[x][j] = 16;
        j = 0;
        for (uint32_t bit = 0; bit < 8; ++bit)
            if (x >> bit & 1) t.place[x][j++] = uint8_t(bit);
        for (; j < 9; ++j) t.place[x][j] = 8;
    }
    return t;
}

constexpr Gb18030StartTables kStartTables = MakeStartTables();

inline uint32_t NinthStart(uint32_t starts) {
    return kStartTables.nthStart[starts >> 8][8 - kStartTables.startsIn[starts & 0xFF]];
}

// Where the seventeenth character of a 32-byte block starts (the first sixteen end within it).
inline uint32_t SeventeenthStart(uint64_t starts) {
    const Gb18030StartTables& t = kStartTables;
    uint32_t j = 16 - t.startsIn[starts & 0xFF] - t.startsIn[(starts >> 8) & 0xFF];  // 0..8
    uint32_t b2 = uint32_t(starts >> 16) & 0xFF, b3 = uint32_t(starts >> 24) & 0xFF;
    uint32_t in2 = t.startsIn[b2];
    uint32_t inThird = 16 + t.place[b2][j];
    uint32_t inFourth = 24 + t.place[b3][Choose(j >= in2, j - in2, 0)];
    return Choose(j < in2, inThird, inFourth);
}
#endif

#if ORV_WIDE_LOADS
// Runs of ASCII 32 bytes a step (out of line, to leave the block loop its registers).
[[gnu::noinline]] FastRun<uint8_t> Gb18030AsciiRun(unichar* dst, int32_t count, int32_t limit, const uint8_t* p) {
    const __m128i zero = _mm_setzero_si128();
    while (count <= limit - 32 && WideLoadSafe(p, 32)) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(a, zero), _mm_cmpgt_epi8(b, zero))) != 0xFFFF) break;
        unichar* o = dst + count;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), _mm_unpackhi_epi8(b, zero));
        count += 32;
        p += 32;
    }
    return {p, count};
}
#endif

// Fast part of the decoder while two units fit. With wide loads, eight characters a step from a
// block of 16 bytes (eight characters of one or two bytes end within it): the starts and the
// table codes of the block worked out at once, then each character looked up without a branch on
// its kind, so that the next start no longer waits for the class of each byte. A four-byte code
// (a digit after the lead) reads 0 there and goes through the one-character step, as does
// anything that may need the full loop.
[[gnu::noinline]] FastRun<uint8_t> Gb18030DecodeSpreadRun(unichar* dst, int32_t count, int32_t limit,
                                                          const uint8_t* p, const uint16_t* const* rows) {
    for (;;) {
#if ORV_WIDE_LOADS
        // Sixteen characters a step from 32 bytes while room and page allow, then eight from 16.
    block:
        while (count <= limit - 16 && WideLoadSafe(p, 32)) {
            __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
            // The byte after each (the last one's is never used: the sixteenth character
            // starts at byte 30 at the latest).
            __m128i t0 = _mm_or_si128(_mm_srli_si128(v0, 1), _mm_slli_si128(v1, 15));
            __m128i t1 = _mm_srli_si128(v1, 1);
            __m128i direct0 = _mm_cmpgt_epi8(v0, _mm_setzero_si128());
            __m128i direct1 = _mm_cmpgt_epi8(v1, _mm_setzero_si128());
            __m128i high0 = _mm_cmpgt_epi8(_mm_set1_epi8(-2), _mm_sub_epi8(v0, _mm_set1_epi8(1)));
            __m128i high1 = _mm_cmpgt_epi8(_mm_set1_epi8(-2), _mm_sub_epi8(v1, _mm_set1_epi8(1)));
            __m128i digit0 = _mm_cmpgt_epi8(_mm_set1_epi8(-118), _mm_sub_epi8(t0, _mm_set1_epi8(char(0xB0))));
            __m128i digit1 = _mm_cmpgt_epi8(_mm_set1_epi8(-118), _mm_sub_epi8(t1, _mm_set1_epi8(char(0xB0))));
            __m128i pair0 = _mm_andnot_si128(digit0, high0);
            __m128i pair1 = _mm_andnot_si128(digit1, high1);
            // The table row and low byte of a character starting at each byte: a two-byte code
            // as lead and trail, a direct byte through the identity row, anything else row 0
            // with low byte 0, whose value is 0 (as that of a zero trail is in every row).
            const __m128i zero = _mm_setzero_si128();
            const __m128i identity = _mm_set1_epi16(kSpreadIdentityRow);
            alignas(16) uint8_t lowOf[32];
            alignas(16) uint16_t rowOf[32];
            _mm_store_si128(reinterpret_cast<__m128i*>(lowOf), _mm_or_si128(_mm_and_si128(t0, pair0), _mm_and_si128(v0, direct0)));
            _mm_store_si128(reinterpret_cast<__m128i*>(lowOf + 16), _mm_or_si128(_mm_and_si128(t1, pair1), _mm_and_si128(v1, direct1)));
            __m128i lead0 = _mm_and_si128(v0, pair0);
            __m128i lead1 = _mm_and_si128(v1, pair1);
            _mm_store_si128(reinterpret_cast<__m128i*>(rowOf), _mm_or_si128(_mm_unpacklo_epi8(lead0, zero), _mm_and_si128(_mm_unpacklo_epi8(direct0, direct0), identity)));
            _mm_store_si128(reinterpret_cast<__m128i*>(rowOf + 8), _mm_or_si128(_mm_unpackhi_epi8(lead0, zero), _mm_and_si128(_mm_unpackhi_epi8(direct0, direct0), identity)));
            _mm_store_si128(reinterpret_cast<__m128i*>(rowOf + 16), _mm_or_si128(_mm_unpacklo_epi8(lead1, zero), _mm_and_si128(_mm_unpacklo_epi8(direct1, direct1), identity)));
            _mm_store_si128(reinterpret_cast<__m128i*>(rowOf + 24), _mm_or_si128(_mm_unpackhi_epi8(lead1, zero), _mm_and_si128(_mm_unpackhi_epi8(direct1, direct1), identity)));
            uint64_t starts = Gb18030Starts32(uint64_t(uint32_t(_mm_movemask_epi8(high0))) |
                                              uint64_t(uint32_t(_mm_movemask_epi8(high1))) << 16);
            uint32_t next = SeventeenthStart(starts);
            uint64_t quads = (uint64_t(uint32_t(_mm_movemask_epi8(_mm_and_si128(high0, digit0)))) |
                              uint64_t(uint32_t(_mm_movemask_epi8(_mm_and_si128(high1, digit1)))) << 16) & starts;
            uint32_t firstQuad = uint32_t(__builtin_ctzll(quads | (uint64_t(1) << 32)));
            unichar* out = dst + count;
#pragma GCC unroll 16
            for (int32_t k = 0; k < 16; ++k) {
                uint32_t i = uint32_t(__builtin_ctzll(starts));
                starts &= starts - 1;
                uint32_t u = rows[rowOf[i]][lowOf[i]];
                if ((i >= firstQuad) | (u == 0)) [[unlikely]] {
                    p += i;
                    count += k;
                    // The usual reason, a four-byte code, is taken here and the blocks go on.
                    if ((i == firstQuad) & (count < limit - 1) && DecodeFourBytes(dst, &count, &p)) goto block;
                    goto one;
                }
                out[k] = unichar(u);
            }
            count += 16;
            p += next;
            // After 32 ASCII bytes more are likely: 32 at once while they come.
            if (_mm_movemask_epi8(_mm_and_si128(direct0, direct1)) == 0xFFFF) [[unlikely]] {
                FastRun<uint8_t> r = Gb18030AsciiRun(dst, count, limit, p);
                p = r.p;
                count = r.count;
            }
        }
        while (count <= limit - 8 && WideLoadSafe(p, 16)) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i t = _mm_srli_si128(v, 1);
            // Bytes 0x81..0xFE: v - 1 below -2 as signed bytes; 0x01..0x7F: above 0; digits:
            // t - 0xB0 below -118.
            __m128i high = _mm_cmpgt_epi8(_mm_set1_epi8(-2), _mm_sub_epi8(v, _mm_set1_epi8(1)));
            __m128i direct = _mm_cmpgt_epi8(v, _mm_setzero_si128());
            __m128i digit = _mm_cmpgt_epi8(_mm_set1_epi8(-118), _mm_sub_epi8(t, _mm_set1_epi8(char(0xB0))));
            // The code of a character starting at each byte: a two-byte code (lead and no digit
            // after it) as itself, a direct byte as itself (below 0x80), anything else 0, which
            // reads 0 in every spread row. A zero trail gives a code whose value is 0 as well.
            __m128i pair = _mm_andnot_si128(digit, high);
            __m128i low = _mm_or_si128(_mm_and_si128(t, pair), _mm_and_si128(v, direct));
            __m128i lead = _mm_and_si128(v, pair);
            alignas(16) uint16_t codes[16];
            _mm_store_si128(reinterpret_cast<__m128i*>(codes), _mm_unpacklo_epi8(low, lead));
            _mm_store_si128(reinterpret_cast<__m128i*>(codes + 8), _mm_unpackhi_epi8(low, lead));
            uint32_t starts = Gb18030Starts(uint32_t(_mm_movemask_epi8(high)));
            uint32_t next = NinthStart(starts);
            // The first four-byte code is known before any lookup: leaving there, rather than
            // on its value 0, is decided early (it goes wrong whenever one comes).
            uint32_t firstQuad = uint32_t(__builtin_ctz((uint32_t(_mm_movemask_epi8(_mm_and_si128(high, digit))) & starts) | 0x10000u));
            unichar* out = dst + count;
#pragma GCC unroll 8
            for (int32_t k = 0; k < 8; ++k) {
                uint32_t i = uint32_t(__builtin_ctz(starts));
                starts &= starts - 1;
                uint32_t code = codes[i];
                uint32_t u = DirectOr(code, rows[code >> 8][code & 0xFF]);
                if ((i >= firstQuad) | (u == 0)) [[unlikely]] {
                    p += i;
                    count += k;
                    goto one;
                }
                out[k] = unichar(u);
            }
            count += 8;
            p += next;
        }
    one:
#endif
        do {
            if (count >= limit - 1 || !DecodeSpreadOne(dst, &count, &p, rows)) return {p, count};
        } while (!(ORV_WIDE_LOADS && count <= limit - 8 && WideLoadSafe(p, 16)));
    }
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
            FastRun<unichar> r = view.rows ? Gb18030EncodeSpreadRun(dst, count, limit, p, view.rows)
                                           : Gb18030EncodeRun(dst, count, limit, p, view);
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
            FastRun<uint8_t> r = view.rows ? Gb18030DecodeSpreadRun(dst, count, limit, p, view.rows)
                                           : Gb18030DecodeRun(dst, count, limit, p, view);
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
