// Fallback conversion: UTF-16 to ASCII (or Latin-1) with readable approximations from the
// fallback table; needs no handle and no file.
#include <emmintrin.h>

#include "conv/fallback_table.h"
#include "frame/frame.h"

namespace {

using orv::FallbackRow;

// Variants 1..4 as indexes 0..3, from the low three flag bits.
// True when no unit of v has a bit of mask (SSE2 has no ptest).
inline bool NoBitOf(__m128i v, __m128i mask) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, mask), _mm_setzero_si128())) == 0xFFFF;
}

inline int VariantOf(uint32_t flags) {
    if ((flags & 6) == 6) return 3;
    if (flags & 2) return 2;
    if (flags & 1) return 0;
    return 1;
}

// Row of a high byte, or null: only four rows are present.
inline const FallbackRow* RowOf(uint32_t high) {
    for (const FallbackRow& r : orv::kFallbackRows)
        if (r.high == high) return &r;
    return nullptr;
}

}  // namespace

ORV_API int32_t uniflbak_DataConvert(uint8_t* dst, int32_t dstSize, const unichar* src,
                                     uint32_t srcUnits, uint32_t flags) {
    if (dstSize < 1) return ORV_E_FALLBACK_TOO_SMALL;
    const uint32_t room = uint32_t(dstSize);
    const int variant = VariantOf(flags);
    const bool latin1 = (flags & 1) != 0;
    uint32_t o = 0;
    uint32_t i = 0;
    while (i < srcUnits) {
        // ASCII (with bit 0: Latin-1) eight units at a time, as long as the room lasts.
        const __m128i top = _mm_set1_epi16(int16_t(latin1 ? 0xFF00 : 0xFF80));
        while (srcUnits - i >= 8 && room - o >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            if (!NoBitOf(v, top)) break;
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + o), _mm_packus_epi16(v, v));
            i += 8;
            o += 8;
        }
        if (i == srcUnits) break;
        if (o == room) return ORV_E_FALLBACK_TOO_SMALL;
        const uint32_t u = src[i++];
        if (u <= 0x7F || (u <= 0xFF && latin1)) {
            dst[o++] = uint8_t(u);
            continue;
        }
        const FallbackRow* row = (u >= 0xD800 && u <= 0xDBFF) ? nullptr : RowOf(u >> 8);
        const uint32_t low = u & 0xFF;
        if (!row || low < row->first || low > row->last) {
            dst[o++] = '?';
            continue;
        }
        const uint16_t at = row->strings[variant][low - row->first];
        if (at == orv::kFallbackNone) {
            dst[o++] = '?';
            continue;
        }
        const uint8_t* s = reinterpret_cast<const uint8_t*>(orv::kFallbackPool) + at;
        const uint32_t len = s[0];
        for (uint32_t k = 1; k <= len; ++k) {
            if (o == room) return ORV_E_FALLBACK_TOO_SMALL;
            dst[o++] = s[k];
        }
    }
    return int32_t(o);
}

ORV_API int32_t uniflbak_Convert(uint8_t* dst, int32_t dstSize, const unichar* src, uint32_t flags) {
    if (dstSize < 1) return ORV_E_FALLBACK_TOO_SMALL;
    if (src[0] == 0) {
        dst[0] = 0;
        return 0;
    }
    const int32_t n = uniflbak_DataConvert(dst, dstSize, src, unistrlen(src), flags);
    if (n >= 0 && n < dstSize) {
        dst[n] = 0;
        return n;
    }
    dst[dstSize - 1] = 0;
    return ORV_E_FALLBACK_TOO_SMALL;
}
