// The RCSU encoder's long stretches, the portable twins and their vector kernels with one
// signature: single bytes in single-byte mode, plain pairs in Unicode mode, and the raw form.
#pragma once

#include "frame/cpu.h"
#include "frame/frame.h"

namespace orv::rcsu {

// Bytes 0x00, 0x09, 0x0A, 0x0C, 0x0D and 0x20..0x7F stand for themselves in single-byte mode.
constexpr bool IsDirect(uint32_t c) { return c >= 0x20 ? c < 0x80 : ((0x3601u >> c) & 1) != 0; }
inline bool InWindow(uint32_t c, uint32_t w) { return c - w < 0x80; }
inline bool IsWindowRange(uint32_t c) { return (c & 0xF000) == 0xE000; }
inline bool IsNonChar(uint32_t c) { return c >= 0xFFFE; }

// Single-byte mode: encodes s[0..count) while each unit is direct or a unit above U+007F in the
// window w (a window at 0x0000 does not take the controls: those are quoted), one byte each; returns the units done and sets *windowUsed when one of them was
// a window unit. A kernel may write bytes past those of the units done, within o[0..count).
using SingleBytesFn = int32_t (*)(const unichar* s, int32_t count, uint32_t w, uint8_t* o, bool* windowUsed);

// Unicode mode: encodes s[0..count) as plain pairs (high byte first) while a unit needs nothing
// else: no noncharacter, none of U+E000..U+EFFF, not of one 128-block with its successor, and
// not with its successor both below U+007F or in the window. Reads s[count] as the last
// successor; returns the units done. A kernel may write bytes past 2 * done, within
// o[0..2 * count).
using PairsFn = int32_t (*)(const unichar* s, int32_t count, uint32_t w, uint8_t* o);

inline int32_t SingleBytesPortable(const unichar* s, int32_t count, uint32_t w, uint8_t* o, bool* windowUsed) {
    int32_t i = 0;
    for (; i < count; ++i) {
        const uint32_t u = s[i];
        const bool direct = u < 0x80 && IsDirect(u);
        const bool windowed = u >= 0x80 && InWindow(u, w) && !IsNonChar(u);  // the top window holds them
        if (!(direct || windowed)) break;
        o[i] = uint8_t(direct ? u : 0x80 + (u - w));
        *windowUsed |= windowed;
    }
    return i;
}

// Whether u goes out as a plain pair in Unicode mode with v after it.
inline bool PlainPair(uint32_t u, uint32_t v, uint32_t w) {
    const bool single = (u < 0x7F || InWindow(u, w)) && (v < 0x7F || InWindow(v, w));
    return !IsNonChar(u) && !IsWindowRange(u) && ((u ^ v) & 0xFF80) != 0 && !single;
}

inline int32_t PairsPortable(const unichar* s, int32_t count, uint32_t w, uint8_t* o) {
    int32_t i = 0;
    for (; i < count && PlainPair(s[i], s[i + 1], w); ++i) {
        o[2 * i] = uint8_t(s[i] >> 8);
        o[2 * i + 1] = uint8_t(s[i]);
    }
    return i;
}

// The raw form's pairs: writes s[0..count) to o[0..2 * count), high byte first, and tells what
// the source holds that the raw form may not carry or stops at.
constexpr uint32_t kRawWindowRange = 1;  // a unit of U+E000..U+EFFF
constexpr uint32_t kRawNonChar = 2;      // a noncharacter
using RawPairsFn = uint32_t (*)(const unichar* s, int32_t count, uint8_t* o);

// Both tests as a minimum and a maximum, without an early exit, so that compilers take many
// units a step: (u ^ 0xE000) & 0xF000 is 0 exactly in U+E000..U+EFFF.
inline uint32_t RawPairsPortable(const unichar* s, int32_t count, uint8_t* o) {
    unichar least = 0xFFFF;
    unichar most = 0;
    for (int32_t i = 0; i < count; ++i) {
        const unichar u = s[i];
        const unichar x = unichar((u ^ 0xE000) & 0xF000);
        least = x < least ? x : least;
        most = u > most ? u : most;
        o[2 * i] = uint8_t(u >> 8);
        o[2 * i + 1] = uint8_t(u);
    }
    return (least == 0 ? kRawWindowRange : 0) | (IsNonChar(most) ? kRawNonChar : 0);
}

#if ORV_X86_KERNELS
int32_t SingleBytesSse2(const unichar* s, int32_t count, uint32_t w, uint8_t* o, bool* windowUsed);
int32_t PairsSse2(const unichar* s, int32_t count, uint32_t w, uint8_t* o);
uint32_t RawPairsSse2(const unichar* s, int32_t count, uint8_t* o);
#endif

}  // namespace orv::rcsu
