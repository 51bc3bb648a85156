// Byte reversal of 16- and 32-bit values in place; pointers need no alignment.
#include <cstring>

#include "frame.h"

namespace orv {

// Each pair is swapped through one saved byte, so 12 34 becomes 34 12. A count of zero or less
// changes nothing.
void i18nswap_SwapShortArray(void* values, int32_t count) {
    auto* p = static_cast<uint8_t*>(values);
    for (int32_t i = 0; i < count; ++i, p += 2) {
        uint8_t b0 = p[0];
        p[0] = p[1];
        p[1] = b0;
    }
}

void i18nswap_SwapLongArray(void* values, int32_t count) {
    auto* p = static_cast<uint8_t*>(values);
    for (int32_t i = 0; i < count; ++i, p += 4) {
        // The value passes through a local by memcpy, because reading a uint32_t directly at an
        // unaligned p would be undefined. Bytes 01 02 03 04 become 04 03 02 01.
        uint32_t v;
        std::memcpy(&v, p, 4);
        v = __builtin_bswap32(v);
        std::memcpy(p, &v, 4);
    }
}

}  // namespace orv

ORV_API void i18nswap_SwapOneShort(void* value) { orv::i18nswap_SwapShortArray(value, 1); }

ORV_API void i18nswap_SwapOneLong(void* value) { orv::i18nswap_SwapLongArray(value, 1); }
