// AVX2 kernels of the table-driven single-byte engines' row-0 runs: 32 bytes or units at a time
// through byte shuffles of the table rows the text uses.
#include "conv/kernels/sbcs_kernels.h"

#if ORV_X86_KERNELS
#include <immintrin.h>

#include "conv/kernels/sbcs_nibble_rows.h"
#include "frame/frame.h"

namespace orv {

namespace {

ORV_TARGET_AVX2 inline __m256i Rows2(const uint8_t* p) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(p)));
}

}  // namespace

// Each block: ASCII kept (where the row keeps it), then for every prepared row one shuffle of
// its low bytes and, only where the row has no shared high byte, one of its high bytes. A unit
// left 0 is unmapped, the terminator or of a row not prepared yet; the last kind prepares its
// row and tries the block again, the others end the run (at the 16-byte block the twin stops at).
ORV_KERNEL ORV_TARGET_AVX2 int32_t Row0DecodeRun_Avx2(const uint8_t* s, unichar* d, int32_t room,
                                                    const Row0Decoder& t) {
    int32_t n = Row0DecodeRun_Portable(s, d, room < kNibbleWarmUp ? room : kNibbleWarmUp, t);
    if (n < kNibbleWarmUp) return n;  // the twin's whole answer: it stopped or the room did
    NibbleRows rows;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i nibble = _mm256_set1_epi8(0x0F), lift = _mm256_set1_epi8(0x70);
    __m256i high = zero;
    while (room - n >= kRow0DecodeBlock) {
        if (room - n < 2 * kRow0DecodeBlock || !WideLoadSafe(s + n, 32)) {
            // One block the twin's way: the room's end or a page's.
            const int32_t k = Row0DecodeRun_Portable(s + n, d + n, kRow0DecodeBlock, t);
            if (k == 0) return n;
            n += k;
            continue;
        }
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n));
        __m256i lo = t.asciiSame ? _mm256_andnot_si256(_mm256_cmpgt_epi8(zero, v), v) : zero;
        __m256i hi = _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        for (int32_t i = 0; i < rows.count; ++i) {
            const __m256i x = _mm256_adds_epu8(_mm256_sub_epi8(v, Rows2(rows.bias[i])), lift);
            lo = _mm256_or_si256(lo, _mm256_shuffle_epi8(Rows2(rows.lo[i]), x));
        }
        for (int32_t i = 0; i < rows.ownCount; ++i) {
            const __m256i x = _mm256_adds_epu8(_mm256_sub_epi8(v, Rows2(rows.ownBias[i])), lift);
            lo = _mm256_or_si256(lo, _mm256_shuffle_epi8(Rows2(rows.ownLo[i]), x));
            hi = _mm256_or_si256(hi, _mm256_shuffle_epi8(Rows2(rows.ownHi[i]), x));
        }
        const uint32_t bad = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(lo, hi), zero)));
        if (bad) {
            // A terminator ends the run in this block: rows met only here are not worth
            // preparing (short strings would pay for them on every call).
            const uint32_t ends = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)));
            if (ends & 0xFFFF) return n;
            if (ends) return n + Row0DecodeRun_Portable(s + n, d + n, kRow0DecodeBlock, t);
            if (AddNibbleRows(rows, s + n, bad, t)) {
                high = Rows2(rows.high);
                continue;
            }
        }
        const __m256i u0 = _mm256_unpacklo_epi8(lo, hi), u1 = _mm256_unpackhi_epi8(lo, hi);
        if (bad & 0xFFFF) return n;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n), _mm256_permute2x128_si256(u0, u1, 0x20));
        if (bad) return n + kRow0DecodeBlock;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n + 16), _mm256_permute2x128_si256(u0, u1, 0x31));
        n += 2 * kRow0DecodeBlock;
    }
    return n;
}

// Each step: 32 units, all in row 0 and none the terminator, narrowed to their low bytes; then one
// shuffle per prepared row. A byte left 0 is unmapped or of a row not prepared yet; the latter
// prepares its row and tries the step again. Any other end of a step, and the room's or a
// page's end, is one step the twin's way.
ORV_KERNEL ORV_TARGET_AVX2 int32_t Row0EncodeRun_Avx2(const unichar* s, uint8_t* d, int32_t room,
                                                    const Row0Encoder& t) {
    if (t.asciiSame) return Row0EncodeRun_Sse2(s, d, room, t);
    constexpr int32_t kStep = 32;
    int32_t n = Row0EncodeRun_Portable(s, d, room < kNibbleWarmUp ? room : kNibbleWarmUp, t);
    if (n < kNibbleWarmUp) return n;  // the twin's whole answer: it stopped or the room did
    NibbleRows rows;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lift = _mm256_set1_epi8(0x70), highByte = _mm256_set1_epi16(short(0xFF00));
    while (room - n >= kRow0EncodeBlock) {
        bool whole = false;
        if (room - n >= kStep && WideLoadSafe(s + n, 2 * kStep)) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n));
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n + 16));
            const __m256i other = _mm256_or_si256(
                _mm256_or_si256(_mm256_cmpeq_epi16(a, zero), _mm256_cmpeq_epi16(b, zero)),
                _mm256_xor_si256(_mm256_cmpeq_epi16(_mm256_and_si256(_mm256_or_si256(a, b), highByte), zero),
                                 _mm256_set1_epi8(-1)));
            if (!_mm256_movemask_epi8(other)) {
                // The low bytes in text order (the pack works per 128-bit lane).
                const __m256i v = _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
                for (;;) {
                    __m256i out = zero;
                    for (int32_t i = 0; i < rows.count; ++i) {
                        const __m256i x = _mm256_adds_epu8(_mm256_sub_epi8(v, Rows2(rows.bias[i])), lift);
                        out = _mm256_or_si256(out, _mm256_shuffle_epi8(Rows2(rows.lo[i]), x));
                    }
                    const uint32_t bad = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(out, zero)));
                    if (!bad) {
                        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n), out);
                        whole = true;
                        break;
                    }
                    alignas(32) uint8_t low[kStep];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(low), v);
                    if (!AddNibbleRows(rows, low, bad, t)) break;
                }
            }
        }
        if (whole) {
            n += kStep;
            continue;
        }
        const int32_t part = room - n < kStep ? room - n : kStep;
        const int32_t k = Row0EncodeRun_Portable(s + n, d + n, part, t);
        n += k;
        if (k < part - part % kRow0EncodeBlock) break;  // the twin stopped inside the step
    }
    return n;
}

}  // namespace orv

#endif
