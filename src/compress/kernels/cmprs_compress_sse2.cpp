// The compact compressor's scans (SSE2): the end of the source by aligned
// loads, which may read past the terminator but never past its page, the groups of text with
// short runs thirty-two units a step, and the units of long runs sixteen a step.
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

uint32_t SpanSse2(const unichar* s, uint32_t count, unichar* o, uint32_t* written) {
    const __m128i high = _mm_set1_epi16(int16_t(0xFF00)), lm = _mm_set1_epi16(0xFF);
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    uint32_t i = 0, j = 0;
    // A window of thirty-two units a step: the masks of units i..i+32 (the thirty-third tells
    // whether the thirty-second's group ends), then every group that ends inside the window from
    // the masks alone, so that one group's end does not wait on loads; a wide window leaves few
    // groups cut at its end to be looked at again. Loads and stores reach at most thirty-two
    // units past a group start inside the window, and output never runs ahead of input
    // (j <= i + t): with 48 units in hand every access stays before s[count] and o[count].
    while (i + 48 <= count) {
        uint64_t same = 0;
        for (uint32_t h = 0; h < 32; h += 16) {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + h));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + h + 8));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + h + 1));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + h + 9));
            const __m128i d0 = _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(a0, b0), high), _mm_setzero_si128());
            const __m128i d1 = _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(a1, b1), high), _mm_setzero_si128());
            same |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_packs_epi16(d0, d1)))) << h;
        }
        // Bit k of same: units k and k + 1 share their high byte; of six: so do units k..k+5.
        // From a group's start the lowest bit of six at or after it starts a group of six or
        // more (the groups before are shorter).
        const uint64_t six = same & (same >> 1) & (same >> 2) & (same >> 3) & (same >> 4);
        const uint64_t ends = ~same & 0xFFFFFFFFu;
        uint32_t t = 0;  // the next group's start in the window
        for (;;) {
            const uint64_t runs = six & (~0ull << t), stops = ends & (~0ull << t);
            // Literals: up to the run, or through the last group that ends in the window.
            const uint32_t lit = runs ? uint32_t(__builtin_ctzll(runs)) : stops ? 64 - uint32_t(__builtin_clzll(stops)) : t;
            for (uint32_t c = t; c < lit; c += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j + (c - t)), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + c)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j + (c - t) + 8),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + c + 8)));
            }
            j += lit - t;
            t = lit;
            if (runs == 0 || (ends >> t) == 0) break;  // the window's end, or a run that goes past it
            const uint32_t g = uint32_t(__builtin_ctzll(ends >> t)) + 1;
            if (g > 16) break;  // a long run, packed by the caller
            // The low bytes of the run's units, two to a unit, those past it (and an odd run's
            // last second byte) 0.
            const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + t));
            const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + t + 8));
            __m128i bytes = _mm_packus_epi16(_mm_and_si128(r0, lm), _mm_and_si128(r1, lm));
            bytes = _mm_and_si128(bytes, _mm_cmpgt_epi8(_mm_set1_epi8(char(g)), index));
            o[j] = kMarker;
            o[j + 1] = unichar((s[i + t] & 0xFF00) | g);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j + 2), _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8)));
            j += 2 + (g + 1) / 2;
            t += g;
        }
        if (t == 0) break;  // a run of more than sixteen
        i += t;
    }
    uint32_t rest = 0;
    i += SpanPortable(s + i, count - i, o + j, &rest);
    *written = j + rest;
    return i;
}

uint32_t PackRunSse2(const unichar* s, uint32_t count, unichar head, unichar* o) {
    const __m128i hm = _mm_set1_epi16(int16_t(0xFF00)), lm = _mm_set1_epi16(0xFF);
    const __m128i high = _mm_set1_epi16(int16_t(head & 0xFF00));
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(a, hm), high),
                                           _mm_cmpeq_epi16(_mm_and_si128(b, hm), high));
        if (_mm_movemask_epi8(same) != 0xFFFF) break;
        const __m128i bytes = _mm_packus_epi16(_mm_and_si128(a, lm), _mm_and_si128(b, lm));  // l0 l1 l2 ...
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i / 2), _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8)));
    }
    return i;
}

}  // namespace orv::cmprs
#endif
