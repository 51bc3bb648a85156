// UTF-8 and UTF-32 transforms of UTF-16 text: the uniutf8_* and uniutf32_* exports and the two
// string routines behind them and the UTF-8 engine. ASCII runs go 8 or 16 at a time with SSE2.
#include <cstring>

#include "conv/engine.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv {

namespace {

inline bool IsTrail(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

namespace {

// Fast part of the encoder: runs while any character fits (8 bytes of room), and leaves every
// case that needs a decision (terminator, U+FFFE/U+FFFF) to the careful loop, which picks up at
// s and n. Stores may write a few bytes past the character, always inside the room.
inline void EncodeFast(uint8_t* dst, int32_t limit, const unichar*& s, int32_t& n) {
    while (limit - n >= 8) {
        uint32_t c = *s;
        if (c - 1 < 0x7FF) {
#if ORV_WIDE_LOADS
            if (limit - n >= 16 && WideLoadSafe(s, 16)) {
                const __m128i zero = _mm_setzero_si128();
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                __m128i nul = _mm_cmpeq_epi16(v, zero);
                __m128i small = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xF800))), zero);
                if (_mm_movemask_epi8(_mm_andnot_si128(nul, small)) == 0xFFFF) {
                    __m128i isTwo = _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F));
                    if (!_mm_movemask_epi8(isTwo)) {
                        // 8 ASCII units, then 16 at a time while they last.
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + n), _mm_packus_epi16(v, v));
                        s += 8;
                        n += 8;
                        while (limit - n >= 16 && WideLoadSafe(s, 32)) {
                            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
                            __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF80)));
                            __m128i z = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
                            if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF || _mm_movemask_epi8(z))
                                break;
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), _mm_packus_epi16(a, b));
                            s += 16;
                            n += 16;
                        }
                        continue;
                    }
                    // 8 units of one or two bytes (words with spaces): each unit's bytes as a
                    // 16-bit word, stored at the running sum of the lengths before it.
                    __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
                    __m128i trail = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3F)), 8),
                                                 _mm_set1_epi16(short(0x8000)));
                    __m128i w = _mm_or_si128(_mm_and_si128(isTwo, _mm_or_si128(lead, trail)),
                                             _mm_andnot_si128(isTwo, v));
                    __m128i len = _mm_sub_epi16(_mm_set1_epi16(1), isTwo);
                    __m128i sum = _mm_add_epi16(len, _mm_slli_si128(len, 2));
                    sum = _mm_add_epi16(sum, _mm_slli_si128(sum, 4));
                    sum = _mm_add_epi16(sum, _mm_slli_si128(sum, 8));
                    __m128i off = _mm_sub_epi16(sum, len);
                    uint8_t* d = dst + n;
#define ORV_PUT(k)                                                                  \
    {                                                                               \
        uint16_t word = uint16_t(_mm_extract_epi16(w, k));                          \
        std::memcpy(d + _mm_extract_epi16(off, k), &word, 2);                       \
    }
                    ORV_PUT(0) ORV_PUT(1) ORV_PUT(2) ORV_PUT(3) ORV_PUT(4) ORV_PUT(5) ORV_PUT(6) ORV_PUT(7)
#undef ORV_PUT
                    n += _mm_extract_epi16(sum, 7);
                    s += 8;
                    continue;
                }
            }
#endif
            // One or two bytes without a branch on which (words with spaces mix both).
            uint32_t two = (0xC0 | (c >> 6)) | ((0x80 | (c & 0x3F)) << 8);
            uint32_t isTwo = (c + 0xFF80) >> 16;  // 1 from U+0080 up (c is below U+0800 here)
            uint32_t mask = 0u - isTwo;
            uint16_t w = uint16_t(c ^ ((c ^ two) & mask));
            std::memcpy(dst + n, &w, 2);
            n += int32_t(1 + isTwo);
            ++s;
            continue;
        }
        if (c == 0) {
            return;
        } else if (c - 0xD800 >= 0x800) {
            if (c >= 0xFFFE) return;
#if ORV_WIDE_LOADS
            // A run of 8 three-byte units (CJK text): the three bytes of 4 units are built in
            // 32-bit lanes at once and stored 3 bytes apart.
            if (limit - n >= 25 && WideLoadSafe(s, 16)) {
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                const __m128i zero = _mm_setzero_si128();
                __m128i top = _mm_and_si128(v, _mm_set1_epi16(short(0xF800)));
                __m128i small = _mm_cmpeq_epi16(top, zero);                          // < U+0800
                __m128i sur = _mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800)));   // surrogates
                __m128i nonchar = _mm_cmpgt_epi16(_mm_xor_si128(v, _mm_set1_epi16(short(0x8000))),
                                                  _mm_set1_epi16(short(0x7FFD)));    // FFFE, FFFF
                if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(small, sur), nonchar)) == 0) {
                    for (int half = 0; half < 2; ++half) {
                        __m128i u = half ? _mm_unpackhi_epi16(v, zero) : _mm_unpacklo_epi16(v, zero);
                        __m128i b0 = _mm_or_si128(_mm_srli_epi32(u, 12), _mm_set1_epi32(0xE0));
                        __m128i b1 = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(u, 2), _mm_set1_epi32(0x3F00)),
                                                  _mm_set1_epi32(0x8000));
                        __m128i b2 = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(u, 16), _mm_set1_epi32(0x3F0000)),
                                                  _mm_set1_epi32(0x800000));
                        __m128i w = _mm_or_si128(_mm_or_si128(b0, b1), b2);
                        for (int k = 0; k < 4; ++k) {
                            uint32_t x = uint32_t(_mm_cvtsi128_si32(w));
                            std::memcpy(dst + n + 3 * k, &x, 4);
                            w = _mm_srli_si128(w, 4);
                        }
                        n += 12;
                    }
                    s += 8;
                    continue;
                }
            }
#endif
            uint32_t w = (0xE0 | (c >> 12)) | ((0x80 | ((c >> 6) & 0x3F)) << 8) | ((0x80 | (c & 0x3F)) << 16);
            std::memcpy(dst + n, &w, 4);  // the fourth byte is overwritten later
            n += 3;
            ++s;
        } else if (c <= 0xDBFF && IsLowSurrogate(s[1])) {
            uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00u);
            uint32_t w = (0xF0 | (cp >> 18)) | ((0x80 | ((cp >> 12) & 0x3F)) << 8) |
                         ((0x80 | ((cp >> 6) & 0x3F)) << 16) | ((0x80 | (cp & 0x3F)) << 24);
            std::memcpy(dst + n, &w, 4);
            n += 4;
            s += 2;
        } else {
            // A lone surrogate is encoded by its value.
            uint32_t w = (0xE0 | (c >> 12)) | ((0x80 | ((c >> 6) & 0x3F)) << 8) | ((0x80 | (c & 0x3F)) << 16);
            std::memcpy(dst + n, &w, 4);
            n += 3;
            ++s;
        }
    }
}

// Fast part of the decoder: runs while any character fits (17 units of room) and the input is
// well formed; anything else is left to the careful loop at s and n.
inline void DecodeFast(unichar* dst, int32_t dstSize, const uint8_t*& s, int32_t& n, bool& overlong) {
    while (dstSize - n >= 17) {
        uint32_t b = *s;
        if (b - 1 < 0xDF) {
#if ORV_WIDE_LOADS
            if (WideLoadSafe(s, 16)) {
                // 16 bytes of ASCII and two-byte characters: masks of the byte kinds say whether
                // the block is well formed and ends on a character boundary.
                __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
                const __m128i zero = _mm_setzero_si128();
                uint32_t high = uint32_t(_mm_movemask_epi8(v));
                uint32_t nul = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
                uint32_t asciiPrefix = uint32_t(__builtin_ctz((high | nul) | 0x10000));
                if (asciiPrefix >= 8) {
                    // Mostly ASCII: take the run up to the first other byte.
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n), _mm_unpacklo_epi8(v, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n + 8), _mm_unpackhi_epi8(v, zero));
                    s += asciiPrefix;
                    n += int32_t(asciiPrefix);
                    continue;
                }
                // A lone two-byte character before more ASCII goes one by one (quicker).
                const bool lone = asciiPrefix == 0 && __builtin_ctz(((high | nul) >> 2) | 0x4000) >= 8;
                // As signed bytes: trail bytes 0x80..0xBF are below -64, leads C2..DF in -62..-33.
                uint32_t trail = uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
                uint32_t lead = uint32_t(_mm_movemask_epi8(
                    _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)))));
                uint32_t ascii = ~(high | nul) & 0xFFFF;
                if (!lone && (ascii | lead | trail) == 0xFFFF && trail == ((lead << 1) & 0xFFFF) &&
                    !(lead & 0x8000)) {
                    __m128i next = _mm_srli_si128(v, 1);
                    alignas(16) uint16_t val[16];
                    for (int half = 0; half < 2; ++half) {
                        __m128i b16 = half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                        __m128i n16 = half ? _mm_unpackhi_epi8(next, zero) : _mm_unpacklo_epi8(next, zero);
                        __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b16, _mm_set1_epi16(0x1F)), 6),
                                                   _mm_and_si128(n16, _mm_set1_epi16(0x3F)));
                        __m128i isLead = _mm_cmpgt_epi16(b16, _mm_set1_epi16(0xBF));
                        __m128i out = _mm_or_si128(_mm_and_si128(isLead, two), _mm_andnot_si128(isLead, b16));
                        _mm_store_si128(reinterpret_cast<__m128i*>(val + 8 * half), out);
                    }
                    uint32_t starts = ~trail & 0xFFFF;
                    unichar* d = dst + n;
                    int32_t k = 0;
                    for (; starts; starts &= starts - 1) d[k++] = val[__builtin_ctz(starts)];
                    n += k;
                    s += 16;
                    continue;
                }
            }
#endif
            if (b < 0x80) {
                dst[n++] = unichar(b);
                ++s;
                continue;
            }
            uint32_t t = s[1];
            if (b < 0xC2 || !IsTrail(uint8_t(t))) return;
            dst[n++] = unichar(((b & 0x1F) << 6) | (t & 0x3F));
            s += 2;
            continue;
        }
        if (b == 0) {
            return;
        } else if (ORV_WIDE_LOADS && (b & 0xF0) == 0xE0 && WideLoadSafe(s, 16)) {
            // Four three-byte characters in 12 bytes, checked with two masks, or one of them.
            uint64_t w0;
            uint32_t w1;
            std::memcpy(&w0, s, 8);
            std::memcpy(&w1, s + 8, 4);
            if ((w0 & 0xC0F0C0C0F0C0C0F0ull) == 0x80E08080E08080E0ull && (w1 & 0xC0C0F0C0u) == 0x8080E080u) {
                uint32_t c0 = uint32_t(((w0 & 0x0F) << 12) | ((w0 >> 2) & 0x0FC0) | ((w0 >> 16) & 0x3F));
                uint32_t c1 = uint32_t(((w0 >> 12) & 0xF000) | ((w0 >> 26) & 0x0FC0) | ((w0 >> 40) & 0x3F));
                uint32_t c2 = uint32_t(((w0 >> 36) & 0xF000) | ((w0 >> 50) & 0x0FC0) | ((w1 & 0x3F)));
                uint32_t c3 = ((w1 << 4) & 0xF000) | ((w1 >> 10) & 0x0FC0) | ((w1 >> 24) & 0x3F);
                overlong |= (c0 < 0x800) | (c1 < 0x800) | (c2 < 0x800) | (c3 < 0x800);
                uint64_t out = uint64_t(c0) | uint64_t(c1) << 16 | uint64_t(c2) << 32 | uint64_t(c3) << 48;
                std::memcpy(dst + n, &out, 8);
                n += 4;
                s += 12;
                continue;
            }
            uint32_t w = uint32_t(w0);
            if ((w & 0x00C0C000u) != 0x00808000u) return;
            uint32_t v = ((b & 0x0F) << 12) | ((w >> 2) & 0x0FC0) | ((w >> 16) & 0x3F);
            overlong |= v < 0x800;
            dst[n++] = unichar(v);
            s += 3;
        } else if ((b & 0xF0) == 0xE0) {
            uint32_t t1 = s[1];
            if (!IsTrail(uint8_t(t1))) return;
            uint32_t t2 = s[2];
            if (!IsTrail(uint8_t(t2))) return;
            uint32_t v = ((b & 0x0F) << 12) | ((t1 & 0x3F) << 6) | (t2 & 0x3F);
            overlong |= v < 0x800;
            dst[n++] = unichar(v);
            s += 3;
        } else {
            return;  // four-byte forms and invalid leads: the careful loop
        }
    }
}

}  // namespace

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
    const bool counted = maxChars != UINT32_MAX;
    if (!counted) EncodeFast(dst, limit, s, n);
    for (;;) {
        uint32_t c = *s;
        if (c == 0) break;
        if (counted && chars >= maxChars) break;
        if (c < 0x80) {
            if (n >= limit) { result = -2; break; }
            dst[n++] = uint8_t(c);
            ++s;
        } else if (c < 0x800) {
            if (n + 2 > limit) { result = -2; break; }
            dst[n] = uint8_t(0xC0 | (c >> 6));
            dst[n + 1] = uint8_t(0x80 | (c & 0x3F));
            n += 2;
            ++s;
        } else if (IsHighSurrogate(c) && IsLowSurrogate(s[1])) {
            if (n + 4 > limit) { result = -2; break; }
            uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (s[1] - 0xDC00u);
            dst[n] = uint8_t(0xF0 | (cp >> 18));
            dst[n + 1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
            dst[n + 2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            dst[n + 3] = uint8_t(0x80 | (cp & 0x3F));
            n += 4;
            s += 2;
        } else {
            if (c >= 0xFFFE) { result = -1; break; }
            if (n + 3 > limit) { result = -2; break; }
            dst[n] = uint8_t(0xE0 | (c >> 12));
            dst[n + 1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
            dst[n + 2] = uint8_t(0x80 | (c & 0x3F));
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
    if (!budget) DecodeFast(dst, dstSize, s, n, overlong);
    for (;;) {
        if (budget && s - src >= limitBytes) break;
        uint32_t b = *s;
        if (b == 0) break;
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
        if (len == 4 && n + 3 > dstSize) { result = -2; break; }
        if (budget && limitBytes - (s - src) < len) { result = -1; break; }
        bool ok = true;
        for (int i = 1; i < len; ++i) {
            if (!IsTrail(s[i])) { ok = false; break; }
            v = (v << 6) | (s[i] & 0x3F);
        }
        if (!ok) { result = -1; break; }
        if (len == 2) {
            if (v < 0x80) overlong = true;
            dst[n++] = unichar(v);
        } else if (len == 3) {
            if (v < 0x800) overlong = true;
            dst[n++] = unichar(v);
        } else {
            if (v > 0x10FFFF) { result = -1; break; }
            if (v < 0x10000) {
                overlong = true;
                dst[n++] = unichar(v);
            } else {
                dst[n] = unichar(0xD800 + ((v - 0x10000) >> 10));
                dst[n + 1] = unichar(0xDC00 + (v & 0x3FF));
                n += 2;
            }
        }
        s += len;
        // Back to the fast part after a character it does not take (four-byte forms).
        if (!budget) DecodeFast(dst, dstSize, s, n, overlong);
    }
    dst[n] = 0;
    if (srcStop) *srcStop = s;
    *units = n;
    if (result < 0) return result;
    return overlong ? -5 : n;
}

}  // namespace orv

using namespace orv;

ORV_API int32_t uniutf8_unicodeToUTF8(uint8_t* out, unichar c) {
    if (c < 0x80) {
        out[0] = uint8_t(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = uint8_t(0xC0 | (c >> 6));
        out[1] = uint8_t(0x80 | (c & 0x3F));
        return 2;
    }
    if (c >= 0xFFFE) return -1;
    out[0] = uint8_t(0xE0 | (c >> 12));
    out[1] = uint8_t(0x80 | ((c >> 6) & 0x3F));
    out[2] = uint8_t(0x80 | (c & 0x3F));
    return 3;
}

ORV_API int32_t uniutf8_unistrToUTF8(uint8_t* dst, int32_t dstSize, const unichar* src,
                                     const unichar** srcStop) {
    int32_t bytes;
    return Utf8_Encode(dst, dstSize, src, UINT32_MAX, srcStop, &bytes);
}

ORV_API int32_t uniutf8_unistrNToUTF8(uint8_t* dst, int32_t dstSize, const unichar* src,
                                      uint32_t maxChars, const unichar** srcStop) {
    int32_t bytes;
    return Utf8_Encode(dst, dstSize, src, maxChars, srcStop, &bytes);
}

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

ORV_API int32_t uniutf8_unistrNFromUTF8(unichar* dst, int32_t dstSize, const uint8_t* src,
                                        int32_t maxBytes, const uint8_t** srcStop) {
    int32_t units;
    // INT32_MAX is the unbounded form's marker; as a budget it is unreachable anyway.
    return Utf8_Decode(dst, dstSize, src, maxBytes == INT32_MAX ? INT32_MAX - 1 : maxBytes,
                       srcStop, &units);
}

namespace {
inline bool StartsChar(uint8_t b) {
    return b < 0x80 || (b >= 0xC2 && b <= 0xF7);
}
}  // namespace

ORV_API int32_t uniutf8_synchUTF8(const uint8_t* p) {
    if (StartsChar(p[0])) return 0;
    if (!IsTrail(p[0])) return -1;
    for (int32_t i = 1;; ++i) {
        if (StartsChar(p[i])) return i;
        if (!IsTrail(p[i])) return -1;
    }
}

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
            if (buf[0] >= 0xFFFD) return -3;
            ++buf[0];
        } else if (count == 2) {
            if (buf[1] < 0xDFFF) {
                ++buf[1];
            } else if (buf[0] < 0xDBFF) {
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
    return uniutf8_unistrToUTF8(dst, int32_t(dstSize > INT32_MAX ? INT32_MAX : dstSize), buf, nullptr);
}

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
        if (cp > 0x10FFFF) {
            if (srcStop) *srcStop = s;
            return -1;
        }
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
