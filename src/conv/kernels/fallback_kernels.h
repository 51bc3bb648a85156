// The plain-text core of the fallback converter: the portable twin and its vector kernels.
#pragma once

#include "frame/cpu.h"
#include "orvunic.h"

namespace orv {

// Copies the run of units at src that stand for themselves (below U+0080, or below U+0100
// with latin1) as bytes, at most min(units, room) of them; returns how many.
uint32_t FallbackPlainRun_Portable(const unichar* src, uint32_t units, uint8_t* dst, uint32_t room,
                                   bool latin1);

#if ORV_X86_KERNELS
uint32_t FallbackPlainRun_Sse2(const unichar* src, uint32_t units, uint8_t* dst, uint32_t room,
                               bool latin1);
#endif

}  // namespace orv
