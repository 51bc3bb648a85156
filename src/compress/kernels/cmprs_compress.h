// The compact compressor's scans, the portable twins and their vector kernels with one
// signature: the end of the source, the groups of text with short runs, and the units of a
// long run packed.
#pragma once

#include "frame/cpu.h"
#include "frame/frame.h"

namespace orv::cmprs {

constexpr unichar kMarker = 0xFFFF;
constexpr uint32_t kMinRun = 6;

inline bool SameBlock(unichar a, unichar b) { return ((a ^ b) & 0xFF00) == 0; }
inline unichar Pack(unichar first, unichar second) { return unichar(((first & 0xFF) << 8) | (second & 0xFF)); }

// The index of the first unit of s that is the terminator or the marker. A kernel may read past
// that unit inside its page.
using FindEndFn = uint32_t (*)(const unichar* s);

// Compresses the leading groups of s[0..count) (a group: units in a row of one high byte) while
// each is known to end inside s[0..count) and has fewer than six units (literals) or six to
// sixteen (a run); returns the units taken and sets *written to the units stored for them. A
// kernel stores nothing past o[count).
using SpanFn = uint32_t (*)(const unichar* s, uint32_t count, unichar* o, uint32_t* written);

// Packs s[0..count) into o, two low bytes a unit, sixteen units at a time while all sixteen
// share the high byte of head; returns the units packed (a multiple of sixteen). In place (o
// trailing s by at least one unit) each sixteen are read before their eight are written.
using PackRunFn = uint32_t (*)(const unichar* s, uint32_t count, unichar head, unichar* o);

inline uint32_t PackRunPortable(const unichar* s, uint32_t count, unichar head, unichar* o) {
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        uint32_t k = 0;
        while (k < 16 && SameBlock(s[i + k], head)) ++k;
        if (k < 16) break;
        unichar packed[8];
        for (k = 0; k < 8; ++k) packed[k] = Pack(s[i + 2 * k], s[i + 2 * k + 1]);
        for (k = 0; k < 8; ++k) o[i / 2 + k] = packed[k];
    }
    return i;
}

inline uint32_t FindEndPortable(const unichar* s) {
    uint32_t i = 0;
    while (unichar(s[i] + 1) > 1) ++i;  // x + 1 is 0 or 1 exactly for the marker and U+0000
    return i;
}

inline uint32_t SpanPortable(const unichar* s, uint32_t count, unichar* o, uint32_t* written) {
    uint32_t i = 0, j = 0;
    while (i < count) {
        uint32_t g = 1;
        while (g <= 16 && i + g < count && SameBlock(s[i + g], s[i])) ++g;
        if (i + g == count || g > 16) break;  // a group that may go on, or a long run
        if (g < kMinRun) {
            for (uint32_t k = 0; k < g; ++k) o[j + k] = s[i + k];
            j += g;
        } else {
            o[j] = kMarker;
            o[j + 1] = unichar((s[i] & 0xFF00) | g);
            for (uint32_t k = 0; k < g; k += 2) o[j + 2 + k / 2] = Pack(s[i + k], k + 1 < g ? s[i + k + 1] : 0);
            j += 2 + (g + 1) / 2;
        }
        i += g;
    }
    *written = j;
    return i;
}

#if ORV_X86_KERNELS
uint32_t FindEndSse2(const unichar* s);
uint32_t SpanSse2(const unichar* s, uint32_t count, unichar* o, uint32_t* written);
uint32_t PackRunSse2(const unichar* s, uint32_t count, unichar head, unichar* o);
#endif

}  // namespace orv::cmprs
