// The compact compressor's scans (SSE2): the end of the source by aligned
// loads, which may read past the terminator but never past its page, and the literal groups
// sixteen units a step.
#include "compress/kernels/cmprs_compress.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv::cmprs {
ORV_KERNEL uint32_t FindEndSse2(const unichar* s) {
    const unichar* p = s;
    // Unit by unit up to an aligned block (a string at an odd address never reaches one).
    while ((reinterpret_cast<uintptr_t>(p) & 15) != 0) {
        if (unichar(*p + 1) <= 1) return uint32_t(p - s);
        ++p;
    }
    // x + 1 (16 bits) is 0 or 1 exactly for the marker and U+0000: unsigned x + 1 <= 1.
    const __m128i one = _mm_set1_epi16(1);
    for (;; p += 8) {
        const __m128i v = _mm_add_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), one);
        const __m128i hit = _mm_cmpeq_epi16(_mm_subs_epu16(v, one), _mm_setzero_si128());
        if (const uint32_t m = uint32_t(_mm_movemask_epi8(hit))) return uint32_t(p - s) + uint32_t(__builtin_ctz(m)) / 2;
    }
}

uint32_t LiteralsSse2(const unichar* s, uint32_t count, unichar* o) {
    const __m128i high = _mm_set1_epi16(int16_t(0xFF00));
    uint32_t i = 0;
    // Sixteen units a step; units i..i+16 are read: the seventeenth tells whether the
    // sixteenth's group ends.
    while (i + 17 <= count) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 9));
        const __m128i d0 = _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(a0, b0), high), _mm_setzero_si128());
        const __m128i d1 = _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(a1, b1), high), _mm_setzero_si128());
        // Bit j of same: units j and j + 1 share their high byte; of six: so do units j..j+5, a run
        // (i is a group's start, so the lowest such j starts a group of six or more).
        const uint32_t same = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(d0, d1)));
        const uint32_t six = same & (same >> 1) & (same >> 2) & (same >> 3) & (same >> 4);
        const uint32_t ends = ~same & 0xFFFF;
        // Up to the run, or through the last group that ends among the sixteen.
        const uint32_t k = six ? uint32_t(__builtin_ctz(six)) : ends ? 32 - uint32_t(__builtin_clz(ends)) : 0;
        if (k == 0) return i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), a0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 8), a1);
        i += k;
    }
    return i + LiteralsPortable(s + i, count - i, o + i);
}

}  // namespace orv::cmprs
#endif
