// Host (EBCDIC) pure double-byte encoders and decoders, with and without the user-defined area:
// every character is two bytes, both in 0x40..0xFE.
#include "conv/engines/hostdbcs.h"

namespace orv {

namespace {

// The encoder reads units up to the terminating 0 and stores two bytes for each; the decoder after
// it turns each pair back into one unit. ConvLoop supplies the table view and the stop flag. p
// moves only once a character has been stored, so an early return leaves it on the character that
// was not converted. kUdc adds the user-defined area at compile time, as a fallback for rows the
// table lacks.
template <bool kUdc>
int32_t HostDbcsToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                    int32_t* written, UniconvHandle* handle) {
    return ConvLoop(handle, kViewToS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t /*limit*/, bool stop, int32_t& count, int32_t& status,
                        const unichar*& p) -> int32_t {
        for (uint32_t c; (c = *p) != 0; ++p) {
            if (c >= 0xFFFE) return ORV_E_CONV_MALFORMED;
            // Room for the whole pair is tested before the lookup, so a character is never half
            // written.
            if (!ConvHasRoom(count, dstSize, 2))
                return ConvFullResult(status);
            uint16_t v = 0;
            const uint8_t* seg = RowSegment(view, c >> 8);
            bool found;
            if (seg) {
                found = SegmentLookupWord(seg, c, &v) == ORV_OK;
            } else {
                // Arithmetic stands in only when the row has no segment; a gap inside a loaded row
                // stays unconvertible. HostUdcCode checks no range itself, so InUdcRange has to
                // pass first. U+E0BE gives n = 190 and so 0x6A41.
                found = kUdc && InUdcRange(c, handle);
                if (found) v = HostUdcCode(c);
            }
            if (!found) {
                if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                v = handle->dbcsSubstituteChar;
            }
            StoreTwoBytes(dst + count, v);
            count += 2;
        }
        return status;
    });
}

template <bool kUdc>
int32_t HostDbcsFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                      int32_t* written, UniconvHandle* handle) {
    return ConvLoop(handle, kViewFromS, dst, dstSize, src, srcStop, written,
                    [&](const TableView& view, int32_t limit, bool stop, int32_t& count, int32_t& status,
                        const uint8_t*& p) -> int32_t {
        // The step of 2 cannot jump over the terminator, because a pair with a zero second byte is
        // rejected before it is taken.
        for (uint32_t b; (b = *p) != 0; p += 2) {
            uint32_t b2 = p[1];  // 0 (the terminator) fails the range test: no read beyond it
            if (!HostDbcsByte(b) || !HostDbcsByte(b2))
                return ORV_E_CONV_MALFORMED;
            if (count >= limit) return ConvFullResult(status);
            uint32_t code = b << 8 | b2;
            uint16_t u = 0;
            const uint8_t* seg = RowSegment(view, b);
            // The table row wins over the user-defined area here too. For a row without a segment,
            // 0x7FFE becomes U+E000 + 22 * 190 + 189 = U+F111.
            bool found = seg ? SegmentLookupWord(seg, code, &u) == ORV_OK : kUdc && HostUdcUnit(code, &u);
            if (!found) {
                if (Unconvertible(status, stop)) return ConvStopResult(count, dstSize);
                u = kReplacementChar;
            }
            dst[count++] = u;
        }
        return status;
    });
}

}  // namespace

// With kUdc true, a row missing from the table can still convert through the user-defined area.
int32_t Engine_HostDbcsUdcToS(uint8_t* dst, int32_t dstSize, const unichar* src,
                              const unichar** srcStop, int32_t* written, UniconvHandle* handle) {
    return HostDbcsToS<true>(dst, dstSize, src, srcStop, written, handle);
}
int32_t Engine_HostDbcsUdcFromS(unichar* dst, int32_t dstSize, const uint8_t* src,
                                const uint8_t** srcStop, int32_t* written, UniconvHandle* handle) {
    return HostDbcsFromS<true>(dst, dstSize, src, srcStop, written, handle);
}
// With kUdc false the range test is short-circuited, so a missing row goes straight to the
// unconvertible path.
int32_t Engine_HostDbcsToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                           int32_t* written, UniconvHandle* handle) {
    return HostDbcsToS<false>(dst, dstSize, src, srcStop, written, handle);
}
int32_t Engine_HostDbcsFromS(unichar* dst, int32_t dstSize, const uint8_t* src,
                             const uint8_t** srcStop, int32_t* written, UniconvHandle* handle) {
    return HostDbcsFromS<false>(dst, dstSize, src, srcStop, written, handle);
}

}  // namespace orv
