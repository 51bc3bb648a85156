// Internal steps of normalization: decomposition of a source character and the core shared by
// both normalizing exports (pair composition is in norm_tables.h, Hangul in hangul.h).
#pragma once

#include <stdint.h>

#include "ctype/hangul.h"
#include "orvunic.h"

namespace orv {

inline constexpr int32_t kFormNFC = 1, kFormNFD = 2, kFormNFKC = 3, kFormNFKD = 4;

// Decomposition of the character at src (ending at end): the units go to out (room for 18 and a
// terminator; a 0 unit ends them), the return value is the number of source units taken (1 or 2).
// A NUL unit gives an empty decomposition.
int32_t unictfrm_DecomposeCanonical(const unichar* src, const unichar* end, unichar out[19]);
int32_t unictfrm_DecomposeCompat(const unichar* src, const unichar* end, unichar out[19]);

// The work of unictfrm_Normalize and unictfrm_DataNormalize; dstSize >= 0 and a valid form. On
// ORV_E_BUFFER_TOO_SMALL, *outLength units are the whole result of the source up to *srcStop,
// and normalizing the source from there gives the rest of the result.
int32_t unictfrm_NormalizeCore(unichar* dst, int32_t dstSize, const unichar* src, int32_t srcLength,
                               int32_t* outLength, const unichar** srcStop, int32_t form);

}  // namespace orv
