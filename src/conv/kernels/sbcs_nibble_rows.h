// The rows of a single-byte decoder or encoder split by high nibble for byte-shuffle lookups,
// shared by the SSSE3 and AVX2 kernels. Plain code: no intrinsics here.
#pragma once

#include <cstdint>

#include "conv/kernels/sbcs_kernels.h"

namespace orv {

// A decoder row is cut into sixteen rows of sixteen units, one per high nibble of the byte; a
// shuffle by low nibble looks up the low and high byte halves of one such row. Only the rows
// that the text meets are prepared (sixteen units each), so a call on Cyrillic or EBCDIC text
// pays for the few rows it uses rather than for the whole table.
struct NibbleRows {
    // Rows whose units share one high byte: that byte comes from high[] by one shuffle for all
    // of them, and each row costs one shuffle of its low bytes.
    alignas(16) uint8_t lo[16][16];
    alignas(16) uint8_t bias[16][16];  // the row's high nibble, see NibbleBias
    // Rows with high bytes of their own: two shuffles each.
    alignas(16) uint8_t ownLo[16][16];
    alignas(16) uint8_t ownHi[16][16];
    alignas(16) uint8_t ownBias[16][16];
    alignas(16) uint8_t high[16];  // by high nibble; 0 for rows not prepared or with their own
    int32_t count = 0, ownCount = 0;
    uint32_t seen = 0;  // rows prepared or found empty
    NibbleRows() {
        for (auto& h : high) h = 0;
    }
};

// The bytes a kernel call leaves to the twin before it prepares rows: preparing the rows a text
// uses costs about what the shuffles save on some 300 bytes, so short strings (and the stretches
// between unmapped bytes, where the engine calls again) stay on the twin's table loop.
constexpr int32_t kNibbleWarmUp = 256;

// Byte b - 16 * k, saturated up from 0x70: below 0x80 (a shuffle index) only where b's high
// nibble is k, with b's low nibble; 0x80 and above (a zero from the shuffle) elsewhere.
inline void NibbleBias(uint8_t* bias, uint32_t k) {
    for (int j = 0; j < 16; ++j) bias[j] = uint8_t(k << 4);
}

// Prepares the rows of the bytes at s marked in bad (one bit per byte) that are neither met
// before nor kept by the ASCII identity; returns whether a row with a mapped unit was added, so
// that the block is worth another try.
inline bool AddNibbleRows(NibbleRows& r, const uint8_t* s, uint32_t bad, const Row0Decoder& t) {
    bool added = false;
    for (; bad; bad &= bad - 1) {
        const uint32_t k = s[__builtin_ctz(bad)] >> 4;
        if ((t.asciiSame && k < 8) || (r.seen >> k & 1)) continue;
        r.seen |= 1u << k;
        uint8_t lo[16], hi[16];
        bool mapped = false, shared = true;
        for (uint32_t j = 0; j < 16; ++j) {
            const uint32_t u = (k | j) == 0 ? 0 : t.row[k << 4 | j];  // the terminator stays 0
            lo[j] = uint8_t(u);
            hi[j] = uint8_t(u >> 8);
            mapped |= u != 0;
            shared &= hi[j] == hi[0];
        }
        if (!mapped) continue;
        // A shared high byte other than 0 means no unit of the row is 0, so it cannot hide an
        // unmapped byte.
        if (shared) {
            r.high[k] = hi[0];
            for (int j = 0; j < 16; ++j) r.lo[r.count][j] = lo[j];
            NibbleBias(r.bias[r.count++], k);
        } else {
            for (int j = 0; j < 16; ++j) r.ownLo[r.ownCount][j] = lo[j], r.ownHi[r.ownCount][j] = hi[j];
            NibbleBias(r.ownBias[r.ownCount++], k);
        }
        added = true;
    }
    return added;
}

// The same for an encoder's row 0, bytes to bytes (the units' low bytes at s): every prepared row
// is one shuffle, kept in lo[] and bias[].
inline bool AddNibbleRows(NibbleRows& r, const uint8_t* s, uint32_t bad, const Row0Encoder& t) {
    bool added = false;
    for (; bad; bad &= bad - 1) {
        const uint32_t k = s[__builtin_ctz(bad)] >> 4;
        if (r.seen >> k & 1) continue;
        r.seen |= 1u << k;
        bool mapped = false;
        for (uint32_t j = 0; j < 16; ++j) {
            r.lo[r.count][j] = t.row[k << 4 | j];  // entry 0, the terminator's, is 0
            mapped |= r.lo[r.count][j] != 0;
        }
        if (!mapped) continue;
        NibbleBias(r.bias[r.count++], k);
        added = true;
    }
    return added;
}

}  // namespace orv
