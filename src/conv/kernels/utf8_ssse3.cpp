// SSSE3 kernels of the UTF-8 transforms' fast parts: blocks of one- and two-byte characters
// packed or spread by byte shuffles, runs of three-byte characters eight at a time; everything
// else one character at a time by the shared steps.
#include "conv/kernels/utf8_kernels.h"

#if ORV_X86_KERNELS
#include <tmmintrin.h>

#include <array>

#include "frame/frame.h"

namespace orv {

namespace {

// Room a block needs (as in the SSE2 kernel): each character in it would have found the fast
// part's room before it, and every store fits.
constexpr int32_t kBlockRoom = 32;

// For each 8-bit mask of 16-bit lanes, the byte shuffle that packs the chosen lanes to the front.
using Shuffle = std::array<uint8_t, 16>;
constexpr std::array<Shuffle, 256> MakeCompact() {
    std::array<Shuffle, 256> t{};
    for (int m = 0; m < 256; ++m) {
        int k = 0;
        for (int lane = 0; lane < 8; ++lane)
            if (m & (1 << lane)) {
                t[m][2 * k] = uint8_t(2 * lane);
                t[m][2 * k + 1] = uint8_t(2 * lane + 1);
                ++k;
            }
        for (; k < 8; ++k) t[m][2 * k] = t[m][2 * k + 1] = 0x80;
    }
    return t;
}
alignas(16) constexpr std::array<Shuffle, 256> kCompact = MakeCompact();

// The 16-bit values of 8 lanes, packed by mask to d; returns how many.
ORV_TARGET_SSSE3 inline int32_t StoreCompacted(__m128i values, uint32_t mask, unichar* d) {
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kCompact[mask].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(values, shuffle));
    return __builtin_popcount(mask);
}

// Four three-byte characters in the first 12 bytes of v: whether they are, and their units in
// the low 8 bytes of *out (overlong forms flagged in *small).
ORV_TARGET_SSSE3 inline bool FourThreeByte(__m128i v, __m128i* out, __m128i* small) {
    const uint32_t top4 = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(
        _mm_and_si128(v, _mm_set1_epi8(char(0xF0))), _mm_set1_epi8(char(0xE0)))));
    const uint32_t trail = uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
    if ((top4 & 0xFFF) != 0x249 || (trail & 0xFFF) != 0xDB6) return false;
    // Each character's bytes into a 32-bit lane: third byte lowest, lead byte third.
    const __m128i spread = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i x = _mm_shuffle_epi8(v, spread);
    const __m128i u = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(x, _mm_set1_epi32(0x3F)), _mm_and_si128(_mm_srli_epi32(x, 2), _mm_set1_epi32(0xFC0))),
        _mm_and_si128(_mm_srli_epi32(x, 4), _mm_set1_epi32(0xF000)));
    *small = _mm_or_si128(*small, _mm_cmpgt_epi32(_mm_set1_epi32(0x800), u));
    *out = _mm_shuffle_epi8(u, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1));
    return true;
}

// For each 4-bit mask of the units that take two bytes, the byte shuffle that packs four units'
// bytes (each unit's in its 16-bit lane, lead byte first) to the front: one byte of a lane that
// takes one, both of one that takes two.
constexpr std::array<Shuffle, 16> MakePackBytes() {
    std::array<Shuffle, 16> t{};
    for (int m = 0; m < 16; ++m) {
        int k = 0;
        for (int lane = 0; lane < 4; ++lane) {
            t[m][k++] = uint8_t(2 * lane);
            if (m & (1 << lane)) t[m][k++] = uint8_t(2 * lane + 1);
        }
        for (; k < 16; ++k) t[m][k] = 0x80;
    }
    return t;
}
alignas(16) constexpr std::array<Shuffle, 16> kPackBytes = MakePackBytes();

ORV_TARGET_SSSE3 inline __m128i Entry(const std::array<Shuffle, 16>& t, uint32_t i) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(t[i].data()));
}

// 8 units below U+0800 (none zero, some two-byte): their bytes at d, four units per shuffle;
// returns the bytes written (up to 16 are stored).
ORV_TARGET_SSSE3 inline int32_t EncodeTwoByteBlock(__m128i v, __m128i isTwo, uint8_t* d) {
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0xC0));
    const __m128i trail = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, _mm_set1_epi16(0x3F)), 8),
                                       _mm_set1_epi16(short(0x8000)));
    const __m128i w = _mm_or_si128(_mm_and_si128(isTwo, _mm_or_si128(lead, trail)), _mm_andnot_si128(isTwo, v));
    const uint32_t two = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(isTwo, isTwo))) & 0xFF;
    const int32_t first = 4 + __builtin_popcount(two & 15);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_shuffle_epi8(w, Entry(kPackBytes, two & 15)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + first),
                     _mm_shuffle_epi8(_mm_srli_si128(w, 8), Entry(kPackBytes, two >> 4)));
    return 8 + __builtin_popcount(two);
}

// 8 units of three-byte characters: the 24 bytes from the units' lead, middle and last bytes
// (packed eight of a kind) by two pairs of shuffles; 32 bytes are stored.
ORV_TARGET_SSSE3 inline void EncodeThreeByteBlock(__m128i v, uint8_t* d) {
    const __m128i b0 = _mm_or_si128(_mm_srli_epi16(v, 12), _mm_set1_epi16(0xE0));
    const __m128i b1 = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 6), _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i b2 = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i leadMid = _mm_packus_epi16(b0, b1);  // leads in bytes 0..7, middles in 8..15
    const __m128i last = _mm_packus_epi16(b2, b2);
    const __m128i out0 = _mm_or_si128(
        _mm_shuffle_epi8(leadMid, _mm_setr_epi8(0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5)),
        _mm_shuffle_epi8(last, _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1)));
    const __m128i out1 = _mm_or_si128(
        _mm_shuffle_epi8(leadMid, _mm_setr_epi8(13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1)),
        _mm_shuffle_epi8(last, _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), out1);
}

// What a block of 8 units is to the encoder: ASCII, one- and two-byte characters (some of each
// kind), three-byte characters, or anything else (the terminator, surrogates, U+FFFE/U+FFFF),
// which goes one unit at a time.
enum class EncodeClass { kAscii, kOneTwo, kThree, kOther };

ORV_TARGET_SSSE3 inline EncodeClass ClassifyEncodeBlock(__m128i v, __m128i* isTwo) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_and_si128(v, _mm_set1_epi16(short(0xF800)));
    const __m128i below800 = _mm_cmpeq_epi16(top, zero);
    if (_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi16(v, zero), below800)) == 0xFFFF) {
        *isTwo = _mm_cmpgt_epi16(v, _mm_set1_epi16(0x7F));
        return _mm_movemask_epi8(*isTwo) ? EncodeClass::kOneTwo : EncodeClass::kAscii;
    }
    const __m128i surrogate = _mm_cmpeq_epi16(top, _mm_set1_epi16(short(0xD800)));
    const __m128i nonchar = _mm_cmpgt_epi16(_mm_xor_si128(v, _mm_set1_epi16(short(0x8000))),
                                            _mm_set1_epi16(short(0x7FFD)));  // FFFE, FFFF
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(below800, surrogate), nonchar)) ? EncodeClass::kOther
                                                                                          : EncodeClass::kThree;
}

// A block of 8 ASCII units at s, then 16 a step while the run lasts and room holds a block
// after them; returns the units (= bytes) taken.
ORV_KERNEL ORV_TARGET_SSSE3 inline int32_t EncodeAsciiRun(const unichar* s, uint8_t* d, int32_t room) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
    int32_t k = 8;
    for (; room - k >= kBlockRoom && WideLoadSafe(s + k, 32); k += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k + 8));
        const __m128i wide = _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(short(0xFF80)));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        if (_mm_movemask_epi8(_mm_or_si128(ends, _mm_xor_si128(_mm_cmpeq_epi16(wide, zero), _mm_set1_epi8(-1)))))
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k), _mm_packus_epi16(a, b));
    }
    return k;
}

}  // namespace

ORV_KERNEL ORV_TARGET_SSSE3 Utf8Progress Utf8DecodeFast_Ssse3(const uint8_t* s, int32_t avail, unichar* d,
                                                              int32_t room, bool* overlong) {
    const __m128i zero = _mm_setzero_si128();
    __m128i small = zero;  // overlong three-byte forms seen in blocks
    int32_t i = 0, n = 0;
    while (room - n >= kUtf8DecodeFastRoom && avail - i >= kUtf8DecodeStepBytes) {
        if (room - n >= kBlockRoom && avail - i >= Utf8BlockAvail(16) && WideLoadSafe(s + i, 16)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const uint32_t high = uint32_t(_mm_movemask_epi8(v));
            const uint32_t nul = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
            // Long ASCII runs 32 bytes at a time; shorter ones go with the mixed blocks, which
            // take them as well (a branch between the two at every block would mispredict in
            // text with accents).
            if ((high | nul) == 0 && room - n >= kBlockRoom + 16 && avail - i >= Utf8BlockAvail(32) &&
                WideLoadSafe(s + i + 16, 16)) {
                const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
                if ((_mm_movemask_epi8(w) | _mm_movemask_epi8(_mm_cmpeq_epi8(w, zero))) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n), _mm_unpacklo_epi8(v, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n + 8), _mm_unpackhi_epi8(v, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n + 16), _mm_unpacklo_epi8(w, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n + 24), _mm_unpackhi_epi8(w, zero));
                    i += 32;
                    n += 32;
                    continue;
                }
            }
            // As signed bytes: trail bytes 0x80..0xBF are below -64, leads C2..DF in -62..-33.
            const uint32_t trail = uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(v, _mm_set1_epi8(-64))));
            const __m128i isLead =
                _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-63)), _mm_cmplt_epi8(v, _mm_set1_epi8(-32)));
            const uint32_t lead = uint32_t(_mm_movemask_epi8(isLead));
            const uint32_t ascii = ~(high | nul) & 0xFFFF;
            if ((ascii | lead | trail) == 0xFFFF && trail == ((lead << 1) & 0xFFFF)) {
                // One- and two-byte characters: each lead's unit from it and the byte after, each
                // ASCII byte as itself, packed by the character starts. A lead in the last byte
                // waits for the next block.
                const __m128i next = _mm_srli_si128(v, 1);
                __m128i values[2];
                for (int half = 0; half < 2; ++half) {
                    const __m128i b16 = half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero);
                    const __m128i n16 = half ? _mm_unpackhi_epi8(next, zero) : _mm_unpacklo_epi8(next, zero);
                    const __m128i l16 = half ? _mm_unpackhi_epi8(isLead, isLead) : _mm_unpacklo_epi8(isLead, isLead);
                    const __m128i two = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b16, _mm_set1_epi16(0x1F)), 6),
                                                     _mm_and_si128(n16, _mm_set1_epi16(0x3F)));
                    values[half] = _mm_or_si128(_mm_and_si128(l16, two), _mm_andnot_si128(l16, b16));
                }
                const uint32_t starts = ~trail & 0xFFFF;
                n += StoreCompacted(values[0], starts & 0xFF, d + n);
                // A branch rather than a computed step: the next load then need not wait for
                // this block's classification.
                if (__builtin_expect((lead & 0x8000) != 0, 0)) {
                    n += StoreCompacted(values[1], (starts >> 8) & 0x7F, d + n);
                    i += 15;
                } else {
                    n += StoreCompacted(values[1], starts >> 8, d + n);
                    i += 16;
                }
                continue;
            }
            // Three-byte characters (CJK): eight in 24 bytes, or four in 12.
            __m128i lo, hi;
            if (FourThreeByte(v, &lo, &small)) {
                if (avail - i >= 28 && WideLoadSafe(s + i + 12, 16) &&
                    FourThreeByte(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 12)), &hi, &small)) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n), _mm_unpacklo_epi64(lo, hi));
                    i += 24;
                    n += 8;
                } else {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(d + n), lo);
                    i += 12;
                    n += 4;
                }
                continue;
            }
            // ASCII up to the first other byte.
            const int32_t plain = __builtin_ctz(high | nul);
            if (plain >= 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n), _mm_unpacklo_epi8(v, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n + 8), _mm_unpackhi_epi8(v, zero));
                i += plain;
                n += plain;
                continue;
            }
        }
        Utf8Progress p{i, n};
        if (!Utf8DecodeAdvance(s, d, p, overlong)) break;
        i = p.read;
        n = p.written;
    }
    if (_mm_movemask_epi8(small)) *overlong = true;
    return {i, n};
}

ORV_KERNEL ORV_TARGET_SSSE3 Utf8Progress Utf8EncodeFast_Ssse3(const unichar* s, uint8_t* d, int32_t room) {
    Utf8Progress p{0, 0};
    while (room - p.written >= kUtf8EncodeFastRoom) {
        if (room - p.written >= kBlockRoom && WideLoadSafe(s + p.read, 16)) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p.read));
            __m128i isTwo;
            const EncodeClass kind = ClassifyEncodeBlock(v, &isTwo);
            if (kind == EncodeClass::kOneTwo) {
                p.written += EncodeTwoByteBlock(v, isTwo, d + p.written);
                p.read += 8;
                continue;
            }
            if (kind == EncodeClass::kAscii) {
                const int32_t k = EncodeAsciiRun(s + p.read, d + p.written, room - p.written);
                p.read += k;
                p.written += k;
                continue;
            }
            if (kind == EncodeClass::kThree) {
                EncodeThreeByteBlock(v, d + p.written);
                p.read += 8;
                p.written += 24;
                continue;
            }
        }
        if (!Utf8EncodeAdvance(s, d, p)) break;
    }
    return p;
}

}  // namespace orv

#endif
