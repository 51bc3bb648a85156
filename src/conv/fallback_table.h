// The fallback table: rows by high byte, each a run of low bytes with one string per variant.
#pragma once

#include <cstdint>

namespace orv {

struct FallbackRow {
    uint8_t high;
    uint8_t first;
    uint8_t last;
    // Per variant 1..4: one offset into kFallbackPool per low byte first..last; 0xFFFF: none.
    const uint16_t* strings[4];
};

constexpr int kFallbackRowCount = 4;
constexpr uint16_t kFallbackNone = 0xFFFF;
extern const char kFallbackPool[];
extern const FallbackRow kFallbackRows[kFallbackRowCount];

}  // namespace orv
