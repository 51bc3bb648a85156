// EUC-JP encoder and decoder over a Shift-JIS-coded table: JIS X 0208 pairs are translated to and
// from Shift-JIS arithmetically, half-width katakana use SS2 (0x8E) where allowed, and JIS X 0212
// (SS3, 0x8F) is recognised but never mapped.
#include "conv/engines/dbcs.h"

namespace orv {

namespace {

// The Shift-JIS <-> EUC-JP arithmetic as byte tables (no data-dependent branches per pair).
struct EucTables {
    uint16_t e1Word[256];  // Shift-JIS lead -> (2 * hi - 0x61) << 8, hi lowered by 0x40 from 0xE0 up
                           // (plus e2: the EUC pair, bit 8 of e2 carrying into the first byte)
    uint16_t e2[256];      // Shift-JIS trail -> EUC second byte, bit 8: first byte one higher
    // The same two in memory order (first byte low): their sum stored little-endian is the pair.
    uint16_t e1Low[256];
    uint16_t e2High[256];
    uint8_t sjisHi[256];   // EUC first byte -> Shift-JIS lead
    uint8_t sjisLo[2][256];  // [EUC first byte odd][EUC second byte] -> Shift-JIS trail
};

constexpr EucTables MakeEucTables() {
    EucTables t{};
    for (uint32_t hi = 0; hi < 256; ++hi) {
        uint32_t h = hi >= 0xE0 ? hi - 0x40 : hi;
        t.e1Word[hi] = uint16_t(uint8_t(2 * h - 0x61) << 8);
    }
    for (uint32_t lo = 0; lo < 256; ++lo) {
        if (lo >= 0x9F) t.e2[lo] = uint16_t(0x100 | ((lo + 2) & 0xFF));
        else t.e2[lo] = uint16_t((lo + (lo >= 0x7F ? 0x60 : 0x61)) & 0xFF);
        t.e2High[lo] = uint16_t((t.e2[lo] & 0xFF) << 8 | t.e2[lo] >> 8);
        t.e1Low[lo] = uint16_t(t.e1Word[lo] >> 8);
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
    // A zero second byte (the terminator) gives a code with trail 0, which the spread rows never
    // map: the fast decoder then leaves the pair to the full loop.
    t.sjisLo[0][0] = t.sjisLo[1][0] = 0;
    return t;
}

constexpr EucTables kEuc = MakeEucTables();

// Shift-JIS code (0x8140..0xEFFC) -> EUC-JP bytes.
constexpr uint16_t SjisToEuc(uint32_t s) {
    return uint16_t(kEuc.e1Word[s >> 8 & 0xFF] + kEuc.e2[s & 0xFF]);
}

// EUC-JP pair -> Shift-JIS code; the second byte is not range-checked.
constexpr uint32_t EucToSjis(uint32_t e1, uint32_t e2) {
    return uint32_t(kEuc.sjisHi[e1]) << 8 | kEuc.sjisLo[e1 & 1][e2];
}

static_assert(SjisToEuc(0x8140) == 0xA1A1 && SjisToEuc(0x889F) == 0xB0A1 && SjisToEuc(0xEAA4) == 0xF4A6);
static_assert(EucToSjis(0xA1, 0xA1) == 0x8140 && EucToSjis(0xB0, 0xA1) == 0x889F && EucToSjis(0xF4, 0xA6) == 0xEAA4);

// The IBM extension codes that have a NEC row 13 twin.
inline bool FoldIbmExtension(uint32_t* s) {
    if (*s >= 0xFA4A && *s <= 0xFA53) { *s -= 0x72F6; return true; }
    switch (*s) {
        case 0xFA58: *s = 0x878A; return true;
        case 0xFA59: *s = 0x8782; return true;
        case 0xFA5A: *s = 0x8784; return true;
        default: return false;
    }
}

// Fast loops: ASCII is direct; a unit whose table code is a JIS X 0208 pair, and an EUC pair
// of two bytes 0xA1..0xFE that the table maps, go without the full loop.
struct EucPolicy {
    static bool Direct(uint32_t c) { return c <= 0x7E; }
    static bool Lead(uint32_t b) { return b - 0xA1 <= 0xFE - 0xA1; }
    static uint32_t DirectOr(uint32_t c, uint32_t v) { return ChooseAtMost<0x7E>(c, c, v); }
#if ORV_WIDE_LOADS
    static __m128i LeadMask(__m128i v) { return BytesIn(v, 0xA1, 0xFE); }
    static __m128i DirectMask(__m128i v) { return BytesUpTo(v, 0x7E); }
#endif
};

struct EucTwoByte {
    static bool Two(const FastView& view, uint32_t c, uint16_t* v) {
        uint16_t s = 0;
        if (c >= 0xFFFE || !view.Lookup(c, &s) || s < 0x8140 || s > 0xEFFC) return false;
        *v = SjisToEuc(s);
        return true;
    }
};

struct EucPair {
    static bool Pair(uint32_t b, uint32_t t, uint32_t* code) {
        *code = EucToSjis(b, t);
        return b - 0xA1 <= 0xFE - 0xA1;
    }
};

// The same over the spread rows: a JIS X 0208 Shift-JIS code becomes its EUC pair; any other
// value (half-width katakana, IBM extensions, none) goes to the full loop.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Values in memory order, so that the store needs no byte swap and the length follows from c.
struct EucSpreadCode {
    static uint32_t Out(uint32_t c, uint32_t s) {
        uint32_t pair = uint16_t(kEuc.e1Low[s >> 8 & 0xFF] + kEuc.e2High[s & 0xFF]);
        return EucPolicy::DirectOr(c, ChooseAtMost<0xEFFC - 0x8140>(s - 0x8140, pair, 0));
    }
    static void Store(uint8_t*& out, uint32_t c, uint32_t w) {
        uint16_t w16 = uint16_t(w);
        std::memcpy(out, &w16, 2);
#if defined(__GNUC__) && defined(__x86_64__)
        // Two bytes less the borrow of a direct unit (c < 0x7F), not a jump.
        asm("cmpl $0x7F, %1\n\tsbbq $-2, %0" : "+r"(out) : "r"(c) : "cc");
#else
        out += 2 - (c < 0x7F);
#endif
    }
};
#else
struct EucSpreadCode : SpreadCode<EucPolicy> {
    static uint32_t Out(uint32_t c, uint32_t s) {
        return EucPolicy::DirectOr(c, ChooseAtMost<0xEFFC - 0x8140>(s - 0x8140, SjisToEuc(s), 0));
    }
};
#endif

// Pairs of two bytes 0xA1..0xFE through the Shift-JIS rows; SS2, SS3 and other bytes to the
// full loop (code 0, never mapped).
struct EucSpreadPair {
    static uint32_t Code(uint32_t b, uint32_t t, uint32_t lead) { return EucToSjis(b, t) & (0u - lead); }
#if ORV_WIDE_LOADS
    // EucToSjis on all 16 bytes at once (bytes shifted through 16-bit lanes, then masked); direct
    // bytes go through the identity row, other bytes give 0.
    static void Codes(__m128i v, __m128i t, __m128i lead, __m128i direct, uint16_t* rowOf, uint8_t* lowOf) {
        const __m128i zero = _mm_setzero_si128();
        __m128i hi = _mm_and_si128(_mm_srli_epi16(_mm_add_epi8(v, _mm_set1_epi8(1)), 1), _mm_set1_epi8(0x7F));
        hi = _mm_add_epi8(hi, _mm_set1_epi8(0x30));
        // Lead lanes hold 0x81..0xAF here, all negative as signed bytes.
        hi = _mm_add_epi8(hi, _mm_and_si128(_mm_cmpgt_epi8(hi, _mm_set1_epi8(char(0x9F))), _mm_set1_epi8(0x40)));
        __m128i odd = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(1));
        __m128i upper = _mm_cmpeq_epi8(_mm_max_epu8(t, _mm_set1_epi8(char(0xE0))), t);  // t >= 0xE0
        __m128i loOdd = _mm_sub_epi8(_mm_sub_epi8(t, _mm_set1_epi8(0x61)), upper);
        __m128i loEven = _mm_sub_epi8(t, _mm_set1_epi8(2));
        __m128i lo = _mm_or_si128(_mm_and_si128(odd, loOdd), _mm_andnot_si128(odd, loEven));
        lo = _mm_andnot_si128(_mm_cmpeq_epi8(t, zero), lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(lowOf), _mm_or_si128(_mm_and_si128(lead, lo), _mm_and_si128(direct, v)));
        StoreRowsOf(_mm_and_si128(lead, hi), direct, rowOf);
    }
#endif
};

}  // namespace

int32_t Engine_EucJpToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                        int32_t* written, UniconvHandle* handle, int32_t ss2) {
    TableView view;
    int32_t limit;
    bool stop;
    if (int32_t r = ConvBegin(handle, kViewToS, dstSize, src, srcStop, written, &view, &limit, &stop); r != ORV_OK)
        return r;
    int32_t count = 0;
    int32_t status = ORV_OK;
    const unichar* p = src;
    for (;; ++p) {
        {
            FastRun<unichar> r = view.rows ? EncodeSpreadRun<EucPolicy, EucSpreadCode>(dst, count, limit, p, view.rows)
                                           : EncodeRun<EucPolicy, EucTwoByte>(dst, count, limit, p, view);
            p = r.p;
            count = r.count;
        }
        uint32_t c = *p;
        if (c == 0) break;
        if (c <= 0x7E) {
            if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            dst[count++] = uint8_t(c);
            continue;
        }
        if (c >= 0xFFFE) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
        // Everything else takes two bytes, the substitute included: room first.
        if (!ConvHasRoom(count, dstSize, 2))
            return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
        uint16_t v = 0;
        bool found = ViewLookupWord(view, c, &v) == ORV_OK;
        uint32_t s = v;
        uint16_t out = 0;
        if (found && s >= 0xFA40) found = FoldIbmExtension(&s);
        if (found) {
            if (s >= 0x8140 && s <= 0xEFFC) {
                out = SjisToEuc(s);
            } else if (s >= 0xA1 && s <= 0xDF && ss2) {
                out = uint16_t(0x8E00 | s);
            } else {
                found = false;
            }
        }
        if (!found) {
            status = ORV_E_CONV_SUBSTITUTED;
            if (stop) return ConvFinish(dst, count, p, srcStop, written, ConvStopResult(count, dstSize));
            out = handle->dbcsSubstituteChar;
        }
        StoreTwoBytes(dst + count, out);
        count += 2;
    }
    return ConvFinish(dst, count, p, srcStop, written, status);
}

int32_t Engine_EucJpFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                          int32_t* written, UniconvHandle* handle, int32_t ss2) {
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
            FastRun<uint8_t> r = view.rows ? DecodeSpreadRun<EucPolicy, EucSpreadPair>(dst, count, limit, p, view.rows)
                                           : DecodeRun<EucPolicy, EucPair>(dst, count, limit, p, view);
            p = r.p;
            count = r.count;
        }
        uint32_t b = *p;
        if (b == 0) break;
        if (b <= 0x7E) {
            if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
            dst[count++] = unichar(b);
            ++p;
            continue;
        }
        uint32_t code;
        int32_t len;
        bool mapped = true;
        if (b >= 0xA1 && b <= 0xFE) {
            if (p[1] == 0) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
            code = EucToSjis(b, p[1]);
            len = 2;
        } else if (b == 0x8E) {
            if (!ss2 || p[1] == 0) return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
            code = p[1];
            len = 2;
        } else if (b == 0x8F) {
            if (p[1] == 0 || p[2] == 0)
                return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
            code = 0;
            len = 3;
            mapped = false;  // JIS X 0212 has no place in the table
        } else {
            return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
        }
        if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
        uint16_t u = 0;
        if (mapped) mapped = ViewLookupWord(view, code, &u) == ORV_OK;
        if (!mapped) {
            status = ORV_E_CONV_SUBSTITUTED;
            if (stop) return ConvFinish(dst, count, p, srcStop, written, ConvStopResult(count, dstSize));
            u = kReplacementChar;
        }
        dst[count++] = u;
        p += len;
    }
    return ConvFinish(dst, count, p, srcStop, written, status);
}

int32_t Engine_EucJpSs2ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                           int32_t* written, UniconvHandle* handle) {
    return Engine_EucJpToS(dst, dstSize, src, srcStop, written, handle, 1);
}
int32_t Engine_EucJpSs2FromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                             int32_t* written, UniconvHandle* handle) {
    return Engine_EucJpFromS(dst, dstSize, src, srcStop, written, handle, 1);
}
int32_t Engine_EucJpNoSs2ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                             int32_t* written, UniconvHandle* handle) {
    return Engine_EucJpToS(dst, dstSize, src, srcStop, written, handle, 0);
}
int32_t Engine_EucJpNoSs2FromS(unichar* dst, int32_t dstSize, const uint8_t* src,
                               const uint8_t** srcStop, int32_t* written, UniconvHandle* handle) {
    return Engine_EucJpFromS(dst, dstSize, src, srcStop, written, handle, 0);
}

}  // namespace orv
