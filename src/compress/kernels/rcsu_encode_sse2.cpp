// The RCSU encoder's stretches eight units at a time and the raw form sixteen (SSE2). Loads stay
// inside s[0..count] (the pairs' last successor included), so the sanitizers need no word about
// them.
#include "compress/kernels/rcsu_encode.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

namespace orv::rcsu {
namespace {

// Lanes x <= k, unsigned.
inline __m128i AtMost(__m128i x, int k) {
    // Unsigned saturating subtraction leaves 0 exactly where x <= k, which stands in for the
    // unsigned 16-bit compare SSE2 lacks. With k = 0xFFFD, 0xFFFD gives 0 and passes, 0xFFFE gives
    // 1 and fails.
    return _mm_cmpeq_epi16(_mm_subs_epu16(x, _mm_set1_epi16(int16_t(k))), _mm_setzero_si128());
}
inline __m128i Load8(const unichar* s) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)); }

}  // namespace

int32_t SingleBytesSse2(const unichar* s, int32_t count, uint32_t w, uint8_t* o, bool* windowUsed) {
    const __m128i wv = _mm_set1_epi16(int16_t(w));
    const __m128i bias = _mm_set1_epi16(0x80);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = Load8(s + i);
        // Below 0x20 the subtraction wraps to a large unsigned value (0x1F becomes 0xFFFF), so one
        // compare tests both ends of 0x20..0x7F.
        __m128i direct = AtMost(_mm_sub_epi16(v, _mm_set1_epi16(0x20)), 0x5F);
        direct = _mm_or_si128(direct, _mm_cmpeq_epi16(v, _mm_setzero_si128()));
        direct = _mm_or_si128(direct, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x09)));
        direct = _mm_or_si128(direct, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x0A)));
        direct = _mm_or_si128(direct, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x0C)));
        direct = _mm_or_si128(direct, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x0D)));
        const __m128i rel = _mm_sub_epi16(v, wv);
        // Units up to 0x7F are masked out because a window at 0x0000 would otherwise claim the
        // controls, and 0xFFFE and 0xFFFF because the top window contains them.
        const __m128i windowed =
            _mm_andnot_si128(AtMost(v, 0x7F), _mm_and_si128(AtMost(rel, 0x7F), AtMost(v, 0xFFFD)));
        // Lanes that are neither hold junk bytes past the units done.
        const __m128i bytes = _mm_or_si128(_mm_and_si128(direct, v), _mm_andnot_si128(direct, _mm_add_epi16(rel, bias)));
        // Accepted lanes are at most 0xFF, so the pack keeps them exact: with w = 0x0400, unit
        // 0x0410 has rel 0x10 and becomes 0x90. All eight bytes are written before the stop is
        // known, which i + 8 <= count keeps inside o.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(bytes, bytes));
        const uint32_t ok = uint32_t(_mm_movemask_epi8(_mm_or_si128(direct, windowed)));
        const uint32_t win = uint32_t(_mm_movemask_epi8(windowed));
        if (ok != 0xFFFF) {
            // The byte mask has two bits per unit. If unit 3 is the first to fail, the lowest
            // clear bit is 6, giving 3 units done.
            const uint32_t lanes = uint32_t(__builtin_ctz(~ok)) / 2;
            // Only window units before the stop count: for 3 units done the mask is 0x3F. Later
            // ones are not encoded by this call, so they must not set the flag.
            if (win & ((1u << (2 * lanes)) - 1)) *windowUsed = true;
            return i + int32_t(lanes);
        }
        if (win) *windowUsed = true;
    }
    return i + SingleBytesPortable(s + i, count - i, w, o + i, windowUsed);
}

int32_t PairsSse2(const unichar* s, int32_t count, uint32_t w, uint8_t* o) {
    const __m128i wv = _mm_set1_epi16(int16_t(w));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // v holds each unit's successor. When i + 8 == count its last lane is s[count], so that
        // unit must be readable.
        const __m128i u = Load8(s + i), v = Load8(s + i + 1);
        // The limit is 0x7E, not 0x7F, to agree with the `< 0x7F` in PlainPair.
        const __m128i single = _mm_and_si128(_mm_or_si128(AtMost(u, 0x7E), AtMost(_mm_sub_epi16(u, wv), 0x7F)),
                                             _mm_or_si128(AtMost(v, 0x7E), AtMost(_mm_sub_epi16(v, wv), 0x7F)));
        const __m128i nonChar = _mm_cmpeq_epi16(AtMost(u, 0xFFFD), _mm_setzero_si128());
        const __m128i windowRange = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(int16_t(0xF000))),
                                                    _mm_set1_epi16(int16_t(0xE000)));
        // Units of one 128-block differ only in their low seven bits: 0x0410 ^ 0x0420 is 0x0030,
        // which the mask clears to 0.
        const __m128i sameBlock = _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(u, v), _mm_set1_epi16(int16_t(0xFF80))),
                                                  _mm_setzero_si128());
        const __m128i stop = _mm_or_si128(_mm_or_si128(single, nonChar), _mm_or_si128(windowRange, sameBlock));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), _mm_or_si128(_mm_slli_epi16(u, 8), _mm_srli_epi16(u, 8)));
        // Two mask bits per unit again, hence the halving. Pairs stored from the stopping unit
        // onward are not counted, and the caller may overwrite them.
        if (const uint32_t m = uint32_t(_mm_movemask_epi8(stop))) return i + int32_t(__builtin_ctz(m)) / 2;
    }
    return i + PairsPortable(s + i, count - i, w, o + 2 * i);
}

// Sixteen units a step: the units that lie in U+E000..U+EFFF and those above U+FFFD gathered
// across the whole source, tested once at the end.
uint32_t RawPairsSse2(const unichar* s, int32_t count, uint8_t* o) {
    const __m128i top = _mm_set1_epi16(int16_t(0xF000));
    const __m128i range = _mm_set1_epi16(int16_t(0xE000));
    const __m128i chars = _mm_set1_epi16(int16_t(0xFFFD));
    __m128i inRange = _mm_setzero_si128();
    __m128i above = _mm_setzero_si128();  // nonzero lanes saw a noncharacter
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = Load8(s + i), b = Load8(s + i + 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i + 16), _mm_or_si128(_mm_slli_epi16(b, 8), _mm_srli_epi16(b, 8)));
        inRange = _mm_or_si128(inRange, _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(a, top), range),
                                                     _mm_cmpeq_epi16(_mm_and_si128(b, top), range)));
        // Saturation leaves 1 or 2 for a noncharacter and 0 for any other unit, so a lane once
        // nonzero stays nonzero through the ORs.
        above = _mm_or_si128(above, _mm_or_si128(_mm_subs_epu16(a, chars), _mm_subs_epu16(b, chars)));
    }
    // The twin writes the last 0 to 15 units and returns flags for those alone; with none left it
    // returns 0. The gathered lanes then add what the wide steps saw.
    uint32_t r = RawPairsPortable(s + i, count - i, o + 2 * i);
    if (_mm_movemask_epi8(inRange)) r |= kRawWindowRange;
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF) r |= kRawNonChar;
    return r;
}

}  // namespace orv::rcsu
#endif
