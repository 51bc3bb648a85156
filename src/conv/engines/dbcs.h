// Shared loops of the table-driven double-byte engines: one encoder and one decoder, specialised
// by a small policy (which units/bytes bypass the table, which bytes lead, the user-defined area).
#pragma once

#include <cstring>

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

// Steps shared by the fast loops below and GB18030's. A direct unit or byte at p[0] is written,
// and p[1] with it when it is direct too (for P).
template <class P, class D, class S>
inline void DirectStep(D* dst, int32_t& count, const S*& p) {
    uint32_t c1 = p[1];
    dst[count] = D(p[0]);
    if (DirectUnit<P>(c1)) {
        dst[count + 1] = D(c1);
        count += 2;
        p += 2;
    } else {
        count += 1;
        p += 1;
    }
}

// After the two-byte code of p[0] was stored at dst + count: the code of p[1] with it when p[1]
// is not direct and has a two-byte code (T::Two).
template <class P, class T>
inline void SecondTwoByteCode(uint8_t* dst, int32_t& count, const unichar*& p, const FastView& view) {
    uint32_t c1 = p[1];
    uint16_t v1 = 0;
    if (!P::Direct(c1) && T::Two(view, c1, &v1)) {
        StoreTwoBytes(dst + count + 2, v1);
        count += 4;
        p += 2;
    } else {
        count += 2;
        p += 1;
    }
}

// After the character of p[0..1] was stored at dst[count]: the one at p[2..3] with it when T
// forms a two-byte code of it and the table maps that code.
template <class T>
inline void SecondTwoByteChar(unichar* dst, int32_t& count, const uint8_t*& p, const FastView& view) {
    uint32_t b2 = p[2];
    uint32_t t2 = b2 != 0 ? p[3] : 0;
    uint32_t code2;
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
            DirectStep<P>(dst, count, p);
            continue;
        }
        if (c == 0) break;
        uint16_t v = 0;
        if (!T::Two(view, c, &v)) break;
        StoreTwoBytes(dst + count, v);
        SecondTwoByteCode<P, T>(dst, count, p, view);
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
            DirectStep<P>(dst, count, p);
            continue;
        }
        if (b == 0) break;
        uint32_t t = p[1];
        uint32_t code;
        uint16_t u = 0;
        if (t == 0 || !T::Pair(b, t, &code) || !view.Lookup(code, &u)) break;
        dst[count] = u;
        SecondTwoByteChar<T>(dst, count, p, view);
    }
    return {p, count};
}

// ---- fast loops over the spread rows --------------------------------------------------------
//
// With every row spread (ConvTable::fromSRows/toSRows) a code is two loads away and needs no
// bounds test, so the loops below look up every character, direct or not, and let a conditional
// move choose; the few characters that need the full loop (a value 0: terminator, unmapped,
// user-defined area, anything the policy leaves out) end a run on one rarely taken test. In mixed
// text this replaces a branch on the kind of each character that goes wrong at every change.
// A policy P used here also has DirectOr(c, v): c when it is direct, else v.

// The value of code (below 0x10000) in spread rows.
inline uint32_t SpreadLookup(const uint16_t* const* rows, uint32_t code) {
    return rows[code >> 8][code & 0xFF];
}

// Selections as conditional moves: the compiler turns plain conditionals in these loops into
// jumps, which mixed text mispredicts.
// x <= K ? a : b
template <uint32_t K>
inline uint32_t ChooseAtMost(uint32_t x, uint32_t a, uint32_t b) {
#if defined(__GNUC__) && defined(__x86_64__)
    asm("cmpl %3, %2\n\tcmovbe %1, %0" : "+r"(b) : "r"(a), "r"(x), "i"(K) : "cc");
    return b;
#else
    return x <= K ? a : b;
#endif
}
// x == K ? a : b
template <uint32_t K>
inline uint32_t ChooseEqual(uint32_t x, uint32_t a, uint32_t b) {
#if defined(__GNUC__) && defined(__x86_64__)
    asm("cmpl %3, %2\n\tcmove %1, %0" : "+r"(b) : "r"(a), "r"(x), "i"(K) : "cc");
    return b;
#else
    return x == K ? a : b;
#endif
}

// The one or two bytes of code v (nonzero) at out, high byte first, always as two stores' worth
// (after a one-byte code the second byte is scratch that the next store or the terminator
// overwrites); out moves past the code.
inline void StoreCode(uint8_t*& out, uint32_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint16_t w = uint16_t(ChooseAtMost<0xFF>(v, v, __builtin_bswap16(uint16_t(v))));
    std::memcpy(out, &w, 2);
#else
    out[0] = uint8_t(ChooseAtMost<0xFF>(v, v, v >> 8));
    out[1] = uint8_t(v);
#endif
#if defined(__GNUC__) && defined(__x86_64__)
    // Two bytes less the borrow of v < 0x100, not a jump.
    asm("cmpl $0x100, %1\n\tsbbq $-2, %0" : "+r"(out) : "r"(v) : "cc");
#else
    out += 1 + (v > 0xFF);
#endif
}

// Bytes of the unit c with table value v (0: no entry), or 0 to leave c to the full loop.
// Store(out, c, v): v's bytes at out, out moved past them.
template <class P>
struct SpreadCode {
    static uint32_t Out(uint32_t c, uint32_t v) { return P::DirectOr(c, v); }
    static void Store(uint8_t*& out, uint32_t /*c*/, uint32_t v) { StoreCode(out, v); }
};

// The same where the table maps the direct units to themselves (kSpreadToSAscii): no choice.
struct SpreadTableCode {
    static uint32_t Out(uint32_t /*c*/, uint32_t v) { return v; }
    static void Store(uint8_t*& out, uint32_t /*c*/, uint32_t v) { StoreCode(out, v); }
};

// Encoder run while two bytes fit: every unit looked up, its one or two bytes stored as two.
// (Blocks of units prepared with wide loads were measured no faster: the loop is bound by its
// lookups and stores, not by splitting the units.)
template <class P, class T = SpreadCode<P>>
[[gnu::noinline]] FastRun<unichar> EncodeSpreadRun(uint8_t* dst, int32_t count, int32_t limit, const unichar* p,
                                                   const uint16_t* const* rows) {
    if (count > limit - 2) return {p, count};
    uint8_t* out = dst + count;
    uint8_t* const last = dst + (limit - 2);  // a two-byte code fits while out <= last
    while (out + 2 <= last) {                 // two of them fit
        uint32_t c0 = p[0];
        uint32_t v0 = T::Out(c0, SpreadLookup(rows, c0));
        if (v0 == 0) return {p, int32_t(out - dst)};
        uint32_t c1 = p[1];
        uint32_t v1 = T::Out(c1, SpreadLookup(rows, c1));
        T::Store(out, c0, v0);
        if (v1 == 0) return {p + 1, int32_t(out - dst)};
        T::Store(out, c1, v1);
        p += 2;
    }
    while (out <= last) {
        uint32_t c = *p;
        uint32_t v = T::Out(c, SpreadLookup(rows, c));
        if (v == 0) break;
        T::Store(out, c, v);
        ++p;
    }
    return {p, int32_t(out - dst)};
}

// Units of the spread decoder, 0 to leave the character to the full loop: Pair of lead byte b and
// the byte t after it, Single of a byte b that does not lead (its one-byte code in row 0).
template <class P>
struct SpreadPair {
    static uint32_t Pair(const uint16_t* const* rows, uint32_t b, uint32_t t) { return rows[b][t]; }
    static uint32_t Single(const uint16_t* const* rows, uint32_t b) { return P::DirectOr(b, rows[0][b]); }
};

// One character of the spread decoder at p with room for it: stored and p moved past it, or
// false with nothing consumed when it needs the full loop (value 0).
template <class P, class T>
inline bool DecodeSpreadOne(unichar* dst, int32_t& count, const uint8_t*& p, const uint16_t* const* rows) {
    uint32_t b = p[0];
    uint32_t u;
    int32_t len;
    if (P::Lead(b)) {
        // The trail is read only behind a lead byte, which is never the terminator.
        u = T::Pair(rows, b, p[1]);
        len = 2;
    } else {
        u = T::Single(rows, b);
        len = 1;
    }
    if (u == 0) return false;
    dst[count++] = unichar(u);
    p += len;
    return true;
}

// Decoder run while one unit fits, a character at a time. (Blocks of 16 and 32 bytes whose lead
// bytes, starts and codes SSE2 worked out at once were measured no faster than this loop, whose
// one branch, on the lead byte, follows the text.)
template <class P, class T = SpreadPair<P>>
[[gnu::noinline]] FastRun<uint8_t> DecodeSpreadRun(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                                   const uint16_t* const* rows) {
    while (count < limit && DecodeSpreadOne<P, T>(dst, count, p, rows)) {
    }
    return {p, count};
}

// Encoder loop shared by the double-byte and CP932 encoders. P::Direct(c) says that unit c is
// written as itself without a lookup (c != 0); P::Udc(c, handle, &code) gives the code of a unit
// whose row is absent from the ToS index (false: unconvertible).
template <class P>
int32_t EncodeDoubleByte(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    return ConvLoop(handle, kViewToS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t limit, bool stop, int32_t& count, int32_t& status,
                        const unichar*& p) -> int32_t {
        for (;;) {
            {
                // Direct units are all at most U+007E.
                FastRun<unichar> r = !view.rows ? EncodeRun<P>(dst, count, limit, p, view)
                                     : view.rowsFlags & kSpreadToSAscii
                                         ? EncodeSpreadRun<P, SpreadTableCode>(dst, count, limit, p, view.rows)
                                         : EncodeSpreadRun<P>(dst, count, limit, p, view.rows);
                p = r.p;
                count = r.count;
            }
            uint32_t c = *p;
            // Runs of units that bypass the table (ASCII) are copied in a tight loop.
            while (c != 0 && P::Direct(c)) {
                if (count >= limit) return ConvFullResult(status);
                dst[count++] = uint8_t(c);
                c = *++p;
            }
            if (c == 0) break;
            if (c >= 0xFFFE) return ORV_E_CONV_MALFORMED;
            uint16_t v = 0;
            const uint8_t* seg = RowSegment(view, c >> 8);
            bool found = seg ? SegmentLookupWord(seg, c, &v) == ORV_OK : P::Udc(c, handle, &v);
            if (found && v <= 0xFF) {
                if (count >= limit) return ConvFullResult(status);
                dst[count++] = uint8_t(v);
            } else {
                // The room test comes before substitution: a full destination wins.
                if (!ConvHasRoom(count, dstSize, 2))
                    return ConvFullResult(status);
                if (!found) {
                    if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                    v = handle->dbcsSubstituteChar;
                }
                StoreTwoBytes(dst + count, v);
                count += 2;
            }
            ++p;
        }
        return status;
    });
}

// Decoder loop shared by the double-byte, Shift-JIS and CP932 decoders. P::Direct(b): byte b is
// its own unit (b != 0); P::Lead(b): b starts a two-byte code; P::Trail(t): t (nonzero) may follow
// a lead byte; P::Udc(code, &unit): the unit of a
// code whose row is absent from the FromS index (false: unconvertible). A stop at an
// unconvertible character leaves srcStop at its first byte.
template <class P>
int32_t DecodeDoubleByte(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                         int32_t* written, UniconvHandle* handle) {
    return ConvLoop(handle, kViewFromS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t limit, bool stop, int32_t& count, int32_t& status,
                        const uint8_t*& p) -> int32_t {
        for (;;) {
            {
                FastRun<uint8_t> r = view.rows ? DecodeSpreadRun<P>(dst, count, limit, p, view.rows)
                                               : DecodeRun<P>(dst, count, limit, p, view);
                p = r.p;
                count = r.count;
            }
            uint32_t b = *p;
            while (b != 0 && P::Direct(b)) {
                if (count >= limit) return ConvFullResult(status);
                dst[count++] = unichar(b);
                b = *++p;
            }
            if (b == 0) break;
            uint32_t code = b;
            int32_t len = 1;
            bool found = true;
            if (P::Lead(b)) {
                uint32_t b2 = p[1];
                if (b2 == 0) return ORV_E_CONV_MALFORMED;
                code = b << 8 | b2;
                len = 2;
                // A byte that cannot be a trail byte (a control, a shift, most of ASCII) is not
                // part of the character: the lead byte alone is unconvertible, the next byte
                // stands on its own.
                if (!P::Trail(b2)) {
                    len = 1;
                    found = false;
                }
            }
            if (count >= limit) return ConvFullResult(status);
            uint16_t u = 0;
            if (found) {
                const uint8_t* seg = RowSegment(view, code >> 8);
                found = seg ? SegmentLookupWord(seg, code, &u) == ORV_OK : P::Udc(code, &u);
            }
            if (!found) {
                if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                u = kReplacementChar;
            }
            dst[count++] = u;
            p += len;
        }
        return status;
    });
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

// ---- the decoders' byte classes ----------------------------------------------------------

// Chinese, Korean and Big5 code pages: bytes below 0x7F are themselves; 0x7F, 0x80 and 0xFF are
// one-byte codes of the table.
struct DbcsBytes : NoUdc {
    static bool Direct(uint32_t b) { return b < 0x7F; }
    static bool Lead(uint32_t b) { return b >= 0x81 && b <= 0xFE; }
    // The trail bytes of all these code pages together.
    static bool Trail(uint32_t t) { return t >= 0x40 && t <= 0xFE && t != 0x7F; }
    static uint32_t DirectOr(uint32_t c, uint32_t v) { return ChooseAtMost<0x7E>(c, c, v); }
};

// Shift-JIS: lead bytes 0x81..0x9F and 0xE0..0xFC, trail bytes 0x40..0x7E and 0x80..0xFC.
// Flipping bit 5 makes the two lead ranges one, 0xA1..0xDC: one test instead of two.
inline bool SjisLead(uint32_t b) { return ((b ^ 0x20) - 0xA1) <= 0xDC - 0xA1; }
inline bool SjisTrail(uint32_t t) { return t >= 0x40 && t <= 0xFC && t != 0x7F; }

struct SjisBytes : NoUdc {
    static bool Direct(uint32_t b) { return b < 0x7F; }
    static bool Lead(uint32_t b) { return SjisLead(b); }
    static bool Trail(uint32_t t) { return SjisTrail(t); }
    static uint32_t DirectOr(uint32_t b, uint32_t v) { return ChooseAtMost<0x7E>(b, b, v); }
};

// CP932: as Shift-JIS, with 0x5C and 0x7E through the table (yen sign and overline).
struct Cp932Bytes {
    static bool Direct(uint32_t c) { return c <= 0x7D && c != 0x5C; }
    static bool Lead(uint32_t b) { return SjisLead(b); }
    static bool Trail(uint32_t t) { return SjisTrail(t); }
    static uint32_t DirectOr(uint32_t c, uint32_t v) { return ChooseEqual<0x5C>(c, v, ChooseAtMost<0x7D>(c, c, v)); }
};

// EUC-JP over a Shift-JIS-coded table: ASCII is direct, a JIS X 0208 pair is two bytes
// 0xA1..0xFE.
struct EucBytes {
    static bool Direct(uint32_t c) { return c <= 0x7E; }
    static bool Lead(uint32_t b) { return b - 0xA1 <= 0xFE - 0xA1; }
    static bool Trail(uint32_t t) { return t - 0xA1 <= 0xFE - 0xA1; }
    static uint32_t DirectOr(uint32_t c, uint32_t v) { return ChooseAtMost<0x7E>(c, c, v); }
};

// The Shift-JIS <-> EUC-JP arithmetic as byte tables (no data-dependent branches per pair).
struct EucTables {
    // Shift-JIS lead and trail -> the EUC pair as e1[lead] + e2[trail], a number whose low byte is
    // the first byte (so that it is stored as it is computed) and whose high byte is the second.
    uint16_t e1[256];      // 2 * hi - 0x61, hi lowered by 0x40 from 0xE0 up
    uint16_t e2[256];      // second byte << 8, bit 0: first byte one higher
    uint8_t sjisHi[256];   // EUC first byte -> Shift-JIS lead
    uint8_t sjisLo[2][256];  // [EUC first byte odd][EUC second byte] -> Shift-JIS trail
};

constexpr EucTables MakeEucTables() {
    EucTables t{};
    for (uint32_t hi = 0; hi < 256; ++hi) {
        uint32_t h = hi >= 0xE0 ? hi - 0x40 : hi;
        t.e1[hi] = uint8_t(2 * h - 0x61);
    }
    for (uint32_t lo = 0; lo < 256; ++lo) {
        if (lo >= 0x9F) t.e2[lo] = uint16_t(((lo + 2) & 0xFF) << 8 | 1);
        else t.e2[lo] = uint16_t(((lo + (lo >= 0x7F ? 0x60 : 0x61)) & 0xFF) << 8);
    }
    for (uint32_t e1 = 0; e1 < 256; ++e1) {
        uint32_t hi = ((e1 + 1) >> 1) + 0x30;
        if (hi > 0x9F) hi = ((e1 + 1) >> 1) + 0x70;
        t.sjisHi[e1] = uint8_t(hi);
    }
    for (uint32_t e2 = 0; e2 < 256; ++e2) {
        t.sjisLo[1][e2] = uint8_t(e2 < 0xE0 ? e2 - 0x61 : e2 - 0x60);
        t.sjisLo[0][e2] = uint8_t(e2 - 2);
    }
    // A second byte outside 0xA1..0xFE (the terminator among them) forms no pair: it gives a code
    // with trail 0, which the spread rows never map, so the fast decoders leave it to the full
    // loop.
    for (uint32_t e2 = 0; e2 < 256; ++e2)
        if (e2 < 0xA1 || e2 > 0xFE) t.sjisLo[0][e2] = t.sjisLo[1][e2] = 0;
    return t;
}

inline constexpr EucTables kEuc = MakeEucTables();

// Shift-JIS code (0x8140..0xEFFC) -> EUC-JP pair, first byte low (the order it is stored in).
constexpr uint16_t SjisToEucLow(uint32_t s) {
    return uint16_t(kEuc.e1[s >> 8 & 0xFF] + kEuc.e2[s & 0xFF]);
}

// The same, first byte high.
constexpr uint16_t SjisToEuc(uint32_t s) {
    uint32_t w = SjisToEucLow(s);
    return uint16_t(w << 8 | w >> 8);
}

// EUC-JP pair -> Shift-JIS code; trail 0 when the second byte is outside 0xA1..0xFE.
constexpr uint32_t EucToSjis(uint32_t e1, uint32_t e2) {
    return uint32_t(kEuc.sjisHi[e1]) << 8 | kEuc.sjisLo[e1 & 1][e2];
}

static_assert(SjisToEuc(0x8140) == 0xA1A1 && SjisToEuc(0x889F) == 0xB0A1 && SjisToEuc(0xEAA4) == 0xF4A6);
static_assert(EucToSjis(0xA1, 0xA1) == 0x8140 && EucToSjis(0xB0, 0xA1) == 0x889F && EucToSjis(0xF4, 0xA6) == 0xEAA4);

// Both directions agree on every JIS X 0208 code: each Shift-JIS code 0x8140..0xEFFC goes to an
// EUC pair of two bytes 0xA1..0xFE and back to itself.
constexpr bool EucArithmeticRoundTrips() {
    for (uint32_t lead = 0x81; lead <= 0xEF; ++lead) {
        if (lead >= 0xA0 && lead < 0xE0) continue;
        for (uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            uint32_t e = SjisToEuc(lead << 8 | trail);
            if ((e >> 8) - 0xA1 > 0xFE - 0xA1 || (e & 0xFF) - 0xA1 > 0xFE - 0xA1) return false;
            if (EucToSjis(e >> 8, e & 0xFF) != (lead << 8 | trail)) return false;
        }
    }
    return true;
}
static_assert(EucArithmeticRoundTrips());

// EUC pairs through the Shift-JIS rows, the row and the column of the code looked up apart (no
// code to assemble and split again). SS2, SS3 and the other high bytes go to the full loop, so a
// byte that does not lead needs no lookup: it is direct or the run ends.
struct EucSpreadPair {
    static uint32_t Pair(const uint16_t* const* rows, uint32_t b, uint32_t t) {
        return rows[kEuc.sjisHi[b]][kEuc.sjisLo[b & 1][t]];
    }
    // ASCII or 0 as a mask of the comparison: measured a third faster here than a selection.
    static uint32_t Single(const uint16_t* const*, uint32_t b) { return b & (0u - (b <= 0x7E)); }
};

}  // namespace orv
