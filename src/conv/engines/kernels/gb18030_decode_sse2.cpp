// SSE2 kernel of the GB18030 decoder's spread run: sixteen or eight characters a step from a block
// of 32 or 16 bytes, the starts and table codes of the block worked out at once, then each
// character looked up without a branch on its kind, so that the next start no longer waits for
// the class of each byte. A four-byte code (a digit after the lead) reads 0 there and goes
// through the one-character step, as does anything that may need the full loop.
#include "conv/engines/kernels/gb18030_decode.h"

#if ORV_X86_KERNELS
#include <emmintrin.h>

#include <bit>

namespace orv {

namespace {

// code below 0x80 (a direct byte, or 0) ? code : v.
inline uint32_t DirectOr(uint32_t code, uint32_t v) { return Choose(code < 0x80, code, v); }

// Bit i set where byte i of a block starts a character, given the bits of its bytes 0x81..0xFE
// and a character starting at bit 0: every byte starts one except the one after a byte that
// leads. After any other byte a character starts; in a run of bytes 0x81..0xFE every other one
// leads, from the first (a trail may be 0x81..0xFE too). Adding each run's first bit where it
// is even carries through that run, which picks out the runs that start on an even bit.
inline uint32_t Gb18030Starts(uint32_t high) {
    uint32_t runFirst = high & ~(high << 1);
    uint32_t evenRuns = high & ~(high + (runFirst & 0x5555u));
    uint32_t leads = (evenRuns & 0x5555u) | (high & ~evenRuns & 0xAAAAu);
    return ~(leads << 1) & 0xFFFFu;
}

// The same for a block of 32 bytes.
inline uint64_t Gb18030Starts32(uint64_t high) {
    uint64_t runFirst = high & ~(high << 1);
    uint64_t evenRuns = high & ~(high + (runFirst & 0x55555555u));
    uint64_t leads = (evenRuns & 0x55555555u) | (high & ~evenRuns & 0xAAAAAAAAu);
    return ~(leads << 1) & 0xFFFFFFFFu;
}

// Where the ninth character of a block starts, from its start bits, without walking the first
// eight: startsIn[lo] counts the starts among bytes 0..7 (at least four), nthStart[hi][j] is
// 8 + the place of the j-th start among bytes 8..15, or 16. The next block's load waits on this.
struct Gb18030StartTables {
    uint8_t startsIn[256];
    uint8_t nthStart[256][5];
    uint8_t place[256][9];  // place of the j-th start among eight bytes, or 8
};

constexpr Gb18030StartTables MakeStartTables() {
    Gb18030StartTables t{};
    for (uint32_t x = 0; x < 256; ++x) {
        t.startsIn[x] = uint8_t(std::popcount(x));
        uint32_t j = 0;
        for (uint32_t bit = 0; bit < 8 && j < 5; ++bit)
            if (x >> bit & 1) t.nthStart[x][j++] = uint8_t(8 + bit);
        for (; j < 5; ++j) t.nthStart[x][j] = 16;
        j = 0;
        for (uint32_t bit = 0; bit < 8; ++bit)
            if (x >> bit & 1) t.place[x][j++] = uint8_t(bit);
        for (; j < 9; ++j) t.place[x][j] = 8;
    }
    return t;
}

constexpr Gb18030StartTables kStartTables = MakeStartTables();

inline uint32_t NinthStart(uint32_t starts) {
    return kStartTables.nthStart[starts >> 8][8 - kStartTables.startsIn[starts & 0xFF]];
}

// Where the seventeenth character of a 32-byte block starts (the first sixteen end within it).
inline uint32_t SeventeenthStart(uint64_t starts) {
    const Gb18030StartTables& t = kStartTables;
    uint32_t j = 16 - t.startsIn[starts & 0xFF] - t.startsIn[(starts >> 8) & 0xFF];  // 0..8
    uint32_t b2 = uint32_t(starts >> 16) & 0xFF, b3 = uint32_t(starts >> 24) & 0xFF;
    uint32_t in2 = t.startsIn[b2];
    uint32_t inThird = 16 + t.place[b2][j];
    uint32_t inFourth = 24 + t.place[b3][Choose(j >= in2, j - in2, 0)];
    return Choose(j < in2, inThird, inFourth);
}

// Runs of ASCII 32 bytes a step (out of line, to leave the block loop its registers).
[[gnu::noinline]] ORV_KERNEL FastRun<uint8_t> Gb18030AsciiRun(unichar* dst, int32_t count, int32_t limit, const uint8_t* p) {
    const __m128i zero = _mm_setzero_si128();
    while (count <= limit - 33 && WideLoadSafe(p, 32)) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(a, zero), _mm_cmpgt_epi8(b, zero))) != 0xFFFF) break;
        unichar* o = dst + count;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(a, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 24), _mm_unpackhi_epi8(b, zero));
        count += 32;
        p += 32;
    }
    return {p, count};
}


// Sixteen characters from the 32 bytes at p, room for them given. True when the blocks may go on
// (all sixteen stored, or a four-byte code among them taken here, the usual reason to stop);
// false, p and count at the character, when it needs the one-character step.
ORV_KERNEL inline bool DecodeBlock32(unichar* dst, int32_t& count, int32_t limit, const uint8_t*& p,
                                     const uint16_t* const* rows) {
    __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    // The byte after each (the last one's is never used: the sixteenth character starts at byte
    // 30 at the latest).
    __m128i t0 = _mm_or_si128(_mm_srli_si128(v0, 1), _mm_slli_si128(v1, 15));
    __m128i t1 = _mm_srli_si128(v1, 1);
    __m128i direct0 = _mm_cmpgt_epi8(v0, _mm_setzero_si128());
    __m128i direct1 = _mm_cmpgt_epi8(v1, _mm_setzero_si128());
    __m128i high0 = _mm_cmpgt_epi8(_mm_set1_epi8(-2), _mm_sub_epi8(v0, _mm_set1_epi8(1)));
    __m128i high1 = _mm_cmpgt_epi8(_mm_set1_epi8(-2), _mm_sub_epi8(v1, _mm_set1_epi8(1)));
    __m128i digit0 = _mm_cmpgt_epi8(_mm_set1_epi8(-118), _mm_sub_epi8(t0, _mm_set1_epi8(char(0xB0))));
    __m128i digit1 = _mm_cmpgt_epi8(_mm_set1_epi8(-118), _mm_sub_epi8(t1, _mm_set1_epi8(char(0xB0))));
    __m128i pair0 = _mm_andnot_si128(digit0, high0);
    __m128i pair1 = _mm_andnot_si128(digit1, high1);
    // The table row and low byte of a character starting at each byte: a two-byte code as lead
    // and trail, a direct byte through the identity row, anything else row 0 with low byte 0,
    // whose value is 0 (as that of a zero trail is in every row).
    const __m128i zero = _mm_setzero_si128();
    const __m128i identity = _mm_set1_epi16(kSpreadIdentityRow);
    alignas(16) uint8_t lowOf[32];
    alignas(16) uint16_t rowOf[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(lowOf), _mm_or_si128(_mm_and_si128(t0, pair0), _mm_and_si128(v0, direct0)));
    _mm_store_si128(reinterpret_cast<__m128i*>(lowOf + 16), _mm_or_si128(_mm_and_si128(t1, pair1), _mm_and_si128(v1, direct1)));
    __m128i lead0 = _mm_and_si128(v0, pair0);
    __m128i lead1 = _mm_and_si128(v1, pair1);
    _mm_store_si128(reinterpret_cast<__m128i*>(rowOf), _mm_or_si128(_mm_unpacklo_epi8(lead0, zero), _mm_and_si128(_mm_unpacklo_epi8(direct0, direct0), identity)));
    _mm_store_si128(reinterpret_cast<__m128i*>(rowOf + 8), _mm_or_si128(_mm_unpackhi_epi8(lead0, zero), _mm_and_si128(_mm_unpackhi_epi8(direct0, direct0), identity)));
    _mm_store_si128(reinterpret_cast<__m128i*>(rowOf + 16), _mm_or_si128(_mm_unpacklo_epi8(lead1, zero), _mm_and_si128(_mm_unpacklo_epi8(direct1, direct1), identity)));
    _mm_store_si128(reinterpret_cast<__m128i*>(rowOf + 24), _mm_or_si128(_mm_unpackhi_epi8(lead1, zero), _mm_and_si128(_mm_unpackhi_epi8(direct1, direct1), identity)));
    uint64_t starts = Gb18030Starts32(uint64_t(uint32_t(_mm_movemask_epi8(high0))) |
                                      uint64_t(uint32_t(_mm_movemask_epi8(high1))) << 16);
    uint32_t next = SeventeenthStart(starts);
    uint64_t quads = (uint64_t(uint32_t(_mm_movemask_epi8(_mm_and_si128(high0, digit0)))) |
                      uint64_t(uint32_t(_mm_movemask_epi8(_mm_and_si128(high1, digit1)))) << 16) & starts;
    uint32_t firstQuad = uint32_t(__builtin_ctzll(quads | (uint64_t(1) << 32)));
    unichar* out = dst + count;
#pragma GCC unroll 16
    for (int32_t k = 0; k < 16; ++k) {
        uint32_t i = uint32_t(__builtin_ctzll(starts));
        starts &= starts - 1;
        uint32_t u = rows[rowOf[i]][lowOf[i]];
        if ((i >= firstQuad) | (u == 0)) [[unlikely]] {
            p += i;
            count += k;
            return (i == firstQuad) & (count < limit - 1) && DecodeFourBytes(dst, &count, &p);
        }
        out[k] = unichar(u);
    }
    count += 16;
    p += next;
    // After 32 ASCII bytes more are likely: 32 at once while they come.
    if (_mm_movemask_epi8(_mm_and_si128(direct0, direct1)) == 0xFFFF) [[unlikely]] {
        FastRun<uint8_t> r = Gb18030AsciiRun(dst, count, limit, p);
        p = r.p;
        count = r.count;
    }
    return true;
}

// Eight characters from the 16 bytes at p, room for them given: true when all eight were
// stored, false, p and count at the character, when it needs the one-character step.
ORV_KERNEL inline bool DecodeBlock16(unichar* dst, int32_t& count, const uint8_t*& p, const uint16_t* const* rows) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i t = _mm_srli_si128(v, 1);
    // Bytes 0x81..0xFE: v - 1 below -2 as signed bytes; 0x01..0x7F: above 0; digits: t - 0xB0
    // below -118.
    __m128i high = _mm_cmpgt_epi8(_mm_set1_epi8(-2), _mm_sub_epi8(v, _mm_set1_epi8(1)));
    __m128i direct = _mm_cmpgt_epi8(v, _mm_setzero_si128());
    __m128i digit = _mm_cmpgt_epi8(_mm_set1_epi8(-118), _mm_sub_epi8(t, _mm_set1_epi8(char(0xB0))));
    // The code of a character starting at each byte: a two-byte code (lead and no digit after
    // it) as itself, a direct byte as itself (below 0x80), anything else 0, which reads 0 in
    // every spread row. A zero trail gives a code whose value is 0 as well.
    __m128i pair = _mm_andnot_si128(digit, high);
    __m128i low = _mm_or_si128(_mm_and_si128(t, pair), _mm_and_si128(v, direct));
    __m128i lead = _mm_and_si128(v, pair);
    alignas(16) uint16_t codes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(codes), _mm_unpacklo_epi8(low, lead));
    _mm_store_si128(reinterpret_cast<__m128i*>(codes + 8), _mm_unpackhi_epi8(low, lead));
    uint32_t starts = Gb18030Starts(uint32_t(_mm_movemask_epi8(high)));
    uint32_t next = NinthStart(starts);
    // The first four-byte code is known before any lookup: leaving there, rather than on its
    // value 0, is decided early (it goes wrong whenever one comes).
    uint32_t firstQuad = uint32_t(__builtin_ctz((uint32_t(_mm_movemask_epi8(_mm_and_si128(high, digit))) & starts) | 0x10000u));
    unichar* out = dst + count;
#pragma GCC unroll 8
    for (int32_t k = 0; k < 8; ++k) {
        uint32_t i = uint32_t(__builtin_ctz(starts));
        starts &= starts - 1;
        uint32_t code = codes[i];
        uint32_t u = DirectOr(code, rows[code >> 8][code & 0xFF]);
        if ((i >= firstQuad) | (u == 0)) [[unlikely]] {
            p += i;
            count += k;
            return false;
        }
        out[k] = unichar(u);
    }
    count += 8;
    p += next;
    return true;
}

}  // namespace

// Blocks of 32 bytes and then of 16 while room and page allow, a character at a time where a
// block cannot go on and past the end of a page.
ORV_KERNEL FastRun<uint8_t> Gb18030SpreadDecode_Sse2(unichar* dst, int32_t count, int32_t limit, const uint8_t* p,
                                                     const uint16_t* const* rows) {
    for (;;) {
        bool careful = false;
        // Each step keeps the last unit free, as the one-character step does (it needs two).
        while (!careful && count <= limit - 17 && WideLoadSafe(p, 32))
            careful = !DecodeBlock32(dst, count, limit, p, rows);
        while (!careful && count <= limit - 9 && WideLoadSafe(p, 16))
            careful = !DecodeBlock16(dst, count, p, rows);
        do {
            if (count >= limit - 1 || !Gb18030DecodeOne(dst, &count, &p, rows)) return {p, count};
        } while (!(count <= limit - 9 && WideLoadSafe(p, 16)));
    }
}

}  // namespace orv

#endif
