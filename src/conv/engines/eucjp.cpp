// EUC-JP encoder and decoder over a Shift-JIS-coded table: JIS X 0208 pairs are translated to and
// from Shift-JIS arithmetically, half-width katakana use SS2 (0x8E) where allowed, and JIS X 0212
// (SS3, 0x8F) is recognised but never mapped.
#include "conv/engines/dbcs.h"

namespace orv {

namespace {

// The IBM extension codes that have a NEC row 13 twin.
inline bool FoldIbmExtension(uint32_t* s) {
    if (*s >= 0xFA4A && *s <= 0xFA53) { *s -= 0x72F6; return true; }
    switch (*s) {
        case 0xFA58: *s = 0x878A; return true;
        case 0xFA59: *s = 0x8782; return true;
        case 0xFA5A: *s = 0x8784; return true;
        default: return false;
    }
}

// Fast loops: ASCII is direct (EucBytes); a unit whose table code is a JIS X 0208 pair, and an
// EUC pair of two bytes 0xA1..0xFE that the table maps, go without the full loop.
struct EucTwoByte {
    static bool Two(const FastView& view, uint32_t c, uint16_t* v) {
        uint16_t s = 0;
        if (c >= 0xFFFE || !view.Lookup(c, &s) || s < 0x8140 || s > 0xEFFC) return false;
        *v = SjisToEuc(s);
        return true;
    }
};

struct EucPair {
    static bool Pair(uint32_t b, uint32_t t, uint32_t* code) {
        *code = EucToSjis(b, t);
        return b - 0xA1 <= 0xFE - 0xA1;
    }
};

// The same over the spread rows: a JIS X 0208 Shift-JIS code becomes its EUC pair; any other
// value (half-width katakana, IBM extensions, none) goes to the full loop.
struct EucSpreadCode {
    static uint32_t Out(uint32_t c, uint32_t s) {
        return EucBytes::DirectOr(c, ChooseAtMost<0xEFFC - 0x8140>(s - 0x8140, SjisToEucLow(s), 0));
    }
    // w holds the first byte low: a direct unit is its own first byte, and the length follows
    // from c.
    static void Store(uint8_t*& out, uint32_t c, uint32_t w) {
        out[0] = uint8_t(w);
        out[1] = uint8_t(w >> 8);
#if defined(__GNUC__) && defined(__x86_64__)
        // Two bytes less the borrow of a direct unit (c < 0x7F), not a jump.
        asm("cmpl $0x7F, %1\n\tsbbq $-2, %0" : "+r"(out) : "r"(c) : "cc");
#else
        out += 2 - (c < 0x7F);
#endif
    }
};

}  // namespace

int32_t Engine_EucJpToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                        int32_t* written, UniconvHandle* handle, int32_t ss2) {
    return ConvLoop(handle, kViewToS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t limit, bool stop, int32_t& count, int32_t& status,
                        const unichar*& p) -> int32_t {
        for (;; ++p) {
            {
                FastRun<unichar> r = view.rows ? EncodeSpreadRun<EucBytes, EucSpreadCode>(dst, count, limit, p, view.rows)
                                               : EncodeRun<EucBytes, EucTwoByte>(dst, count, limit, p, view);
                p = r.p;
                count = r.count;
            }
            uint32_t c = *p;
            if (c == 0) break;
            if (c <= 0x7E) {
                if (count >= limit) return ConvFullResult(status);
                dst[count++] = uint8_t(c);
                continue;
            }
            if (c >= 0xFFFE) return ORV_E_CONV_MALFORMED;
            // Everything else takes two bytes, the substitute included: room first.
            if (!ConvHasRoom(count, dstSize, 2))
                return ConvFullResult(status);
            uint16_t v = 0;
            bool found = ViewLookupWord(view, c, &v) == ORV_OK;
            uint32_t s = v;
            uint16_t out = 0;
            if (found && s >= 0xFA40) found = FoldIbmExtension(&s);
            if (found) {
                if (s >= 0x8140 && s <= 0xEFFC) {
                    out = SjisToEuc(s);
                } else if (s >= 0xA1 && s <= 0xDF && ss2) {
                    out = uint16_t(0x8E00 | s);
                } else {
                    found = false;
                }
            }
            if (!found) {
                if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                out = handle->dbcsSubstituteChar;
            }
            StoreTwoBytes(dst + count, out);
            count += 2;
        }
        return status;
    });
}

int32_t Engine_EucJpFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                          int32_t* written, UniconvHandle* handle, int32_t ss2) {
    return ConvLoop(handle, kViewFromS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t limit, bool stop, int32_t& count, int32_t& status,
                        const uint8_t*& p) -> int32_t {
        for (;;) {
            {
                FastRun<uint8_t> r = view.rows ? DecodeSpreadRun<EucBytes, EucSpreadPair>(dst, count, limit, p, view.rows)
                                               : DecodeRun<EucBytes, EucPair>(dst, count, limit, p, view);
                p = r.p;
                count = r.count;
            }
            uint32_t b = *p;
            if (b == 0) break;
            if (b <= 0x7E) {
                if (count >= limit) return ConvFullResult(status);
                dst[count++] = unichar(b);
                ++p;
                continue;
            }
            // A character ends at the first byte that cannot continue it: the bytes before are
            // unconvertible, that byte stands on its own.
            uint32_t code = 0;
            int32_t len;
            bool mapped = true;
            if (b >= 0xA1 && b <= 0xFE) {
                if (p[1] == 0) return ORV_E_CONV_MALFORMED;
                len = EucBytes::Trail(p[1]) ? 2 : 1;
                mapped = len == 2;
                if (mapped) code = EucToSjis(b, p[1]);
            } else if (b == 0x8E) {
                if (!ss2 || p[1] == 0) return ORV_E_CONV_MALFORMED;
                // SS2 takes half-width katakana only.
                len = p[1] >= 0xA1 && p[1] <= 0xDF ? 2 : 1;
                mapped = len == 2;
                code = p[1];
            } else if (b == 0x8F) {
                if (p[1] == 0 || (EucBytes::Trail(p[1]) && p[2] == 0))
                    return ORV_E_CONV_MALFORMED;
                len = !EucBytes::Trail(p[1]) ? 1 : !EucBytes::Trail(p[2]) ? 2 : 3;
                mapped = false;  // JIS X 0212 has no place in the table
            } else {
                return ORV_E_CONV_MALFORMED;
            }
            if (count >= limit) return ConvFullResult(status);
            uint16_t u = 0;
            if (mapped) mapped = ViewLookupWord(view, code, &u) == ORV_OK;
            if (!mapped) {
                if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                u = kReplacementChar;
            }
            dst[count++] = u;
            p += len;
        }
        return status;
    });
}

int32_t Engine_EucJpSs2ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                           int32_t* written, UniconvHandle* handle) {
    return Engine_EucJpToS(dst, dstSize, src, srcStop, written, handle, 1);
}
int32_t Engine_EucJpSs2FromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                             int32_t* written, UniconvHandle* handle) {
    return Engine_EucJpFromS(dst, dstSize, src, srcStop, written, handle, 1);
}
int32_t Engine_EucJpNoSs2ToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                             int32_t* written, UniconvHandle* handle) {
    return Engine_EucJpToS(dst, dstSize, src, srcStop, written, handle, 0);
}
int32_t Engine_EucJpNoSs2FromS(unichar* dst, int32_t dstSize, const uint8_t* src,
                               const uint8_t** srcStop, int32_t* written, UniconvHandle* handle) {
    return Engine_EucJpFromS(dst, dstSize, src, srcStop, written, handle, 0);
}

}  // namespace orv
