// Message composition: a format with placeholders %1..%9 (digits of any script) filled from an
// argument list into the caller's buffer.
#include "ctype/ctype.h"
#include "frame/frame.h"

ORV_API int32_t i18nstrb_Compose(unichar* out, uint32_t outLen, const unichar* format,
                                 const I18nArgs* list) {
    if (!out || !format || outLen == 0) return ORV_E_BAD_ARGUMENT;
    const uint32_t room = outLen - 1;
    const bool haveList = list && list->magic == I18NARGS_MAGIC;
    const int32_t count = haveList ? list->last + 1 : 0;
    uint32_t o = 0;
    // Appends n units, or stops the composition when they do not all fit.
    auto put = [&](const unichar* s, uint32_t n) {
        if (n > room - o) return false;
        for (uint32_t i = 0; i < n; ++i) out[o + i] = s[i];
        o += n;
        return true;
    };
    for (const unichar* p = format; *p != 0;) {
        // Plain text up to the next '%', copied as one run.
        const unichar* q = p;
        while (*q != 0 && *q != '%') ++q;
        if (q != p) {
            if (!put(p, uint32_t(q - p))) {
                const uint32_t fit = room - o;  // each unit is its own piece: copy what fits
                for (uint32_t i = 0; i < fit; ++i) out[o + i] = p[i];
                out[o + fit] = 0;
                return ORV_E_VALUE_TOO_LONG_FOR_BUFFER;
            }
            p = q;
            continue;
        }
        const unichar next = p[1];
        bool ok;
        if (next == 0) {
            ok = put(p, 1);
            p += 1;
        } else if (next == '%') {
            ok = put(p, 1);
            p += 2;
        } else {
            const int32_t digit = orv::DecimalDigitValue(next);
            if (digit >= 1 && digit <= 9) {
                const unichar* arg = digit <= count ? list->args[digit - 1] : nullptr;
                ok = arg ? put(arg, unistrlen(arg)) : true;
            } else {
                ok = put(p, 2);  // "%0", or '%' before any other unit
            }
            p += 2;
        }
        if (!ok) {
            out[o] = 0;
            return ORV_E_VALUE_TOO_LONG_FOR_BUFFER;
        }
    }
    out[o] = 0;
    return ORV_OK;
}
