// UTF-8 and UTF-32 transforms of UTF-16 text: the uniutf8_* and uniutf32_* exports and the two
// string routines behind them and the UTF-8 engine. Each routine has a fast part for plain text
// (vector kernels where the processor has them) and a careful loop that decides everything else.
#include <cstring>

#include "conv/engine.h"
#include "conv/kernels/utf8_kernels.h"

namespace orv {

// Each pass needs kUtf8EncodeFastRoom bytes of room, so one test covers a whole step. Stopping
// early loses nothing: Utf8_Encode carries on with its careful loop from the read and written
// counts returned here.
Utf8Progress Utf8EncodeFast_Portable(const unichar* s, uint8_t* d, int32_t room) {
    Utf8Progress p{0, 0};
    while (room - p.written >= kUtf8EncodeFastRoom)
        if (!Utf8EncodeAdvance(s, d, p)) break;
    return p;
}

// Room and remaining input are both tested before each step, because a step may need up to
// kUtf8DecodeStepBytes of input. What is left near either end goes to the careful loop in
// Utf8_Decode.
Utf8Progress Utf8DecodeFast_Portable(const uint8_t* s, int32_t avail, unichar* d, int32_t room, bool* overlong) {
    Utf8Progress p{0, 0};
    while (room - p.written >= kUtf8DecodeFastRoom && avail - p.read >= kUtf8DecodeStepBytes)
        if (!Utf8DecodeAdvance(s, d, p, overlong)) break;
    return p;
}

namespace {

inline bool IsTrail(uint8_t b) { return Utf8IsTrail(b); }

using EncodeFastFn = Utf8Progress (*)(const unichar*, uint8_t*, int32_t);
using DecodeFastFn = Utf8Progress (*)(const uint8_t*, int32_t, unichar*, int32_t, bool*);

// The fast parts for this processor, chosen on first use.
EncodeFastFn EncodeFast() {
    // The static is initialised once, even when several threads arrive together, and later calls
    // reuse the pointer. The tests run from the most demanding kernel down, as a processor with
    // SSSE3 also has SSE2.
    static const EncodeFastFn fn = [] {
#if ORV_X86_KERNELS
        if (CpuHas(kCpuSsse3)) return &Utf8EncodeFast_Ssse3;
        if (CpuHas(kCpuSse2)) return &Utf8EncodeFast_Sse2;
#endif
        return &Utf8EncodeFast_Portable;
    }();
    return fn;
}

DecodeFastFn DecodeFast() {
    static const DecodeFastFn fn = [] {
#if ORV_X86_KERNELS
        if (CpuHas(kCpuSsse3)) return &Utf8DecodeFast_Ssse3;
        if (CpuHas(kCpuSse2)) return &Utf8DecodeFast_Sse2;
#endif
        return &Utf8DecodeFast_Portable;
    }();
    return fn;
}

}  // namespace

// Returns the byte count without the terminator, -1 at a unit that is refused, or -2 when room
// runs out. In each case srcStop and bytes tell how far it got. With dstSize of at least 1 the
// output is terminated even on failure; below that, dst is not touched.
int32_t Utf8_Encode(uint8_t* dst, int32_t dstSize, const unichar* src, uint32_t maxChars,
                    const unichar** srcStop, int32_t* bytes) {
    if (dstSize < 1) {
        if (srcStop) *srcStop = src;
        *bytes = 0;
        return -2;
    }
    const unichar* s = src;
    int32_t n = 0;
    const int32_t limit = dstSize - 1;  // data bytes that fit before the terminator
    int32_t result = 0;
    uint32_t chars = 0;
    // UINT32_MAX means no limit. The fast part runs just in that case, since it reports units read
    // and not characters, and a surrogate pair is two units but one character for maxChars.
    const bool counted = maxChars != UINT32_MAX;
    if (!counted) {
        const Utf8Progress fast = EncodeFast()(s, dst, limit);
        s += fast.read;
        n = fast.written;
    }
    for (;;) {
        // The unit is read before the count is tested, so even with a limit the unit after the
        // last counted character must be readable.
        uint32_t c = *s;
        if (c == 0) break;
        if (counted && chars >= maxChars) break;
        if (c < 0x80) {
            if (n >= limit) { result = -2; break; }
            dst[n++] = uint8_t(c);
            ++s;
        } else if (c < 0x800) {
            if (n + 2 > limit) { result = -2; break; }
            Utf8Put2(dst + n, c);
            n += 2;
            // Reading s[1] stays inside the text, because a high surrogate is not the terminator.
            // A surrogate without its partner drops to the last branch and is written as three
            // bytes.
            ++s;
        } else if (IsHighSurrogate(c) && IsLowSurrogate(s[1])) {
            if (n + 4 > limit) { result = -2; break; }
            // For D83D DE00: 0x3D << 10 is 0xF400, plus 0x200 from the low half, plus 0x10000,
            // gives 0x1F600.
            Utf8Put4(dst + n, 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00u));
            n += 4;
            s += 2;
        } else {
            // Tested before the room, so 0xFFFE and 0xFFFF give -1 even when the buffer is full.
            if (c >= 0xFFFE) { result = -1; break; }
            if (n + 3 > limit) { result = -2; break; }
            Utf8Put3(dst + n, c);
            n += 3;
            ++s;
        }
        ++chars;
    }
    dst[n] = 0;
    if (srcStop) *srcStop = s;
    *bytes = n;
    return result < 0 ? result : n;
}

// Returns the number of units, or -1 for malformed input and -2 for lack of room, both stopping at
// the character concerned. Overlong forms do not stop it: the text is decoded to the end and -5 is
// returned, with the length still in units.
int32_t Utf8_Decode(unichar* dst, int32_t dstSize, const uint8_t* src, int32_t maxBytes,
                    const uint8_t** srcStop, int32_t* units) {
    if (dstSize < 1) {
        if (srcStop) *srcStop = src;
        *units = 0;
        return -2;
    }
    const uint8_t* s = src;
    const bool budget = maxBytes != INT32_MAX;
    const ptrdiff_t limitBytes = maxBytes < 0 ? 0 : maxBytes;  // counted, so no pointer passes the text
    int32_t n = 0;
    bool overlong = false;
    int32_t result = 0;
    const DecodeFastFn fast = DecodeFast();
    // The fast part takes whole characters inside the budget only, so both forms use it.
    auto runFast = [&] {
        // The remaining budget fits an int32_t because limitBytes came from one. Without a budget
        // the terminator has to end the text.
        const int32_t avail = budget ? int32_t(limitBytes - (s - src)) : INT32_MAX;
        const Utf8Progress p = fast(s, avail, dst + n, dstSize - n, &overlong);
        s += p.read;
        n += p.written;
    };
    runFast();
    for (;;) {
        // Tested before the read, so the byte at the limit is not touched and counted text needs
        // no terminator.
        if (budget && s - src >= limitBytes) break;
        uint32_t b = *s;
        if (b == 0) break;
        // One unit plus the terminator must fit. This comes before the lead byte is judged, so a
        // full buffer gives -2 even when the next byte is malformed.
        if (n + 2 > dstSize) { result = -2; break; }
        if (b < 0x80) {
            dst[n++] = unichar(b);
            ++s;
            continue;
        }
        int len;
        uint32_t v;
        if (b >= 0xC0 && b <= 0xDF) { len = 2; v = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; v = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF7) { len = 4; v = b & 0x07; }
        else { result = -1; break; }
        // Four bytes normally become a pair, so two units and the terminator are asked for before
        // the value is known.
        if (len == 4 && n + 3 > dstSize) { result = -2; break; }
        // A character cut off by the budget counts as malformed; s still points to its lead byte,
        // where a caller can resume with more input.
        if (budget && limitBytes - (s - src) < len) { result = -1; break; }
        bool ok = true;
        for (int i = 1; i < len; ++i) {
            // Stopping at the first byte that is not a trail byte also keeps the loop from running
            // past a terminator inside a truncated character.
            if (!IsTrail(s[i])) { ok = false; break; }
            v = (v << 6) | (s[i] & 0x3F);
        }
        if (!ok) { result = -1; break; }
        if (len == 2) {
            // C1 81 gives v = 0x41: the letter is still stored, and the flag turns the final
            // result into -5.
            if (v < 0x80) overlong = true;
            dst[n++] = unichar(v);
        } else if (len == 3) {
            if (v < 0x800) overlong = true;
            dst[n++] = unichar(v);
        } else {
            // A lead byte up to F7 can carry values past the Unicode range; F4 90 80 80 is
            // 0x110000, the first one refused.
            if (v > 0x10FFFF) { result = -1; break; }
            if (v < 0x10000) {
                overlong = true;
                dst[n++] = unichar(v);
            } else {
                dst[n] = unichar(0xD800 + ((v - 0x10000) >> 10));
                // The low half needs no subtraction, as 0x10000 has no bits in the lower ten:
                // 0x1F600 & 0x3FF is 0x200, giving DE00.
                dst[n + 1] = unichar(0xDC00 + (v & 0x3FF));
                n += 2;
            }
        }
        // s moves on after the whole character is stored, so on failure srcStop names the first
        // character not converted.
        s += len;
        // Back to the fast part after a character it does not take (four-byte forms).
        runFast();
    }
    dst[n] = 0;
    if (srcStop) *srcStop = s;
    *units = n;
    // An error that stopped the loop outranks an overlong form seen earlier.
    if (result < 0) return result;
    return overlong ? -5 : n;
}

}  // namespace orv

using namespace orv;

// Writes one to three bytes and no terminator. A surrogate is encoded by itself as three bytes,
// since a single unit cannot show its partner.
ORV_API int32_t uniutf8_unicodeToUTF8(uint8_t* out, unichar c) {
    if (c < 0x80) {
        out[0] = uint8_t(c);
        return 1;
    }
    if (c < 0x800) {
        Utf8Put2(out, c);
        return 2;
    }
    if (c >= 0xFFFE) return -1;
    Utf8Put3(out, c);
    return 3;
}

ORV_API int32_t uniutf8_unistrToUTF8(uint8_t* dst, int32_t dstSize, const unichar* src,
                                     const unichar** srcStop) {
    int32_t bytes;
    return Utf8_Encode(dst, dstSize, src, UINT32_MAX, srcStop, &bytes);
}

// maxChars counts characters, so a surrogate pair uses up one; UINT32_MAX lifts the limit.
ORV_API int32_t uniutf8_unistrNToUTF8(uint8_t* dst, int32_t dstSize, const unichar* src,
                                      uint32_t maxChars, const unichar** srcStop) {
    int32_t bytes;
    return Utf8_Encode(dst, dstSize, src, maxChars, srcStop, &bytes);
}

// Returns the bytes used. Four-byte forms give -1, because their value does not fit the single
// unit at out. An overlong form gives -5 with the value already stored.
ORV_API int32_t uniutf8_unicodeFromUTF8(unichar* out, const uint8_t* src) {
    uint32_t b = src[0];
    if (b < 0x80) {
        *out = unichar(b);
        return 1;
    }
    int len;
    uint32_t v;
    if (b >= 0xC0 && b <= 0xDF) { len = 2; v = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { len = 3; v = b & 0x0F; }
    else return -1;
    for (int i = 1; i < len; ++i) {
        if (!IsTrail(src[i])) return -1;
        v = (v << 6) | (src[i] & 0x3F);
    }
    *out = unichar(v);
    if ((len == 2 && v < 0x80) || (len == 3 && v < 0x800)) return -5;
    return len;
}

ORV_API int32_t uniutf8_unistrFromUTF8(unichar* dst, int32_t dstSize, const uint8_t* src,
                                       const uint8_t** srcStop) {
    int32_t units;
    return Utf8_Decode(dst, dstSize, src, INT32_MAX, srcStop, &units);
}

// The budget is in bytes, and zero or less yields an empty string.
ORV_API int32_t uniutf8_unistrNFromUTF8(unichar* dst, int32_t dstSize, const uint8_t* src,
                                        int32_t maxBytes, const uint8_t** srcStop) {
    int32_t units;
    // INT32_MAX is the unbounded form's marker; as a budget it is unreachable anyway.
    return Utf8_Decode(dst, dstSize, src, maxBytes == INT32_MAX ? INT32_MAX - 1 : maxBytes,
                       srcStop, &units);
}

namespace {
// C0 and C1 are left out, as they can begin nothing but overlong forms, although Utf8_Decode takes
// them as lead bytes.
inline bool StartsChar(uint8_t b) {
    return b < 0x80 || (b >= 0xC2 && b <= 0xF7);
}
}  // namespace

// Returns how many bytes to skip to reach the start of a character: 0 when already there, 2 for 82
// AC 41. The terminator counts as a start, which ends the scan in terminated text.
ORV_API int32_t uniutf8_synchUTF8(const uint8_t* p) {
    if (StartsChar(p[0])) return 0;
    if (!IsTrail(p[0])) return -1;
    for (int32_t i = 1;; ++i) {
        if (StartsChar(p[i])) return i;
        if (!IsTrail(p[i])) return -1;
    }
}

// Builds the string that follows the first character in order: decode up to 4 bytes, raise the
// last unit by one, encode again. An overlong source (-5) is processed like a valid one.
ORV_API int32_t uniutf8_nextChar(uint8_t* dst, uint32_t dstSize, const uint8_t* src) {
    unichar buf[3] = {0, 0, 0};
    const uint8_t* stop;
    int32_t rc = uniutf8_unistrNFromUTF8(buf, 3, src, 4, &stop);
    if (rc == -1) return -1;
    // More than two units in the 4 bytes (-2): the first two are encoded as they are.
    if (rc != -2) {
        int32_t count = 0;
        while (count < 2 && buf[count]) ++count;
        if (count == 1) {
            // 0xFFFD is the last unit with a successor the encoder accepts, so from there on -3 is
            // returned.
            if (buf[0] >= 0xFFFD) return -3;
            ++buf[0];
        } else if (count == 2) {
            if (buf[1] < 0xDFFF) {
                ++buf[1];
            } else if (buf[0] < 0xDBFF) {
                // Carry into the high half: D83D DFFF (U+1F7FF) becomes D83E DC00 (U+1F800). DBFF
                // DFFF, the last code point, has nowhere to carry and gives -4.
                ++buf[0];
                buf[1] = 0xDC00;
            } else {
                return -4;
            }
        } else {
            buf[0] = 1;  // empty source
            buf[1] = 0;
        }
    }
    buf[2] = 0;
    // The size is capped because a larger unsigned value would turn negative and be taken for no
    // room.
    return uniutf8_unistrToUTF8(dst, int32_t(dstSize > INT32_MAX ? INT32_MAX : dstSize), buf, nullptr);
}

// Unlike the UTF-8 encoder this refuses a surrogate without its partner, and then leaves out
// unwritten.
ORV_API int32_t uniutf32_unicodeToUTF32(uint32_t* out, const unichar* src) {
    uint32_t c = src[0];
    if (c < 0xD800 || c > 0xDFFF) {
        *out = c;
        return 0;
    }
    if (IsHighSurrogate(c) && IsLowSurrogate(src[1])) {
        *out = 0x10000 + (((c & 0x3FF) << 10) | (src[1] & 0x3FFu));
        return 0;
    }
    return -1;
}

// dstSize counts 32-bit elements including the terminator. The terminator is written on success
// alone; after -1 or -2 the caller has srcStop to go by.
ORV_API int32_t uniutf32_unistrToUTF32(uint32_t* dst, int32_t dstSize, const unichar* src,
                                       const unichar** srcStop) {
    if (dstSize < 1) {
        if (srcStop) *srcStop = src;
        return -2;
    }
    const unichar* s = src;
    int32_t n = 0;
    while (*s) {
        if (n + 2 > dstSize) {
            if (srcStop) *srcStop = s;
            return -2;
        }
        uint32_t c = *s;
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (!IsHighSurrogate(c) || !IsLowSurrogate(s[1])) {
                if (srcStop) *srcStop = s;
                return -1;
            }
            dst[n++] = 0x10000 + (((c & 0x3FF) << 10) | (s[1] & 0x3FFu));
            s += 2;
        } else {
            dst[n++] = c;
            ++s;
        }
    }
    dst[n] = 0;
    if (srcStop) *srcStop = s;
    return n;
}

// out needs room for three units: a pair and its terminator. Values from 0xD800 to 0xDFFF pass
// through as single units.
ORV_API int32_t uniutf32_unicodeFromUTF32(unichar* out, uint32_t cp) {
    if (cp < 0x10000) {
        out[0] = unichar(cp);
        out[1] = 0;
        return 0;
    }
    if (cp > 0x10FFFF) return -1;
    out[0] = unichar(0xD800 + ((cp - 0x10000) >> 10));
    out[1] = unichar(0xDC00 + (cp & 0x3FF));
    out[2] = 0;
    return 0;
}

ORV_API int32_t uniutf32_unistrFromUTF32(unichar* dst, int32_t dstSize, const uint32_t* src,
                                         const uint32_t** srcStop) {
    if (dstSize < 1) {
        if (srcStop) *srcStop = src;
        return -2;
    }
    const uint32_t* s = src;
    int32_t n = 0;
    while (*s) {
        uint32_t cp = *s;
        // Range comes before room, so a value past 0x10FFFF gives -1 even in a full buffer.
        if (cp > 0x10FFFF) {
            if (srcStop) *srcStop = s;
            return -1;
        }
        // The terminator is included: a pair needs 3 units, so dstSize 3 holds exactly one
        // supplementary character.
        int32_t need = cp >= 0x10000 ? 3 : 2;
        if (n + need > dstSize) {
            if (srcStop) *srcStop = s;
            return -2;
        }
        if (cp < 0x10000) {
            dst[n++] = unichar(cp);
        } else {
            dst[n] = unichar(0xD800 + ((cp - 0x10000) >> 10));
            dst[n + 1] = unichar(0xDC00 + (cp & 0x3FF));
            n += 2;
        }
        ++s;
    }
    dst[n] = 0;
    if (srcStop) *srcStop = s;
    return n;
}
