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

// The bytes of unit c: itself up to U+007E (the terminator gives 0), else its table value v.
inline uint32_t SpreadOut(uint32_t c, uint32_t v) { return Choose(c <= 0x7E, c, v); }

// One step of the spread encoder for unit c at p (room for four bytes): false to leave the loop.
// A value of 0, or a high surrogate, goes through here; the rest is stored by the caller.
inline bool EncodeFourBytes(uint8_t* dst, int32_t* count, const unichar** p, uint32_t c) {
    uint32_t lin;
    if (IsHighSurrogate(c)) {
        uint32_t c1 = (*p)[1];
        if (!IsLowSurrogate(c1)) return false;
        lin = kGb4SupplementaryLinear + ((c - 0xD800) << 10) + (c1 - 0xDC00);
        *p += 2;
    } else {
        // U+FFFE and U+FFFF read 0 in the spread rows whatever the table holds: the full loop.
        if (c == 0 || c >= 0xFFFE || !UnitToGb4Linear(c, &lin)) return false;
        *p += 1;
    }
    StoreGb4Linear(dst + *count, lin);
    *count += 4;
    return true;
}

// Two bytes at p: a two-byte code high byte first, a one-byte code then scratch.
inline uint32_t StoreSpreadCode(uint8_t* p, uint32_t v) {
    uint32_t two = v > 0xFF;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t w = uint16_t(Choose(two, __builtin_bswap16(uint16_t(v)), v));
    std::memcpy(p, &w, 2);
#else
    p[0] = uint8_t(v >> (two * 8));
    p[1] = uint8_t(v);
#endif
    return 1 + two;
}

[[gnu::noinline]] FastRun<unichar> Gb18030EncodeSpreadRun(uint8_t* dst, int32_t count, int32_t limit,
                                                          const unichar* p, const uint16_t* const* rows) {
    while (count <= limit - 8) {
        uint32_t c0 = p[0];
        uint32_t v0 = SpreadOut(c0, rows[c0 >> 8][c0 & 0xFF]);
        if ((v0 == 0) | IsHighSurrogate(c0)) [[unlikely]] {
            if (!EncodeFourBytes(dst, &count, &p, c0)) break;
            continue;
        }
        uint32_t c1 = p[1];
        uint32_t v1 = SpreadOut(c1, rows[c1 >> 8][c1 & 0xFF]);
        uint8_t* out = dst + count;
        out += StoreSpreadCode(out, v0);
        if ((v1 == 0) | IsHighSurrogate(c1)) [[unlikely]] {
            count = int32_t(out - dst);
            ++p;
            if (!EncodeFourBytes(dst, &count, &p, c1)) break;
            continue;
        }
        out += StoreSpreadCode(out, v1);
        count = int32_t(out - dst);
        p += 2;
    }
    while (count <= limit - 4) {
        uint32_t c = p[0];
        uint32_t v = SpreadOut(c, rows[c >> 8][c & 0xFF]);
        if ((v == 0) | IsHighSurrogate(c)) {
            if (!EncodeFourBytes(dst, &count, &p, c)) break;
            continue;
        }
        count += int32_t(StoreSpreadCode(dst + count, v));
        ++p;
    }
    return {p, count};
}

// One character of the spread decoder at *pp with room for two units: false, nothing consumed,
// when it needs the full loop (terminator, malformed or cut, unmapped).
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
    uint32_t b3 = p[2];
    if (b3 - 0x81 > 0xFE - 0x81) return false;
    uint32_t b4 = p[3];
    if (b4 - 0x30 > 9) return false;
    uint32_t lin = Gb4LinearOf(b, t, b3, b4);
    if (lin < kGb4BmpCount) {
        dst[(*count)++] = unichar(Gb4LinearToUnit(lin));
    } else {
        uint32_t cp = lin - kGb4SupplementaryLinear;
        if (cp > 0x10FFFF - 0x10000) return false;  // between the planes or beyond U+10FFFF
        dst[*count] = unichar(0xD800 + (cp >> 10));
        dst[*count + 1] = unichar(0xDC00 + (cp & 0x3FF));
        *count += 2;
    }
    *pp = p + 4;
    return true;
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
        while (count <= limit - 8 && WideLoadSafe(p, 16)) {
            const __m128i zero = _mm_setzero_si128();
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i sv = _mm_xor_si128(v, _mm_set1_epi8(char(0x80)));
            __m128i high = _mm_and_si128(_mm_cmpgt_epi8(sv, zero), _mm_cmplt_epi8(sv, _mm_set1_epi8(0x7F)));
            __m128i direct = _mm_cmpgt_epi8(v, zero);
            __m128i t = _mm_srli_si128(v, 1);
            __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(t, _mm_set1_epi8(0x2F)), _mm_cmplt_epi8(t, _mm_set1_epi8(0x3A)));
            // A two-byte code: its table code; a direct byte: itself; anything else 0, which
            // reads 0 in every spread row.
            __m128i pair = _mm_andnot_si128(_mm_or_si128(digit, _mm_cmpeq_epi8(t, zero)), high);
            alignas(16) uint16_t codes[16];
            for (int half = 0; half < 2; ++half) {
                __m128i b16 = half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                __m128i t16 = half ? _mm_unpackhi_epi8(t, zero) : _mm_unpacklo_epi8(t, zero);
                __m128i p16 = half ? _mm_unpackhi_epi8(pair, pair) : _mm_unpacklo_epi8(pair, pair);
                __m128i d16 = half ? _mm_unpackhi_epi8(direct, direct) : _mm_unpacklo_epi8(direct, direct);
                __m128i code = _mm_or_si128(_mm_and_si128(p16, _mm_or_si128(_mm_slli_epi16(b16, 8), t16)),
                                            _mm_and_si128(d16, b16));
                _mm_store_si128(reinterpret_cast<__m128i*>(codes + 8 * half), code);
            }
            uint32_t directBits = uint32_t(_mm_movemask_epi8(direct));
            uint32_t starts = Gb18030Starts(uint32_t(_mm_movemask_epi8(high)));
            unichar* out = dst + count;
#pragma GCC unroll 8
            for (int32_t k = 0; k < 8; ++k) {
                uint32_t i = uint32_t(__builtin_ctz(starts));
                starts &= starts - 1;
                uint32_t code = codes[i];
                uint32_t u = Choose((directBits >> i) & 1, code, rows[code >> 8][code & 0xFF]);
                if (u == 0) [[unlikely]] {
                    p += i;
                    count += k;
                    goto one;
                }
                out[k] = unichar(u);
            }
            count += 8;
            p += __builtin_ctz(starts | 0x10000u);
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
