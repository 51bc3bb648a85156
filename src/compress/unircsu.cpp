// RCSU compression: UTF-16 to a byte stream with one movable 128-unit window, quotes and a
// two-byte Unicode mode, and back. Counted and NUL-terminated forms.
#include <emmintrin.h>
#include <tmmintrin.h>
#include <immintrin.h>

#include "compress/wide_reads.h"

namespace {

constexpr uint8_t kQuote = 0x0E;
constexpr uint8_t kUnicode = 0x0F;
constexpr uint32_t kInitialWindow = 0x0080;

// Bytes 0x00, 0x09, 0x0A, 0x0C, 0x0D and 0x20..0x7F stand for themselves in single-byte mode.
constexpr bool IsDirect(uint32_t c) {
    return c >= 0x20 ? c < 0x80 : ((0x3601u >> c) & 1) != 0;
}
inline bool InWindow(uint32_t c, uint32_t w) { return c - w < 0x80; }
inline bool IsWindowRange(uint32_t c) { return (c & 0xF000) == 0xE000; }
inline bool IsNonChar(uint32_t c) { return c >= 0xFFFE; }
// Unicode mode goes back to the same window at c when c and its successor v both go out as
// single bytes there.
inline bool BothSingleBytes(uint32_t c, uint32_t v, uint32_t w) {
    return (c < 0x7F || InWindow(c, w)) && (v < 0x7F || InWindow(v, w));
}

// The window base chosen for a unit: a few scripts straddle a 128-block and get their own base.
inline uint32_t WindowFor(uint32_t c) {
    if (c - 0x3200 < 0xFF00 - 0x3200) return c & 0xFF80;  // the scripts with a base of their own lie outside
    if (c >= 0x0530 && c <= 0x058F) return 0x0530;
    if (c >= 0x0F40 && c <= 0x0FBF) return 0x0F40;
    if (c >= 0x3040 && c <= 0x309F) return 0x3040;
    if (c >= 0x3130 && c <= 0x318F) return 0x3130;
    if (c >= 0xFF60 && c <= 0xFF9F) return 0xFF60;
    return c & 0xFF80;
}


// The byte shuffle (SSSE3) packs and spreads units in a few steps, and the bit count counts
// quote groups; the paths built on them are taken only where the processor has both, the others
// are plain SSE2.
const bool kHaveShuffle = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}();

// ---- eight or sixteen units at a time (SSE2) -------------------------------------------------
// Unsigned 16-bit comparisons through the sign bias: x < k  <=>  (x ^ 0x8000) < (k ^ 0x8000).
inline __m128i Below16(__m128i x, int k) {
    const __m128i bias = _mm_set1_epi16(-0x8000);
    return _mm_cmplt_epi16(_mm_xor_si128(x, bias), _mm_set1_epi16(int16_t(k - 0x8000)));
}
inline __m128i Swap16(__m128i x) { return _mm_or_si128(_mm_slli_epi16(x, 8), _mm_srli_epi16(x, 8)); }

// Units 0x20..0x7F, TAB, LF and CR (the direct bytes met in text).
inline __m128i DirectLanes(__m128i v) {
    __m128i d = Below16(_mm_sub_epi16(v, _mm_set1_epi16(0x20)), 0x60);
    d = _mm_or_si128(d, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x0A)));
    d = _mm_or_si128(d, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x0D)));
    return _mm_or_si128(d, _mm_cmpeq_epi16(v, _mm_set1_epi16(0x09)));
}
// Units w..w+0x7F; exact while w <= 0xFF80 (the window does not wrap).
inline __m128i WindowLanes(__m128i v, __m128i w) { return Below16(_mm_sub_epi16(v, w), 0x80); }

// Single-byte mode: encodes direct and window units eight at a time while `max` allows, up to
// the first other unit; returns the units done. Needs 0x80 <= w < 0xFF80 so that window units
// are never direct and never noncharacters. Bytes past the units done may be written (inside `max`).
inline int32_t EncodeBytes8(const unichar* s, int32_t max, uint32_t w, uint8_t* o, bool* windowUsed) {
    const __m128i wv = _mm_set1_epi16(int16_t(w));
    const __m128i off = _mm_set1_epi16(int16_t(0x80 - w));
    __m128i used = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 8 <= max; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i win = WindowLanes(v, wv);
        const int good = _mm_movemask_epi8(_mm_or_si128(DirectLanes(v), win));
        const __m128i b = _mm_or_si128(_mm_and_si128(win, _mm_add_epi16(v, off)), _mm_andnot_si128(win, v));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(b, b));
        if (good != 0xFFFF) {  // the lanes before the first other unit are written and count
            const int k = __builtin_ctz(~good) / 2;
            if (_mm_movemask_epi8(win) & ((1 << 2 * k) - 1)) *windowUsed = true;
            i += k;
            break;
        }
        used = _mm_or_si128(used, win);
    }
    if (_mm_movemask_epi8(used)) *windowUsed = true;
    return i;
}

// Unicode mode: units that go out as plain pairs, eight at a time. A unit qualifies when it is
// no noncharacter, not in U+E000..U+EFFF, and neither it and its successor are both below U+007F
// or in the window, nor do they share a 128-block. Reads s[i + 8]: `max` leaves one unit after.
inline int32_t EncodePairs8(const unichar* s, int32_t max, uint32_t w, uint8_t* o) {
    const __m128i wv = _mm_set1_epi16(int16_t(w));
    int32_t i = 0;
    for (; i + 8 <= max; i += 8) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
        const __m128i lu = _mm_or_si128(Below16(u, 0x7F), WindowLanes(u, wv));
        const __m128i lv = _mm_or_si128(Below16(v, 0x7F), WindowLanes(v, wv));
        __m128i bad = _mm_and_si128(lu, lv);
        bad = _mm_or_si128(bad, _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(u, v), _mm_set1_epi16(int16_t(0xFF80))),
                                                _mm_setzero_si128()));
        bad = _mm_or_si128(bad, _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(int16_t(0xF000))),
                                                _mm_set1_epi16(int16_t(0xE000))));
        bad = _mm_or_si128(bad, _mm_cmpgt_epi16(_mm_xor_si128(u, _mm_set1_epi16(-0x8000)), _mm_set1_epi16(0x7FFD)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), Swap16(u));
        if (const int m = _mm_movemask_epi8(bad)) {
            i += __builtin_ctz(m) / 2;
            break;
        }
    }
    return i;
}

// Wide registers (AVX2), where the processor has them, take the pairs of Unicode mode sixteen
// at a time.
const bool kHaveWide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();


// The two bytes of each unit swapped, as Swap16.
__attribute__((target("avx2"), always_inline)) inline __m256i Swap16Wide(__m256i x) {
    return _mm256_shuffle_epi8(x, _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14,  //
                                                   1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
}

// Lanes equal in a and b; lanes below 1 << k.
__attribute__((target("avx2"), always_inline)) inline __m256i Is16(__m256i a, __m256i b) { return _mm256_cmpeq_epi16(a, b); }
__attribute__((target("avx2"), always_inline)) inline __m256i Under16(__m256i x, int k) {
    return _mm256_cmpeq_epi16(_mm256_srli_epi16(x, k), _mm256_setzero_si256());
}

// The classes of sixteen units that the stops of Unicode mode and a stretch in single-byte mode
// both take, in window wv. Reads s[16].
struct Units16 {
    __m256i u, next;  // the units and their successors
    __m256i win, same, pua, nonChar;
};
__attribute__((target("avx2"), always_inline)) inline Units16 ClassifyUnits16(const unichar* s, __m256i wv) {
    Units16 c;
    c.u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    c.next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 1));
    c.win = Under16(_mm256_sub_epi16(c.u, wv), 7);
    c.same = Under16(_mm256_xor_si256(c.u, c.next), 7);
    c.pua = Is16(_mm256_srli_epi16(c.u, 12), _mm256_set1_epi16(0x0E));
    c.nonChar = Is16(_mm256_max_epu16(c.u, _mm256_set1_epi16(int16_t(0xFFFE))), c.u);
    return c;
}

// Sixteen units of Unicode mode as EncodePairs8 takes them: the mask (two bits a unit) of those
// that cannot go out as plain pairs.
__attribute__((target("avx2"), always_inline)) inline uint32_t PairsStops16(const Units16& c, __m256i wv) {
    const __m256i below7F = _mm256_set1_epi16(0x7E);
    const __m256i lu = _mm256_or_si256(Is16(_mm256_min_epu16(c.u, below7F), c.u), c.win);
    const __m256i lv = _mm256_or_si256(Is16(_mm256_min_epu16(c.next, below7F), c.next), Under16(_mm256_sub_epi16(c.next, wv), 7));
    const __m256i bad = _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(lu, lv), c.same), _mm256_or_si256(c.pua, c.nonChar));
    return uint32_t(_mm256_movemask_epi8(bad));
}
__attribute__((target("avx2"), always_inline)) inline uint32_t PairsStops16(const unichar* s, __m256i wv) {
    return PairsStops16(ClassifyUnits16(s, wv), wv);
}

// The stops of 32 units from s, the first sixteen classified.
__attribute__((target("avx2"), always_inline)) inline uint64_t Stops32(const Units16& first, const unichar* s, __m256i wv) {
    return PairsStops16(first, wv) | uint64_t(PairsStops16(s + 16, wv)) << 32;
}

// The pairs of sixteen units, written (32 bytes).
__attribute__((target("avx2"), always_inline)) inline void StorePairs16(const unichar* s, uint8_t* o) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), Swap16Wide(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s))));
}

// Both: writes the pairs and returns the mask.
__attribute__((target("avx2"), always_inline)) inline uint32_t PairsStop16(const unichar* s, __m256i wv, uint8_t* o) {
    StorePairs16(s, o);
    return PairsStops16(s, wv);
}

// EncodePairs8 sixteen units a step, the rest eight at a time. Reads s[i + 16]: `max` leaves one
// unit after.
__attribute__((target("avx2"), noinline)) int32_t EncodePairs16(const unichar* s, int32_t max, uint32_t w, uint8_t* o) {
    const __m256i wv = _mm256_set1_epi16(int16_t(w));
    int32_t i = 0;
    for (; i + 16 <= max; i += 16)
        if (const uint32_t m = PairsStop16(s + i, wv, o + 2 * i)) return i + int32_t(__builtin_ctz(m) / 2);
    return i + EncodePairs8(s + i, max - i, w, o + 2 * i);
}

// The units of s as pairs, high byte first, 32 at a time; returns the units done (a multiple of
// 32, at most n).
__attribute__((target("avx2"), noinline)) int32_t SwapPairsWide(const unichar* s, int32_t n, uint8_t* o) {
    int32_t i = 0;
    for (; i + 32 <= n; i += 32) {
        StorePairs16(s + i, o + 2 * i);
        StorePairs16(s + i + 16, o + 2 * i + 32);
    }
    return i;
}

// For each pattern of quoted units among four: the shuffles that spread their bytes (the first
// byte and the high byte from one vector, the low byte from another) and the length.
struct SpreadTable {
    alignas(16) uint8_t fromFirst[16][16];
    alignas(16) uint8_t fromLow[16][16];
    uint8_t length[16];
};
constexpr SpreadTable kSpread = [] {
    SpreadTable t{};
    for (int m = 0; m < 16; ++m) {
        int n = 0;
        for (int k = 0; k < 16; ++k) t.fromFirst[m][k] = t.fromLow[m][k] = 0x80;
        for (int k = 0; k < 4; ++k) {
            t.fromFirst[m][n++] = uint8_t(2 * k);  // the tag, window byte or unit
            if ((m >> k) & 1) {
                t.fromFirst[m][n++] = uint8_t(2 * k + 1);  // the high byte of a quoted unit
                t.fromLow[m][n++] = uint8_t(k);             // and its low byte
            }
        }
        t.length[m] = uint8_t(n);
    }
    return t;
}();

// Four units: their first bytes and high bytes from x, low bytes from y, as the pattern of
// quoted ones says. Writes 16 bytes; returns the length.
__attribute__((target("ssse3"), always_inline)) inline int32_t SpreadGroup(__m128i x, __m128i y, uint32_t m,
                                                                          uint8_t* o) {
    const __m128i spread =
        _mm_or_si128(_mm_shuffle_epi8(x, _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread.fromFirst[m]))),
                     _mm_shuffle_epi8(y, _mm_load_si128(reinterpret_cast<const __m128i*>(kSpread.fromLow[m]))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), spread);
    return kSpread.length[m];
}

inline uint32_t Bits16(uint32_t m) { return uint32_t(__builtin_popcount(m)); }

// The whole groups of four among the first `end` units (SSSE3); returns the bytes written.
__attribute__((target("ssse3"))) int32_t SpreadGroups(__m128i x0, __m128i x1, __m128i y, uint32_t quoted, uint32_t end,
                                                      uint8_t* o) {
    int32_t n = 0;
    if (end >= 4) n += SpreadGroup(x0, y, quoted & 15, o + n);
    if (end >= 8) n += SpreadGroup(_mm_srli_si128(x0, 8), _mm_srli_si128(y, 4), (quoted >> 4) & 15, o + n);
    if (end >= 12) n += SpreadGroup(x1, _mm_srli_si128(y, 8), (quoted >> 8) & 15, o + n);
    if (end >= 16) n += SpreadGroup(_mm_srli_si128(x1, 8), _mm_srli_si128(y, 12), (quoted >> 12) & 15, o + n);
    return n;
}

// What the sixteen units of a stretch in single-byte mode are, a bit per unit.
struct StretchMasks {
    uint32_t win;     // in the window
    uint32_t odd;     // units that end a stretch: other controls, U+E000..U+EFFF, noncharacters
    uint32_t quoted;  // units that are quoted or go out as pairs (noncharacters too)
    uint32_t same;    // units in the 128-block of their successor
};

// How far a stretch goes: the units written in single-byte mode, whether a group of four then
// enters Unicode mode, and the quote counter after them. Nothing when end is 0 and enter false.
struct StretchPlan {
    uint32_t end;
    bool enter;
    uint32_t q;
};

// Single-byte mode, a mixture of window or direct units and groups of up to three units that
// are quoted (the other script of the text has no window of its own: kanji among kana, or
// syllables between spaces), and the way back into Unicode mode at a group of four. From the
// classes of sixteen units, finds how far they can be encoded: up to the first that needs more
// (a longer group that stays in single-byte mode, a fourth group without a window unit between,
// a control, a unit of U+E000..U+EFFF, a noncharacter, or a group that may go on past the
// sixteen), and whether a group of four or more within the sixteen enters Unicode mode (q < 3,
// not all of one block, no noncharacter among the four).
__attribute__((always_inline)) inline StretchPlan PlanStretch(const StretchMasks& m, uint32_t q) {
    const uint32_t win = m.win, odd = m.odd, quoted = m.quoted, same = m.same;
    // Where to stop: the first odd unit, the first group of four or more, a group reaching the end.
    const uint32_t quotedTwo = quoted & (quoted >> 1);
    const uint32_t four = quotedTwo & (quotedTwo >> 2);
    uint32_t stop = odd | four;
    if (quoted & 0x8000) {  // the last group starts after the last unit not quoted
        const uint32_t rest = ~quoted & 0x7FFF;
        stop |= rest ? uint32_t(1) << (32 - __builtin_clz(rest)) : 1;
    }
    uint32_t end = stop ? __builtin_ctz(stop) : 16;
    // A group of four at the stop may take Unicode mode: it holds no noncharacter and not all
    // four share a block, that is, not three units in a row share their successor's (the quote
    // counter is checked below).
    const uint32_t oddTwo = odd | (odd >> 1);
    const uint32_t mixedFour = four & ~(oddTwo | (oddTwo >> 2)) & ~(same & (same >> 1) & (same >> 2));
    bool enter = end < 13 && ((mixedFour >> end) & 1);
    if (end == 0 && !enter) return {0, false, q};
    // The quote counter: each group counts one, each window unit sets it to 0, and a group met
    // at 3 stops the stretch. Usually a window unit comes between any two groups (the next event
    // after each group start, found by a carry through the units between, is a window unit):
    // then it never reaches 3. Otherwise, when the groups before the first window unit take it
    // at most to 3 and at most three groups follow that unit, none is met at 3, and the counter
    // ends as the number of groups after the last window unit (or q and all groups, without
    // one). Otherwise group by group.
    const uint32_t starts = quoted & ~(quoted << 1);
    const uint32_t live = (uint32_t(1) << end) - 1;
    const uint32_t groups = starts & live;
    const uint32_t wins = win & live;
    const uint32_t events = groups | wins;
    uint32_t qq = q;
    const uint32_t first = groups & (0 - groups);
    const uint32_t beforeWin = groups & ((wins & (0 - wins)) - 1);
    const uint32_t count = Bits16(groups);
    if (count + q <= 3) {  // no group can meet it at 3
        const uint32_t upToLastWin = (uint32_t(2) << (31 - __builtin_clz(wins | 1))) - 1;
        qq = wins ? Bits16(groups & ~upToLastWin) : q + count;
    } else if (!((((~events) & 0xFFFF) + (groups << 1)) & events & groups) && (qq < 3 || (win & (first - 1)))) {
        const uint32_t last = uint32_t(1) << (31 - __builtin_clz(groups));
        if (win & (first - 1)) qq = 0;
        qq = groups == first ? qq + 1 : 1;
        if (wins & ~(last - 1)) qq = 0;
    } else if (Bits16(beforeWin) + qq <= 3 && Bits16(groups & ~beforeWin) <= 3) {
        const uint32_t upToLastWin = (uint32_t(2) << (31 - __builtin_clz(wins | 1))) - 1;
        qq = wins ? Bits16(groups & ~upToLastWin) : qq + Bits16(groups);
    } else {
        uint32_t from = 0;
        for (uint32_t g = groups; g; g &= g - 1) {
            const uint32_t r = __builtin_ctz(g);
            if (win & ((uint32_t(1) << r) - 1) & ~((uint32_t(1) << from) - 1)) qq = 0;
            if (qq >= 3) {
                end = r;
                enter = false;
                break;
            }
            ++qq;
            from = r;
        }
        if (end == 0) return {0, false, q};
        if (win & ((uint32_t(1) << end) - 1) & ~((uint32_t(1) << from) - 1)) qq = 0;
    }
    enter &= qq < 3;
    if (end == 0 && !enter) return {0, false, q};
    return {end, enter, qq};
}

// The first bytes and high bytes of the units (x0, x1) and their low bytes (y), which the
// spreading of quoted groups takes.
inline void SpreadInputs(__m128i b0, __m128i b1, __m128i v0, __m128i v1, __m128i* x0, __m128i* x1, __m128i* y) {
    const __m128i hiMask = _mm_set1_epi16(int16_t(0xFF00));
    *x0 = _mm_or_si128(b0, _mm_and_si128(v0, hiMask));
    *x1 = _mm_or_si128(b1, _mm_and_si128(v1, hiMask));
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    *y = _mm_packus_epi16(_mm_and_si128(v0, lowBytes), _mm_and_si128(v1, lowBytes));
}

// The end of a stretch the plan found, after its first k units (n bytes) were written: the
// units up to `end` one by one and the entering group. b0, b1 hold the first byte of each unit
// (the quote tag, the window byte or the unit itself). Returns the bytes written in all.
__attribute__((always_inline)) inline int32_t FinishStretch(const unichar* s, __m128i b0, __m128i b1, uint32_t quoted,
                                                            uint32_t end, bool enter, uint32_t k, int32_t n,
                                                            uint8_t* o) {
    if (k < end) {
        alignas(16) uint8_t first[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(first), _mm_packus_epi16(b0, b1));
        for (; k < end; ++k) {  // three bytes each, of which a quote keeps all
            const uint32_t u = s[k];
            o[n] = first[k];
            o[n + 1] = uint8_t(u >> 8);
            o[n + 2] = uint8_t(u);
            n += 1 + 2 * int32_t((quoted >> k) & 1);
        }
    }
    if (enter) {  // the tag and four pairs
        o[n] = kUnicode;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + n + 1),
                         Swap16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + end))));
        n += 9;
    }
    return n;
}

// A stretch of sixteen units in single-byte mode, classified eight at a time: writes what
// PlanStretch finds, the tag and four pairs too where a group enters Unicode mode (*unicode
// tells). Needs seventeen units in the source, 64 bytes of room and a window the sixteen-unit
// paths take (FastWindow). Returns the units done (0: none) and updates the byte count and q.
template <bool kShuffle>
__attribute__((always_inline)) inline int32_t EncodeMixedBody(const unichar* s, uint32_t w, uint32_t* q, uint8_t* o,
                                                               int32_t* bytes, bool* unicode) {
    const __m128i wv = _mm_set1_epi16(int16_t(w));
    const __m128i off = _mm_set1_epi16(int16_t(0x80 - w));
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    const __m128i win0 = WindowLanes(v0, wv), win1 = WindowLanes(v1, wv);
    const __m128i dir0 = DirectLanes(v0), dir1 = DirectLanes(v1);
    const __m128i low0 = Below16(v0, 0x80), low1 = Below16(v1, 0x80);
    const __m128i e000 = _mm_set1_epi16(int16_t(0xE000)), f000 = _mm_set1_epi16(int16_t(0xF000));
    const __m128i pua0 = _mm_cmpeq_epi16(_mm_and_si128(v0, f000), e000);
    const __m128i pua1 = _mm_cmpeq_epi16(_mm_and_si128(v1, f000), e000);
    const __m128i top = _mm_set1_epi16(0x7FFD), bias = _mm_set1_epi16(-0x8000);
    const __m128i nc0 = _mm_cmpgt_epi16(_mm_xor_si128(v0, bias), top);
    const __m128i nc1 = _mm_cmpgt_epi16(_mm_xor_si128(v1, bias), top);
    const auto mask = [](__m128i a, __m128i b) { return uint32_t(_mm_movemask_epi8(_mm_packs_epi16(a, b))); };
    StretchMasks m;
    m.win = mask(win0, win1);
    const uint32_t one = m.win | mask(dir0, dir1);  // a byte each
    m.odd = mask(_mm_or_si128(_mm_andnot_si128(dir0, low0), _mm_or_si128(pua0, nc0)),
                 _mm_or_si128(_mm_andnot_si128(dir1, low1), _mm_or_si128(pua1, nc1)));
    m.quoted = ~(one | mask(low0, low1) | mask(pua0, pua1)) & 0xFFFF;
    const __m128i blockMask = _mm_set1_epi16(int16_t(0xFF80));
    const __m128i n0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
    const __m128i n1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 9));
    m.same = mask(_mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(v0, n0), blockMask), _mm_setzero_si128()),
                  _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(v1, n1), blockMask), _mm_setzero_si128()));
    const StretchPlan plan = PlanStretch(m, *q);
    if (plan.end == 0 && !plan.enter) return 0;
    *q = plan.q;
    const __m128i tag = _mm_set1_epi16(kQuote);
    const __m128i q0 = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(win0, dir0), _mm_or_si128(low0, pua0)), _mm_set1_epi16(-1));
    const __m128i q1 = _mm_andnot_si128(_mm_or_si128(_mm_or_si128(win1, dir1), _mm_or_si128(low1, pua1)), _mm_set1_epi16(-1));
    __m128i b0 = _mm_or_si128(_mm_and_si128(win0, _mm_add_epi16(v0, off)), _mm_andnot_si128(win0, v0));
    __m128i b1 = _mm_or_si128(_mm_and_si128(win1, _mm_add_epi16(v1, off)), _mm_andnot_si128(win1, v1));
    b0 = _mm_or_si128(_mm_and_si128(q0, tag), _mm_andnot_si128(q0, b0));
    b1 = _mm_or_si128(_mm_and_si128(q1, tag), _mm_andnot_si128(q1, b1));
    int32_t n = 0;
    uint32_t k = 0;
    if (!(m.quoted & ((uint32_t(1) << plan.end) - 1))) {  // single bytes only (a space and digits between ideographs)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(b0, b1));
        n = int32_t(plan.end);
        k = plan.end;
    } else if constexpr (kShuffle) {  // four units at a time, their bytes spread by the pattern of quoted ones
        __m128i x0, x1, y;
        SpreadInputs(b0, b1, v0, v1, &x0, &x1, &y);
        n = SpreadGroups(x0, x1, y, m.quoted, plan.end, o);
        k = plan.end & ~3u;
    }
    *bytes = FinishStretch(s, b0, b1, m.quoted, plan.end, plan.enter, k, n, o);
    *unicode = plan.enter;
    return int32_t(plan.end + (plan.enter ? 4 : 0));
}

// Two lane masks packed to bytes and put in order: a bit a lane, the first in the low half.
__attribute__((target("avx2"), always_inline)) inline uint32_t Masks16(__m256i a, __m256i b) {
    return uint32_t(_mm256_movemask_epi8(_mm256_permute4x64_epi64(_mm256_packs_epi16(a, b), 0xD8)));
}

// What a wide stretch did: the units and bytes it took, the quote counter after it, and whether
// it entered Unicode mode.
struct Stretch {
    int32_t units;  // 0: none
    int32_t bytes;
    uint32_t q;
    bool unicode;
};
// The lanes of a stretch's sixteen units that are quoted, and its masks.
struct StretchLanes {
    __m256i quoted;
    StretchMasks m;
};
__attribute__((target("avx2"), always_inline)) inline StretchLanes StretchLanesWide(const Units16& c) {
    const __m256i v = c.u;
    const __m256i low = Under16(v, 7);
    const __m256i ctl = Under16(v, 5);
    const __m256i direct = _mm256_or_si256(Is16(v, _mm256_set1_epi16(0x0A)),
                                           _mm256_or_si256(Is16(v, _mm256_set1_epi16(0x0D)), Is16(v, _mm256_set1_epi16(0x09))));
    const __m256i odd = _mm256_or_si256(_mm256_andnot_si256(direct, ctl), _mm256_or_si256(c.pua, c.nonChar));
    StretchLanes l;
    l.quoted = _mm256_andnot_si256(_mm256_or_si256(c.win, _mm256_or_si256(low, c.pua)), Is16(v, v));
    const uint32_t winOdd = Masks16(c.win, odd), sameQuoted = Masks16(c.same, l.quoted);
    l.m.win = winOdd & 0xFFFF;
    l.m.odd = winOdd >> 16;
    l.m.same = sameQuoted & 0xFFFF;
    l.m.quoted = sameQuoted >> 16;
    return l;
}

// EncodeMixedBody with the sixteen units in one wide register (AVX2), from their classes; the
// result in registers. Without kWrite it only counts the bytes.
template <bool kWrite>
__attribute__((target("avx2,popcnt"), always_inline)) inline Stretch EncodeMixedWide(const Units16& c, const StretchLanes& l,
                                                                                     const unichar* s, uint32_t w, uint32_t q,
                                                                                     uint8_t* o) {
    const __m256i v = c.u, win = c.win, quoted = l.quoted;
    const StretchMasks& m = l.m;
    const StretchPlan plan = PlanStretch(m, q);
    if (plan.end == 0 && !plan.enter) return {0, 0, q, false};
    const uint32_t end = plan.end;
    const uint32_t spread = m.quoted & ((uint32_t(1) << end) - 1);
    int32_t bytes = int32_t(end + 2 * Bits16(spread));
    if constexpr (!kWrite) return {int32_t(end + (plan.enter ? 4 : 0)), bytes + (plan.enter ? 9 : 0), plan.q, plan.enter};
    __m256i b = _mm256_blendv_epi8(v, _mm256_add_epi16(v, _mm256_set1_epi16(int16_t(0x80 - w))), win);
    b = _mm256_blendv_epi8(b, _mm256_set1_epi16(kQuote), quoted);
    // The groups of four that hold units of the stretch spread, each after the bytes of the one
    // before, the units past the end as single bytes; then the tag and four pairs, counted where
    // the stretch enters Unicode mode. What lies past the stretch is scratch, within 64 bytes.
    __m128i x0, x1, y;
    SpreadInputs(_mm256_castsi256_si128(b), _mm256_extracti128_si256(b, 1), _mm256_castsi256_si128(v),
                 _mm256_extracti128_si256(v, 1), &x0, &x1, &y);
    if (end > 0) {
        int32_t at = SpreadGroup(x0, y, spread & 15, o);
        if (end > 4) {
            at += SpreadGroup(_mm_srli_si128(x0, 8), _mm_srli_si128(y, 4), (spread >> 4) & 15, o + at);
            if (end > 8) {
                at += SpreadGroup(x1, _mm_srli_si128(y, 8), (spread >> 8) & 15, o + at);
                if (end > 12) SpreadGroup(_mm_srli_si128(x1, 8), _mm_srli_si128(y, 12), spread >> 12, o + at);
            }
        }
    }
    o[bytes] = kUnicode;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + bytes + 1),
                     Swap16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + end))));
    bytes += plan.enter ? 9 : 0;
    return {int32_t(plan.end + (plan.enter ? 4 : 0)), bytes, plan.q, plan.enter};
}

// The body built for processors with the shuffle and the bit count, and the plain one.
__attribute__((target("ssse3,popcnt"), noinline)) int32_t EncodeMixedShuffle(const unichar* s, uint32_t w, uint32_t* q,
                                                                             uint8_t* o, int32_t* bytes, bool* unicode) {
    return EncodeMixedBody<true>(s, w, q, o, bytes, unicode);
}
__attribute__((noinline)) int32_t EncodeMixedPlain(const unichar* s, uint32_t w, uint32_t* q, uint8_t* o, int32_t* bytes,
                                                   bool* unicode) {
    return EncodeMixedBody<false>(s, w, q, o, bytes, unicode);
}
inline int32_t EncodeMixed16(const unichar* s, uint32_t w, uint32_t* q, uint8_t* o, int32_t* bytes, bool* unicode) {
    return kHaveShuffle ? EncodeMixedShuffle(s, w, q, o, bytes, unicode) : EncodeMixedPlain(s, w, q, o, bytes, unicode);
}

// Single-byte mode from s, just left: when the units at s are window or direct units up to one
// that enters Unicode mode again (three more after it that go out as pairs, not all of its
// block, and q < 3), writes their bytes, the tag and the four pairs and returns how many single
// bytes there are; otherwise 0. Needs 20 units in the source, 40 bytes of room and a window as
// EncodeBytes8 needs it, clear of U+E000..U+EFFF. Without kWrite it writes nothing.
template <bool kWrite = true>
__attribute__((always_inline)) inline int32_t BackToUnicode(const unichar* s, uint32_t w, uint32_t* q, uint8_t* o) {
    const __m128i wv = _mm_set1_epi16(int16_t(w));
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    const __m128i win0 = WindowLanes(v0, wv), win1 = WindowLanes(v1, wv);
    const uint32_t win = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(win0, win1)));
    const uint32_t one = win | uint32_t(_mm_movemask_epi8(_mm_packs_epi16(DirectLanes(v0), DirectLanes(v1))));
    if (one == 0xFFFF) return 0;
    const uint32_t k = __builtin_ctz(~one);
    const uint32_t c = s[k];
    const uint32_t qq = (win & ((uint32_t(1) << k) - 1)) ? 0 : *q;
    if (qq >= 3 || c < 0x80 || IsWindowRange(c) || IsNonChar(c)) return 0;
    bool sameBlock = true;
    for (uint32_t j = 1; j <= 3; ++j) {
        const uint32_t v = s[k + j];
        if (v < 0x80 || InWindow(v, w) || IsWindowRange(v) || IsNonChar(v)) return 0;
        sameBlock &= ((v ^ c) & 0xFF80) == 0;
    }
    if (sameBlock) return 0;
    *q = qq;
    if constexpr (!kWrite) return int32_t(k);
    const __m128i off = _mm_set1_epi16(int16_t(0x80 - w));
    const __m128i b0 = _mm_or_si128(_mm_and_si128(win0, _mm_add_epi16(v0, off)), _mm_andnot_si128(win0, v0));
    const __m128i b1 = _mm_or_si128(_mm_and_si128(win1, _mm_add_epi16(v1, off)), _mm_andnot_si128(win1, v1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(b0, b1));
    o[k] = kUnicode;
    const __m128i pairs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + k));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + k + 1), Swap16(pairs));
    return int32_t(k);
}

// A window the sixteen-unit paths take: their window lanes are exact (no wrap past U+FFFF) and
// it holds no unit of U+E000..U+EFFF.
inline bool FastWindow(uint32_t w) {
    return w >= 0x80 && w <= 0xFF80 && !IsWindowRange(w) && !IsWindowRange(w + 0x7F);
}

// Text that goes out at more than two bytes a unit (syllables between spaces, each word quoted or
// in a window of its own) ends in the raw form, and then the bytes of the attempt are thrown
// away. Where the raw form is allowed and the attempt has run ahead of two bytes a unit, the
// cycle loop runs without writing; should the attempt end complete after all, it is run again
// from the state it was in when the loop first did so, writing everything.
constexpr int32_t kDeferLead = 8;  // bytes over two a unit before the loop stops writing

// Unicode mode and single-byte stretches in turn, where the text keeps switching between them
// (syllables or ideographs with spaces, quotes and window units between): the pairs sixteen at
// a time, the way out of Unicode mode and the stretch after it, with the state in registers
// (AVX2). Starts in Unicode mode at st->pos in a window FastWindow takes; returns true when it
// stops in Unicode mode, false in single-byte mode. Stops where the source or the budget gets
// near its end and at anything the general loop handles; with kWatch also after the first stretch
// that leaves the bytes more than kDeferLead over two a unit. Without kWrite it finds the same
// way through the source and the same byte counts but writes nothing.
struct Cycles {
    int32_t pos, n;
    uint32_t w, q;
};
const bool kHaveCycles = kHaveWide && kHaveShuffle;
template <bool kWrite, bool kWatch>
__attribute__((target("avx2,popcnt"), noinline)) bool EncodeCycles(const unichar* src, int32_t len, uint8_t* out,
                                                                   int32_t limit, Cycles* st) {
    int32_t pos = st->pos, n = st->n;
    uint32_t w = st->w, q = st->q;
    bool unicode = true;
    // Where the run from pos stops, two bits a unit, when the stretch before it found that out:
    // the run then needs no loads before its end is known.
    uint64_t ahead = 0;
    while (len - pos >= 64 && limit - n >= 128) {
        const int32_t units = (limit - n) / 2 < len - 1 - pos ? (limit - n) / 2 : len - 1 - pos;
        const unichar* s = src + pos;
        uint8_t* o = out + n;
        int32_t i = 0;
        if (ahead) {  // within 32 units, so within `units`
            if constexpr (kWrite) {
                StorePairs16(s, o);
                StorePairs16(s + 16, o + 32);
            }
            i = int32_t(__builtin_ctzll(ahead) / 2);
            ahead = 0;
        } else {
            const __m256i wv = _mm256_set1_epi16(int16_t(w));
            uint32_t bad = 0;
            for (; i + 16 <= units; i += 16)
                if ((bad = kWrite ? PairsStop16(s + i, wv, o + 2 * i) : PairsStops16(s + i, wv))) break;
            if (!bad) {  // the general loop takes the end of the run
                pos += i;
                n += 2 * i;
                break;
            }
            i += int32_t(__builtin_ctz(bad) / 2);
        }
        pos += i;
        n += 2 * i;
        if (len - pos < 20 || limit - n < 70) break;
        // Out of Unicode mode at c: in the same window when c and its successor both go out as
        // single bytes there, else (they share a block) in c's window.
        const uint32_t c = src[pos], v = src[pos + 1];
        if (IsNonChar(c) || IsWindowRange(c)) break;
        const bool back = BothSingleBytes(c, v, w);
        const uint32_t own = WindowFor(c);
        if (!back && (c < 0x80 || !FastWindow(own))) break;
        w = back ? w : own;
        if constexpr (kWrite) {
            out[n] = uint8_t(0xE0 | (w >> 12));
            out[n + 1] = uint8_t(w >> 4);
        }
        n += 2;
        // The stops of Unicode mode over the next 32 units in this window, for the run that may
        // follow: the units past the stretch move to the low bits (the rest are not known). Only
        // where runs are short (syllables between spaces); long ones would not stop in them.
        const __m256i wv = _mm256_set1_epi16(int16_t(w));
        const bool lookAhead = i < 32 && len - pos >= 33;
        // A space or a digit between runs of ideographs, where the rules surely take the way back.
        if (back && c < 0x80 && w < 0xFF80) {
            if (const int32_t k = BackToUnicode<kWrite>(src + pos, w, &q, out + n)) {
                const uint64_t stops = lookAhead && k + 4 < 32 ? Stops32(ClassifyUnits16(src + pos, wv), src + pos, wv) : 0;
                n += k + 9;
                pos += k + 4;
                ahead = stops >> (2 * (k + 4));
                continue;
            }
        }
        // The stretch takes the classes of the units there too.
        const Units16 here = ClassifyUnits16(src + pos, wv);
        const StretchLanes lanes = StretchLanesWide(here);
        const uint64_t stops = lookAhead ? Stops32(here, src + pos, wv) : 0;
        unicode = false;
        const Stretch r = EncodeMixedWide<kWrite>(here, lanes, src + pos, w, q, out + n);
        if (!r.units) break;
        pos += r.units;
        n += r.bytes;
        q = r.q;
        if (!r.unicode) break;
        unicode = true;
        if (kWatch && n - 2 * pos > kDeferLead) break;
        ahead = r.units < 32 ? stops >> (2 * r.units) : 0;
    }
    *st = Cycles{pos, n, w, q};
    return unicode;
}

enum class Enc { Done, Incomplete, NonChar };

struct Encoder {
    uint8_t* out;
    int32_t n;      // bytes written
    int32_t limit;  // byte budget
    const unichar* src;
    int32_t len;
    int32_t pos;    // next unit to encode; on failure the unit not encoded
    bool sawWindowRange;
    // Where the raw form is allowed: the state to run again from, saved when the cycle loop
    // first runs without writing (its out stays null until then).
    Encoder* replay;
    uint32_t w = kInitialWindow;
    uint32_t q = 2;
    bool unicodeMode = false;

    bool Room(int32_t need) const { return limit - n >= need; }
    void Put(uint32_t b) { out[n++] = uint8_t(b); }
    void PutPair(uint32_t u) {
        out[n] = uint8_t(u >> 8);
        out[n + 1] = uint8_t(u);
        n += 2;
    }
    void PutWindowPair(uint32_t b) {
        out[n] = uint8_t(0xE0 | (b >> 12));
        out[n + 1] = uint8_t(b >> 4);
        n += 2;
    }

    // The sixteen-unit stretch at pos, where the source, the room and the window allow it;
    // true when it encoded some units.
    bool Mixed16(uint32_t w, uint32_t* q, bool* unicode) {
        if (len - pos < 17 || limit - n < 64 || !FastWindow(w)) return false;
        int32_t bytes = 0;
        const int32_t done = EncodeMixed16(src + pos, w, q, out + n, &bytes, unicode);
        pos += done;
        n += bytes;
        return done != 0;
    }

    Enc Run();
    __attribute__((always_inline)) inline Enc RunHere();
};

// The encoder works on a local copy: byte stores could alias the fields of an object in memory
// and force every count back through memory.
Enc Encoder::Run() {
    Encoder e = *this;
    const Enc r = e.RunHere();
    *this = e;
    return r;
}

Enc Encoder::RunHere() {
    uint32_t w = this->w;
    uint32_t q = this->q;
    bool unicodeMode = this->unicodeMode;
    while (pos < len) {
        if (!unicodeMode) {
            const uint32_t c = src[pos];
            if (IsNonChar(c)) return Enc::NonChar;
            // Runs of direct bytes and window bytes, the common case, in one tight loop.
            if (IsDirect(c) || (c >= 0x80 && InWindow(c, w))) {
                int32_t avail = limit - n;
                if (avail <= 0) return Enc::Incomplete;
                int32_t stopAt = len - pos < avail ? len : pos + avail;
                bool windowUsed = false;
                uint8_t* o = out + n;
                int32_t i = pos;
                // Eight at a time only where a run goes on (a lone space between words of
                // another script is cheaper one by one).
                if (w >= 0x80 && w < 0xFF80 && stopAt - i >= 8 &&
                    (IsDirect(src[i + 1]) || (src[i + 1] >= 0x80 && InWindow(src[i + 1], w)))) {
                    const int32_t done = EncodeBytes8(src + i, stopAt - i, w, o, &windowUsed);
                    i += done;
                    o += done;
                }
                for (; i < stopAt; ++i) {
                    const uint32_t u = src[i];
                    if (u < 0x80 && IsDirect(u)) {
                        *o++ = uint8_t(u);
                    } else if (u >= 0x80 && InWindow(u, w) && !IsNonChar(u)) {  // the top window holds them
                        *o++ = uint8_t(0x80 + (u - w));
                        windowUsed = true;
                    } else {
                        break;
                    }
                }
                if (windowUsed) {
                    q = 0;
                    if (IsWindowRange(w) || IsWindowRange(w + 0x7F)) {
                        for (int32_t k = pos; k < i; ++k)
                            if (IsWindowRange(src[k])) sawWindowRange = true;
                    }
                }
                n = int32_t(o - out);
                pos = i;
                continue;
            }
            if (c < 0x80) {
                if (!Room(3)) return Enc::Incomplete;
                Put(kQuote);
                Put(0);
                Put(c);
                ++pos;
                continue;
            }
            if (IsWindowRange(c)) {
                if (!Room(4)) return Enc::Incomplete;
                const uint32_t b = c & 0xFFF0;
                Put(kQuote);
                PutWindowPair(b);
                Put(0x80 + (c & 0x0F));
                w = b;
                q = 0;
                sawWindowRange = true;
                ++pos;
                continue;
            }
            // Quoted groups among window and direct units, and the way back into Unicode mode,
            // sixteen units at a time.
            if (Mixed16(w, &q, &unicodeMode)) continue;
            // Look ahead at most three units that could not go out as single bytes.
            int32_t look = 0;
            bool sameBlock = true;
            while (look < 3 && pos + 1 + look < len) {
                const uint32_t v = src[pos + 1 + look];
                if (v < 0x80 || InWindow(v, w) || IsWindowRange(v)) break;
                if ((v & 0xFF80) != (c & 0xFF80)) sameBlock = false;
                ++look;
            }
            if (look < 3 && q < 3) {
                ++q;
                for (int32_t k = 0; k <= look; ++k) {
                    const uint32_t u = src[pos];
                    if (IsNonChar(u)) return Enc::NonChar;
                    if (!Room(3)) return Enc::Incomplete;
                    Put(kQuote);
                    PutPair(u);
                    ++pos;
                }
                continue;
            }
            if (look == 3 && !sameBlock && q < 3) {
                if (!Room(2)) return Enc::Incomplete;
                Put(kUnicode);
                unicodeMode = true;
                for (int32_t k = 0; k < 4; ++k) {
                    const uint32_t u = src[pos];
                    if (IsNonChar(u)) return Enc::NonChar;
                    if (!Room(3)) return Enc::Incomplete;
                    PutPair(u);
                    ++pos;
                }
                continue;
            }
            if (!Room(3)) return Enc::Incomplete;
            w = WindowFor(c);
            Put(kQuote);
            PutWindowPair(w);
            continue;  // c now lies in the window
        }

        // Unicode mode.
        if (kHaveCycles && len - pos >= 64 && limit - n >= 128 && FastWindow(w)) {
            Cycles st{pos, n, w, q};
            if (replay && !sawWindowRange && n - 2 * pos > kDeferLead) {
                if (!replay->out) {
                    *replay = *this;
                    replay->replay = nullptr;
                    replay->w = w;
                    replay->q = q;
                    replay->unicodeMode = true;
                }
                unicodeMode = EncodeCycles<false, false>(src, len, out, limit, &st);
            } else {
                unicodeMode = replay ? EncodeCycles<true, true>(src, len, out, limit, &st)
                                     : EncodeCycles<true, false>(src, len, out, limit, &st);
            }
            pos = st.pos;
            n = st.n;
            w = st.w;
            q = st.q;
            if (!unicodeMode) continue;
        }
        if (w <= 0xFF80) {
            const int32_t units = (limit - n) / 2 < len - 1 - pos ? (limit - n) / 2 : len - 1 - pos;
            const int32_t done =
                kHaveWide ? EncodePairs16(src + pos, units, w, out + n) : EncodePairs8(src + pos, units, w, out + n);
            pos += done;
            n += 2 * done;
            if (pos == len) break;
        }
        const uint32_t c = src[pos];
        if (IsNonChar(c)) return Enc::NonChar;
        if (!Room(2)) return Enc::Incomplete;
        if (pos + 1 < len) {
            const uint32_t v = src[pos + 1];
            // Back to single-byte mode at c: in the same window when c and v both go out as
            // single bytes there, else in c's window when v shares its block.
            const bool back = BothSingleBytes(c, v, w);
            if (back || ((c ^ v) & 0xFF80) == 0) {
                unicodeMode = false;
                if (back && c < 0x80) {  // a space or a digit between runs of ideographs
                    PutWindowPair(w);
                    // The single bytes and the way back into Unicode mode at once, where the
                    // rules surely take it.
                    if (len - pos >= 20 && limit - n >= 64 && FastWindow(w)) {
                        if (const int32_t k = w < 0xFF80 ? BackToUnicode(src + pos, w, &q, out + n) : 0) {
                            n += k + 9;
                            pos += k + 4;
                            unicodeMode = true;
                        } else {
                            Mixed16(w, &q, &unicodeMode);
                        }
                    }
                    continue;
                }
                // c in the window with a single byte next, or two units of one block (syllables
                // between spaces): c and what follows in single-byte mode, and the way back.
                const uint32_t own = WindowFor(c);
                w = back ? w : own;
                PutWindowPair(w);
                if (Mixed16(w, &q, &unicodeMode) || back) continue;
                // c goes out through the new window, even where it would be a direct byte.
                if (!Room(1)) return Enc::Incomplete;
                Put(0x80 + (c - w));
                q = 0;
                if (IsWindowRange(c)) sawWindowRange = true;
                ++pos;
                continue;
            }
        }
        if (IsWindowRange(c)) {
            if (!Room(3)) return Enc::Incomplete;
            const uint32_t b = c & 0xFFF0;
            PutWindowPair(b);
            Put(0x80 + (c & 0x0F));
            w = b;
            q = 0;
            unicodeMode = false;
            sawWindowRange = true;
            ++pos;
            continue;
        }
        PutPair(c);
        ++pos;
    }
    return Enc::Done;
}

inline bool HasWindowRange(const unichar* src, int32_t from, int32_t len) {
    for (int32_t i = from; i < len; ++i)
        if (IsWindowRange(src[i])) return true;
    return false;
}

// The raw form cannot carry U+E000..U+EFFF: a reader takes such pairs for window definitions.
// A source holding one therefore never gets the raw form; it is encoded normally with the whole
// buffer as budget, so every result expands back to the source.
int32_t Compress(uint8_t* dst, int32_t dstSize, const unichar* src, int32_t srcLen,
                 const unichar** errPos) {
    if (srcLen < 0) srcLen = 0;
    const int64_t rawSize = 2 * int64_t(srcLen) + 1;
    const int64_t cap = int64_t(dstSize) - 1;
    bool rawAllowed = rawSize < cap;
    Encoder replay{};  // out stays null unless the attempt saves its state there
    Encoder e{dst, 0, int32_t(rawSize < cap ? rawSize : cap), src, srcLen, 0, false, rawAllowed ? &replay : nullptr};
    Enc r = e.Run();
    if (r == Enc::Incomplete && (e.sawWindowRange || (rawAllowed && HasWindowRange(src, e.pos, srcLen)))) {
        if (e.limit < cap) {
            e = Encoder{dst, 0, int32_t(cap), src, srcLen, 0, false, nullptr};
            r = e.Run();
        }
        rawAllowed = false;
    } else if (r == Enc::Done && replay.out) {  // the bytes the cycle loop did not write
        r = replay.Run();
        e = replay;
    }
    if (r == Enc::NonChar) {
        if (errPos) *errPos = src + e.pos;
        return -2;
    }
    if (r == Enc::Done) return e.n;
    if (!rawAllowed) {
        if (errPos) *errPos = src + e.pos;
        return -1;
    }
    dst[0] = kUnicode;
    uint8_t* o = dst + 1;
    int32_t i = 0;
    // The units the attempt encoded are no noncharacters: those go out without the test.
    if (kHaveWide) {
        i = SwapPairsWide(src, e.pos, o);
        o += 2 * i;
    }
    for (; i + 16 <= e.pos; i += 16, o += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), Swap16(a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), Swap16(b));
    }
    for (; i + 8 <= srcLen; i += 8, o += 16) {
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_xor_si128(u, _mm_set1_epi16(-0x8000)), _mm_set1_epi16(0x7FFD))))
            break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), Swap16(u));
    }
    for (; i < srcLen; ++i) {
        const uint32_t u = src[i];
        if (IsNonChar(u)) {
            if (errPos) *errPos = src + i;
            return -2;
        }
        o[0] = uint8_t(u >> 8);
        o[1] = uint8_t(u);
        o += 2;
    }
    return int32_t(rawSize);
}

// Wide loads of the terminated form (see wide_reads.h); a 64-byte block step reads 66 bytes.
using orv::PageSafe;
inline bool BlockSafe(const void* p) { return orv::WideLoadSafe(p, 66); }

// Single-byte mode, sixteen bytes at a time while each is a window byte or a direct byte other
// than 0x00 and 0x0C; needs w <= 0xFF00 so that no window byte reaches U+FFFE. Returns bytes done.
template <bool kTerminated>
ORV_NO_ASAN int32_t DecodeBytes16(const uint8_t* p, int32_t max, uint32_t w, unichar* o) {
    const __m128i off = _mm_set1_epi16(int16_t(w - 0x80));
    const __m128i zero = _mm_setzero_si128();
    int32_t i = 0;
    for (; i + 16 <= max && (!kTerminated || PageSafe(p + i)); i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Signed bytes: window bytes are negative, 0x20..0x7F above 0x1F.
        __m128i ok = _mm_or_si128(_mm_cmplt_epi8(b, zero), _mm_cmpgt_epi8(b, _mm_set1_epi8(0x1F)));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0A)));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0D)));
        ok = _mm_or_si128(ok, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x09)));
        const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
        const __m128i k = _mm_set1_epi16(0x7F);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i),
                         _mm_add_epi16(lo, _mm_and_si128(_mm_cmpgt_epi16(lo, k), off)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 8),
                         _mm_add_epi16(hi, _mm_and_si128(_mm_cmpgt_epi16(hi, k), off)));
        const int good = _mm_movemask_epi8(ok);
        if (good != 0xFFFF) {
            i += __builtin_ctz(~good);
            break;
        }
    }
    return i;
}

// Single-byte mode between two stretches of Unicode mode: when the 16 bytes at p are window
// bytes or direct bytes (not 0x00 or 0x0C) up to a 0x0F tag, writes their units and returns
// how many there are (the tag is at p + that); otherwise -1. Needs w <= 0xFF00.
template <bool kTerminated>
ORV_NO_ASAN int32_t ShortStretch(const uint8_t* p, uint32_t w, unichar* o) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i ok = _mm_or_si128(_mm_cmplt_epi8(b, zero), _mm_cmpgt_epi8(b, _mm_set1_epi8(0x1F)));
    ok = _mm_or_si128(ok, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0A)));
    ok = _mm_or_si128(ok, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x0D)));
    ok = _mm_or_si128(ok, _mm_cmpeq_epi8(b, _mm_set1_epi8(0x09)));
    const uint32_t bad = ~uint32_t(_mm_movemask_epi8(ok)) & 0xFFFF;
    const uint32_t tag = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8(kUnicode))));
    if (bad == 0 || !(tag & bad & (0 - bad))) return -1;
    const __m128i off = _mm_set1_epi16(int16_t(w - 0x80));
    const __m128i lo = _mm_unpacklo_epi8(b, zero), hi = _mm_unpackhi_epi8(b, zero);
    const __m128i k = _mm_set1_epi16(0x7F);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_add_epi16(lo, _mm_and_si128(_mm_cmpgt_epi16(lo, k), off)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_add_epi16(hi, _mm_and_si128(_mm_cmpgt_epi16(hi, k), off)));
    return __builtin_ctz(bad);
}

// Unicode mode, eight pairs at a time while none defines a window, is a noncharacter or (in
// the terminated form) is the terminating pair.
template <bool kTerminated>
ORV_NO_ASAN int32_t DecodePairs8(const uint8_t* p, int32_t maxPairs, unichar* o) {
    int32_t i = 0;
    for (; i + 8 <= maxPairs && (!kTerminated || PageSafe(p + 2 * i)); i += 8) {
        const __m128i u = Swap16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i)));
        __m128i bad = _mm_cmpeq_epi16(_mm_and_si128(u, _mm_set1_epi16(int16_t(0xF000))), _mm_set1_epi16(int16_t(0xE000)));
        bad = _mm_or_si128(bad, _mm_cmpgt_epi16(_mm_xor_si128(u, _mm_set1_epi16(-0x8000)), _mm_set1_epi16(0x7FFD)));
        if (kTerminated) bad = _mm_or_si128(bad, _mm_cmpeq_epi16(u, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), u);
        if (const int m = _mm_movemask_epi8(bad)) {
            i += __builtin_ctz(m) / 2;
            break;
        }
    }
    return i;
}

// DecodePairs8 sixteen pairs a step (AVX2), the rest eight at a time.
template <bool kTerminated>
__attribute__((target("avx2"), noinline)) ORV_NO_ASAN int32_t DecodePairs16(const uint8_t* p, int32_t maxPairs,
                                                                           unichar* o) {
    int32_t i = 0;
    for (; i + 16 <= maxPairs && (!kTerminated || orv::WideLoadSafe(p + 2 * i, 32)); i += 16) {
        const __m256i u = Swap16Wide(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2 * i)));
        __m256i bad = _mm256_cmpeq_epi16(_mm256_and_si256(u, _mm256_set1_epi16(int16_t(0xF000))),
                                         _mm256_set1_epi16(int16_t(0xE000)));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi16(_mm256_xor_si256(u, _mm256_set1_epi16(-0x8000)),
                                                      _mm256_set1_epi16(0x7FFD)));
        if (kTerminated) bad = _mm256_or_si256(bad, _mm256_cmpeq_epi16(u, _mm256_setzero_si256()));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i), u);
        if (const uint32_t m = uint32_t(_mm256_movemask_epi8(bad))) return i + int32_t(__builtin_ctz(m) / 2);
    }
    return i + DecodePairs8<kTerminated>(p + 2 * i, maxPairs - i, o + i);
}

// Byte classes of single-byte mode, for the counted and the terminated form (where 0x00 ends).
constexpr uint8_t kClassWindow = 0, kClassDirect = 1, kClassQuote = 2, kClassOther = 3;
constexpr auto kByteClass = [] {
    struct T {
        uint8_t v[256];
        constexpr const uint8_t& operator[](size_t i) const { return v[i]; }
    };
    struct Both {
        T t[2];
        constexpr const T& operator[](bool terminated) const { return t[terminated]; }
    } r{};
    for (int terminated = 0; terminated < 2; ++terminated)
        for (int b = 0; b < 256; ++b)
            r.t[terminated].v[b] = b >= 0x80                       ? kClassWindow
                                   : b == kQuote                   ? kClassQuote
                                   : IsDirect(uint32_t(b)) && !(terminated && b == 0) ? kClassDirect
                                                                   : kClassOther;
    return r;
}();

// Single-byte mode, 64 bytes at a time. Every byte position gets the unit it would stand for as
// the first byte of an item (a window or direct byte, or a quote with the two bytes after it);
// the quotes of the block tell which positions start items, and the units of the starts are
// packed together eight positions at a time by a byte shuffle (a table per pattern of starts).
// Stops before the first item it does not take: a byte that is no unit, a quote that is
// invalid or (terminated) holds the terminator, or a window definition, which it applies and
// steps over. Reads 66 bytes; writes up to 72 units.
struct BlockStep {
    int32_t bytes;
    int32_t units;
    int32_t stopped;  // at an item for the careful steps (a plain int: the step stays in registers)
};

// Item starts when a quote's two bytes may themselves be 0x0E (U+0E0E, U+300E, ...).
inline uint64_t StartsOneByOne(uint64_t quotes) {
    uint64_t starts = 0;
    for (uint32_t i = 0; i < 64; i += ((quotes >> i) & 1) ? 3 : 1) starts |= uint64_t(1) << i;
    return starts;
}

// For each pattern of starts among eight 16-bit units: the shuffle that packs their bytes at
// the front, and how many there are.
struct PackTable {
    alignas(16) uint8_t shuffle[256][16];
    uint8_t count[256];
};
constexpr PackTable kPack = [] {
    PackTable t{};
    for (int m = 0; m < 256; ++m) {
        int n = 0;
        for (int i = 0; i < 8; ++i)
            if ((m >> i) & 1) {
                t.shuffle[m][2 * n] = uint8_t(2 * i);
                t.shuffle[m][2 * n + 1] = uint8_t(2 * i + 1);
                ++n;
            }
        for (int k = 2 * n; k < 16; ++k) t.shuffle[m][k] = 0x80;
        t.count[m] = uint8_t(n);
    }
    return t;
}();

// The units of one 16-byte group as if every position started an item.
inline void GroupUnits(__m128i b0, __m128i b1, __m128i b2, __m128i quote, __m128i off, __m128i* lo, __m128i* hi) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i win = _mm_cmpgt_epi8(zero, b0);
    const __m128i b = _mm_andnot_si128(quote, b0);
    __m128i l = _mm_unpacklo_epi8(b, zero), h = _mm_unpackhi_epi8(b, zero);
    l = _mm_add_epi16(l, _mm_and_si128(_mm_unpacklo_epi8(win, win), off));
    h = _mm_add_epi16(h, _mm_and_si128(_mm_unpackhi_epi8(win, win), off));
    *lo = _mm_or_si128(l, _mm_and_si128(_mm_unpacklo_epi8(quote, quote), _mm_unpacklo_epi8(b2, b1)));
    *hi = _mm_or_si128(h, _mm_and_si128(_mm_unpackhi_epi8(quote, quote), _mm_unpackhi_epi8(b2, b1)));
}

template <bool kTerminated>
__attribute__((target("ssse3"), always_inline)) ORV_NO_ASAN_OUTLINE inline BlockStep DecodeBlock64(
    const uint8_t* p, uint32_t* window, unichar* o) {
    const uint32_t w = *window;
    uint64_t quotes = 0;
    for (int g = 0; g < 4; ++g)
        quotes |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * g)), _mm_set1_epi8(kQuote)))))
                  << (16 * g);
    const uint64_t inside = (quotes << 1) | (quotes << 2);
    const uint64_t starts = (quotes & inside) ? StartsOneByOne(quotes) : ~inside;
    const __m128i off = _mm_set1_epi16(int16_t(w - 0x80));
    unichar* d = o;
    BlockStep r{0, 0, 0};
    for (int g = 0; g < 4; ++g) {
        const uint8_t* s = p + 16 * g;
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
        const __m128i b2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2));
        const __m128i quote = _mm_cmpeq_epi8(b0, _mm_set1_epi8(kQuote));
        // Items that may need a closer look: bytes below 0x20 but LF and the quote; quotes of a
        // window definition or of U+FFxx; window bytes of the top windows.
        const __m128i small = _mm_cmpeq_epi8(_mm_min_epu8(b0, _mm_set1_epi8(0x1F)), b0);
        __m128i look = _mm_andnot_si128(_mm_or_si128(quote, _mm_cmpeq_epi8(b0, _mm_set1_epi8(0x0A))), small);
        const __m128i high = _mm_or_si128(
            _mm_cmpeq_epi8(_mm_and_si128(b1, _mm_set1_epi8(int8_t(0xF0))), _mm_set1_epi8(int8_t(0xE0))),
            _mm_cmpeq_epi8(b1, _mm_set1_epi8(int8_t(0xFF))));
        look = _mm_or_si128(look, _mm_and_si128(quote, high));
        if (kTerminated) look = _mm_or_si128(look, _mm_and_si128(quote, _mm_cmpeq_epi8(b1, _mm_setzero_si128())));
        if (w > 0xFF00) look = _mm_or_si128(look, _mm_cmpgt_epi8(_mm_setzero_si128(), b0));
        uint32_t take = uint32_t(starts >> (16 * g)) & 0xFFFF;
        bool stop = false;
        // The first item of the group that is really not taken.
        for (uint32_t m = take & uint32_t(_mm_movemask_epi8(look)); m; m &= m - 1) {
            const int i = __builtin_ctz(m);
            const uint32_t b = s[i];
            if (b == kQuote) {
                const uint32_t hi = s[i + 1], lo = s[i + 2];
                stop = (hi & 0xF0) == 0xE0 || (hi == 0xFF && lo >= 0xFE) || (kTerminated && hi == 0 && lo == 0);
            } else if (b < 0x20) {
                stop = kByteClass[kTerminated][b] != kClassDirect;
            } else {
                stop = IsNonChar(w + b - 0x80);
            }
            if (stop) {
                take &= (m & (0 - m)) - 1;
                r.bytes = 16 * g + i;
                break;
            }
        }
        __m128i lo, hi;
        GroupUnits(b0, b1, b2, quote, off, &lo, &hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         _mm_shuffle_epi8(lo, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[take & 0xFF]))));
        d += kPack.count[take & 0xFF];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                         _mm_shuffle_epi8(hi, _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[take >> 8]))));
        d += kPack.count[take >> 8];
        if (stop) {
            r.units = int32_t(d - o);
            if (s[r.bytes - 16 * g] == kQuote && (s[r.bytes - 16 * g + 1] & 0xF0) == 0xE0) {
                const uint8_t* q = p + r.bytes;
                *window = ((q[1] & 0x0F) << 12) | (uint32_t(q[2]) << 4);
                r.bytes += 3;
            } else {
                r.stopped = 1;
            }
            return r;
        }
    }
    r.units = int32_t(d - o);
    const int last = 63 - __builtin_clzll(starts);
    r.bytes = last + 1 + 2 * int32_t((quotes >> last) & 1);
    return r;
}

// Blocks while the source and the output have room for one and no Unicode-mode tag is near (a
// few bytes between two stretches of Unicode mode go faster one by one).
enum BlockEnd { kBlocksStopped, kBlocksShort, kBlocksNone };
template <bool kTerminated>
__attribute__((target("ssse3"))) ORV_NO_ASAN_OUTLINE BlockEnd DecodeBlocks(const uint8_t** at, const uint8_t* end,
                                                                         unichar* dst, int32_t* count, int32_t room,
                                                                         uint32_t* window) {
    const uint8_t* p = *at;
    int32_t o = *count;
    BlockEnd r = kBlocksNone;
    while ((kTerminated ? BlockSafe(p) : end - p >= 66) && room - o >= 72) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(head, _mm_set1_epi8(kUnicode)))) {
            r = kBlocksShort;
            break;
        }
        // Runs of window and direct bytes (no quote ahead) go straight through.
        if (!_mm_movemask_epi8(_mm_cmpeq_epi8(head, _mm_set1_epi8(kQuote))) && *window <= 0xFF00) {
            const int32_t max = kTerminated || room - o < int32_t(end - p) ? room - o : int32_t(end - p);
            const int32_t done = DecodeBytes16<kTerminated>(p, max, *window, dst + o);
            p += done;
            o += done;
            if (done) continue;
        }
        const BlockStep step = DecodeBlock64<kTerminated>(p, window, dst + o);
        p += step.bytes;
        o += step.units;
        if (step.stopped) {
            r = kBlocksStopped;
            break;
        }
    }
    *at = p;
    *count = o;
    return r;
}

enum DecodeStatus : int32_t { kDecOk = 0, kDecFull = -1, kDecBadUnit = -2, kDecCut = -3, kDecBadByte = -4 };

// The shared decoder. Counted: stops at `end`. Terminated: stops at a 0x00 byte in single-byte
// mode or a 00 00 pair in Unicode mode; a quote or pair that starts at a zero byte reads one byte
// more, which the form always has (one more 0x00 follows the terminator).
template <bool kTerminated>
int32_t Decode(unichar* dst, int32_t room, const uint8_t* src, const uint8_t* end, int32_t* count,
               const uint8_t** stop) {
    uint32_t w = kInitialWindow;
    const uint8_t* p = src;
    int32_t o = 0;
    int32_t status = kDecOk;
    for (;;) {
        // Single-byte mode.
        for (;;) {
            // Whole blocks while the source and the output have room for one.
            const BlockEnd blocks = kHaveShuffle ? DecodeBlocks<kTerminated>(&p, end, dst, &o, room, &w) : kBlocksNone;
            if (blocks != kBlocksStopped) {
                // One by one up to the end, or a little way when blocks may go on after.
                const uint8_t* const near = blocks == kBlocksShort ? p + 16 : end;
                // Window bytes, direct bytes and quoted units as one stream without a branch on which
                // comes next (text of several scripts alternates them); anything else, or a quote that
                // defines a window or is invalid, leaves for the careful steps below. Each step reads
                // three bytes: the counted form keeps three in hand, the terminated form has them (a
                // terminator is followed by one more 0x00, and a zero byte stops the loop).
                // The counted form, two items per step while six bytes are in hand: the bytes of
                // both places where the second item may start are loaded at once, so the step waits
                // on one load, not two.
                while (!kTerminated && end - p >= 6 && room - o >= 2 && p < near) {
                    const uint32_t b0 = p[0];
                    const bool q0 = b0 == kQuote;
                    const uint32_t b1 = q0 ? p[3] : p[1];
                    if (int(kByteClass[0][b0] == kClassOther) | int(kByteClass[0][b1] == kClassOther)) break;  // one test, no branch
                    const bool q1 = b1 == kQuote;
                    const uint32_t quoted0 = (uint32_t(p[1]) << 8) | p[2];
                    const uint32_t quoted1 = q0 ? (uint32_t(p[4]) << 8) | p[5] : (uint32_t(p[2]) << 8) | p[3];
                    const bool d0 = q0 & ((quoted0 >> 12) == 0xE);
                    const bool d1 = q1 & ((quoted1 >> 12) == 0xE);
                    const uint32_t w1 = d0 ? ((quoted0 & 0x0F00) << 4) | ((quoted0 & 0xFF) << 4) : w;
                    const uint32_t u0 = q0 ? quoted0 : b0 >= 0x80 ? (w + b0 - 0x80) & 0xFFFF : b0;
                    const uint32_t u1 = q1 ? quoted1 : b1 >= 0x80 ? (w1 + b1 - 0x80) & 0xFFFF : b1;
                    if ((!d0 & (u0 >= 0xFFFE)) | (!d1 & (u1 >= 0xFFFE))) break;
                    dst[o] = unichar(u0);
                    o += d0 ? 0 : 1;
                    dst[o] = unichar(u1);
                    o += d1 ? 0 : 1;
                    w = d1 ? ((quoted1 & 0x0F00) << 4) | ((quoted1 & 0xFF) << 4) : w1;
                    p += (q0 ? 3 : 1) + (q1 ? 3 : 1);
                    if (!q0 && !q1 && w <= 0xFF00 && end - p >= 16 && p[0] >= 0x20 && p[1] >= 0x20) {
                        const int32_t max = int32_t(end - p) >= room - o ? room - o : int32_t(end - p);
                        const int32_t done = DecodeBytes16<kTerminated>(p, max, w, dst + o);
                        p += done;
                        o += done;
                    }
                }
                int plain = 0;
                while ((kTerminated || end - p >= 3) && o < room) {
                    if (kTerminated ? (blocks == kBlocksShort ? p >= near : kHaveShuffle && BlockSafe(p) && room - o >= 72)
                                    : p >= near)
                        break;  // blocks again
                    const uint32_t b = p[0];
                    const uint32_t cls = kByteClass[kTerminated][b];
                    if (cls == kClassOther) break;
                    const uint32_t quoted = (uint32_t(p[1]) << 8) | p[2];
                    const uint32_t windowed = (w + b - 0x80) & 0xFFFF;
                    // The step length comes from the byte itself, not from the table: the next load
                    // waits on it.
                    const bool quote = b == kQuote;
                    const uint32_t u = quote ? quoted : b >= 0x80 ? windowed : b;
                    const bool define = quote & ((quoted >> 12) == 0xE);  // moves the window, no unit
                    if ((quote & kTerminated & (quoted == 0)) | (!define & (u >= 0xFFFE))) break;
                    dst[o] = unichar(u);
                    o += define ? 0 : 1;
                    w = define ? ((quoted & 0x0F00) << 4) | ((quoted & 0xFF) << 4) : w;
                    p += quote ? 3 : 1;
                    plain = quote ? 0 : plain + 1;
                    if (plain == 4 && w <= 0xFF00 && (kTerminated || end - p >= 16)) {  // a long run: 16 at a time
                        const int32_t max = kTerminated || int32_t(end - p) >= room - o ? room - o : int32_t(end - p);
                        const int32_t done = DecodeBytes16<kTerminated>(p, max, w, dst + o);
                        p += done;
                        o += done;
                        plain = 0;
                    }
                }
            }
            if (!kTerminated && p == end) goto done;
            const uint32_t b = *p;
            if (b >= 0x80) {
                const uint32_t u = (w + (b - 0x80)) & 0xFFFF;
                if (IsNonChar(u)) {
                    status = kDecBadUnit;
                    goto fail;
                }
                if (o == room) {
                    status = kDecFull;
                    goto fail;
                }
                dst[o++] = unichar(u);
                ++p;
                continue;
            }
            if (IsDirect(b)) {
                if (kTerminated && b == 0) goto done;
                if (o == room) {
                    status = kDecFull;
                    goto fail;
                }
                dst[o++] = unichar(b);
                ++p;
                continue;
            }
            if (b == kUnicode) {
                ++p;
                if (!kTerminated && p == end) goto done;  // a lone trailing tag is ignored
                break;
            }
            if (b != kQuote) {
                status = kDecBadByte;
                goto fail;
            }
            if (!kTerminated && end - p < 3) {
                if (end - p == 1) {  // a lone trailing tag is ignored
                    ++p;
                    goto done;
                }
                status = kDecCut;
                goto fail;
            }
            const uint32_t hi = p[1];
            const uint32_t lo = p[2];
            if (kTerminated && hi == 0 && lo == 0) {  // the terminator inside a quote
                status = kDecBadByte;
                goto fail;
            }
            if ((hi & 0xF0) == 0xE0) {
                w = ((hi & 0x0F) << 12) | (lo << 4);
                p += 3;
                continue;
            }
            const uint32_t u = (hi << 8) | lo;
            if (IsNonChar(u)) {
                ++p;
                status = kDecBadUnit;
                goto fail;
            }
            if (o == room) {
                status = kDecFull;
                goto fail;
            }
            dst[o++] = unichar(u);
            p += 3;
        }
        // Unicode mode.
        for (;;) {
            if ((kTerminated || end - p >= 16) && (p[0] & 0xF0) != 0xE0) {
                const int32_t pairs = kTerminated ? room - o : int32_t(end - p) / 2;
                const int32_t most = pairs < room - o ? pairs : room - o;
                const int32_t done = kHaveWide ? DecodePairs16<kTerminated>(p, most, dst + o)
                                               : DecodePairs8<kTerminated>(p, most, dst + o);
                p += 2 * done;
                o += done;
            }
            if (!kTerminated && end - p < 2) {
                if (p == end) goto done;
                status = kDecCut;
                goto fail;
            }
            const uint32_t hi = p[0];
            const uint32_t lo = p[1];
            if (kTerminated && hi == 0 && lo == 0) goto done;
            if ((hi & 0xF0) == 0xE0) {
                w = ((hi & 0x0F) << 12) | (lo << 4);
                p += 2;
                // A few window or direct bytes and straight back to Unicode mode (a space and a
                // digit between two runs of ideographs): taken here, without the mode change.
                if ((kTerminated ? PageSafe(p) : end - p >= 17) && room - o >= 16 && w <= 0xFF00) {
                    const int32_t k = ShortStretch<kTerminated>(p, w, dst + o);
                    if (k >= 0) {
                        o += k;
                        p += k + 1;
                        continue;
                    }
                }
                break;
            }
            const uint32_t u = (hi << 8) | lo;
            if (IsNonChar(u)) {
                status = kDecBadUnit;
                goto fail;
            }
            if (o == room) {
                status = kDecFull;
                goto fail;
            }
            dst[o++] = unichar(u);
            p += 2;
        }
    }
done:
    *count = o;
    *stop = p;
    return kDecOk;
fail:
    *count = o;
    *stop = p;
    return status;
}

}  // namespace

ORV_API int32_t unircsu_dataCompress(uint8_t* dst, int32_t dstSize, const unichar* src,
                                     int32_t srcLen, const unichar** errPos) {
    return Compress(dst, dstSize, src, srcLen, errPos);
}

ORV_API int32_t unircsu_strCompress(uint8_t* dst, int32_t dstSize, const unichar* src,
                                    const unichar** errPos) {
    const int32_t r = Compress(dst, dstSize, src, int32_t(unistrlen(src)) + 1, errPos);
    if (r < 0) return r;
    dst[r] = 0;  // Compress keeps within dstSize - 1 bytes
    return r + 1;
}

ORV_API int32_t unircsu_dataExpand(unichar* dst, int32_t dstSize, const uint8_t* src,
                                   int32_t srcLen, const uint8_t** errPos) {
    int32_t count = 0;
    const uint8_t* stop = src;
    const int32_t room = dstSize > 1 ? dstSize - 1 : 0;
    const int32_t r = Decode<false>(dst, room, src, src + (srcLen > 0 ? srcLen : 0), &count, &stop);
    if (r < 0) {
        if (errPos) *errPos = stop;
        return r;
    }
    return count;
}

ORV_API int32_t unircsu_strExpand(unichar* dst, int32_t dstSize, const uint8_t* src,
                                  const uint8_t** errPos) {
    if (dstSize < 1) {
        if (errPos) *errPos = src;
        return -1;
    }
    int32_t count = 0;
    const uint8_t* stop = src;
    const int32_t r = Decode<true>(dst, dstSize - 1, src, nullptr, &count, &stop);
    if (r < 0) {
        if (errPos) *errPos = stop;
        if (r == kDecFull) dst[count] = 0;
        return r;
    }
    dst[count] = 0;
    return count + 1;
}

ORV_API int32_t unircsu_strLength(const uint8_t* src) {
    int32_t n = 1;
    const uint8_t* p = src;
    for (;;) {
        for (;;) {  // single-byte mode
            const uint32_t b = *p;
            if (b == 0) return n;
            if (b == kUnicode) {
                ++p;
                break;
            }
            if (b != kQuote) {
                ++n;
                ++p;
                continue;
            }
            if (p[1] == 0 && p[2] == 0) return n;
            if ((p[1] & 0xF0) != 0xE0) ++n;
            p += 3;
        }
        for (;;) {  // Unicode mode
            if (p[0] == 0 && p[1] == 0) return n;
            const bool window = (p[0] & 0xF0) == 0xE0;
            p += 2;
            if (window) break;
            ++n;
        }
    }
}
