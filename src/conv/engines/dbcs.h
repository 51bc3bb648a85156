// Shared loops of the table-driven double-byte engines: one encoder and one decoder, specialised
// by a small policy (which units/bytes bypass the table, which bytes lead, the user-defined area).
#pragma once

#include <cstring>

#include "conv/engine.h"

#if ORV_WIDE_LOADS
#include <emmintrin.h>
#endif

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

#if ORV_WIDE_LOADS
// Bytes lo..hi (0x80 <= lo, hi <= 0xFE) of v as a byte mask.
inline __m128i BytesIn(__m128i v, int lo, int hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(lo - 1))), _mm_cmplt_epi8(v, _mm_set1_epi8(char(hi + 1))));
}

// Bytes 0..hi (hi < 0x7F) of v as a byte mask.
inline __m128i BytesUpTo(__m128i v, int hi) {
    return _mm_cmpgt_epi8(_mm_add_epi8(v, _mm_set1_epi8(char(0x7F - hi))), _mm_set1_epi8(char(0x7E - hi)));
}

// Given the bits of a block's bytes that are lead bytes, and a character starting at bit 0,
// the bits where a two-byte character starts. After a byte that is no lead byte a character
// always starts; in a run of lead bytes every other one leads, from the first. The sum carries
// through each run that starts on an even bit, which marks those runs.
inline uint32_t LeadStarts(uint32_t lead) {
    uint32_t runStarts = lead & ~(lead << 1);
    uint32_t evenRuns = lead & ~(lead + (runStarts & 0x55555555u));
    return (evenRuns & 0x55555555u) | (lead & ~evenRuns & 0xAAAAAAAAu);
}

// The spread row of each of 16 characters: `row` holds the row bytes of the two-byte ones (0
// elsewhere), `direct` marks the direct ones, which take the identity row.
inline void StoreRowsOf(__m128i row, __m128i direct, uint16_t* rowOf) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i identity = _mm_set1_epi16(kSpreadIdentityRow);
    __m128i lo = _mm_or_si128(_mm_unpacklo_epi8(row, zero), _mm_and_si128(_mm_unpacklo_epi8(direct, direct), identity));
    __m128i hi = _mm_or_si128(_mm_unpackhi_epi8(row, zero), _mm_and_si128(_mm_unpackhi_epi8(direct, direct), identity));
    _mm_store_si128(reinterpret_cast<__m128i*>(rowOf), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(rowOf + 8), hi);
}
#endif

// Table code of a character that starts with byte b (lead: b leads, t its trail), or any code
// whose value is 0 to leave it to the full loop. With wide loads, Codes writes the row and low
// byte of a character starting at each of 16 bytes v (t: the bytes after them), the identity
// row where it is direct.
struct SpreadPair {
    static uint32_t Code(uint32_t b, uint32_t t, uint32_t lead) { return b << (lead * 8) | (t & (0u - lead)); }
#if ORV_WIDE_LOADS
    static void Codes(__m128i v, __m128i t, __m128i lead, __m128i direct, uint16_t* rowOf, uint8_t* lowOf) {
        _mm_store_si128(reinterpret_cast<__m128i*>(lowOf), _mm_or_si128(_mm_and_si128(lead, t), _mm_andnot_si128(lead, v)));
        StoreRowsOf(_mm_and_si128(lead, v), direct, rowOf);
    }
#endif
};

#if ORV_WIDE_LOADS
// One step of the decoder run over a block of 2 * kChars bytes (16 or 32), which always holds
// kChars characters: the block's lead bytes found at once, the characters' starts, rows and low
// bytes worked out from them, then each character looked up without a branch on its kind, the
// order of the starts no longer waiting on each byte's class. The room for kChars units and
// the block's bytes within p's page are the caller's. False when it stopped (p and count at
// the character) for one that needs the full loop.
template <class P, class T, int kChars>
inline bool DecodeBlock(unichar* dst, int32_t& count, const uint8_t*& p, const uint16_t* const* rows) {
    static_assert(kChars == 8 || kChars == 16);
    alignas(16) uint16_t rowOf[2 * kChars];
    alignas(16) uint8_t lowOf[2 * kChars];
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lead0 = P::LeadMask(v0);
    uint32_t lead = uint32_t(_mm_movemask_epi8(lead0));
    if constexpr (kChars == 16) {
        __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        __m128i lead1 = P::LeadMask(v1);
        lead |= uint32_t(_mm_movemask_epi8(lead1)) << 16;
        // The byte after each is its trail if it leads. The last character starts by byte
        // 2 * kChars - 2, so the last half needs none from beyond the block.
        __m128i t0 = _mm_or_si128(_mm_srli_si128(v0, 1), _mm_slli_si128(v1, 15));
        T::Codes(v0, t0, lead0, P::DirectMask(v0), rowOf, lowOf);
        T::Codes(v1, _mm_srli_si128(v1, 1), lead1, P::DirectMask(v1), rowOf + 16, lowOf + 16);
    } else {
        T::Codes(v0, _mm_srli_si128(v0, 1), lead0, P::DirectMask(v0), rowOf, lowOf);
    }
    constexpr uint64_t kEnd = uint64_t(1) << (2 * kChars);
    uint64_t starts = ~(uint64_t(LeadStarts(lead)) << 1) & (kEnd - 1);
    unichar* out = dst + count;
    // A code from beyond the terminator is never reached: the character holding the terminator
    // gives 0 first.
#pragma GCC unroll 16
    for (int32_t k = 0; k < kChars; ++k) {
        uint32_t i = uint32_t(__builtin_ctzll(starts));
        starts &= starts - 1;
        uint32_t u = rows[rowOf[i]][lowOf[i]];
        if (u == 0) {
            p += i;
            count += k;
            return false;
        }
        out[k] = unichar(u);
    }
    count += kChars;
    p += __builtin_ctzll(starts | kEnd);
    return true;
}
#endif

// Decoder run while one unit fits. With wide loads, blocks of 32 bytes and then of 16 (see
// DecodeBlock); P::LeadMask and P::DirectMask give the lead and direct bytes of 16 bytes,
// P::Lead the lead test of one byte.
template <class P, class T = SpreadPair>
[[gnu::noinline]] FastRun<uint8_t> DecodeSpreadRun(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                                   const uint16_t* const* rows) {
    for (;;) {
        bool wide = false;
#if ORV_WIDE_LOADS
        while (count <= limit - 16 && WideLoadSafe(p, 32))
            if (!DecodeBlock<P, T, 16>(dst, count, p, rows)) return {p, count};
        while (count <= limit - 8 && WideLoadSafe(p, 16))
            if (!DecodeBlock<P, T, 8>(dst, count, p, rows)) return {p, count};
        // Room left: p is within 16 bytes of a page's end; step past it and go on.
        wide = count <= limit - 8;
#endif
        do {
            if (count >= limit) return {p, count};
            uint32_t b = p[0];
            uint32_t l = P::Lead(b);
            // The trail is read only behind a lead byte, which is never the terminator.
            uint32_t t = p[l];
            uint32_t u = P::DirectOr(b, SpreadLookup(rows, T::Code(b, t, l)));
            if (u == 0) return {p, count};
            dst[count++] = unichar(u);
            p += 1 + l;
        } while (!wide || !WideLoadSafe(p, 16));
    }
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
            FastRun<uint8_t> r = view.rows ? DecodeSpreadRun<P>(dst, count, limit, p, view.rows)
                                           : DecodeRun<P>(dst, count, limit, p, view);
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
