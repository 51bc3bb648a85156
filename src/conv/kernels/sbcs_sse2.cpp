// SSE2 kernels of the single-byte engines' row-0 runs: ASCII widened or narrowed sixteen or
// eight at a time, the other characters of a block through the row.
#include "conv/kernels/sbcs_kernels.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

#include "frame/frame.h"

namespace orv {

// Rows that keep ASCII: plain text goes eight at a time, only the other units through the row.
// Other rows (EBCDIC) gain too little at this width (1.25x) and go through the portable twin; the
// AVX2 kernel takes them where the processor has it.
ORV_KERNEL int32_t Row0EncodeRun_Sse2(const unichar* s, uint8_t* d, int32_t room, const Row0Encoder& t) {
    if (!t.asciiSame) return Row0EncodeRun_Portable(s, d, room, t);
    const uint8_t* const row = t.row;  // kept apart from the stores, which could alias t
    const __m128i zero = _mm_setzero_si128();
    int32_t n = 0;
    for (; room - n >= kRow0EncodeBlock && WideLoadSafe(s + n, 16); n += kRow0EncodeBlock) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(v, zero))) break;
        const uint32_t low = uint32_t(_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF00))), zero)));
        if (low != 0xFFFF) break;  // a unit of another row
        // ASCII stands for itself; the other units of the block go through the row (one mask
        // bit per unit: the even ones).
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d + n), _mm_packus_epi16(v, v));
        uint32_t other = (uint32_t(_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), zero))) ^ 0xFFFF) & 0x5555;
        bool mapped = true;
        for (; other; other &= other - 1) {
            const int32_t i = __builtin_ctz(other) >> 1;
            const uint8_t b = row[s[n + i]];
            mapped &= b != 0;
            d[n + i] = b;
        }
        if (!mapped) break;
    }
    return n;
}

// True when mask has at most four bits set (POPCNT is beyond SSE2).
inline bool FewBits(uint32_t mask) {
    for (int k = 0; k < 4; ++k) mask &= mask - 1;
    return mask == 0;
}

ORV_KERNEL int32_t Row0DecodeRun_Sse2(const uint8_t* s, unichar* d, int32_t room, const Row0Decoder& t) {
    if (!t.asciiSame) return Row0DecodeRun_Portable(s, d, room, t);
    const uint16_t* const row = t.row;
    const __m128i zero = _mm_setzero_si128();
    int32_t n = 0;
    for (; room - n >= kRow0DecodeBlock && WideLoadSafe(s + n, 16); n += kRow0DecodeBlock) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) break;
        const uint32_t high = uint32_t(_mm_movemask_epi8(v));
        if (!FewBits(high)) {
            // Mostly other bytes: through the row one by one.
            for (int32_t i = 0; i < kRow0DecodeBlock; ++i) {
                const uint16_t u = row[s[n + i]];
                if (u == 0) return n;
                d[n + i] = u;
            }
            continue;
        }
        // Mostly ASCII: widened at once, only the other bytes looked up.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n + 8), _mm_unpackhi_epi8(v, zero));
        uint32_t z = 0;
        for (uint32_t other = high; other; other &= other - 1) {
            const int32_t i = __builtin_ctz(other);
            const uint32_t u = row[s[n + i]];
            d[n + i] = unichar(u);
            z |= u - 1;  // top bit set only for a 0 unit
        }
        if (z >> 31) break;
    }
    return n;
}

}  // namespace orv

#endif
