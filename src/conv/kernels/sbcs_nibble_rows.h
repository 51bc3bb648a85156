// The rows of a single-byte decoder split by high nibble for byte-shuffle lookups, shared by the
// SSSE3 and AVX2 kernels. Plain code: no intrinsics here.
#pragma once

#include <cstdint>

#include "conv/kernels/sbcs_kernels.h"

namespace orv {

// A decoder row is cut into sixteen rows of sixteen units, one per high nibble of the byte; a
// shuffle by low nibble looks up the low and high byte halves of one such row. Only the rows
// that the text meets are prepared (sixteen units each), so a call on Cyrillic or EBCDIC text
// pays for the few rows it uses rather than for the whole table.
struct NibbleRows {
    alignas(16) uint8_t lo[16][16];  // low bytes of the units, by high nibble then low nibble
    alignas(16) uint8_t hi[16][16];  // high bytes, for the rows without one shared high byte
    alignas(16) uint8_t high[16];    // the high byte shared by every unit of a row, else 0
    uint8_t order[16];               // the prepared rows, in the order met
    bool ownHigh[16];                // the row's high bytes differ: hi[] is looked up
    int32_t count = 0;
    uint32_t seen = 0;               // rows prepared or found empty
    NibbleRows() {
        for (auto& h : high) h = 0;
    }
};

// Prepares the rows of the bytes at s marked in bad (one bit per byte) that are neither met
// before nor kept by the ASCII identity; returns whether a row with a mapped unit was added, so
// that the block is worth another try.
inline bool AddNibbleRows(NibbleRows& r, const uint8_t* s, uint32_t bad, const Row0Decoder& t) {
    bool added = false;
    for (; bad; bad &= bad - 1) {
        const uint32_t k = s[__builtin_ctz(bad)] >> 4;
        if ((t.asciiSame && k < 8) || (r.seen >> k & 1)) continue;
        r.seen |= 1u << k;
        bool mapped = false, shared = true;
        const uint32_t first = t.row[k << 4] >> 8;
        for (uint32_t j = 0; j < 16; ++j) {
            const uint32_t u = (k | j) == 0 ? 0 : t.row[k << 4 | j];  // the terminator stays 0
            r.lo[k][j] = uint8_t(u);
            r.hi[k][j] = uint8_t(u >> 8);
            mapped |= u != 0;
            shared &= (u >> 8) == first;
        }
        if (!mapped) continue;
        // A shared high byte other than 0 means no unit of the row is 0: one shuffle by high
        // nibble then gives the high bytes of every row that has one.
        r.high[k] = shared ? uint8_t(first) : 0;
        r.ownHigh[k] = !shared;
        r.order[r.count++] = uint8_t(k);
        added = true;
    }
    return added;
}

// Byte b - 16 * k, saturated up from 0x70: below 0x80 (a shuffle index) only where b's high
// nibble is k, with b's low nibble; 0x80 and above (a zero from the shuffle) elsewhere.
alignas(16) inline constexpr uint8_t kNibbleBias[16][16] = {
#define ORV_ROW(k) {k, k, k, k, k, k, k, k, k, k, k, k, k, k, k, k}
    ORV_ROW(0x00), ORV_ROW(0x10), ORV_ROW(0x20), ORV_ROW(0x30), ORV_ROW(0x40), ORV_ROW(0x50),
    ORV_ROW(0x60), ORV_ROW(0x70), ORV_ROW(0x80), ORV_ROW(0x90), ORV_ROW(0xA0), ORV_ROW(0xB0),
    ORV_ROW(0xC0), ORV_ROW(0xD0), ORV_ROW(0xE0), ORV_ROW(0xF0),
#undef ORV_ROW
};

}  // namespace orv
