// Pieces shared by the host (EBCDIC) pure double-byte engines and the host mixed-mode engines:
// the user-defined area 0x6941..0x7FFE (190 codes a lead byte) and the double-byte byte range.
#pragma once

#include "conv/engines/dbcs.h"

namespace orv {

// n = c - U+E000 -> lead 0x69 + n / 190, trail 0x41 + n % 190.
inline uint16_t HostUdcCode(uint32_t c) {
    uint32_t n = c - 0xE000;
    return uint16_t((0x69 + n / 190) << 8 | (0x41 + n % 190));
}

// Fixed decoding range, whatever udcCount says: rows 0x69..0x7F, trail bytes 0x41..0xFE.
inline bool HostUdcUnit(uint32_t code, uint16_t* unit) {
    uint32_t lead = code >> 8, trail = code & 0xFF;
    if (lead < 0x69 || lead > 0x7F || trail < 0x41 || trail > 0xFE) return false;
    *unit = uint16_t(0xE000 + ((code >> 8) - 0x69) * 190 + (code & 0xFF) - 0x41);
    return true;
}

// Both bytes of a host double-byte character lie in 0x40..0xFE.
inline bool HostDbcsByte(uint32_t b) { return b >= 0x40 && b <= 0xFE; }

}  // namespace orv
