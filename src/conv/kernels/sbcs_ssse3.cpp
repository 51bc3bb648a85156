// SSSE3 kernel of the table-driven single-byte decoder's row-0 runs: sixteen bytes at a time
// through byte shuffles of the table rows the text uses.
#include "conv/kernels/sbcs_kernels.h"

#if ORV_X86_KERNELS
#include <tmmintrin.h>

#include "conv/kernels/sbcs_nibble_rows.h"
#include "frame/frame.h"

namespace orv {

namespace {

ORV_TARGET_SSSE3 inline __m128i Row(const uint8_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

// The AVX2 kernel's steps on one 16-byte block at a time. Rows that do not keep ASCII need most
// of their sixteen rows in every block (EBCDIC text: about nine), which at sixteen bytes costs
// what the twin's table loop does: those go to the twin.
ORV_KERNEL ORV_TARGET_SSSE3 int32_t Row0DecodeRun_Ssse3(const uint8_t* s, unichar* d, int32_t room,
                                                      const Row0Decoder& t) {
    if (!t.asciiSame) return Row0DecodeRun_Portable(s, d, room, t);
    int32_t n = Row0DecodeRun_Portable(s, d, room < kNibbleWarmUp ? room : kNibbleWarmUp, t);
    if (n < kNibbleWarmUp) return n;  // the twin's whole answer: it stopped or the room did
    NibbleRows rows;
    const __m128i zero = _mm_setzero_si128();
    const __m128i nibble = _mm_set1_epi8(0x0F), lift = _mm_set1_epi8(0x70);
    __m128i high = zero;
    while (room - n >= kRow0DecodeBlock) {
        if (!WideLoadSafe(s + n, 16)) {
            const int32_t k = Row0DecodeRun_Portable(s + n, d + n, kRow0DecodeBlock, t);
            if (k == 0) return n;
            n += k;
            continue;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n));
        __m128i lo = _mm_andnot_si128(_mm_cmpgt_epi8(zero, v), v);
        __m128i hi = _mm_shuffle_epi8(high, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
        for (int32_t i = 0; i < rows.count; ++i) {
            const __m128i x = _mm_adds_epu8(_mm_sub_epi8(v, Row(rows.bias[i])), lift);
            lo = _mm_or_si128(lo, _mm_shuffle_epi8(Row(rows.lo[i]), x));
        }
        for (int32_t i = 0; i < rows.ownCount; ++i) {
            const __m128i x = _mm_adds_epu8(_mm_sub_epi8(v, Row(rows.ownBias[i])), lift);
            lo = _mm_or_si128(lo, _mm_shuffle_epi8(Row(rows.ownLo[i]), x));
            hi = _mm_or_si128(hi, _mm_shuffle_epi8(Row(rows.ownHi[i]), x));
        }
        const uint32_t bad = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(lo, hi), zero)));
        if (bad) {
            // A terminator ends the run here: no row is worth preparing for it.
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))) return n;
            if (AddNibbleRows(rows, s + n, bad, t)) {
                high = Row(rows.high);
                continue;
            }
            return n;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n), _mm_unpacklo_epi8(lo, hi));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n + 8), _mm_unpackhi_epi8(lo, hi));
        n += kRow0DecodeBlock;
    }
    return n;
}

}  // namespace orv

#endif
