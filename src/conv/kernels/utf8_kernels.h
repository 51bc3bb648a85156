// The fast parts of the UTF-8 transforms: the portable twins, their vector kernels (one
// signature each), and the one-character steps they share.
#pragma once

#include "frame/cpu.h"
#include "orvunic.h"

namespace orv {

// How far a fast part got: units read and bytes written (encoder), or bytes read and units
// written (decoder).
struct Utf8Progress {
    int32_t read;
    int32_t written;
};

// Encoder fast part: encodes from s while room holds 8 more bytes, and stops at every unit that
// needs a decision (the terminator, U+FFFE, U+FFFF), which is left to the careful loop. A high
// surrogate before a low one is one four-byte character, any other surrogate is encoded by its
// value. Bytes past the written ones may be stored, inside the room.
Utf8Progress Utf8EncodeFast_Portable(const unichar* s, uint8_t* d, int32_t room);

// Decoder fast part: decodes from s while room holds 17 more units, at least 3 of the avail bytes
// that may be taken are left, and the text is ASCII, two- or three-byte characters (overlong
// three-byte forms taken, with *overlong set); stops at the terminator and everything else, for
// the careful loop. Reads no byte past avail. Units past the written ones may be stored, inside
// the room.
Utf8Progress Utf8DecodeFast_Portable(const uint8_t* s, int32_t avail, unichar* d, int32_t room, bool* overlong);

#if ORV_X86_KERNELS
Utf8Progress Utf8EncodeFast_Sse2(const unichar* s, uint8_t* d, int32_t room);
Utf8Progress Utf8EncodeFast_Ssse3(const unichar* s, uint8_t* d, int32_t room);
Utf8Progress Utf8DecodeFast_Sse2(const uint8_t* s, int32_t avail, unichar* d, int32_t room, bool* overlong);
Utf8Progress Utf8DecodeFast_Ssse3(const uint8_t* s, int32_t avail, unichar* d, int32_t room, bool* overlong);
#endif

constexpr int32_t kUtf8EncodeFastRoom = 8;
constexpr int32_t kUtf8DecodeFastRoom = 17;
constexpr int32_t kUtf8DecodeStepBytes = 3;  // bytes a decoder step may read
// Budget a decoder block of n bytes needs: each character in it would have found the step's
// bytes left before it.
constexpr int32_t Utf8BlockAvail(int32_t n) { return n + kUtf8DecodeStepBytes - 1; }

inline bool Utf8IsTrail(uint8_t b) { return (b & 0xC0) == 0x80; }

// The two-byte form of a unit U+0080..U+07FF.
inline void Utf8Put2(uint8_t* d, uint32_t c) {
    d[0] = uint8_t(0xC0 | (c >> 6));
    d[1] = uint8_t(0x80 | (c & 0x3F));
}

// The three-byte form of a unit (also of a lone surrogate).
inline void Utf8Put3(uint8_t* d, uint32_t c) {
    d[0] = uint8_t(0xE0 | (c >> 12));
    d[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
    d[2] = uint8_t(0x80 | (c & 0x3F));
}

// The four-byte form of a supplementary code point.
inline void Utf8Put4(uint8_t* d, uint32_t cp) {
    d[0] = uint8_t(0xF0 | (cp >> 18));
    d[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
    d[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
    d[3] = uint8_t(0x80 | (cp & 0x3F));
}

// One character of the encoder's fast part: units read (bytes written in *bytes), or 0 for a
// unit it leaves to the careful loop.
inline int32_t Utf8EncodeStep(const unichar* s, uint8_t* d, int32_t* bytes) {
    const uint32_t c = s[0];
    if (c == 0) return 0;
    if (c < 0x80) {
        d[0] = uint8_t(c);
        *bytes = 1;
        return 1;
    }
    if (c < 0x800) {
        Utf8Put2(d, c);
        *bytes = 2;
        return 1;
    }
    if (c >= 0xD800 && c <= 0xDBFF && s[1] >= 0xDC00 && s[1] <= 0xDFFF) {
        Utf8Put4(d, 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00u));
        *bytes = 4;
        return 2;
    }
    if (c >= 0xFFFE) return 0;
    Utf8Put3(d, c);
    *bytes = 3;
    return 1;
}

// One character of the decoder's fast part: bytes read (the unit written at d), or 0 for a
// character it leaves to the careful loop. Reads no byte past one that ends the text.
inline int32_t Utf8DecodeStep(const uint8_t* s, unichar* d, bool* overlong) {
    const uint32_t b = s[0];
    if (b - 1 < 0x7F) {
        *d = unichar(b);
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        if (!Utf8IsTrail(s[1])) return 0;
        *d = unichar(((b & 0x1F) << 6) | (s[1] & 0x3F));
        return 2;
    }
    if ((b & 0xF0) == 0xE0) {
        if (!Utf8IsTrail(s[1]) || !Utf8IsTrail(s[2])) return 0;
        const uint32_t v = ((b & 0x0F) << 12) | ((s[1] & 0x3Fu) << 6) | (s[2] & 0x3Fu);
        *overlong |= v < 0x800;
        *d = unichar(v);
        return 3;
    }
    return 0;
}

// Advance p by one character of the fast parts; false where the careful loop takes over.
inline bool Utf8EncodeAdvance(const unichar* s, uint8_t* d, Utf8Progress& p) {
    int32_t bytes;
    const int32_t k = Utf8EncodeStep(s + p.read, d + p.written, &bytes);
    p.read += k;
    p.written += k ? bytes : 0;
    return k != 0;
}

inline bool Utf8DecodeAdvance(const uint8_t* s, unichar* d, Utf8Progress& p, bool* overlong) {
    const int32_t k = Utf8DecodeStep(s + p.read, d + p.written, overlong);
    p.read += k;
    p.written += k ? 1 : 0;
    return k != 0;
}

}  // namespace orv
