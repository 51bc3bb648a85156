// Compact string compression: runs of units sharing a high byte stored as 0xFFFF, a header
// (high byte, count) and the low bytes packed two per unit; everything else stays literal.
#include "compress/kernels/cmprs_compress.h"
#include "compress/kernels/cmprs_expand.h"

namespace {

using orv::cmprs::kMarker;
using orv::cmprs::kMinRun;
using orv::cmprs::Pack;
using orv::cmprs::SameBlock;
constexpr uint32_t kMaxRun = 255;

// The scan kernels, chosen once.
struct Kernels {
    orv::cmprs::FindEndFn findEnd;
    orv::cmprs::SpanFn span;
    orv::cmprs::PackRunFn packRun;
    orv::cmprs::LiteralsFn literals;
    orv::cmprs::ExpandRunFn expandRun;
};
const Kernels& Chosen() {
    static const Kernels k = []() -> Kernels {
#if ORV_X86_KERNELS
        if (orv::CpuHas(orv::kCpuSse2))
            return {orv::cmprs::FindEndSse2, orv::cmprs::SpanSse2, orv::cmprs::PackRunSse2,
                    orv::cmprs::LiteralsSse2, orv::cmprs::ExpandRunSse2};
#endif
        return {orv::cmprs::FindEndPortable, orv::cmprs::SpanPortable, orv::cmprs::PackRunPortable,
                orv::cmprs::LiteralsPortable, orv::cmprs::ExpandRunPortable};
    }();
    return k;
}

// The shared compressor after the scan, from the source's `end` (its terminator). In place
// (dst == src) every unit of a run is read before the units that replace it are written; the
// output never overtakes the input because a run of N >= 6 takes 2 + ceil(N/2) < N units. For the
// same reason the output never needs more room than the source has units: kChecked tests room
// (`room` counts units usable before the terminator slot) only where it may run short.
// Returns the units written with the terminator, or -1 with *stop at the failing source unit.
template <bool kChecked, bool kInPlace>
int32_t CompressFrom(unichar* dst, uint32_t room, const unichar* src, uint32_t end, const unichar** stop) {
    // Into a roomy buffer of its own, the units of a group are copied as they are read, ahead of
    // the choice: literals are then already in place, and a run writes over them.
    constexpr bool kAhead = !kChecked && !kInPlace;
    const Kernels& kernels = Chosen();
    uint32_t p = 0, o = 0;
    while (p < end) {
        // Text of short groups and short runs sixteen units at a time. Not in place: there a wide
        // store could overtake the input.
        if (!kInPlace && end - p >= 17) {
            uint32_t written = 0;
            const uint32_t k = kernels.span(src + p, kChecked && room - o < end - p ? room - o : end - p, dst + o, &written);
            o += written;
            p += k;
        }
        const unichar head = src[p];
        if (kAhead) dst[o] = head;
        uint32_t k = 1;
        for (; k < kMinRun && p + k < end; ++k) {
            const unichar u = src[p + k];
            if (!SameBlock(u, head)) break;
            if (kAhead) dst[o + k] = u;
        }
        // Fewer than six of one block, or six that end the string: literals.
        if (k < kMinRun || p + kMinRun == end) {
            if (kChecked && room - o < k) {
                *stop = src + p + (room - o);
                return -1;
            }
            if (!kAhead && (!kInPlace || o != p))
                for (uint32_t i = 0; i < k; ++i) dst[o + i] = src[p + i];
            o += k;
            p += k;
            continue;
        }
        // A run: marker, header, three packed units of the first six, then one unit per pair.
        if (kChecked && room - o < 5) {
            *stop = src + p;
            return -1;
        }
        const unichar* runStart = src + p;
        unichar six[kMinRun];
        for (uint32_t i = 0; i < kMinRun; ++i) six[i] = src[p + i];
        const uint32_t header = o + 1;
        dst[o] = kMarker;
        dst[o + 2] = Pack(six[0], six[1]);
        dst[o + 3] = Pack(six[2], six[3]);
        dst[o + 4] = Pack(six[4], six[5]);
        o += 5;
        p += kMinRun;
        uint32_t n = kMinRun;
        // Long runs sixteen units at a time, as the pairs below would pack them.
        if (end - p >= 16 && SameBlock(src[p + 15], head)) {
            uint32_t most = kMaxRun - n < end - p ? kMaxRun - n : end - p;
            if (kChecked && (room - o) * 2 < most) most = (room - o) * 2;
            const uint32_t k = kernels.packRun(src + p, most, head, dst + o);
            o += k / 2;
            p += k;
            n += k;
        }
        while (n < kMaxRun && p < end && SameBlock(src[p], head)) {
            const unichar first = src[p];
            const bool pair = n + 1 < kMaxRun && p + 1 < end && SameBlock(src[p + 1], head);
            if (kChecked && room == o) {
                *stop = runStart;
                return -1;
            }
            dst[o++] = Pack(first, pair ? src[p + 1] : 0);
            p += pair ? 2 : 1;
            n += pair ? 2 : 1;
        }
        dst[header] = unichar((head & 0xFF00) | n);
    }
    // In place with no run written the source already ends here; a string on a read-only page
    // must not be written at all.
    if (!kInPlace || o != end) dst[o] = 0;
    return int32_t(o + 1);
}

int32_t Compress(unichar* dst, uint32_t room, const unichar* src, const unichar** stop) {
    // The whole source first: a marker anywhere refuses it before anything is written.
    const uint32_t end = Chosen().findEnd(src);
    if (src[end] == kMarker) {
        *stop = src + end;
        return -1;
    }
    if (dst == src) return CompressFrom<false, true>(dst, room, src, end, stop);
    if (room >= end) return CompressFrom<false, false>(dst, room, src, end, stop);
    return CompressFrom<true, false>(dst, room, src, end, stop);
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

// Walks the compressed form item by item, reading each unit only once the one before has shown
// it to belong to the string. A run shorter than six (a header of 0 is the terminator met where
// a header should be), or one that yields 0xFFFF or U+0000 (a terminator inside a run of block
// 0x00), was not made by our compressors and stops the walk.
ORV_API int32_t unicmprs_strExpand(unichar* dst, int32_t dstSize, const unichar* src,
                                   const unichar** errPos) {
    if (dstSize < 1) {
        if (errPos) *errPos = src;
        return -2;
    }
    const uint32_t room = uint32_t(dstSize) - 1;
    const Kernels& kernels = Chosen();
    uint32_t o = 0;
    const unichar* p = src;
    int32_t r = 0;
    while (r == 0) {
        // Literals in one stretch, up to the terminator, a marker or the end of the room. Most
        // stretches between runs are short: the first eight here, a longer one by the kernel.
        const uint32_t first = room - o < 8 ? room - o : 8;
        uint32_t k = orv::cmprs::LiteralsPortable(p, first, dst + o);
        if (k == 8) k += kernels.literals(p + 8, room - o - 8, dst + o + 8);
        o += k;
        p += k;
        const unichar u = *p;
        if (u == 0) break;
        if (u != kMarker) {  // a literal with no room left
            r = -2;
            break;
        }
        const unichar header = p[1];
        const uint32_t n = header & 0xFF;
        const unichar high = unichar(header & 0xFF00);
        if (n < kMinRun) {
            r = -1;
            break;
        }
        p += 2;
        // Room first, then the unit: a full buffer is reported before a bad unit.
        const auto put = [&](unichar x) -> int32_t {
            if (o == room) return -2;
            if (x == kMarker || x == 0) return -1;
            dst[o++] = x;
            return 0;
        };
        // A run of a block other than 0x00 and 0xFF gives only allowed units: with room for all
        // of them, nothing to test per unit.
        if (high != 0x0000 && high != 0xFF00 && room - o >= n) {
            for (uint32_t i = 0; i + 1 < n; i += 2, ++p) {
                dst[o + i] = unichar(high | (*p >> 8));
                dst[o + i + 1] = unichar(high | (*p & 0xFF));
            }
            if ((n & 1) != 0) dst[o + n - 1] = unichar(high | (*p++ >> 8));
            o += n;
            continue;
        }
        // Whole eights of packed units at once, within the room; the rest one by one.
        const uint32_t most = n / 2 < (room - o) / 2 ? n / 2 : (room - o) / 2;
        const uint32_t wide = most >= 8 ? kernels.expandRun(p, most, high, dst + o) : 0;
        o += 2 * wide;
        p += wide;
        for (uint32_t i = 2 * wide; i < n; i += 2, ++p) {
            const unichar packed = *p;
            if ((r = put(unichar(high | (packed >> 8)))) != 0) break;
            if (i + 1 == n) break;  // the odd run's last low byte is unused
            if ((r = put(unichar(high | (packed & 0xFF)))) != 0) break;
        }
        if (r == 0 && (n & 1) != 0) ++p;  // past the odd run's last packed unit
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
