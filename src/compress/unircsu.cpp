// RCSU compression: UTF-16 to a byte stream with one movable 128-unit window, quotes and a
// two-byte Unicode mode, and back. Counted and NUL-terminated forms.
#include "compress/kernels/rcsu_decode.h"
#include "compress/kernels/rcsu_encode.h"

namespace {

constexpr uint8_t kQuote = 0x0E;
constexpr uint8_t kUnicode = 0x0F;
constexpr uint32_t kInitialWindow = 0x0080;

using orv::rcsu::InWindow;
using orv::rcsu::IsDirect;
using orv::rcsu::IsNonChar;
using orv::rcsu::IsWindowRange;

// The base a window definition's pair (hi, lo) names: hi 0xE0..0xEF.
inline uint32_t DefinedWindow(uint32_t hi, uint32_t lo) { return ((hi & 0x0F) << 12) | (lo << 4); }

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

enum class Enc { Done, Incomplete, NonChar };

// Stretches up to this long go unit by unit: a call costs more than it saves there.
constexpr int32_t kShortStretch = 8;

// The kernels of the encoder (its stretches and the raw form) and of the expander, chosen once.
struct Kernels {
    orv::rcsu::SingleBytesFn bytes;
    orv::rcsu::PairsFn pairs;
    orv::rcsu::RawPairsFn raw;
    orv::rcsu::DecodeBytesFn decodeBytes;
    orv::rcsu::DecodePairsFn decodePairs;
};
const Kernels& Chosen() {
    static const Kernels k = []() -> Kernels {
#if ORV_X86_KERNELS
        if (orv::CpuHas(orv::kCpuSse2))
            return {orv::rcsu::SingleBytesSse2, orv::rcsu::PairsSse2, orv::rcsu::RawPairsSse2,
                    orv::rcsu::DecodeBytesSse2, orv::rcsu::DecodePairsSse2};
#endif
        return {orv::rcsu::SingleBytesPortable, orv::rcsu::PairsPortable, orv::rcsu::RawPairsPortable,
                orv::rcsu::DecodeBytesPortable, orv::rcsu::DecodePairsPortable};
    }();
    return k;
}

// One encoding attempt within `limit` bytes. Nothing is written past out + limit.
struct Encoder {
    uint8_t* out;
    int32_t limit;
    const unichar* src;
    int32_t len;
    int32_t n = 0;    // bytes written
    int32_t pos = 0;  // units encoded

    Enc Run();
};

// Where an attempt stands, as pointers in a local object: byte stores could alias the fields of
// an object in memory and force every count back through memory.
struct Cursor {
    const unichar* p;    // the next unit
    const unichar* end;  // the end of the source
    uint8_t* o;          // the next byte
    uint8_t* stop;       // the end of the budget

    int32_t Units() const { return int32_t(end - p); }
    int32_t Bytes() const { return int32_t(stop - o); }
    bool Room(int32_t need) const { return stop - o >= need; }
    void Put(uint32_t b) { *o++ = uint8_t(b); }
    void PutPair(uint32_t u) {
        o[0] = uint8_t(u >> 8);
        o[1] = uint8_t(u);
        o += 2;
    }
    void PutWindowPair(uint32_t b) {
        o[0] = uint8_t(0xE0 | (b >> 12));
        o[1] = uint8_t(b >> 4);
        o += 2;
    }
};

__attribute__((always_inline)) inline Enc Encode(Cursor& k);

Enc Encoder::Run() {
    Cursor k{src + pos, src + len, out + n, out + limit};
    const Enc r = Encode(k);
    pos = int32_t(k.p - src);
    n = int32_t(k.o - out);
    return r;
}

// The format's rules unit by unit, a loop for each mode. The quote counter q says how many quote
// groups went out since a unit last went through the window; it starts at 2 so that a second
// group defines a window.
Enc Encode(Cursor& k) {
    const Kernels kernels = Chosen();
    uint32_t w = kInitialWindow;
    uint32_t q = 2;
    for (;;) {
        // Single-byte mode.
        for (;;) {
            if (k.p == k.end) return Enc::Done;
            uint32_t c = *k.p;
            if (IsNonChar(c)) return Enc::NonChar;
            if (IsDirect(c) || (c >= 0x80 && InWindow(c, w))) {
                // A stretch of single bytes, the bulk of most text: direct units and window units
                // above U+007F (a window at 0x0000, defined for two units of block 0 in Unicode
                // mode, leaves the other controls to quotes) up to the first other unit or the end
                // of the budget.
                if (!k.Room(1)) return Enc::Incomplete;
                // Mostly it is one unit (a space, or a window unit between quoted words), so c
                // goes out first.
                if (c < 0x80) {
                    k.Put(c);
                } else {
                    k.Put(0x80 + (c - w));
                    q = 0;
                }
                ++k.p;
                const int32_t count = k.Units() < k.Bytes() ? k.Units() : k.Bytes();
                if (count == 0) continue;
                const uint32_t next = *k.p;
                if (!IsDirect(next) && !(next >= 0x80 && InWindow(next, w))) continue;
                bool windowUsed = false;
                // The next few one by one, the rest of a long stretch through the kernel.
                const int32_t first = count < kShortStretch ? count : kShortStretch;
                int32_t done = orv::rcsu::SingleBytesPortable(k.p, first, w, k.o, &windowUsed);
                if (done == first && count > first)
                    done += kernels.bytes(k.p + first, count - first, w, k.o + first, &windowUsed);
                if (windowUsed) q = 0;
                k.o += done;
                k.p += done;
                continue;
            }
            if (c < 0x80) {
                if (!k.Room(3)) return Enc::Incomplete;
                k.Put(kQuote);
                k.Put(0);
                k.Put(c);
                ++k.p;
                continue;
            }
            if (IsWindowRange(c)) {
                // Such a unit only ever goes through a window. Stored streams have the quote
                // counter back at 0 after it, as after any window unit; it stays so.
                if (!k.Room(4)) return Enc::Incomplete;
                const uint32_t b = c & 0xFFF0;
                k.Put(kQuote);
                k.PutWindowPair(b);
                k.Put(0x80 + (c & 0x0F));
                w = b;
                q = 0;
                ++k.p;
                continue;
            }
            // c starts a word of units that do not go out as single bytes. Look ahead at most
            // three such units; whether one of them is a noncharacter only decides below whether
            // a quote group may go out at once.
            for (;;) {
                int32_t look = 0;
                bool sameBlock = true;
                bool chars = true;
                const int32_t most = k.Units() - 1 < 3 ? k.Units() - 1 : 3;
                while (look < most) {
                    const uint32_t v = k.p[1 + look];
                    if (v < 0x80 || InWindow(v, w) || IsWindowRange(v)) break;
                    sameBlock &= ((v ^ c) & 0xFF80) == 0;
                    chars &= !IsNonChar(v);
                    ++look;
                }
                if (look < 3 && q < 3) {
                    ++q;
                    if (!chars || !k.Room(3 * (look + 1))) {
                        // Near the end of the budget or at a noncharacter: unit by unit.
                        for (int32_t i = 0; i <= look; ++i) {
                            const uint32_t u = *k.p;
                            if (IsNonChar(u)) return Enc::NonChar;
                            if (!k.Room(3)) return Enc::Incomplete;
                            k.Put(kQuote);
                            k.PutPair(u);
                            ++k.p;
                        }
                        break;
                    }
                    for (int32_t i = 0; i <= look; ++i) {
                        k.Put(kQuote);
                        k.PutPair(k.p[i]);
                    }
                    k.p += look + 1;
                    // Mostly one single byte (a space or a unit of the window) and the next such
                    // word follow: the byte goes out here and the word straight to its look-ahead.
                    if (k.Units() < 2 || !k.Room(1)) break;
                    const uint32_t between = *k.p;
                    const bool direct = IsDirect(between);
                    if (!direct && !(between >= 0x80 && InWindow(between, w) && !IsNonChar(between))) break;
                    const uint32_t next = k.p[1];
                    if (next < 0x80 || InWindow(next, w) || IsWindowRange(next) || IsNonChar(next)) break;
                    if (direct) {
                        k.Put(between);
                    } else {
                        k.Put(0x80 + (between - w));
                        q = 0;
                    }
                    ++k.p;
                    c = next;
                    continue;
                }
                if (look == 3 && !sameBlock && q < 3) {
                    if (!k.Room(2)) return Enc::Incomplete;
                    k.Put(kUnicode);
                    // Each of the four pairs asks for room for three bytes.
                    if (chars && k.Room(9)) {
                        for (int32_t i = 0; i < 4; ++i) k.PutPair(k.p[i]);
                        k.p += 4;
                    } else {
                        for (int32_t i = 0; i < 4; ++i) {
                            const uint32_t u = *k.p;
                            if (IsNonChar(u)) return Enc::NonChar;
                            if (!k.Room(3)) return Enc::Incomplete;
                            k.PutPair(u);
                            ++k.p;
                        }
                    }
                    goto unicodeMode;
                }
                if (!k.Room(3)) return Enc::Incomplete;
                w = WindowFor(c);
                k.Put(kQuote);
                k.PutWindowPair(w);
                break;  // c now lies in the window
            }
        }

    unicodeMode:
        // Unicode mode. First the units that surely go out as plain pairs (none of the ways out
        // below applies), within the budget and with a successor to look at.
        for (;;) {
            if (k.p == k.end) return Enc::Done;
            {
                const int32_t pairs = k.Bytes() / 2;
                const int32_t count = k.Units() - 1 < pairs ? k.Units() - 1 : pairs;
                // Straight to the kernel: Unicode mode opens with four pairs already out, and the
                // run that follows is mostly long (a script without a window).
                const int32_t done = kernels.pairs(k.p, count, w, k.o);
                k.o += 2 * done;
                k.p += done;
            }
            const uint32_t u = *k.p;
            if (IsNonChar(u)) return Enc::NonChar;
            if (!k.Room(2)) return Enc::Incomplete;
            if (k.Units() > 1) {
                const uint32_t v = k.p[1];
                // Back to single-byte mode at u: in the same window when u and v both go out as
                // single bytes there, else in u's window when v shares its block.
                if ((u < 0x7F || InWindow(u, w)) && (v < 0x7F || InWindow(v, w))) {
                    k.PutWindowPair(w);
                    break;
                }
                if (((u ^ v) & 0xFF80) == 0) {
                    // u goes out through the new window, even where it would be a direct byte.
                    w = WindowFor(u);
                    k.PutWindowPair(w);
                    if (!k.Room(1)) return Enc::Incomplete;
                    k.Put(0x80 + (u - w));
                    q = 0;
                    ++k.p;
                    break;
                }
            }
            if (IsWindowRange(u)) {
                // The window's definition leaves Unicode mode; q back at 0 as in single-byte mode.
                if (!k.Room(3)) return Enc::Incomplete;
                const uint32_t b = u & 0xFFF0;
                k.PutWindowPair(b);
                k.Put(0x80 + (u & 0x0F));
                w = b;
                q = 0;
                ++k.p;
                break;
            }
            k.PutPair(u);
            ++k.p;
        }
    }
}

// The raw form written in one pass that also tests the source. Returns whether the source holds
// a unit of U+E000..U+EFFF and sets *nonChar when it holds a noncharacter.
inline bool WriteRaw(uint8_t* dst, const unichar* src, int32_t len, bool* nonChar) {
    dst[0] = kUnicode;
    const uint32_t holds = Chosen().raw(src, len, dst + 1);
    *nonChar = (holds & orv::rcsu::kRawNonChar) != 0;
    return (holds & orv::rcsu::kRawWindowRange) != 0;
}

// The raw form cannot carry U+E000..U+EFFF: a reader takes such pairs for window definitions.
// A source holding one therefore never gets the raw form; it is encoded normally with the whole
// buffer as budget, so every result expands back to the source. (Only an incomplete attempt
// asks: a complete one within the smaller budget is the same bytes, and an attempt that had the
// whole buffer already has no other way out.) The raw form is written while the source is
// tested; a source that may not have it is then encoded again over those bytes.
int32_t Compress(uint8_t* dst, int32_t dstSize, const unichar* src, int32_t srcLen,
                 const unichar** errPos) {
    if (srcLen < 0) srcLen = 0;
    const int64_t rawSize = 2 * int64_t(srcLen) + 1;
    const int64_t cap = int64_t(dstSize) - 1;
    const bool rawAllowed = rawSize < cap;
    Encoder e{dst, int32_t(rawAllowed ? rawSize : cap), src, srcLen};
    Enc r = e.Run();
    if (r == Enc::Incomplete && rawAllowed) {
        bool nonChar = false;
        if (!WriteRaw(dst, src, srcLen, &nonChar)) {
            if (!nonChar) return int32_t(rawSize);
            int32_t i = 0;
            while (!IsNonChar(src[i])) ++i;
            if (errPos) *errPos = src + i;
            return -2;
        }
        e = Encoder{dst, int32_t(cap), src, srcLen};
        r = e.Run();
    }
    if (r == Enc::NonChar) {
        if (errPos) *errPos = src + e.pos;
        return -2;
    }
    if (r == Enc::Done) return e.n;
    if (errPos) *errPos = src + e.pos;
    return -1;
}

enum DecodeStatus : int32_t { kDecOk = 0, kDecFull = -1, kDecBadUnit = -2, kDecCut = -3, kDecBadByte = -4 };

// The shared decoder. Counted: stops at `end`. Terminated: stops at a 0x00 byte in single-byte
// mode or a 00 00 pair in Unicode mode; a quote or pair that starts at a zero byte reads one byte
// more, which the form always has (one more 0x00 follows the terminator).
template <bool kTerminated>
int32_t Decode(unichar* dst, int32_t room, const uint8_t* src, const uint8_t* end, int32_t* count,
               const uint8_t** stop) {
    const Kernels kernels = Chosen();
    uint32_t w = kInitialWindow;
    const uint8_t* p = src;
    int32_t o = 0;
    int32_t status = kDecOk;
    for (;;) {
        // Single-byte mode.
        for (;;) {
            if (!kTerminated) {
                // Direct and window bytes of the counted form as a stretch, within the output's
                // room; what stops it takes the steps below. Quotes come in rows (a word of a
                // script without a window), so one after a quote goes straight to its step.
                if (p == end) goto done;
                if (*p != kQuote) {
                    const int32_t left = int32_t(end - p) < room - o ? int32_t(end - p) : room - o;
                    const int32_t first = left < kShortStretch ? left : kShortStretch;
                    int32_t k = orv::rcsu::DecodeBytesPortable(p, first, w, dst + o);
                    if (k == first && left > first) k += kernels.decodeBytes(p + first, left - first, w, dst + o + first);
                    p += k;
                    o += k;
                    if (p == end) goto done;
                }
            }
            const uint32_t b = *p;
            // What stops the stretch above is mostly a quote (a unit of a script without a
            // window between window bytes), so that comes first.
            if (b == kQuote) {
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
                    w = DefinedWindow(hi, lo);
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
                continue;
            }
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
            status = kDecBadByte;
            goto fail;
        }
        // Unicode mode.
        for (;;) {
            if (!kTerminated) {
                const int32_t left = int32_t(end - p) / 2 < room - o ? int32_t(end - p) / 2 : room - o;
                const int32_t first = left < kShortStretch ? left : kShortStretch;
                int32_t k = orv::rcsu::DecodePairsPortable(p, first, dst + o);
                if (k == first && left > first) k += kernels.decodePairs(p + 2 * first, left - first, dst + o + first);
                p += 2 * k;
                o += k;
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
                w = DefinedWindow(hi, lo);
                p += 2;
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
