// Compact string compression: runs of units sharing a high byte stored as 0xFFFF, a header
// (high byte, count) and the low bytes packed two per unit; everything else stays literal.
#include <emmintrin.h>

#include "compress/wide_reads.h"

namespace {

constexpr unichar kMarker = 0xFFFF;
constexpr uint32_t kMinRun = 6;
constexpr uint32_t kMaxRun = 255;

using orv::PageSafe;

// Index of the first unit of src that is 0 (the terminator) or 0xFFFF (which compression
// refuses): one pass for both. Aligned blocks of 32 units (one cache line, never across a page)
// may read past the terminator inside the block.
ORV_NO_ASAN uint32_t FindEndOrMarker(const unichar* src) {
    const unichar* p = src;
    // A string at an odd address never reaches an aligned block: unit by unit to the end.
    while ((reinterpret_cast<uintptr_t>(p) & 63) != 0) {
        if (*p == 0 || *p == kMarker) return uint32_t(p - src);
        ++p;
    }
    // x is 0 or 0xFFFF exactly when x ^ (x >> 15) is 0; the signed minimum of four such
    // values (all at least 0) tells whether one of them is.
    const __m128i zero = _mm_setzero_si128();
    for (;; p += 32) {
        const __m128i* v = reinterpret_cast<const __m128i*>(p);
        __m128i a = _mm_load_si128(v), b = _mm_load_si128(v + 1), c = _mm_load_si128(v + 2), d = _mm_load_si128(v + 3);
        a = _mm_xor_si128(a, _mm_srai_epi16(a, 15));
        b = _mm_xor_si128(b, _mm_srai_epi16(b, 15));
        c = _mm_xor_si128(c, _mm_srai_epi16(c, 15));
        d = _mm_xor_si128(d, _mm_srai_epi16(d, 15));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_min_epi16(_mm_min_epi16(a, b), _mm_min_epi16(c, d)), zero)) == 0)
            continue;
        const uint32_t m = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(a, zero))) |
                           uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(b, zero))) << 16;
        const uint32_t n = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(c, zero))) |
                           uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi16(d, zero))) << 16;
        return uint32_t(p - src) + (m != 0 ? uint32_t(__builtin_ctz(m)) / 2 : 16 + uint32_t(__builtin_ctz(n)) / 2);
    }
}

// Literal groups eight units at a time. Bit i of a mask says that units i and i + 1 share their
// high byte; kLiteralPrefix[mask] is how many leading units form whole groups of fewer than six
// (each copied as literals), stopping before a group of six or more (a run) or an open group.
constexpr auto kLiteralPrefix = [] {
    struct T {
        uint8_t v[256];
    } t{};
    for (int m = 0; m < 256; ++m) {
        int done = 0, start = 0;
        for (int i = 0; i < 8; ++i) {
            if (m & (1 << i)) continue;  // the group goes on
            if (i + 1 - start >= 6) break;
            done = i + 1;
            start = i + 1;
        }
        t.v[m] = uint8_t(done);
    }
    return t;
}();

inline int SameBlockMask(const unichar* s) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 1));
    const __m128i same = _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi16(int16_t(0xFF00))),
                                         _mm_setzero_si128());
    return _mm_movemask_epi8(_mm_packs_epi16(same, same)) & 0xFF;
}

// Sixteen units of one high byte packed into eight units, or false when one has another.
inline bool PackRun16(const unichar* s, __m128i high, unichar* o) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    const __m128i hm = _mm_set1_epi16(int16_t(0xFF00));
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(_mm_and_si128(a, hm), high),
                                       _mm_cmpeq_epi16(_mm_and_si128(b, hm), high));
    if (_mm_movemask_epi8(same) != 0xFFFF) return false;
    const __m128i lm = _mm_set1_epi16(0xFF);
    const __m128i bytes = _mm_packus_epi16(_mm_and_si128(a, lm), _mm_and_si128(b, lm));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8)));
    return true;
}

// Group ends of units s[0..64): bit j is set when s[j] and s[j + 1] differ in their high byte.
// Reads s[0..64].
inline uint64_t GroupEnds64(const unichar* s) {
    const __m128i hm = _mm_set1_epi16(int16_t(0xFF00));
    uint64_t ends = 0;
    for (int i = 0; i < 64; i += 16) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 9));
        const __m128i d0 = _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(a0, b0), hm), _mm_setzero_si128());
        const __m128i d1 = _mm_cmpeq_epi16(_mm_and_si128(_mm_xor_si128(a1, b1), hm), _mm_setzero_si128());
        const uint32_t same = uint32_t(_mm_movemask_epi8(_mm_packs_epi16(d0, d1)));
        ends |= uint64_t(~same & 0xFFFF) << i;
    }
    return ends;
}

// Sixteen 0xFF then sixteen 0x00: the sixteen bytes from v + 16 - n keep the first n bytes.
constexpr struct {
    uint8_t v[32];
} kFirstBytes = {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

// Sixteen source units from s (a run of n units of one high byte at its start) packed into
// eight units, the low bytes at and past n set to 0.
inline __m128i PackLows16(const unichar* s, uint32_t n) {
    const __m128i lm = _mm_set1_epi16(0xFF);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    __m128i bytes = _mm_packus_epi16(_mm_and_si128(a, lm), _mm_and_si128(b, lm));
    bytes = _mm_and_si128(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kFirstBytes.v + 16 - (n < 16 ? n : 16))));
    return _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8));
}

// The low bytes of sixteen source units from s, two to a unit, the first of each pair high.
inline __m128i PackPairs16(const unichar* s) {
    const __m128i lm = _mm_set1_epi16(0xFF);
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    const __m128i bytes = _mm_packus_epi16(_mm_and_si128(a, lm), _mm_and_si128(b, lm));
    return _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8));
}

inline void Copy8(unichar* d, const unichar* s) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
}

inline void Copy16(unichar* d, const unichar* s) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8)));
}

// Where the separate-buffer compressor stands after a run: units written, source units
// written, and what comes next (go on in this chunk, stop at `at`, or new masks from `at`).
struct Step {
    uint32_t o, done, at;
    enum { kGoOn, kStop, kRemask } next;
};

// The run starting at s of a group of any length (k: its mask word, at: its bit) after the
// literals from `done`, with every room test: the rarer runs, kept apart so that the usual
// ones keep their registers. A group still open at the last mask word is written in runs of
// 255 while they stay whole; the rest waits for fresh masks.
__attribute__((noinline)) Step CompressGroup(unichar* dst, uint32_t room, const unichar* src, const uint64_t* ends,
                                             uint32_t words, uint32_t k, uint32_t at, uint32_t s, uint32_t done,
                                             uint32_t o, uint32_t chunkStart) {
    const uint32_t lit = s - done;
    uint32_t g;
    bool open = false;
    if (const uint64_t e = ends[k] >> at; e != 0) {
        g = uint32_t(__builtin_ctzll(e)) + 1;
    } else {
        uint32_t j = k + 1;
        g = 64 - at;
        while (j < words && ends[j] == 0) {
            g += 64;
            ++j;
        }
        if (j < words)
            g += uint32_t(__builtin_ctzll(ends[j])) + 1;
        else
            open = true;
    }
    const uint32_t first = g < kMaxRun ? g : kMaxRun;
    if (room - o < lit + 16 + 2 + (first + 15) / 16 * 8) return {o, done, done, Step::kStop};
    Copy16(dst + o, src + done);
    for (uint32_t i = 16; i < lit; i += 16) Copy16(dst + o + i, src + done + i);
    o += lit;
    while (g >= (open ? kMaxRun : kMinRun)) {
        const uint32_t n = g < kMaxRun ? g : kMaxRun;
        if (room - o < 2 + (n + 15) / 16 * 8) return {o, s, s, Step::kStop};
        dst[o] = kMarker;
        dst[o + 1] = unichar((src[s] & 0xFF00) | n);
        for (uint32_t i = 0; i < n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + 2 + i / 2), PackLows16(src + s + i, n - i));
        o += 2 + (n + 1) / 2;
        s += n;
        g -= n;
    }
    // What is left of the group (fewer than six) goes with the next literals.
    if (open) return {o, s, s, s == chunkStart ? Step::kStop : Step::kRemask};
    return {o, s, s, Step::kGoOn};
}

// The separate-buffer compressor from run to run, while the units read stay sixteen before the
// terminator. A few thousand units at a time get bit masks of their group ends and of the
// starts of groups of six or more; the walk goes from run start to run start on those bits
// alone (no load on the way from one run to the next), copying what lies between as literals
// in whole blocks: in word-based text short literal groups and runs alternate with no
// pattern, so nothing branches per group. Stops at a group start, or after a run of 255,
// wherever room or source may run short; the careful compressor goes on from there. Returns
// the source units consumed, *outUnits the units written.
uint32_t CompressRuns(unichar* dst, uint32_t room, const unichar* src, uint32_t end, uint32_t* outUnits) {
    constexpr uint32_t kWords = 64;
    uint64_t ends[kWords];
    uint32_t p = 0, o = 0;
    for (;;) {
        const uint32_t base = p & ~63u;
        if (end < base + 16 + 128) break;
        const uint32_t words = (end - 16 - base) / 64 < kWords ? (end - 16 - base) / 64 : kWords;
        for (uint32_t k = 0; k < words; ++k) ends[k] = GroupEnds64(src + base + 64 * k);
        const uint32_t chunkStart = p;
        uint32_t done = p;  // source units before it are written
        uint64_t prevSix = 0;
        for (uint32_t k = 0; k + 1 < words; ++k) {
            // Bit j: units j..j+5 share their high byte; a run starts where the one before doesn't.
            const uint64_t s0 = ~ends[k], s1 = ~ends[k + 1];
            uint64_t six = s0;
            six &= (s0 >> 1) | (s1 << 63);
            six &= (s0 >> 2) | (s1 << 62);
            six &= (s0 >> 3) | (s1 << 61);
            six &= (s0 >> 4) | (s1 << 60);
            uint64_t starts = six & ~((six << 1) | (prevSix >> 63));
            prevSix = six;
            if (k == 0) {  // the first unit counts as a start; nothing before it
                const uint32_t off = p - base;
                starts = (starts | (six & (uint64_t(1) << off))) & (~uint64_t(0) << off);
            }
            // Output never grows faster than the source it stands for, so when room holds the rest
            // of this word's source from `done` on (plus what a run writes past its end), no run
            // starting in the word needs its own room test.
            const uint32_t wordBase = base + 64 * k;
            const uint64_t wordEnds = ends[k], nextEnds = ends[k + 1];
            const bool roomy = done <= wordBase + 64 && room - o >= wordBase + 64 - done + 26;
            while (starts != 0) {
                const uint32_t at = uint32_t(__builtin_ctzll(starts));
                starts &= starts - 1;
                const uint32_t s = wordBase + at;
                // The common run: words of one script. The group ends from s on, this word's and
                // the next's, so that a group reaching into the next word costs nothing more.
                const uint64_t e = (wordEnds >> at) | ((nextEnds << 1) << (63 - at));
                const uint32_t g = uint32_t(__builtin_ctzll(e | (uint64_t(1) << 16))) + 1;
                if (roomy && g <= 16) {
                    const uint32_t lit = s - done;
                    Copy8(dst + o, src + done);  // mostly a space or two between words
                    for (uint32_t i = 8; i < lit; i += 8) Copy8(dst + o + i, src + done + i);
                    o += lit;
                    const uint32_t head = uint32_t(kMarker) | (uint32_t((src[s] & 0xFF00) | g) << 16);
                    __builtin_memcpy(dst + o, &head, 4);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + 2), PackPairs16(src + s));
                    // An odd run's last unit has a low byte of 0 (little-endian: its first byte);
                    // after an even one this is the next unit, written later.
                    reinterpret_cast<uint8_t*>(dst + o + 2 + g / 2)[0] = 0;
                    o += 2 + (g + 1) / 2;
                    done = s + g;
                    continue;
                }
                const Step st = CompressGroup(dst, room, src, ends, words, k, at, s, done, o, chunkStart);
                o = st.o;
                done = st.done;
                p = st.at;
                if (st.next == Step::kStop) goto out;
                if (st.next == Step::kRemask) goto next;
            }
        }
        {
            // Every run starting before the last mask word is written: the rest up to there is literal.
            const uint32_t tail = base + 64 * (words - 1);
            if (done < tail) {
                const uint32_t lit = tail - done;
                if (room - o < lit + 16) {
                    p = done;
                    goto out;
                }
                for (uint32_t i = 0; i < lit; i += 16) Copy16(dst + o + i, src + done + i);
                o += lit;
                done = tail;
            }
            p = done;
        }
    next:;
    }
out:
    *outUnits = o;
    return p;
}

inline bool SameBlock(unichar a, unichar b) { return ((a ^ b) & 0xFF00) == 0; }

// The shared compressor. In place (dst == src) every unit of a run is read before the units that
// replace it are written; the output never overtakes the input because a run of N >= 6 takes
// 2 + ceil(N/2) < N + 1 units. `room` counts units usable before the terminator slot.
// Returns the units written with the terminator, or -1 with *stop at the failing source unit.
int32_t Compress(unichar* dst, uint32_t room, const unichar* src, const unichar** stop) {
    const uint32_t end = FindEndOrMarker(src);
    if (src[end] == kMarker) {
        *stop = src + end;
        return -1;
    }
    const bool inPlace = dst == src;
    uint32_t p = 0, o = 0;
    if (!inPlace) p = CompressRuns(dst, room, src, end, &o);
    while (p < end) {
        // Groups found eight units at a time while sixteen units can be read: whole literal
        // groups of fewer than six, or one run of 6 to 16 units packed at once. Longer runs and
        // the last units go the careful way below.
        while (p + 16 <= end) {
            const int m = SameBlockMask(src + p);
            if ((m & 0x1F) != 0x1F) {
                if (room - o < 8) break;
                const uint32_t k = kLiteralPrefix.v[m];
                if (!inPlace) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p)));
                } else if (o != p) {
                    for (uint32_t i = 0; i < k; ++i) dst[o + i] = src[p + i];
                }
                // Text of one script mostly gives eight: a predicted constant step keeps the next
                // group test off the table-load chain.
                if (k == 8) {
                    o += 8;
                    p += 8;
                } else {
                    o += k;
                    p += k;
                }
                continue;
            }
            uint32_t n;
            if (m != 0xFF) {
                n = uint32_t(__builtin_ctz(~m)) + 1;
            } else {
                const int m2 = SameBlockMask(src + p + 8);
                if (m2 == 0xFF) break;
                n = 9 + uint32_t(__builtin_ctz(~m2));
            }
            const uint32_t packedUnits = (n + 1) / 2;
            if (room - o < 2 + packedUnits) {
                *stop = src + p;
                return -1;
            }
            const __m128i lm = _mm_set1_epi16(0xFF);
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + p + 8));
            __m128i bytes = _mm_packus_epi16(_mm_and_si128(a, lm), _mm_and_si128(b, lm));
            const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            bytes = _mm_and_si128(bytes, _mm_cmpgt_epi8(_mm_set1_epi8(char(n)), index));  // odd: last low byte 0
            const __m128i packed = _mm_or_si128(_mm_slli_epi16(bytes, 8), _mm_srli_epi16(bytes, 8));
            const unichar head = src[p];
            if (!inPlace && room - o >= 10) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + 2), packed);
            } else {  // in place only the run's own units may be written
                unichar tmp[8];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(tmp), packed);
                for (uint32_t i = 0; i < packedUnits; ++i) dst[o + 2 + i] = tmp[i];
            }
            dst[o] = kMarker;
            dst[o + 1] = unichar((head & 0xFF00) | n);
            o += 2 + packedUnits;
            p += n;
        }
        if (p == end) break;
        const unichar head = src[p];
        uint32_t k = 1;
        while (k < kMinRun && p + k < end && SameBlock(src[p + k], head)) ++k;
        if (k < kMinRun || p + kMinRun == end) {
            if (room - o < k) {
                *stop = src + p + (room - o);
                return -1;
            }
            if (!inPlace || o != p)
                for (uint32_t i = 0; i < k; ++i) dst[o + i] = src[p + i];
            o += k;
            p += k;
            continue;
        }
        // A run: marker, header, three packed units of the first six, then one unit per pair.
        if (room - o < 5) {
            *stop = src + p;
            return -1;
        }
        const unichar* runStart = src + p;
        unichar six[kMinRun];
        for (uint32_t i = 0; i < kMinRun; ++i) six[i] = src[p + i];
        const uint32_t header = o + 1;
        dst[o] = kMarker;
        dst[o + 2] = unichar(((six[0] & 0xFF) << 8) | (six[1] & 0xFF));
        dst[o + 3] = unichar(((six[2] & 0xFF) << 8) | (six[3] & 0xFF));
        dst[o + 4] = unichar(((six[4] & 0xFF) << 8) | (six[5] & 0xFF));
        o += 5;
        p += kMinRun;
        uint32_t n = kMinRun;
        const __m128i high = _mm_set1_epi16(int16_t(head & 0xFF00));
        while (n + 16 <= kMaxRun && p + 16 <= end && room - o >= 8 && PackRun16(src + p, high, dst + o)) {
            n += 16;
            p += 16;
            o += 8;
        }
        while (n < kMaxRun && p < end && SameBlock(src[p], head)) {
            const unichar first = src[p];
            const bool pair = n + 1 < kMaxRun && p + 1 < end && SameBlock(src[p + 1], head);
            const unichar second = pair ? src[p + 1] : 0;
            if (room == o) {
                *stop = runStart;
                return -1;
            }
            dst[o++] = unichar(((first & 0xFF) << 8) | (pair ? (second & 0xFF) : 0));
            p += pair ? 2 : 1;
            n += pair ? 2 : 1;
        }
        dst[header] = unichar((head & 0xFF00) | n);
    }
    dst[o] = 0;
    return int32_t(o + 1);
}


// Literals up to the next 0 or 0xFFFF unit, eight at a time; returns how many were copied.
ORV_NO_ASAN uint32_t CopyLiterals8(const unichar* p, unichar* o, uint32_t max) {
    uint32_t i = 0;
    const __m128i zero = _mm_setzero_si128(), marker = _mm_set1_epi16(-1);
    while (i + 8 <= max && PageSafe(p + i)) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), v);
        if (const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, zero), _mm_cmpeq_epi16(v, marker))))
            return i + uint32_t(__builtin_ctz(m)) / 2;
        i += 8;
    }
    return i;
}

// Eight packed units to sixteen characters of block `high`; false (nothing counted) when one
// of them would be U+0000 or U+FFFF, which the careful path then reports.
ORV_NO_ASAN bool ExpandRun16(const unichar* p, uint32_t high, unichar* o) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i bytes = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));  // l0 l1 l2 ...
    if (high == 0x0000 || high == 0xFF00) {
        const __m128i bad = _mm_set1_epi8(char(high >> 8));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, bad))) return false;
    }
    const __m128i h = _mm_set1_epi8(char(high >> 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, h));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, h));
    return true;
}

// A run of at most sixteen at once in a block other than 0x00 and 0xFF (h: its high byte in
// every unit), where every unit it gives is allowed: the packed units past the run are read
// (inside the page) but not counted.
ORV_NO_ASAN void ExpandShortRunOf(const unichar* p, __m128i h, unichar* o) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i first = _mm_or_si128(_mm_srli_epi16(v, 8), h);
    const __m128i second = _mm_or_si128(_mm_and_si128(v, _mm_set1_epi16(0xFF)), h);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi16(first, second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi16(first, second));
}

// A whole run of at most sixteen at once: the packed units past the run are read (inside the
// page) but neither checked nor counted.
ORV_NO_ASAN bool ExpandShortRun(const unichar* p, uint32_t high, uint32_t n, unichar* o) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i bytes = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    if (high == 0x0000 || high == 0xFF00) {
        const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        const __m128i inRun = _mm_cmpgt_epi8(_mm_set1_epi8(char(n)), index);
        const __m128i bad = _mm_and_si128(inRun, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(high >> 8))));
        if (_mm_movemask_epi8(bad)) return false;
    }
    const __m128i h = _mm_set1_epi8(char(high >> 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(bytes, h));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(bytes, h));
    return true;
}

// n units from s to d, eight at a time where a load stays inside its page; may write up to
// seven units past d + n.
ORV_NO_ASAN void CopyUnits(unichar* d, const unichar* s, uint32_t n) {
    for (uint32_t i = 0; i < n; i += 8) {
        if (PageSafe(s + i)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        } else {
            for (uint32_t j = i; j < n && j < i + 8; ++j) d[j] = s[j];
        }
    }
}

// Where an expansion walk stands: the next item, the units written, whether to go on.
struct Walk {
    const unichar* p;
    uint32_t o;
    bool more;
};

// The item at marker or terminator c after the literals from p, any length, with every room
// and page test: the rarer items, kept apart so that the usual ones keep their registers.
ORV_NO_ASAN __attribute__((noinline)) Walk ExpandItem(const unichar* p, const unichar* c, unichar* dst,
                                                      uint32_t o, uint32_t room) {
    const uint32_t lit = uint32_t(c - p);
    if (room - o < lit + 16) return {p, o, false};
    CopyUnits(dst + o, p, lit);
    o += lit;
    if (*c == 0) return {c, o, false};  // the terminator: its header slot may lie past the string
    const unichar header = c[1];
    const uint32_t n = header & 0xFF, high = header & 0xFF00;
    if (n < kMinRun) return {c, o, false};
    if (n <= 16) {
        if (!PageSafe(c + 2) || !ExpandShortRun(c + 2, high, n, dst + o)) return {c, o, false};
    } else {  // a long run; undone for the careful loop if a part fails
        if (room - o < n + 16) return {c, o, false};
        const unichar* q = c + 2;
        uint32_t i = 0;
        for (; i + 16 <= n; i += 16, q += 8)
            if (!PageSafe(q) || !ExpandRun16(q, high, dst + o + i)) return {c, o, false};
        if (i < n && (!PageSafe(q) || !ExpandShortRun(q, high, n - i, dst + o + i))) return {c, o, false};
    }
    return {c + 2 + (n + 1) / 2, o + n, true};
}

// The items of one block from its stop bits, advancing p and o; false where the careful loop
// takes over. Without kTest, room and page are known to hold for every usual item.
template <bool kTest>
ORV_NO_ASAN bool WalkBlock(const unichar* block, uint64_t stops, const unichar*& p, unichar* dst, uint32_t& o,
                           uint32_t room, uint32_t& lastHigh, __m128i& h) {
    do {
        const unichar* c = block + __builtin_ctzll(stops);
        stops &= stops - 1;
        if (c < p) continue;  // inside the packed units of the run before
        const uint32_t lit = uint32_t(c - p);
        // The usual item: a gap, then a run of one word in a block other than 0x00 and 0xFF
        // (where every unit it gives is allowed). The gap goes sixteen units at a time: its
        // loads end before c + 16, which with the eight packed units from c + 2 stays in c's
        // page, and those from p on lie in pages of the string. Tested item by item, the gap
        // is at most sixteen (c - 16 to c + 16 inside c's page).
        if ((!kTest || lit <= 16) && *c != 0 &&
            (!kTest || (room - o >= lit + 32 && ((reinterpret_cast<uintptr_t>(c) - 32) & 4095) <= 4096 - 64))) {
            const unichar header = c[1];
            const uint32_t n = header & 0xFF, high = header & 0xFF00;
            // Runs in a row mostly share their block: its test and spread over a register are
            // made when it changes (lastHigh starts at 0x0000, which never passes).
            if (n - kMinRun <= 16 - kMinRun && (high == lastHigh || ((high + 0x100) & 0xFE00) != 0)) {
                if (high != lastHigh) {
                    lastHigh = high;
                    h = _mm_set1_epi16(int16_t(high));
                }
                Copy16(dst + o, p);
                for (uint32_t i = 16; i < lit; i += 16) Copy16(dst + o + i, p + i);
                o += lit;
                ExpandShortRunOf(c + 2, h, dst + o);
                o += n;
                p = c + 2 + (n + 1) / 2;
                continue;
            }
        }
        const Walk w = ExpandItem(p, c, dst, o, room);
        p = w.p;
        o = w.o;
        if (!w.more) return false;
    } while (stops != 0);
    return true;
}

// Expands whole items from p while room lasts. The 0 and 0xFFFF units of each aligned block of
// 64 (which never crosses a page; only blocks that start inside the string) are found at once;
// a run's packed units may hold such units too and are skipped by position. The walk goes from
// marker to marker on those bits, copying what lies between as literals (a gap may reach back
// into the blocks before), so the literal-or-run choice costs no branch of its own. Returns the
// item where the careful loop takes over (the terminator, a malformed run, a block starting
// before the string, or too little room).
ORV_NO_ASAN __attribute__((noinline)) Walk ExpandItems(const unichar* origin, const unichar* p, unichar* dst,
                                                       uint32_t room, uint32_t o) {
    if ((reinterpret_cast<uintptr_t>(p) & 1) != 0) return {p, o, false};
    const __m128i zero = _mm_setzero_si128(), marker = _mm_set1_epi16(-1);
    const unichar* block = reinterpret_cast<const unichar*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(127));
    if (block < origin) return {p, o, false};  // nothing before the caller's string is read
    uint32_t lastHigh = 0;
    __m128i h = _mm_setzero_si128();
    for (;;) {
        uint64_t stops = 0;
        __m128i v[8];
        for (int i = 0; i < 8; i += 2) {
            v[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * i));
            v[i + 1] = _mm_load_si128(reinterpret_cast<const __m128i*>(block + 8 * i + 8));
            const __m128i sa = _mm_or_si128(_mm_cmpeq_epi16(v[i], zero), _mm_cmpeq_epi16(v[i], marker));
            const __m128i sb = _mm_or_si128(_mm_cmpeq_epi16(v[i + 1], zero), _mm_cmpeq_epi16(v[i + 1], marker));
            stops |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_packs_epi16(sa, sb)))) << (8 * i);
        }
        if (stops == 0 && p == block && room - o >= 64) {  // a block of literals only
            for (int i = 0; i < 8; ++i) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + o + 8 * i), v[i]);
            o += 64;
            p += 64;
            block += 64;
            continue;
        }
        const ptrdiff_t skip = p - block;  // below 64
        stops &= ~uint64_t(0) << (skip > 0 ? skip : 0);
        if (stops == 0) {  // literals to the block's end
            const uint32_t lit = uint32_t(block + 64 - p);
            if (room - o < lit + 8) return {p, o, false};
            CopyUnits(dst + o, p, lit);
            o += lit;
            p = block + 64;
            block += 64;
            continue;
        }
        // Output grows at most twice as fast as the compressed units it comes from: with room for
        // twice what is left of the block from p on, and what one item writes past its end, no
        // item of a short run and a short gap needs its own room test.
        const bool roomy = room - o >= 2 * uint32_t(block + 64 - p) + 64;
        // Likewise every load of the usual item up to sixteen units past the block's end stays
        // in the block's page unless the block is near the page's ends (sixteen units before
        // the block: a short gap from the block before); there each item tests its own loads.
        const bool inPage = ((reinterpret_cast<uintptr_t>(block) - 32) & 4095) <= 4096 - 192;
        if (roomy && inPage) {
            if (!WalkBlock<false>(block, stops, p, dst, o, room, lastHigh, h)) return {p, o, false};
        } else {
            if (!WalkBlock<true>(block, stops, p, dst, o, room, lastHigh, h)) return {p, o, false};
        }
        // The next block holds p, or follows this one when the gap after the last run is open.
        const unichar* next = reinterpret_cast<const unichar*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(127));
        block = next > block + 64 ? next : block + 64;
    }
}

}  // namespace

ORV_API int32_t unicmprs_strCompress(unichar* dst, int32_t dstSize, const unichar* src,
                                     const unichar** errPos) {
    const unichar* stop = src;
    int32_t r = -1;
    if (dstSize >= 1) r = Compress(dst, uint32_t(dstSize) - 1, src, &stop);
    if (r < 0 && errPos) *errPos = stop;
    return r;
}

ORV_API uint32_t unicmprs_strCompressInPlace(unichar* src, unichar** errPos) {
    const unichar* stop = src;
    // The result is never longer than the source, so room is never the limit.
    int32_t r = Compress(src, 0xFFFFFFFFu, src, &stop);
    if (r < 0) {
        if (errPos) *errPos = const_cast<unichar*>(stop);
        return 0xFFFFFFFFu;
    }
    return uint32_t(r);
}

// Walks the compressed form. A header of 0 is the string's terminator met where a header should
// be; a run shorter than six, or one that yields 0xFFFF or U+0000 (a terminator inside a run of
// block 0x00), was not made by our compressors and stops the walk.
ORV_API int32_t unicmprs_strExpand(unichar* dst, int32_t dstSize, const unichar* src,
                                   const unichar** errPos) {
    if (dstSize < 1) {
        if (errPos) *errPos = src;
        return -2;
    }
    const uint32_t room = uint32_t(dstSize) - 1;
    uint32_t o = 0;
    const unichar* p = src;
    int32_t r = 0;
    for (;;) {
        if (room - o >= 64) {
            const Walk w = ExpandItems(src, p, dst, room, o);
            p = w.p;
            o = w.o;
        }
        const unichar u = *p;
        if (u == 0) break;
        if (u != kMarker) {
            if (o == room) {
                r = -2;
                break;
            }
            const uint32_t k = CopyLiterals8(p, dst + o, room - o);
            if (k != 0) {
                o += k;
                p += k;
                continue;
            }
            dst[o++] = u;
            ++p;
            continue;
        }
        const unichar header = p[1];
        const uint32_t n = header & 0xFF;
        const unichar high = unichar(header & 0xFF00);
        if (n < kMinRun) {
            r = -1;
            break;
        }
        p += 2;
        if (n <= 16 && room - o >= 16 && PageSafe(p) && ExpandShortRun(p, high, n, dst + o)) {
            o += n;
            p += (n + 1) / 2;
            continue;
        }
        uint32_t i = 0;
        while (i + 16 <= n && room - o >= 16 && PageSafe(p) && ExpandRun16(p, high, dst + o)) {
            i += 16;
            p += 8;
            o += 16;
        }
        for (; i < n; i += 2) {
            const unichar packed = *p;
            const unichar a = unichar(high | (packed >> 8));
            if (o == room) {
                r = -2;
                break;
            }
            if (a == kMarker || a == 0) {
                r = -1;
                break;
            }
            dst[o++] = a;
            if (i + 1 < n) {
                const unichar b = unichar(high | (packed & 0xFF));
                if (o == room) {
                    r = -2;
                    break;
                }
                if (b == kMarker || b == 0) {
                    r = -1;
                    break;
                }
                dst[o++] = b;
            }
            ++p;
        }
        if (r < 0) break;
    }
    dst[o] = 0;
    if (r < 0) {
        if (errPos) *errPos = p;
        return r;
    }
    return int32_t(o + 1);
}

ORV_API int32_t unicmprs_strLength(const unichar* src) {
    uint32_t n = 1;
    for (const unichar* p = src; *p != 0;) {
        if (*p != kMarker) {
            ++n;
            ++p;
            continue;
        }
        const uint32_t count = p[1] & 0xFF;
        if (count == 0) break;
        const bool block0 = (p[1] & 0xFF00) == 0;
        p += 2;
        // In block 0x00 a zero byte inside a run can only be the terminator: stop there.
        uint32_t i = 0;
        for (; i < count; i += 2, ++p) {
            if (block0 && ((*p >> 8) == 0 || (i + 1 < count && (*p & 0xFF) == 0))) break;
        }
        n += i < count ? i : count;
        if (i < count) break;
    }
    return int32_t(n);
}

ORV_API int32_t unicmprs_strIsCompressed(const unichar* src) {
    for (const unichar* p = src; *p != 0; ++p)
        if (*p == kMarker) return 1;
    return 0;
}
