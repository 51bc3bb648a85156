// The scanning cores of the UTF-16 string functions: the portable twins and their vector
// kernels, one signature each.
#pragma once

#include "frame/cpu.h"
#include "orvunic.h"

namespace orv {

// Units before the terminator.
uint32_t StrLen_Portable(const unichar* s);
// Index of the first unit where the two strings differ or both end.
uint32_t StrDiff_Portable(const unichar* s1, const unichar* s2);

#if ORV_X86_KERNELS
uint32_t StrLen_Sse2(const unichar* s);
uint32_t StrDiff_Sse2(const unichar* s1, const unichar* s2);
#endif

}  // namespace orv
