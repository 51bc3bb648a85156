// Hangul syllables and conjoining jamo by arithmetic: decomposition into L, V (and T) and the
// composition of L + V or LV + T. Shared by normalization and collation.
#pragma once

#include "orvunic.h"

namespace orv {

constexpr unichar kHangulSBase = 0xAC00;
constexpr unichar kHangulLBase = 0x1100;
constexpr unichar kHangulVBase = 0x1161;
constexpr unichar kHangulTBase = 0x11A7;  // index 0 of the trailing consonants means "none"
constexpr int kHangulLCount = 19;
constexpr int kHangulVCount = 21;
constexpr int kHangulTCount = 28;
constexpr int kHangulNCount = kHangulVCount * kHangulTCount;  // 588 syllables per leading consonant
constexpr int kHangulSCount = kHangulLCount * kHangulNCount;  // 11,172 syllables

inline bool IsHangulSyllable(uint32_t c) { return c - kHangulSBase < uint32_t(kHangulSCount); }

// Writes L, V and, when the syllable has a trailing consonant, T, then a 0 unit. The caller
// guarantees a syllable (IsHangulSyllable). Returns the number of jamo written (2 or 3).
inline int unictfrm_DecomposeHangul(unichar syllable, unichar out[4]) {
    int s = syllable - kHangulSBase;
    out[0] = unichar(kHangulLBase + s / kHangulNCount);
    out[1] = unichar(kHangulVBase + (s % kHangulNCount) / kHangulTCount);
    int t = s % kHangulTCount;
    if (t == 0) {
        out[2] = 0;
        return 2;
    }
    out[2] = unichar(kHangulTBase + t);
    out[3] = 0;
    return 3;
}

// The syllable for L + V or for LV + T, else 0.
inline unichar unictfrm_ComposeHangul(unichar first, unichar second) {
    uint32_t l = uint32_t(first) - kHangulLBase;
    uint32_t v = uint32_t(second) - kHangulVBase;
    if (l < uint32_t(kHangulLCount) && v < uint32_t(kHangulVCount))
        return unichar(kHangulSBase + (l * kHangulVCount + v) * kHangulTCount);
    uint32_t s = uint32_t(first) - kHangulSBase;
    uint32_t t = uint32_t(second) - kHangulTBase;
    if (s < uint32_t(kHangulSCount) && s % kHangulTCount == 0 && t - 1 < uint32_t(kHangulTCount - 1))
        return unichar(first + t);
    return 0;
}

}  // namespace orv
