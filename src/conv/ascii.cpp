// Plain 8-bit conversion: each unit 0x00..0xFF is the byte of the same value (ISO 8859-1).
// Also narrows every file path the library hands to the file functions.
#include "frame/frame.h"

ORV_API int32_t uniconv_ToASCII(uint8_t* dst, int32_t maxChars, const unichar* src) {
    int32_t status = ORV_OK, n = 0;
    for (; n < maxChars && src[n] != 0; ++n) {
        const unichar u = src[n];
        if (u <= 0xFF) {
            dst[n] = uint8_t(u);
        } else {
            dst[n] = 0x1A;
            status = ORV_E_CONV_SUBSTITUTED;
        }
    }
    dst[n < 0 ? 0 : n] = 0;
    if (n == maxChars && src[n < 0 ? 0 : n] != 0) return ORV_E_CONV_TOO_SMALL;
    return status;
}

ORV_API int32_t uniconv_FromASCII(unichar* dst, int32_t maxChars, const uint8_t* src) {
    int32_t n = 0;
    for (; n < maxChars && src[n] != 0; ++n) dst[n] = src[n];
    dst[n < 0 ? 0 : n] = 0;
    if (n == maxChars && src[n < 0 ? 0 : n] != 0) return ORV_E_CONV_TOO_SMALL;
    return ORV_OK;
}
