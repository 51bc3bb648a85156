// SSE2 kernel of the fallback converter's plain runs: eight units tested and narrowed at once.
#include "conv/kernels/fallback_kernels.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv {

ORV_KERNEL uint32_t FallbackPlainRun_Sse2(const unichar* src, uint32_t units, uint8_t* dst,
                                          uint32_t room, bool latin1) {
    const uint32_t most = units < room ? units : room;
    const __m128i top = _mm_set1_epi16(int16_t(latin1 ? 0xFF00 : 0xFF80));
    const __m128i zero = _mm_setzero_si128();
    uint32_t i = 0;
    // The units are counted, so every load stays inside the text.
    for (; most - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, top), zero)) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(v, v));
    }
    return i + FallbackPlainRun_Portable(src + i, most - i, dst + i, most - i, latin1);
}

}  // namespace orv

#endif
