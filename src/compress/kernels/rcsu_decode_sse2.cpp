// The RCSU expander's stretches of the counted form sixteen bytes at a time (SSE2). Loads stay
// inside p[0..count) (bytes) or its pairs, so the sanitizers need no word about them.
#include "compress/kernels/rcsu_decode.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv::rcsu {

int32_t DecodeBytesSse2(const uint8_t* p, int32_t count, uint32_t w, unichar* o) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i offset = _mm_set1_epi16(int16_t(w - 0x80));
    const __m128i top = _mm_set1_epi16(int16_t(0xFFFD));
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Direct: 0x20..0x7F (as signed bytes, 0x20 and up), NUL, TAB, LF, FF, CR.
        __m128i direct = _mm_cmpgt_epi8(b, _mm_set1_epi8(0x1F));
        direct = _mm_or_si128(direct, _mm_cmpeq_epi8(b, zero));
        direct = _mm_or_si128(direct, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x09)));
        direct = _mm_or_si128(direct, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0A)));
        direct = _mm_or_si128(direct, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0C)));
        direct = _mm_or_si128(direct, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0D)));
        const __m128i high = _mm_cmplt_epi8(b, zero);  // window bytes
        // Units: the byte, plus w - 0x80 where it is a window byte.
        const __m128i h0 = _mm_unpacklo_epi8(high, high), h1 = _mm_unpackhi_epi8(high, high);
        const __m128i u0 = _mm_add_epi16(_mm_unpacklo_epi8(b, zero), _mm_and_si128(h0, offset));
        const __m128i u1 = _mm_add_epi16(_mm_unpackhi_epi8(b, zero), _mm_and_si128(h1, offset));
        const __m128i bad0 = _mm_and_si128(h0, _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(u0, top), zero), h0));
        const __m128i bad1 = _mm_and_si128(h1, _mm_xor_si128(_mm_cmpeq_epi16(_mm_subs_epu16(u1, top), zero), h1));
        const __m128i nonChar = _mm_packs_epi16(bad0, bad1);  // window bytes that give U+FFFE/U+FFFF
        const __m128i ok = _mm_or_si128(direct, _mm_andnot_si128(nonChar, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), u0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 8), u1);
        const uint32_t m = uint32_t(_mm_movemask_epi8(ok));
        if (m != 0xFFFF) return i + int32_t(__builtin_ctz(~m));
    }
    return i + DecodeBytesPortable(p + i, count - i, w, o + i);
}

int32_t DecodePairsSse2(const uint8_t* p, int32_t count, unichar* o) {
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i));
        const __m128i u = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // high byte first
        const __m128i windowRange = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(int16_t(0xF000))),
                                                    _mm_set1_epi16(int16_t(0xE000)));
        const __m128i nonChar = _mm_cmpeq_epi16(_mm_cmpeq_epi16(_mm_subs_epu16(u, _mm_set1_epi16(int16_t(0xFFFD))), zero), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), u);
        if (const uint32_t m = uint32_t(_mm_movemask_epi8(_mm_or_si128(windowRange, nonChar))))
            return i + int32_t(__builtin_ctz(m)) / 2;
    }
    return i + DecodePairsPortable(p + 2 * i, count - i, o + i);
}

}  // namespace orv::rcsu
#endif
