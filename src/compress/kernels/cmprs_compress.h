// The compact compressor's two scans, the portable twins and their vector kernels with one
// signature: the end of the source, and the literal groups copied as they stand.
#pragma once

#include "frame/cpu.h"
#include "frame/frame.h"

namespace orv::cmprs {

constexpr unichar kMarker = 0xFFFF;
constexpr uint32_t kMinRun = 6;

inline bool SameBlock(unichar a, unichar b) { return ((a ^ b) & 0xFF00) == 0; }

// The index of the first unit of s that is the terminator or the marker. A kernel may read past
// that unit inside its page.
using FindEndFn = uint32_t (*)(const unichar* s);

// Copies the leading groups of s[0..count) (a group: units in a row of one high byte) while each
// has fewer than six units and is known to end inside s[0..count); returns the units copied. A
// kernel stores nothing past o[count).
using LiteralsFn = uint32_t (*)(const unichar* s, uint32_t count, unichar* o);

inline uint32_t FindEndPortable(const unichar* s) {
    uint32_t i = 0;
    while (unichar(s[i] + 1) > 1) ++i;  // x + 1 is 0 or 1 exactly for the marker and U+0000
    return i;
}

inline uint32_t LiteralsPortable(const unichar* s, uint32_t count, unichar* o) {
    uint32_t i = 0;
    while (i < count) {
        uint32_t g = 1;
        while (g < kMinRun && i + g < count && SameBlock(s[i + g], s[i])) ++g;
        if (g == kMinRun || i + g == count) break;  // a run, or a group that may go on
        for (uint32_t k = 0; k < g; ++k) o[i + k] = s[i + k];
        i += g;
    }
    return i;
}

#if ORV_X86_KERNELS
uint32_t FindEndSse2(const unichar* s);
uint32_t LiteralsSse2(const unichar* s, uint32_t count, unichar* o);
#endif

}  // namespace orv::cmprs
