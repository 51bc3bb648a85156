// SSE2 kernels of the double-byte decoders' spread runs: the lead bytes of a block found at once,
// the characters' starts, rows and low bytes worked out from them, then each character looked
// up without a branch on its kind.
#include "conv/engines/kernels/dbcs_decode.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv {

namespace {

// Bytes lo..hi (0x80 <= lo, hi <= 0xFE) of v as a byte mask.
ORV_KERNEL inline __m128i BytesIn(__m128i v, int lo, int hi) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(char(lo - 1))), _mm_cmplt_epi8(v, _mm_set1_epi8(char(hi + 1))));
}

// Bytes 0..hi (hi < 0x7F) of v as a byte mask.
ORV_KERNEL inline __m128i BytesUpTo(__m128i v, int hi) {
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
ORV_KERNEL inline void StoreRowsOf(__m128i row, __m128i direct, uint16_t* rowOf) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i identity = _mm_set1_epi16(kSpreadIdentityRow);
    __m128i lo = _mm_or_si128(_mm_unpacklo_epi8(row, zero), _mm_and_si128(_mm_unpacklo_epi8(direct, direct), identity));
    __m128i hi = _mm_or_si128(_mm_unpackhi_epi8(row, zero), _mm_and_si128(_mm_unpackhi_epi8(direct, direct), identity));
    _mm_store_si128(reinterpret_cast<__m128i*>(rowOf), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(rowOf + 8), hi);
}

// The row and low byte of a character starting at each of 16 bytes v (t: the bytes after them):
// lead and trail of a two-byte one, the identity row where it is direct.
struct PairCodes {
    ORV_KERNEL static void Codes(__m128i v, __m128i t, __m128i lead, __m128i direct, uint16_t* rowOf, uint8_t* lowOf) {
        _mm_store_si128(reinterpret_cast<__m128i*>(lowOf), _mm_or_si128(_mm_and_si128(lead, t), _mm_andnot_si128(lead, v)));
        StoreRowsOf(_mm_and_si128(lead, v), direct, rowOf);
    }
};

// Flipping bit 5 makes the two Shift-JIS lead ranges one: 0xA1..0xBF and 0xC0..0xDC.
ORV_KERNEL inline __m128i SjisLeadMask(__m128i v) { return BytesIn(_mm_xor_si128(v, _mm_set1_epi8(0x20)), 0xA1, 0xDC); }

struct DbcsVec : PairCodes {
    using Bytes = DbcsBytes;
    using Pair = SpreadPair;
    ORV_KERNEL static __m128i LeadMask(__m128i v) { return BytesIn(v, 0x81, 0xFE); }
    ORV_KERNEL static __m128i DirectMask(__m128i v) { return BytesUpTo(v, 0x7E); }
};

struct SjisVec : PairCodes {
    using Bytes = SjisBytes;
    using Pair = SpreadPair;
    ORV_KERNEL static __m128i LeadMask(__m128i v) { return SjisLeadMask(v); }
    ORV_KERNEL static __m128i DirectMask(__m128i v) { return BytesUpTo(v, 0x7E); }
};

struct Cp932Vec : PairCodes {
    using Bytes = Cp932Bytes;
    using Pair = SpreadPair;
    ORV_KERNEL static __m128i LeadMask(__m128i v) { return SjisLeadMask(v); }
    ORV_KERNEL static __m128i DirectMask(__m128i v) {
        return _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(0x5C)), BytesUpTo(v, 0x7D));
    }
};

struct EucJpVec {
    using Bytes = EucBytes;
    using Pair = EucSpreadPair;
    ORV_KERNEL static __m128i LeadMask(__m128i v) { return BytesIn(v, 0xA1, 0xFE); }
    ORV_KERNEL static __m128i DirectMask(__m128i v) { return BytesUpTo(v, 0x7E); }
    // EucToSjis on all 16 bytes at once (bytes shifted through 16-bit lanes, then masked); direct
    // bytes go through the identity row, other bytes give 0.
    ORV_KERNEL static void Codes(__m128i v, __m128i t, __m128i lead, __m128i direct, uint16_t* rowOf, uint8_t* lowOf) {
        __m128i hi = _mm_and_si128(_mm_srli_epi16(_mm_add_epi8(v, _mm_set1_epi8(1)), 1), _mm_set1_epi8(0x7F));
        hi = _mm_add_epi8(hi, _mm_set1_epi8(0x30));
        // Lead lanes hold 0x81..0xAF here, all negative as signed bytes.
        hi = _mm_add_epi8(hi, _mm_and_si128(_mm_cmpgt_epi8(hi, _mm_set1_epi8(char(0x9F))), _mm_set1_epi8(0x40)));
        __m128i odd = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(1)), _mm_set1_epi8(1));
        __m128i upper = _mm_cmpeq_epi8(_mm_max_epu8(t, _mm_set1_epi8(char(0xE0))), t);  // t >= 0xE0
        __m128i loOdd = _mm_sub_epi8(_mm_sub_epi8(t, _mm_set1_epi8(0x61)), upper);
        __m128i loEven = _mm_sub_epi8(t, _mm_set1_epi8(2));
        __m128i lo = _mm_or_si128(_mm_and_si128(odd, loOdd), _mm_andnot_si128(odd, loEven));
        // Only second bytes 0xA1..0xFE form a pair (the others, the terminator among them, give
        // low byte 0, which no row maps).
        lo = _mm_and_si128(BytesIn(t, 0xA1, 0xFE), lo);
        _mm_store_si128(reinterpret_cast<__m128i*>(lowOf), _mm_or_si128(_mm_and_si128(lead, lo), _mm_and_si128(direct, v)));
        StoreRowsOf(_mm_and_si128(lead, hi), direct, rowOf);
    }
};

// One step over a block of 2 * kChars bytes (16 or 32), which always holds kChars characters.
// The room for kChars units and the block's bytes within p's page are the caller's. False when
// it stopped (p and count at the character) for one that needs the full loop.
template <class V, int kChars>
ORV_KERNEL inline bool DecodeBlock(unichar* dst, int32_t& count, const uint8_t*& p, const uint16_t* const* rows) {
    static_assert(kChars == 8 || kChars == 16);
    alignas(16) uint16_t rowOf[2 * kChars];
    alignas(16) uint8_t lowOf[2 * kChars];
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lead0 = V::LeadMask(v0);
    uint32_t lead = uint32_t(_mm_movemask_epi8(lead0));
    if constexpr (kChars == 16) {
        __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        __m128i lead1 = V::LeadMask(v1);
        lead |= uint32_t(_mm_movemask_epi8(lead1)) << 16;
        // The byte after each is its trail if it leads. The last character starts by byte
        // 2 * kChars - 2, so the last half needs none from beyond the block.
        __m128i t0 = _mm_or_si128(_mm_srli_si128(v0, 1), _mm_slli_si128(v1, 15));
        V::Codes(v0, t0, lead0, V::DirectMask(v0), rowOf, lowOf);
        V::Codes(v1, _mm_srli_si128(v1, 1), lead1, V::DirectMask(v1), rowOf + 16, lowOf + 16);
    } else {
        V::Codes(v0, _mm_srli_si128(v0, 1), lead0, V::DirectMask(v0), rowOf, lowOf);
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

// Blocks of 32 bytes and then of 16 while room and page allow, a character at a time past the
// end of a page.
template <class V>
ORV_KERNEL FastRun<uint8_t> DecodeSpreadSse2(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                             const uint16_t* const* rows) {
    for (;;) {
        while (count <= limit - 16 && WideLoadSafe(p, 32))
            if (!DecodeBlock<V, 16>(dst, count, p, rows)) return {p, count};
        while (count <= limit - 8 && WideLoadSafe(p, 16))
            if (!DecodeBlock<V, 8>(dst, count, p, rows)) return {p, count};
        // Room left: p is within 16 bytes of a page's end; step past it and go on.
        const bool wide = count <= limit - 8;
        do {
            if (count >= limit || !DecodeSpreadOne<typename V::Bytes, typename V::Pair>(dst, count, p, rows))
                return {p, count};
        } while (!wide || !WideLoadSafe(p, 16));
    }
}

}  // namespace

ORV_KERNEL FastRun<uint8_t> DbcsSpreadDecode_Sse2(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                                  const uint16_t* const* rows) {
    return DecodeSpreadSse2<DbcsVec>(dst, count, limit, p, rows);
}
ORV_KERNEL FastRun<uint8_t> SjisSpreadDecode_Sse2(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                                  const uint16_t* const* rows) {
    return DecodeSpreadSse2<SjisVec>(dst, count, limit, p, rows);
}
ORV_KERNEL FastRun<uint8_t> Cp932SpreadDecode_Sse2(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                                   const uint16_t* const* rows) {
    return DecodeSpreadSse2<Cp932Vec>(dst, count, limit, p, rows);
}
ORV_KERNEL FastRun<uint8_t> EucJpSpreadDecode_Sse2(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                                   const uint16_t* const* rows) {
    return DecodeSpreadSse2<EucJpVec>(dst, count, limit, p, rows);
}

}  // namespace orv

#endif
