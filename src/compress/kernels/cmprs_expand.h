// The compact expander's stretches of literals and long runs, each a portable twin and its vector
// kernel with one signature.
#pragma once

#include "frame/cpu.h"
#include "frame/frame.h"

namespace orv::cmprs {

// Copies the literals p[0..count) to o, up to the first U+0000 (the terminator) or U+FFFF (a
// marker); returns the units copied. Writes only the units copied. The twin reads each unit only
// once the one before has passed; a kernel may read on inside the page of the first unit of each
// eight.
using LiteralsFn = uint32_t (*)(const unichar* p, uint32_t count, unichar* o);

inline uint32_t LiteralsPortable(const unichar* p, uint32_t count, unichar* o) {
    uint32_t i = 0;
    for (; i < count; ++i) {
        const unichar u = p[i];
        if (unichar(u + 1) <= 1) break;  // U+0000 or U+FFFF
        o[i] = u;
    }
    return i;
}

// Expands the packed units p[0..count) of a run of block `high` (its high byte), eight packed
// units (sixteen units) at a time while none of the sixteen is U+0000 or U+FFFF; returns the
// packed units done, a multiple of eight. Units of a partly done eight may be written. The twin
// reads each packed unit only once the one before has passed; a kernel may read on inside the
// page of the first packed unit of each eight.
using ExpandRunFn = uint32_t (*)(const unichar* p, uint32_t count, unichar high, unichar* o);

inline uint32_t ExpandRunPortable(const unichar* p, uint32_t count, unichar high, unichar* o) {
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        for (uint32_t k = 0; k < 8; ++k) {
            const unichar a = unichar(high | (p[i + k] >> 8)), b = unichar(high | (p[i + k] & 0xFF));
            if (unichar(a + 1) <= 1 || unichar(b + 1) <= 1) return i;  // U+0000 or U+FFFF
            o[2 * (i + k)] = a;
            o[2 * (i + k) + 1] = b;
        }
    }
    return i;
}

#if ORV_X86_KERNELS
uint32_t LiteralsSse2(const unichar* p, uint32_t count, unichar* o);
uint32_t ExpandRunSse2(const unichar* p, uint32_t count, unichar high, unichar* o);
#endif

}  // namespace orv::cmprs
