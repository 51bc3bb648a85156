// The four normalization forms in one pass: decomposition, canonical ordering and composition in
// place in the caller's buffer, with a copy path for runs that a form leaves as they are.
#include "ctype/normalize.h"

#include <string.h>

#include <iterator>

#include "ctype/kernels/norm_span.h"
#include "ctype/norm_tables.h"

namespace orv {

namespace {

inline bool IsHigh(unichar u) { return (u & 0xFC00u) == 0xD800u; }
inline bool IsLow(unichar u) { return (u & 0xFC00u) == 0xDC00u; }

// Where the decomposition of the character at src (a pair when a low surrogate follows inside
// the source) lies: its units from offset in the pool of table, 0 when the character stays as it
// is; taken is the number of source units of the character. Hangul syllables are left to the
// caller.
struct Decomposition {
    const NormDecompTable* table;
    uint16_t offset;
    int32_t taken;
};

inline Decomposition LookUp(const unichar* src, const unichar* end, bool compat) {
    const unichar u = src[0];
    if (IsHigh(u) && src + 1 < end && IsLow(src[1])) {
        const unsigned hi = u & 0x3FFu, lo = src[1] & 0x3FFu;
        if (compat) {
            if (uint16_t off = DecompOfPair(kNormCompat, hi, lo)) return {&kNormCompat, off, 2};
        }
        return {&kNormCanonical, DecompOfPair(kNormCanonical, hi, lo), 2};
    }
    // the quick-copy byte tells which tables have an entry
    const uint8_t q = NormQuickByte(u);
    if (compat && (q & kQuickHasCompat)) return {&kNormCompat, DecompOfUnit(kNormCompat, u), 1};
    if (q & kQuickHasCanonical) return {&kNormCanonical, DecompOfUnit(kNormCanonical, u), 1};
    return {&kNormCanonical, 0, 1};
}

// Writes the decomposition of the character at src into out; returns the source units taken.
int32_t Decompose(const unichar* src, const unichar* end, unichar out[19], bool compat) {
    const unichar u = src[0];
    if (u == 0) {
        out[0] = 0;
        return 1;
    }
    if (IsHangulSyllable(u)) {
        unictfrm_DecomposeHangul(u, out);
        return 1;
    }
    const Decomposition d = LookUp(src, end, compat);
    if (!d.offset) {
        out[0] = u;
        if (d.taken == 2) out[1] = src[1];
        out[d.taken] = 0;
        return d.taken;
    }
    const unichar* units = d.table->pool + d.offset;
    int32_t n = 0;
    while ((out[n] = units[n]) != 0) ++n;
    return d.taken;
}

// Composes the marks after the starter at out[starter] into it. Returns the new length and sets
// *lastClass to the class of the last character kept (0 when only the starter is left).
int32_t ComposeAfter(unichar* out, int32_t starter, int32_t len, uint8_t* lastClass) {
    if (starter < 0 || starter >= len - 1 || IsHigh(out[starter])) {
        return len;  // nothing after it, or a supplementary starter, which never composes
    }
    unichar st = out[starter];
    int32_t w = starter + 1;
    uint8_t last = 0;
    for (int32_t r = starter + 1; r < len;) {
        unichar u = out[r];
        if (IsHigh(u) && r + 1 < len && IsLow(out[r + 1])) {
            last = CccOfPair(u & 0x3FFu, out[r + 1] & 0x3FFu);
            out[w++] = u;
            out[w++] = out[r + 1];
            r += 2;
            continue;
        }
        uint8_t k = CccOfUnit(u);
        unichar comp = unictfrm_ComposePair(st, u);
        if (comp && (last < k || last == 0)) {
            st = comp;
        } else {
            out[w++] = u;
            last = k;
        }
        ++r;
    }
    out[starter] = st;
    *lastClass = last;
    return w;
}

// Output state of the core: the last starter's index (-1 none) and the last character's class.
struct Output {
    unichar* dst;
    int32_t size;
    int32_t len;
    int32_t starter;
    uint8_t lastClass;
};

// What placing a character did.
enum class Placed { kNoRoom, kComposed, kAppended };

// Places one character (1 or 2 units) of class k. A starter first composes what it can, so that
// it needs room only when it stays a unit of its own.
inline Placed Put(Output& o, unichar c0, unichar c1, int32_t n, uint8_t k, bool compose) {
    if (k != 0) {
        if (o.len + n > o.size) return Placed::kNoRoom;
        int32_t pos = o.len;
        if (o.lastClass > k) {
            // canonical ordering: pass back over the characters of a higher class
            while (pos > 0) {
                int32_t p = pos - 1;
                unichar u = o.dst[p];
                uint8_t cls;
                if (IsLow(u) && p > 0 && IsHigh(o.dst[p - 1])) {
                    cls = CccOfPair(o.dst[p - 1] & 0x3FFu, u & 0x3FFu);
                    --p;
                } else {
                    cls = CccOfUnit(u);
                }
                if (cls <= k) break;
                pos = p;
            }
            memmove(o.dst + pos + n, o.dst + pos, size_t(o.len - pos) * sizeof(unichar));
        } else {
            o.lastClass = k;
        }
        o.dst[pos] = c0;
        if (n == 2) o.dst[pos + 1] = c1;
        o.len += n;
        return Placed::kAppended;
    }
    if (compose && o.len > 0) {
        if (o.lastClass != 0) o.len = ComposeAfter(o.dst, o.starter, o.len, &o.lastClass);
        // a starter composes with the last one when nothing is left between them
        if (o.lastClass == 0 && n == 1 && o.starter == o.len - 1) {
            unichar last = o.dst[o.len - 1];
            unichar comp = unictfrm_ComposePair(last, c0);
            if (!comp) comp = unictfrm_ComposeHangul(last, c0);
            if (comp) {
                o.dst[o.len - 1] = comp;
                return Placed::kComposed;
            }
        }
    }
    if (o.len + n > o.size) return Placed::kNoRoom;
    o.starter = o.len;
    o.dst[o.len] = c0;
    if (n == 2) o.dst[o.len + 1] = c1;
    o.len += n;
    o.lastClass = 0;
    return Placed::kAppended;
}

// Places the first character of the source character at source index i. Composing, a starter
// that stays a unit of its own is a final point; one that has no room is too, having composed
// what it could.
inline bool PlaceFirst(Output& o, unichar c0, unichar c1, int32_t n, uint8_t k, int32_t i, int32_t& stableOut,
                       int32_t& stableSrc, bool compose) {
    const Placed placed = Put(o, c0, c1, n, k, compose);
    if (compose && k == 0 && placed != Placed::kComposed) {
        stableOut = placed == Placed::kNoRoom ? o.len : o.len - n;
        stableSrc = i;
    }
    return placed != Placed::kNoRoom;
}

template <int kShift>
inline uint8_t QuickOf(unichar u) {
    constexpr int mask = kShift == kQuickShiftNFD || kShift == kQuickShiftNFKD ? 1 : 3;
    return (NormQuickByte(u) >> kShift) & mask;
}

template <int kCount>
NormSpanFn PickSpan() {
#if ORV_X86_KERNELS
    if (CpuHas(kCpuAvx2)) return NormSpanAvx2<kCount>;
    if (CpuHas(kCpuSse2)) return NormSpanSse2<kCount>;
#endif
#if ORV_NEON_KERNELS
    if (CpuHas(kCpuNeon)) return NormSpanNeon<kCount>;
#endif
    return NormSpanPortable;
}

template <int kCount>
NormMaskFn PickMask() {
#if ORV_X86_KERNELS
    if (CpuHas(kCpuSse2)) return NormMaskSse2<kCount>;
#endif
#if ORV_NEON_KERNELS
    if (CpuHas(kCpuNeon)) return NormMaskNeon<kCount>;
#endif
    return NormMaskPortable;
}

// The block kernel for kCount ranges, chosen on first use, so that no order of static
// initialisation matters.
template <int kCount>
NormSpanFn Span() {
    static const NormSpanFn span = PickSpan<kCount>();
    return span;
}

// The copy path of a form: the ranges of units that its blocks of eight copy and the kernel for
// their count, and the first two of them, which the mask tests. The mask serves the short runs
// of accented Latin between the units that change, which lie in the first two; the runs of the
// other scripts are long and go by blocks.
struct CopyPath {
    NormUnitRanges ranges;
    NormUnitRanges maskRanges;
    NormSpanFn span;
    NormMaskFn mask;
};

constexpr int32_t kMaskRanges = 2;

NormSpanFn SpanOf(int32_t count) {
    switch (count) {
        case 1: return PickSpan<1>();
        case 2: return PickSpan<2>();
        case 3: return PickSpan<3>();
        case 4: return PickSpan<4>();
        case 5: return PickSpan<5>();
        case 6: return PickSpan<6>();
        case 7: return PickSpan<7>();
        default: return PickSpan<8>();
    }
}

// Letters of the scripts whose runs of units the blocks copy, beyond the first two ranges.
// Composing: CJK (with Hangul, which these forms leave as it stands), Greek, Cyrillic, Vietnamese
// (in Latin Extended Additional), hiragana and katakana. Decomposing: CJK and the Russian
// letters, which the two that decompose (U+0439, U+0451) split into two runs.
constexpr unichar kComposingLetters[] = {0x4E00, 0xAC00, 0x03B1, 0x0430, 0x1EA1, 0x3042, 0x30A2};
constexpr unichar kDecomposingLetters[] = {0x4E00, 0x0430, 0x043A};

// The ranges are 1..below-1 and the form's second run, which copy whatever stands around them,
// then the whole run of units that the table copies around each letter above that they leave
// out, while there is room for it. Composing, all but the first two may hold composites a mark
// after them composes with: the table's look at the unit after the blocks still decides those.
template <int kShift>
CopyPath MakeCopyPath(int32_t form, bool compose) {
    const unichar below = kNormQuickBelow[form];
    const unichar* run = kNormQuickRun[form];
    unichar first[kNormRanges] = {1, run[0]};
    unichar span[kNormRanges] = {unichar(below - 2), unichar(run[1] - run[0] - 1)};
    int32_t count = kMaskRanges;
    const auto copies = [](unsigned u) {
        return u > 0 && u < 0x10000u && (u & 0xF800u) != 0xD800u && QuickOf<kShift>(unichar(u)) != 0;
    };
    const auto covered = [&](unsigned u) {
        for (int32_t k = 0; k < count; ++k)
            if (u - first[k] <= span[k]) return true;
        return false;
    };
    const unichar* letters = compose ? kComposingLetters : kDecomposingLetters;
    const size_t letterCount = compose ? std::size(kComposingLetters) : std::size(kDecomposingLetters);
    for (size_t l = 0; l < letterCount && count < kNormRanges; ++l) {
        const unsigned letter = letters[l];
        if (!copies(letter) || covered(letter)) continue;
        unsigned lo = letter, hi = letter;
        while (copies(lo - 1) && !covered(lo - 1)) --lo;
        while (copies(hi + 1) && !covered(hi + 1)) ++hi;
        first[count] = unichar(lo);
        span[count] = unichar(hi - lo);
        ++count;
    }
    return {MakeNormRanges(first, span, count), MakeNormRanges(first, span, kMaskRanges), SpanOf(count),
            PickMask<kMaskRanges>()};
}

// Which units after a point lie in the copy path's ranges, one bit per unit, for up to
// kNormMaskUnits units from base: runs are ~13 units in accented text, so one look serves several.
struct RangeMask {
    uint64_t bits = 0;
    int32_t base = 0, width = 0;
};

// Blocks of four looked up in the table between two tries of the blocks of eight: a try that
// finds no block at all (text outside the ranges, such as kana in the decomposing forms)
// doubles the count, up to the largest, so that such text pays for few vain tries; a try that
// finds blocks starts again from the smallest.
constexpr int kFewestTableBlocks = 4, kMostTableBlocks = 8;

// Copies the units from src[j] on that the form leaves as they stand, to out (which stands for
// src[i]) and up to limit, by blocks of eight in the ranges and blocks of four through the table;
// returns the index after the last one copied. With tableFirst (src[j] lies outside the ranges
// that the mask tests) the table comes first: most such runs are short, and a long one meets
// the blocks of eight after it.
template <int kShift>
int32_t CopyBlocks(const unichar* src, int32_t i, int32_t j, int32_t limit, unichar* out, const CopyPath& path,
                   bool tableFirst) {
    int tableBlocks = kFewestTableBlocks;
    while (j + 4 <= limit) {
        if (tableFirst) {
            tableFirst = false;
        } else if (j + 8 <= limit) {
            const int32_t spanned = path.span(src + j, limit - j, out + (j - i), path.ranges);
            j += spanned;
            tableBlocks = spanned ? kFewestTableBlocks
                                  : (tableBlocks < kMostTableBlocks ? 2 * tableBlocks : kMostTableBlocks);
        }
        for (int blocks = 0; blocks < tableBlocks && j + 4 <= limit; ++blocks) {
            // all four are stored, and the first one that does not copy ends the run
            const unichar u0 = src[j], u1 = src[j + 1], u2 = src[j + 2], u3 = src[j + 3];
            const unsigned m = unsigned(QuickOf<kShift>(u0) != 0) | unsigned(QuickOf<kShift>(u1) != 0) << 1 |
                               unsigned(QuickOf<kShift>(u2) != 0) << 2 | unsigned(QuickOf<kShift>(u3) != 0) << 3;
            unichar* w = out + (j - i);
            w[0] = u0;
            w[1] = u1;
            w[2] = u2;
            w[3] = u3;
            if (m != 15) return j + __builtin_ctz(~m);
            j += 4;
        }
    }
    while (j < limit && QuickOf<kShift>(src[j]) != 0) {
        out[j - i] = src[j];
        ++j;
    }
    return j;
}

// Copies the units from src[i] on that the form leaves as they stand, up to n and to the room of
// out; returns the index after the last one copied. Runs of units in the ranges copy by the mask,
// which serves the runs after them too; a run that goes on past them, or over a whole mask, goes
// on by blocks, and so does a run that starts outside the mask's ranges, which it would not serve.
template <int kShift, bool kCompose>
int32_t CopyRun(const unichar* src, int32_t i, int32_t n, unichar* out, int32_t room, const CopyPath& path,
                RangeMask& seen) {
    const int32_t limit = n - i < room ? n : i + room;
    int32_t j = i;
    if (!InNormRanges(src[i], path.maskRanges, kMaskRanges)) {
        j = CopyBlocks<kShift>(src, i, j, limit, out, path, true);
    } else {
        while (j < limit) {
            if (j < seen.base || j - seen.base >= seen.width) {
                seen.bits = path.mask(src + j, n - j, path.maskRanges);
                seen.base = j;
                seen.width = n - j < kNormMaskUnits ? n - j : kNormMaskUnits;
            }
            const int32_t at = j - seen.base;
            const uint64_t outside = ~(seen.bits >> at);  // bits past the width are clear in bits
            int32_t end = j + (outside ? int32_t(__builtin_ctzll(outside)) : kNormMaskUnits);
            if (end > limit) end = limit;
            // whole blocks of eight may store past end, within the room: what lies there is rewritten
            for (; j + 8 <= limit && j < end; j += 8) memcpy(out + (j - i), src + j, 8 * sizeof(unichar));
            for (; j < end; ++j) out[j - i] = src[j];
            j = end;
            if (j >= limit) break;
            const bool stopped = j - seen.base < seen.width;  // at a unit outside the ranges
            if (!stopped && ~seen.bits != 0) continue;         // at the end of the mask: a new one goes on
            // most runs end at the first unit outside the ranges; the rest, and a run over a whole
            // mask, go on by blocks
            if (!stopped || QuickOf<kShift>(src[j]) != 0) j = CopyBlocks<kShift>(src, i, j, limit, out, path, false);
            break;
        }
    }
    // a composite ending in marks is kept whole only when the unit after it copies too, since a
    // following mark could reorder into it
    if constexpr (kCompose) {
        if (j < n && j > i && QuickOf<kShift>(src[j]) == 0 && QuickOf<kShift>(src[j - 1]) == 2) --j;
    }
    return j;
}

// Whether src starts a leading and a vowel jamo (src may be end).
inline bool StartsJamoSyllable(const unichar* src, const unichar* end) {
    return src + 1 < end && unsigned(src[0] - kHangulLBase) < unsigned(kHangulLCount) &&
           unsigned(src[1] - kHangulVBase) < unsigned(kHangulVCount);
}

// The decomposing forms' last final point at or before the source character at i, whose output
// begins at out: a character that begins with a starter. Each character before it that begins
// with a mark (or is NUL, which gives nothing) is passed back over with its output, which
// follows the starter before it since marks never reorder past a starter.
template <bool kCompat>
void LastFinalPoint(const unichar* src, int32_t n, int32_t& i, int32_t& out) {
    for (;;) {
        const unichar u = src[i];
        if (u != 0) {
            if (IsHangulSyllable(u)) return;
            const Decomposition dec = LookUp(src + i, src + n, kCompat);
            if (dec.offset ? dec.table->poolClasses[dec.offset] == 0
                           : (dec.taken == 2 ? CccOfPair(u & 0x3FFu, src[i + 1] & 0x3FFu) : CccOfUnit(u)) == 0)
                return;
        }
        if (i == 0) return;  // the start of the text is final too
        int32_t p = i - 1;
        if (p > 0 && IsLow(src[p]) && IsHigh(src[p - 1])) --p;
        const unichar v = src[p];
        int32_t length = 0;
        if (v == 0) {
            length = 0;
        } else if (IsHangulSyllable(v)) {
            length = (v - kHangulSBase) % kHangulTCount ? 3 : 2;
        } else {
            const Decomposition dec = LookUp(src + p, src + n, kCompat);
            if (!dec.offset) {
                length = dec.taken;
            } else {
                while (dec.table->pool[dec.offset + length] != 0) ++length;
            }
        }
        out -= length;
        i = p;
    }
}

// Room of the look-ahead that finds whether the rest of a text still fits once its marks compose.
constexpr int32_t kSpillUnits = 128;

template <int32_t kForm>
int32_t Core(unichar* dst, int32_t dstSize, const unichar* src, int32_t n, int32_t* outLength,
             const unichar** srcStop, bool spill) {
    constexpr bool kCompat = kForm == kFormNFKC || kForm == kFormNFKD;
    constexpr bool kCompose = kForm == kFormNFC || kForm == kFormNFKC;
    constexpr int kShift = kForm == kFormNFD    ? kQuickShiftNFD
                           : kForm == kFormNFKD ? kQuickShiftNFKD
                           : kForm == kFormNFC  ? kQuickShiftNFC
                                                : kQuickShiftNFKC;
    static const CopyPath path = MakeCopyPath<kShift>(kForm, kCompose);
    RangeMask seen;
    Output o{dst, dstSize, 0, -1, 0};
    // The output before stableOut is final: it is the whole result of src[0..stableSrc), and the
    // rest of the source normalized on its own gives the rest of the result. Each starter that
    // begins a source character and stays a unit of its own moves it. Composing, it moves as the
    // text is placed; decomposing, it is found once the room runs out (LastFinalPoint), and
    // placedOut is then the output that the source before i gave.
    int32_t stableOut = 0, stableSrc = 0, placedOut = 0;
    const auto final = [&](int32_t out, int32_t at) {
        if constexpr (kCompose) {
            stableOut = out;
            stableSrc = at;
        }
    };
    int32_t i = 0;
    for (;;) {
        bool full = false;
        while (i < n) {
            const unichar u = src[i];
            if (kCompose && unsigned(u - kHangulLBase) < unsigned(kHangulLCount) &&
                StartsJamoSyllable(src + i, src + n)) {
                // conjoining jamo L V (T) straight into the syllable that composition makes of
                // them, and the spaces and letters between such syllables copied as they stand (a
                // syllable composes with nothing before it, and an L with nothing at all)
                if (o.lastClass != 0) o.len = ComposeAfter(o.dst, o.starter, o.len, &o.lastClass);
                do {
                    if (o.len >= o.size) {
                        final(o.len, i);
                        full = true;
                        break;
                    }
                    final(o.len, i);
                    if (!StartsJamoSyllable(src + i, src + n)) {
                        o.dst[o.len++] = src[i++];
                        continue;
                    }
                    unichar syllable = unictfrm_ComposeHangul(src[i], src[i + 1]);
                    i += 2;
                    if (i < n) {
                        if (const unichar lvt = unictfrm_ComposeHangul(syllable, src[i])) {
                            syllable = lvt;
                            ++i;
                        }
                    }
                    o.dst[o.len++] = syllable;
                } while (StartsJamoSyllable(src + i, src + n) ||
                         (i < n && unichar(src[i] - 1) <= path.ranges.span[0][0] &&
                          StartsJamoSyllable(src + i + 1, src + n)));
                if (full) break;
                o.starter = o.len - 1;
                o.lastClass = 0;
                continue;
            }
            const uint8_t quick = QuickOf<kShift>(u);
            // composing, a unit that copies only when the next one does, followed by one that does
            // not (a letter before its mark), is a run of nothing: it goes the slow way at once
            if (quick != 0 && !(kCompose && quick == 2 && i + 1 < n && QuickOf<kShift>(src[i + 1]) == 0)) {
                if (kCompose && o.lastClass != 0) o.len = ComposeAfter(o.dst, o.starter, o.len, &o.lastClass);
                if (o.len >= o.size) {
                    // what is stored is final: the unit composes with nothing before it
                    final(o.len, i);
                    placedOut = o.len;
                    full = true;
                    break;
                }
                const int32_t j = CopyRun<kShift, kCompose>(src, i, n, o.dst + o.len, o.size - o.len, path, seen);
                if (j > i) {
                    o.len += j - i;
                    o.starter = o.len - 1;
                    o.lastClass = 0;
                    final(o.len - 1, j - 1);
                    i = j;
                    continue;
                }
            }
            if (kCompose && quick == 0 && o.lastClass == 0 && o.starter >= 0 && o.starter == o.len - 1 &&
                (i + 1 == n || src[i + 1] < kNormQuickBelow[kFormNFKC])) {
                // a single mark right after a starter, before a unit of class 0 that composes with
                // nothing: composing it at once gives what placing it and composing later would
                constexpr uint8_t kHasDecomposition = kCompat ? kQuickHasCanonical | kQuickHasCompat : kQuickHasCanonical;
                const unichar st = o.dst[o.len - 1];
                if (!(NormQuickByte(u) & kHasDecomposition) && (st & 0xF800u) != 0xD800u) {
                    if (const unichar composite = unictfrm_ComposePair(st, u)) {
                        o.dst[o.len - 1] = composite;
                        ++i;
                        continue;
                    }
                }
            }
            if (u == 0) {  // NUL decomposes to nothing
                ++i;
                continue;
            }
            if (!kCompose && IsHangulSyllable(u)) {
                // a run of syllables, each into its jamo while the room allows (the helper
                // writes a terminator after the jamo, hence 4)
                const int32_t before = i;
                while (i < n && IsHangulSyllable(src[i]) && o.size - o.len >= 4) {
                    o.len += unictfrm_DecomposeHangul(src[i], o.dst + o.len);
                    ++i;
                }
                if (i > before) {
                    o.starter = o.len - 1;
                    o.lastClass = 0;
                }
                if (i == n || !IsHangulSyllable(src[i])) continue;
            }
            const unichar c = src[i];  // the run of syllables above may have moved i
            int32_t taken = 1;
            const unichar* d;
            const uint8_t* k;
            unichar jamo[4];
            static constexpr uint8_t kJamoClasses[4] = {0, 0, 0, 0};
            if (IsHangulSyllable(c)) {
                unictfrm_DecomposeHangul(c, jamo);
                d = jamo;
                k = kJamoClasses;
            } else {
                const Decomposition dec = LookUp(src + i, src + n, kCompat);
                taken = dec.taken;
                if (dec.offset) {
                    d = dec.table->pool + dec.offset;
                    k = dec.table->poolClasses + dec.offset;
                } else {
                    // the character stays as it is, with its own class
                    const unichar c1 = taken == 2 ? src[i + 1] : 0;
                    const uint8_t cls = taken == 2 ? CccOfPair(c & 0x3FFu, c1 & 0x3FFu) : CccOfUnit(c);
                    if (!PlaceFirst(o, c, c1, taken, cls, i, stableOut, stableSrc, kCompose)) {
                        placedOut = o.len;
                        full = true;
                        break;
                    }
                    i += taken;
                    continue;
                }
            }
            // the characters of the decomposition, each with its class; only the first begins the
            // source character
            int32_t x = IsHigh(d[0]) && IsLow(d[1]) ? 2 : 1;
            if (!PlaceFirst(o, d[0], x == 2 ? d[1] : 0, x, k[0], i, stableOut, stableSrc, kCompose)) {
                placedOut = o.len;
                full = true;
                break;
            }
            while (d[x] != 0) {
                const int32_t w = IsHigh(d[x]) && IsLow(d[x + 1]) ? 2 : 1;
                if (Put(o, d[x], w == 2 ? d[x + 1] : 0, w, k[x], kCompose) == Placed::kNoRoom) {
                    placedOut = o.len - x;  // the units of this character placed so far
                    full = true;
                    break;
                }
                x += w;
            }
            if (full) break;
            i += taken;
        }
        if (!full) break;
        if constexpr (!kCompose) {
            stableSrc = i;
            stableOut = placedOut;
            LastFinalPoint<kCompat>(src, n, stableSrc, stableOut);
        }
        if (kCompose && spill) {
            // Marks may still compose with their starter and shrink the result: the rest from the
            // last final point, normalized into a buffer of its own, tells whether it fits.
            unichar scratch[kSpillUnits];
            int32_t len = 0;
            const unichar* stop = nullptr;
            const int32_t rc = Core<kForm>(scratch, kSpillUnits, src + stableSrc, n - stableSrc, &len, &stop, false);
            if (stableOut + len <= dstSize && (rc == ORV_OK || len > 0)) {
                memcpy(dst + stableOut, scratch, size_t(len) * sizeof(unichar));
                if (rc == ORV_OK) {
                    *outLength = stableOut + len;
                    *srcStop = src + n;
                    return ORV_OK;
                }
                // the scratch's final part fits: go on from its end, where nothing composes back
                o.len = stableOut + len;
                o.starter = -1;
                o.lastClass = 0;
                stableOut = o.len;
                stableSrc = i = int32_t(stop - src);
                continue;
            }
        }
        *outLength = stableOut;
        *srcStop = src + stableSrc;
        return ORV_E_BUFFER_TOO_SMALL;
    }
    if (kCompose && o.len >= 2 && o.lastClass != 0) o.len = ComposeAfter(o.dst, o.starter, o.len, &o.lastClass);
    *outLength = o.len;
    *srcStop = src + n;
    return ORV_OK;
}

}  // namespace

int32_t unictfrm_DecomposeCanonical(const unichar* src, const unichar* end, unichar out[19]) {
    return Decompose(src, end, out, false);
}

int32_t unictfrm_DecomposeCompat(const unichar* src, const unichar* end, unichar out[19]) {
    return Decompose(src, end, out, true);
}

int32_t unictfrm_NormalizeCore(unichar* dst, int32_t dstSize, const unichar* src, int32_t srcLength,
                               int32_t* outLength, const unichar** srcStop, int32_t form) {
    *outLength = 0;
    const int32_t n = srcLength > 0 ? srcLength : 0;
    switch (form) {
        case kFormNFC: return Core<kFormNFC>(dst, dstSize, src, n, outLength, srcStop, true);
        case kFormNFD: return Core<kFormNFD>(dst, dstSize, src, n, outLength, srcStop, false);
        case kFormNFKC: return Core<kFormNFKC>(dst, dstSize, src, n, outLength, srcStop, true);
        default: return Core<kFormNFKD>(dst, dstSize, src, n, outLength, srcStop, false);
    }
}

}  // namespace orv

using namespace orv;

ORV_API int32_t unictfrm_Normalize(unichar* dst, int32_t dstSize, const unichar* src, int32_t* outLength,
                                   const unichar** srcStop, int32_t form) {
    if (dstSize <= 0) {
        *outLength = 0;
        return ORV_E_BUFFER_TOO_SMALL;
    }
    if (form < kFormNFC || form > kFormNFKD) return ORV_E_BAD_VARIANT;
    // the terminator's unit is kept free, so that a stop is where the stored result ends
    const int32_t rc =
        unictfrm_NormalizeCore(dst, dstSize - 1, src, int32_t(unistrlen(src)), outLength, srcStop, form);
    dst[*outLength] = 0;
    return rc;
}

ORV_API int32_t unictfrm_DataNormalize(unichar* dst, int32_t dstSize, const unichar* src, int32_t srcLength,
                                       int32_t* outLength, const unichar** srcStop, int32_t form) {
    if (dstSize <= 0) {
        *outLength = 0;
        return ORV_E_BUFFER_TOO_SMALL;
    }
    if (form < kFormNFC || form > kFormNFKD) return ORV_E_BAD_VARIANT;
    return unictfrm_NormalizeCore(dst, dstSize, src, srcLength, outLength, srcStop, form);
}

ORV_API int32_t unictfrm_GetCombiningClass(const unichar* p) {
    unichar u = p[0];
    if (IsHigh(u)) return IsLow(p[1]) ? CccOfPair(u & 0x3FFu, p[1] & 0x3FFu) : 0;
    return CccOfUnit(u);
}

namespace {

// Units that the quick form-C test looks up in the table, at most, between two tries of the
// blocks it steps over.
constexpr int32_t kFormCLookUp = 64;

// Steps over the units s[i..end) (and the low half of a pair that ends there); false at the first
// character of the set.
inline bool FormCStep(const unichar* s, int32_t& i, int32_t end, int32_t length) {
    while (i < end) {
        unichar u = s[i];
        if ((u & 0xF800u) == 0xD800u) {
            if (IsHigh(u) && i + 1 < length && IsLow(s[i + 1])) {
                if (NotFormCPair(u & 0x3FFu, s[i + 1] & 0x3FFu)) return false;
                i += 2;
            } else {
                ++i;  // an unpaired surrogate is not in the set
            }
            continue;
        }
        if (NotFormCUnit(u)) return false;
        ++i;
    }
    return true;
}

}  // namespace

namespace orv {

int32_t NormSpanPortable(const unichar* src, int32_t n, unichar* out, const NormUnitRanges& r) {
    int32_t j = 0;
    for (; j + 8 <= n; j += 8) {
        for (int k = 0; k < 8; ++k)
            if (!InNormRanges(src[j + k], r, r.count)) return j;
        if (out) memcpy(out + j, src + j, 8 * sizeof(unichar));
    }
    return j;
}

uint64_t NormMaskPortable(const unichar* src, int32_t n, const NormUnitRanges& r) {
    return NormMaskUnits(src, 0, n < kNormMaskUnits ? n : kNormMaskUnits, r, r.count);
}

}  // namespace orv

ORV_API int32_t unictfrm_IsFormCData(const unichar* s, int32_t length) {
    // nothing in U+0000..U+02FF, U+0388..U+0482 (Greek, Cyrillic), U+0487..U+052F, U+1E00..U+1EFF
    // (Latin Extended Additional), U+3030..U+3098 (hiragana), U+309B..U+D7FF (katakana, CJK,
    // Hangul) or U+E000..U+F8FF is in the set: blocks of eight such units are stepped over. The
    // blocks after them that hold no surrogate are looked up eight at a time, with one branch for
    // the block; a block with a surrogate is looked up unit by unit.
    constexpr int kClearRanges = 7;
    static constexpr unichar kClearFirst[kNormRanges] = {0, 0x0388, 0x0487, 0x1E00, 0x3030, 0x309B, 0xE000};
    static constexpr unichar kClearSpan[kNormRanges] = {
        0x2FF, 0x0482 - 0x0388, 0x052F - 0x0487, 0xFF, 0x3098 - 0x3030, 0xD7FF - 0x309B, 0xF8FF - 0xE000};
    static constexpr NormUnitRanges kClear = MakeNormRanges(kClearFirst, kClearSpan, kClearRanges);
    static constexpr unichar kPlainFirst[2] = {0, 0xE000}, kPlainSpan[2] = {0xD7FF, 0x1FFF};
    static constexpr NormUnitRanges kPlain = MakeNormRanges(kPlainFirst, kPlainSpan, 2);
    const NormSpanFn clear = Span<kClearRanges>(), plainSpan = Span<2>();
    int32_t i = 0;
    while (i + 8 <= length) {
        i += clear(s + i, length - i, nullptr, kClear);
        const int32_t plain = plainSpan(s + i, length - i < kFormCLookUp ? length - i : kFormCLookUp, nullptr, kPlain);
        for (const int32_t end = i + plain; i < end; i += 8) {
            bool any = false;
            for (int k = 0; k < 8; ++k) any |= NotFormCUnit(s[i + k]);
            if (any) return 0;
        }
        if (plain == 0 && i + 8 <= length && !FormCStep(s, i, i + 8, length)) return 0;
    }
    return FormCStep(s, i, length, length) ? 1 : 0;
}

ORV_API int32_t unictfrm_IsFormC(const unichar* s) { return unictfrm_IsFormCData(s, int32_t(unistrlen(s))); }
