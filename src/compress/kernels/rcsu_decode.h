// The RCSU expander's two long stretches of the counted form, the portable twins and their
// vector kernels with one signature: single bytes in single-byte mode, plain pairs in Unicode
// mode.
#pragma once

#include "compress/kernels/rcsu_encode.h"

namespace orv::rcsu {

// Single-byte mode: decodes p[0..count) while each byte is a direct byte or a window byte whose
// unit (window w) is no noncharacter; returns the bytes done, one unit each.
using DecodeBytesFn = int32_t (*)(const uint8_t* p, int32_t count, uint32_t w, unichar* o);

// Unicode mode: decodes the pairs at p (count of them) while a pair is a unit that is neither a
// window definition nor a noncharacter; returns the pairs done.
using DecodePairsFn = int32_t (*)(const uint8_t* p, int32_t count, unichar* o);

inline int32_t DecodeBytesPortable(const uint8_t* p, int32_t count, uint32_t w, unichar* o) {
    int32_t i = 0;
    for (; i < count; ++i) {
        const uint32_t b = p[i];
        const uint32_t u = b >= 0x80 ? (w + (b - 0x80)) & 0xFFFF : b;
        if (b >= 0x80 ? IsNonChar(u) : !IsDirect(b)) break;
        o[i] = unichar(u);
    }
    return i;
}

inline int32_t DecodePairsPortable(const uint8_t* p, int32_t count, unichar* o) {
    int32_t i = 0;
    for (; i < count; ++i) {
        const uint32_t u = (uint32_t(p[2 * i]) << 8) | p[2 * i + 1];
        if (IsWindowRange(u) || IsNonChar(u)) break;
        o[i] = unichar(u);
    }
    return i;
}

#if ORV_X86_KERNELS
int32_t DecodeBytesSse2(const uint8_t* p, int32_t count, uint32_t w, unichar* o);
int32_t DecodePairsSse2(const uint8_t* p, int32_t count, unichar* o);
#endif

}  // namespace orv::rcsu
