// SSE2 kernels of the UTF-16 string scans: eight units per compare.
#include "frame/kernels/unistr_kernels.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

#include "frame/frame.h"

namespace orv {

// Aligned blocks never cross a page, so the block that holds the terminator may be read whole,
// and so may the block that holds the start (the units before it are masked off).
ORV_KERNEL uint32_t StrLen_Sse2(const unichar* s) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(s);
    // A string at an odd address has its units across the blocks' lanes: unit by unit.
    if (at & 1) {
        const unichar* p = s;
        while (*p != 0) ++p;
        return uint32_t(p - s);
    }
    // No helper lambda for the block test: a lambda is a function of its own, which would not
    // carry this kernel's sanitizer attributes.
    const __m128i zero = _mm_setzero_si128();
    const unichar* p = reinterpret_cast<const unichar*>(at & ~uintptr_t(15));
    uint32_t mask =
        uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero))) >>
        (at & 15);
    if (mask != 0) return uint32_t(__builtin_ctz(mask) >> 1);
    do {
        p += 8;
        mask = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), zero)));
    } while (mask == 0);
    return uint32_t(p - s) + uint32_t(__builtin_ctz(mask) >> 1);
}

// Unaligned blocks of both strings while neither load can cross a page; the block with the
// difference or a terminator is finished unit by unit.
ORV_KERNEL uint32_t StrDiff_Sse2(const unichar* s1, const unichar* s2) {
    uint32_t i = 0;
    const __m128i zero = _mm_setzero_si128();
    while (WideLoadSafe(s1 + i, 16) && WideLoadSafe(s2 + i, 16)) {
        __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s1 + i));
        __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s2 + i));
        __m128i same = _mm_andnot_si128(_mm_cmpeq_epi16(x, zero), _mm_cmpeq_epi16(x, y));
        if (_mm_movemask_epi8(same) != 0xFFFF) break;
        i += 8;
    }
    while (s1[i] == s2[i] && s1[i] != 0) ++i;
    return i;
}

}  // namespace orv

#endif
