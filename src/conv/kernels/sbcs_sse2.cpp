// SSE2 kernels of the single-byte engines' row-0 runs: ASCII widened or narrowed sixteen or
// eight at a time, the other characters of a block through the row.
#include "conv/kernels/sbcs_kernels.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

#include "frame/frame.h"

namespace orv {

ORV_KERNEL int32_t Row0EncodeRun_Sse2(const unichar* s, uint8_t* d, int32_t room, const Row0Encoder& t) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i above = _mm_set1_epi16(short(t.asciiSame ? 0xFF80 : 0xFF00));
    int32_t n = 0;
    for (; room - n >= kRow0EncodeBlock && WideLoadSafe(s + n, 16); n += kRow0EncodeBlock) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero))) break;
        const uint32_t low = uint32_t(_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF00))), zero)));
        if (low != 0xFFFF) break;  // a unit of another row
        if (t.asciiSame) {
            // ASCII stands for itself; the rest of the block goes through the row.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + n), _mm_packus_epi16(v, v));
            // One mask bit per unit: the even ones.
            uint32_t other = (uint32_t(_mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_and_si128(v, above), zero))) ^ 0xFFFF) & 0x5555;
            bool mapped = true;
            for (; other; other &= other - 1) {
                const int32_t i = __builtin_ctz(other) >> 1;
                const uint8_t b = t.row[s[n + i]];
                mapped &= b != 0;
                d[n + i] = b;
            }
            if (!mapped) break;
            continue;
        }
        uint32_t z = 0;
        for (int32_t i = 0; i < kRow0EncodeBlock; ++i) {
            const uint32_t b = t.row[s[n + i]];
            d[n + i] = uint8_t(b);
            z |= b - 1;  // top bit set only for a 0 byte
        }
        if (!t.full && (z >> 31)) break;
    }
    return n;
}

// True when mask has at most four bits set (POPCNT is beyond SSE2).
inline bool FewBits(uint32_t mask) {
    for (int k = 0; k < 4; ++k) mask &= mask - 1;
    return mask == 0;
}

ORV_KERNEL int32_t Row0DecodeRun_Sse2(const uint8_t* s, unichar* d, int32_t room, const Row0Decoder& t) {
    const __m128i zero = _mm_setzero_si128();
    const uint16_t* const row = t.row;  // kept apart from the stores, which could alias t
    const bool asciiSame = t.asciiSame;
    // With few holes in the row, a compare with each finds every byte that stops the block.
    const bool holesKnown = t.holeCount && t.holeCount <= 3;
    const __m128i hole1 = _mm_set1_epi8(char(t.holeCount > 1 ? t.holes[1] : 0));
    const __m128i hole2 = _mm_set1_epi8(char(t.holeCount > 2 ? t.holes[2] : 0));
    int32_t n = 0;
    for (; room - n >= kRow0DecodeBlock && WideLoadSafe(s + n, 16); n += kRow0DecodeBlock) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n));
        __m128i bad = _mm_cmpeq_epi8(v, zero);
        if (holesKnown) bad = _mm_or_si128(bad, _mm_or_si128(_mm_cmpeq_epi8(v, hole1), _mm_cmpeq_epi8(v, hole2)));
        if (_mm_movemask_epi8(bad)) break;
        const uint32_t high = uint32_t(_mm_movemask_epi8(v));
        uint32_t z = 0;
        if (asciiSame && FewBits(high)) {
            // Mostly ASCII: widened at once, only the other bytes looked up.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n + 8), _mm_unpackhi_epi8(v, zero));
            for (uint32_t other = high; other; other &= other - 1) {
                const int32_t i = __builtin_ctz(other);
                const uint32_t u = row[s[n + i]];
                d[n + i] = unichar(u);
                z |= u - 1;
            }
        } else {
            for (int32_t i = 0; i < kRow0DecodeBlock; ++i) {
                const uint32_t u = row[s[n + i]];
                d[n + i] = unichar(u);
                z |= u - 1;
            }
        }
        if (!holesKnown && (z >> 31)) break;
    }
    return n;
}

}  // namespace orv

#endif
