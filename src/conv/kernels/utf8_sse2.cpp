// SSE2 kernels of the UTF-8 transforms' fast parts: blocks of ASCII, of one- and two-byte
// characters and of three-byte characters at once; everything else one character at a time by
// the shared steps.
#include "conv/kernels/utf8_kernels.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

#include <cstring>
#include <type_traits>

#include "frame/frame.h"

namespace orv {

namespace {

// Room a block needs: enough that each character in it would have found the fast part's room
// before it, as the one-by-one step demands, and that every store fits.
constexpr int32_t kBlockRoom = 32;

// 8 units below U+0800 (none zero): their one- and two-byte forms at d, each unit's bytes as a
// 16-bit word stored at the running sum of the lengths before it; returns the bytes written.
inline int32_t EncodeTwoByteBlock(__m128i v, __m128i isTwo, uint8_t* d) {
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
    const __m128i trail = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3F)), 8),
                                       _mm_set1_epi16(short(0x8000)));
    const __m128i w = _mm_or_si128(_mm_and_si128(isTwo, _mm_or_si128(lead, trail)), _mm_andnot_si128(isTwo, v));
    const __m128i len = _mm_sub_epi16(_mm_set1_epi16(1), isTwo);
    __m128i sum = _mm_add_epi16(len, _mm_slli_si128(len, 2));
    sum = _mm_add_epi16(sum, _mm_slli_si128(sum, 4));
    sum = _mm_add_epi16(sum, _mm_slli_si128(sum, 8));
    const __m128i off = _mm_sub_epi16(sum, len);
    // Lane numbers must be constants: one store per lane, written out.
    const auto put = [&](auto lane) {
        const uint16_t word = uint16_t(_mm_extract_epi16(w, decltype(lane)::value));
        std::memcpy(d + _mm_extract_epi16(off, decltype(lane)::value), &word, 2);
    };
    put(std::integral_constant<int, 0>{});
    put(std::integral_constant<int, 1>{});
    put(std::integral_constant<int, 2>{});
    put(std::integral_constant<int, 3>{});
    put(std::integral_constant<int, 4>{});
    put(std::integral_constant<int, 5>{});
    put(std::integral_constant<int, 6>{});
    put(std::integral_constant<int, 7>{});
    return _mm_extract_epi16(sum, 7);
}

// 8 units of three-byte characters: the three bytes of 4 units built in 32-bit lanes at once
// and stored 3 bytes apart (each store's fourth byte is overwritten by the next, or lies past
// the block inside the room).
inline void EncodeThreeByteBlock(__m128i v, uint8_t* d) {
    const __m128i zero = _mm_setzero_si128();
    for (int half = 0; half < 2; ++half) {
        const __m128i u = half ? _mm_unpackhi_epi16(v, zero) : _mm_unpacklo_epi16(v, zero);
        const __m128i b0 = _mm_or_si128(_mm_srli_epi32(u, 12), _mm_set1_epi32(0xE0));
        const __m128i b1 = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(u, 2), _mm_set1_epi32(0x3F00)),
                                        _mm_set1_epi32(0x8000));
        const __m128i b2 = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(u, 16), _mm_set1_epi32(0x3F0000)),
                                        _mm_set1_epi32(0x800000));
        __m128i w = _mm_or_si128(_mm_or_si128(b0, b1), b2);
        for (int k = 0; k < 4; ++k) {
            const uint32_t x = uint32_t(_mm_cvtsi128_si32(w));
            std::memcpy(d + 12 * half + 3 * k, &x, 4);
            w = _mm_srli_si128(w, 4);
        }
    }
}

}  // namespace

ORV_KERNEL Utf8Progress Utf8EncodeFast_Sse2(const unichar* s, uint8_t* d, int32_t room) {
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0, n = 0;
    while (room - n >= kUtf8EncodeFastRoom) {
        if (room - n >= kBlockRoom && WideLoadSafe(s + i, 16)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i nul = _mm_cmpeq_epi16(v, zero);
            const __m128i top = _mm_and_si128(v, _mm_set1_epi16(short(0xF800)));
            const __m128i small = _mm_cmpeq_epi16(top, zero);  // below U+0800
            if (_mm_movemask_epi8(_mm_andnot_si128(nul, small)) == 0xFFFF) {
                const __m128i isTwo = _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F));
                if (_mm_movemask_epi8(isTwo)) {
                    n += EncodeTwoByteBlock(v, isTwo, d + n);
                    i += 8;
                    continue;
                }
                // 8 ASCII units, then 16 at a time while they last.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(d + n), _mm_packus_epi16(v, v));
                i += 8;
                n += 8;
                while (room - n >= kBlockRoom && WideLoadSafe(s + i, 32)) {
                    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
                    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
                    const __m128i high = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF80)));
                    const __m128i z = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
                    if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, zero)) != 0xFFFF || _mm_movemask_epi8(z)) break;
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n), _mm_packus_epi16(a, b));
                    i += 16;
                    n += 16;
                }
                continue;
            }
            const __m128i sur = _mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800)));
            const __m128i nonchar = _mm_cmpgt_epi16(_mm_xor_si128(v, _mm_set1_epi16(short(0x8000))),
                                                    _mm_set1_epi16(short(0x7FFD)));  // FFFE, FFFF
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(small, sur), nonchar)) == 0) {
                EncodeThreeByteBlock(v, d + n);
                i += 8;
                n += 24;
                continue;
            }
        }
        Utf8Progress p{i, n};
        if (!Utf8EncodeAdvance(s, d, p)) break;
        i = p.read;
        n = p.written;
    }
    return {i, n};
}

ORV_KERNEL Utf8Progress Utf8DecodeFast_Sse2(const uint8_t* s, int32_t avail, unichar* d, int32_t room,
                                            bool* overlong) {
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0, n = 0;
    while (room - n >= kUtf8DecodeFastRoom && avail - i >= kUtf8DecodeStepBytes) {
        const uint32_t b = s[i];
        const bool blockFits = room - n >= kBlockRoom && avail - i >= Utf8BlockAvail(16) && WideLoadSafe(s + i, 16);
        if (b - 1 < 0xDF && blockFits) {
            // 16 bytes of ASCII and two-byte characters: masks of the byte kinds say whether
            // the block is well formed and ends on a character boundary.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const uint32_t high = uint32_t(_mm_movemask_epi8(v));
            const uint32_t nul = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
            const uint32_t asciiPrefix = uint32_t(__builtin_ctz((high | nul) | 0x10000));
            if (asciiPrefix >= 8) {
                // Mostly ASCII: take the run up to the first other byte.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n + 8), _mm_unpackhi_epi8(v, zero));
                i += int32_t(asciiPrefix);
                n += int32_t(asciiPrefix);
                continue;
            }
            // A lone two-byte character before more ASCII goes one by one (quicker).
            const bool lone = asciiPrefix == 0 && __builtin_ctz(((high | nul) >> 2) | 0x4000) >= 8;
            // As signed bytes: trail bytes 0x80..0xBF are below -64, leads C2..DF in -62..-33.
            const uint32_t trail = uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
            const uint32_t lead = uint32_t(_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)))));
            const uint32_t ascii = ~(high | nul) & 0xFFFF;
            if (!lone && (ascii | lead | trail) == 0xFFFF && trail == ((lead << 1) & 0xFFFF) && !(lead & 0x8000)) {
                const __m128i next = _mm_srli_si128(v, 1);
                alignas(16) uint16_t val[16];
                for (int half = 0; half < 2; ++half) {
                    const __m128i b16 = half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                    const __m128i n16 = half ? _mm_unpackhi_epi8(next, zero) : _mm_unpacklo_epi8(next, zero);
                    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b16, _mm_set1_epi16(0x1F)), 6),
                                                     _mm_and_si128(n16, _mm_set1_epi16(0x3F)));
                    const __m128i isLead = _mm_cmpgt_epi16(b16, _mm_set1_epi16(0xBF));
                    const __m128i out = _mm_or_si128(_mm_and_si128(isLead, two), _mm_andnot_si128(isLead, b16));
                    _mm_store_si128(reinterpret_cast<__m128i*>(val + 8 * half), out);
                }
                int32_t k = 0;
                for (uint32_t starts = ~trail & 0xFFFF; starts; starts &= starts - 1)
                    d[n + k++] = val[__builtin_ctz(starts)];
                n += k;
                i += 16;
                continue;
            }
        } else if ((b & 0xF0) == 0xE0 && blockFits) {
            // Four three-byte characters in 12 bytes, checked with two masks.
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const uint64_t w0 = uint64_t(_mm_cvtsi128_si64(v));
            const uint32_t w1 = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
            if ((w0 & 0xC0F0C0C0F0C0C0F0ull) == 0x80E08080E08080E0ull && (w1 & 0xC0C0F0C0u) == 0x8080E080u) {
                const uint32_t c0 = uint32_t(((w0 & 0x0F) << 12) | ((w0 >> 2) & 0x0FC0) | ((w0 >> 16) & 0x3F));
                const uint32_t c1 = uint32_t(((w0 >> 12) & 0xF000) | ((w0 >> 26) & 0x0FC0) | ((w0 >> 40) & 0x3F));
                const uint32_t c2 = uint32_t(((w0 >> 36) & 0xF000) | ((w0 >> 50) & 0x0FC0) | (w1 & 0x3F));
                const uint32_t c3 = ((w1 << 4) & 0xF000) | ((w1 >> 10) & 0x0FC0) | ((w1 >> 24) & 0x3F);
                *overlong |= (c0 < 0x800) | (c1 < 0x800) | (c2 < 0x800) | (c3 < 0x800);
                d[n] = unichar(c0);
                d[n + 1] = unichar(c1);
                d[n + 2] = unichar(c2);
                d[n + 3] = unichar(c3);
                n += 4;
                i += 12;
                continue;
            }
        }
        Utf8Progress p{i, n};
        if (!Utf8DecodeAdvance(s, d, p, overlong)) break;
        i = p.read;
        n = p.written;
    }
    return {i, n};
}

}  // namespace orv

#endif
