// The compact expander's literals eight units and long runs sixteen units at a time (SSE2). A run cut by the terminator
// may have fewer packed units than its header says: each load of eight stays inside the page of
// its first unit, where the portable twin would read, and the sanitizers are told so.
#include "compress/kernels/cmprs_expand.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv::cmprs {

ORV_KERNEL uint32_t LiteralsSse2(const unichar* p, uint32_t count, unichar* o) {
    const __m128i zero = _mm_setzero_si128(), ones = _mm_cmpeq_epi16(zero, zero);
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // An eight that would cross into the next page, or one that holds the stop: the twin
        // takes it, so that only the units before the stop are written.
        if (!WideLoadSafe(p + i, 16)) {
            const uint32_t k = LiteralsPortable(p + i, 8, o + i);
            if (k < 8) return i + k;
            continue;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i stop = _mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(v, ones));
        if (_mm_movemask_epi8(stop) != 0) return i + LiteralsPortable(p + i, 8, o + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), v);
    }
    return i + LiteralsPortable(p + i, count - i, o + i);
}

ORV_KERNEL uint32_t ExpandRunSse2(const unichar* p, uint32_t count, unichar high, unichar* o) {
    const __m128i h = _mm_set1_epi8(char(high >> 8));
    // Only a byte equal to the high byte of block 0x00 or 0xFF gives U+0000 or U+FFFF.
    const bool checked = high == 0x0000 || high == 0xFF00;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        if (!WideLoadSafe(p + i, 16)) return i + ExpandRunPortable(p + i, count - i, high, o + 2 * i);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i bytes = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // l0 l1 l2 ...
        if (checked && _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, h)) != 0) return i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), _mm_unpacklo_epi8(bytes, h));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i + 8), _mm_unpackhi_epi8(bytes, h));
    }
    return i;
}

}  // namespace orv::cmprs
#endif
