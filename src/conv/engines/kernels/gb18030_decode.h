// The GB18030 decoder's run over the spread rows: the four-byte arithmetic and the one-character
// step it shares with its vector kernels, the portable run and the kernels, all with one signature
// and one result (the differential tests hold them to it).
#pragma once

#include "conv/engines/dbcs.h"
#include "conv/engines/generated/gb18030_ranges.h"
#include "frame/cpu.h"

namespace orv {

inline constexpr uint32_t kGb4SupplementaryBase = 0x90308130;  // U+10000
inline constexpr uint32_t kGb4LastCode = 0xE3329A35;           // U+10FFFF

// Linear index of a four-byte code: digits of radix 10, 126, 10 under the lead byte.
constexpr uint32_t Gb4Linear(uint32_t code) {
    uint32_t b1 = code >> 24, b2 = (code >> 16) & 0xFF, b3 = (code >> 8) & 0xFF, b4 = code & 0xFF;
    return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

// The four-byte codes of the BMP tile the linear indices 0..kGb4BmpCount-1 in unit order (the
// ranges are ascending in both and without gaps between codes), so a unit's linear index is the
// number of range units below it. One bit per BMP unit marks the range units; per 64-unit word
// the index of its first range unit makes the count a popcount away.
inline constexpr uint32_t kGb4BmpCount =
    Gb4Linear(kGb18030Ranges[kGb18030RangeCount - 1].lastCode) + 1;
inline constexpr uint32_t kGb4SupplementaryLinear = Gb4Linear(kGb4SupplementaryBase);

// Linear index -> unit: per 64 indices the first range reaching into them; the range of an
// index is then that one or one of the few after it. unitDelta = first unit - first index.
inline constexpr uint32_t kGb4LinearBlocks = (kGb4BmpCount + 63) / 64;

struct Gb4LinearMap {
    uint8_t rangeAt[kGb4LinearBlocks];
    uint16_t end[kGb18030RangeCount];  // one past the last linear index of each range
    uint16_t unitDelta[kGb18030RangeCount];
};

constexpr Gb4LinearMap MakeGb4LinearMap() {
    Gb4LinearMap m{};
    for (int32_t i = 0; i < kGb18030RangeCount; ++i) {
        const Gb18030Range& r = kGb18030Ranges[i];
        m.end[i] = uint16_t(Gb4Linear(r.lastCode) + 1);
        m.unitDelta[i] = uint16_t(r.firstUnit - Gb4Linear(r.firstCode));
    }
    int32_t i = 0;
    for (uint32_t blk = 0; blk < kGb4LinearBlocks; ++blk) {
        while (m.end[i] <= blk * 64) ++i;
        m.rangeAt[blk] = uint8_t(i);
    }
    return m;
}

inline constexpr Gb4LinearMap kGb4Linears = MakeGb4LinearMap();

// Linear index of a four-byte code of the BMP from its digits (b1 0x81.., b2 and b4 '0'..'9',
// b3 0x81..0xFE), and back.
inline uint32_t Gb4LinearOf(uint32_t b1, uint32_t b2, uint32_t b3, uint32_t b4) {
    return ((b1 - 0x81) * 10 + (b2 - 0x30)) * 1260 + (b3 - 0x81) * 10 + (b4 - 0x30);
}

// Linear index (below kGb4BmpCount) -> unit.
inline uint32_t Gb4LinearToUnit(uint32_t lin) {
    uint32_t i = kGb4Linears.rangeAt[lin >> 6];
    i += lin >= kGb4Linears.end[i];  // the usual case without a branch
    while (lin >= kGb4Linears.end[i]) ++i;
    return lin + kGb4Linears.unitDelta[i];
}

// cond ? a : b without a branch: mixed text would mispredict one at every change of kind.
inline uint32_t Choose(bool cond, uint32_t a, uint32_t b) {
    uint32_t m = 0u - uint32_t(cond);
    return (a & m) | (b & ~m);
}

// The four-byte code at *pp, whose lead and digit are known, with room for two units: false,
// nothing consumed, when its last two bytes are malformed or cut or it has no character.
inline bool DecodeFourBytes(unichar* dst, int32_t* count, const uint8_t** pp) {
    const uint8_t* p = *pp;
    uint32_t b3 = p[2];
    if (b3 - 0x81 > 0xFE - 0x81) return false;
    uint32_t b4 = p[3];
    if (b4 - 0x30 > 9) return false;
    // A BMP unit and a pair take one path (mixed text has both at random); after a unit the
    // second place is scratch that the next unit or the terminator overwrites.
    uint32_t lin = Gb4LinearOf(p[0], p[1], b3, b4);
    uint32_t bmp = lin < kGb4BmpCount;
    uint32_t cp = lin - kGb4SupplementaryLinear;
    if (!bmp & (cp > 0x10FFFF - 0x10000)) return false;  // between the planes or beyond U+10FFFF
    uint32_t unit = Gb4LinearToUnit(Choose(bmp, lin, 0));
    dst[*count] = unichar(Choose(bmp, unit, 0xD800 + (cp >> 10)));
    dst[*count + 1] = unichar(0xDC00 + (cp & 0x3FF));
    *count += 2 - int32_t(bmp);
    *pp = p + 4;
    return true;
}

// One character of the spread decoder at *pp with room for two units: false, nothing consumed,
// when it needs the full loop (terminator, malformed or cut, unmapped).
inline bool Gb18030DecodeOne(unichar* dst, int32_t* count, const uint8_t** pp, const uint16_t* const* rows) {
    const uint8_t* p = *pp;
    uint32_t b = p[0];
    if (b - 1 < 0x7F) {
        dst[(*count)++] = unichar(b);
        *pp = p + 1;
        return true;
    }
    if (b - 0x81 > 0xFE - 0x81) return false;
    uint32_t t = p[1];
    if (t - 0x30 > 9) {
        uint32_t u = t != 0 ? rows[b][t] : 0;
        if (u == 0) return false;
        dst[(*count)++] = unichar(u);
        *pp = p + 2;
        return true;
    }
    return DecodeFourBytes(dst, count, pp);
}

FastRun<uint8_t> Gb18030SpreadDecode_Portable(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);
#if ORV_X86_KERNELS
FastRun<uint8_t> Gb18030SpreadDecode_Sse2(unichar*, int32_t, int32_t, const uint8_t*, const uint16_t* const*);
#endif

}  // namespace orv
