// Fallback conversion: UTF-16 to ASCII (or Latin-1) with readable approximations from the
// fallback table; needs no handle and no file.
#include "conv/fallback_table.h"
#include "conv/kernels/fallback_kernels.h"
#include "frame/frame.h"

namespace orv {

uint32_t FallbackPlainRun_Portable(const unichar* src, uint32_t units, uint8_t* dst, uint32_t room,
                                   bool latin1) {
    const uint32_t most = units < room ? units : room;
    const uint32_t limit = latin1 ? 0xFF : 0x7F;
    uint32_t i = 0;
    for (; i < most && src[i] <= limit; ++i) dst[i] = uint8_t(src[i]);
    return i;
}

}  // namespace orv

namespace {

using orv::FallbackRow;

using PlainRunFn = uint32_t (*)(const unichar*, uint32_t, uint8_t*, uint32_t, bool);

// The plain-run copier for this processor, chosen on first use.
PlainRunFn PlainRun() {
    static const PlainRunFn fn = [] {
#if ORV_X86_KERNELS
        if (orv::CpuHas(orv::kCpuSse2)) return &orv::FallbackPlainRun_Sse2;
#endif
        return &orv::FallbackPlainRun_Portable;
    }();
    return fn;
}

// Variants 1..4 as indexes 0..3, from the low three flag bits.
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
    const PlainRunFn plainRun = PlainRun();
    uint32_t o = 0;
    uint32_t i = 0;
    while (i < srcUnits) {
        // ASCII (with bit 0: Latin-1) stands for itself, as long as the room lasts.
        const uint32_t plain = plainRun(src + i, srcUnits - i, dst + o, room - o, latin1);
        i += plain;
        o += plain;
        if (i == srcUnits) break;
        if (o == room) return ORV_E_FALLBACK_TOO_SMALL;
        // Past the run: a unit that needs the table.
        const uint32_t u = src[i++];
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
