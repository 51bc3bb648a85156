// Host (EBCDIC) mixed single/double-byte encoders and decoders: the Japanese CCSIDs (930, 939,
// 5026, 5035 and the 3000..3003 variants) and the Korean/Chinese ones (933, 935, 937). The single
// byte half is built in, the double-byte half is the loaded table; 0x0E/0x0F switch between them.
#include "conv/engines/hostdbcs.h"

namespace orv {

namespace {

// The encoders write these two bytes around each run of pairs, and the decoders use them to switch
// state. A call starts in the single-byte state in both directions, and the encoder closes an open
// run before it returns. The entry points load the table view, then pick the single-byte half by
// charset number and pass it to one shared loop as a template argument.
constexpr uint8_t kShiftOut = 0x0E;
constexpr uint8_t kShiftIn = 0x0F;

// ---- single-byte halves ---------------------------------------------------------------------
// Enc(c, &b): the single byte of unit c, or false (the unit then goes to the double-byte half).
// Dec(b): the unit of byte b >= 0x40, 0 when unassigned.

inline bool Seg(const uint8_t* seg, uint32_t c, uint8_t* b) { return SegmentLookupByte(seg, c, b) == ORV_OK; }

// Only rows 0x00 and 0xFF can be single-byte here; a unit from another row is refused without a
// lookup. Dec subtracts 0x40 from its index, so callers must never pass a lower byte.
struct Sb290 {
    static bool Enc(uint32_t c, uint8_t* b) {
        if (c <= 0xFF) return Seg(kHostSeg290Row00, c, b);
        return c >= 0xFF00 && Seg(kHostSeg290RowFF, c, b);
    }
    static uint16_t Dec(uint32_t b) { return kHostFromS290[b - 0x40]; }
};

struct Sb1027 {
    static bool Enc(uint32_t c, uint8_t* b) {
        if (c <= 0xFF) return Seg(kHostSeg1027Row00, c, b);
        return c >= 0xFF00 && Seg(kHostSeg1027RowFF, c, b);
    }
    static uint16_t Dec(uint32_t b) { return kHostFromS1027[b - 0x40]; }
};

// Variant A: CCSID 290 with 0x5B <-> U+005C (no yen sign) and 0xB2 unassigned.
struct SbVariantA {
    // The backslash is settled before the base table is asked, and U+00A5 is refused so that it
    // goes to the double-byte half. A refusal may leave 0xB2 in *b, which is harmless because the
    // caller reads b only on success.
    static bool Enc(uint32_t c, uint8_t* b) {
        if (c == 0x5C) { *b = 0x5B; return true; }
        if (c == 0xA5) return false;
        return Sb290::Enc(c, b) && *b != 0xB2;
    }
    static uint16_t Dec(uint32_t b) { return b == 0x5B ? 0x5C : b == 0xB2 ? 0 : Sb290::Dec(b); }
};

// Variant B: CCSID 1027 with 0xB2 <-> U+005C (no yen sign) and 0xE0 unassigned.
struct SbVariantB {
    // Same scheme as variant A over the other base table: 0xB2 now belongs to U+005C, so U+00A5 is
    // refused, and a base result of 0xE0 is turned down.
    static bool Enc(uint32_t c, uint8_t* b) {
        if (c == 0x5C) { *b = 0xB2; return true; }
        if (c == 0xA5) return false;
        return Sb1027::Enc(c, b) && *b != 0xE0;
    }
    static uint16_t Dec(uint32_t b) { return b == 0xB2 ? 0x5C : b == 0xE0 ? 0 : Sb1027::Dec(b); }
};

struct Sb833 {
    static bool Enc(uint32_t c, uint8_t* b) {
        if (c <= 0xFF) return Seg(kHostSeg833Row00, c, b);
        // The bounds keep the lookup within row 0x20. A unit in this range without an entry
        // returns false at once and is tried as a double-byte character.
        if (c >= 0x203E && c <= 0x20A9) return Seg(kHostSeg833Row20, c, b);
        return c >= 0xFFA0 && Seg(kHostSeg833RowFF, c, b);
    }
    static uint16_t Dec(uint32_t b) { return kHostFromS833[b - 0x40]; }
};

struct Sb836 {
    static bool Enc(uint32_t c, uint8_t* b) {
        if (c <= 0xFF) return Seg(kHostSeg836Row00, c, b);
        return c >= 0x203E && c <= 0x20A9 && Seg(kHostSeg836Row20, c, b);
    }
    static uint16_t Dec(uint32_t b) { return kHostFromS836[b - 0x40]; }
};

// CCSID 37: every unit up to U+00FF is single-byte.
struct Sb37 {
    static bool Enc(uint32_t c, uint8_t* b) {
        // The bound also protects the table index. Units up to U+00FF always succeed, so they
        // never reach the double-byte half.
        if (c > 0xFF) return false;
        *b = kHostToS37[c];
        return true;
    }
    static uint16_t Dec(uint32_t b) { return kHostFromS37[b - 0x40]; }
};

// ---- the two loops ----------------------------------------------------------------------------

template <class Sb, bool kUdc>
int32_t MixedToS(uint8_t* dst, int32_t dstSize, const unichar* src, const unichar** srcStop,
                 int32_t* written, UniconvHandle* handle, const TableView& view) {
    if (dstSize < 1) return ConvNoRoom(src, srcStop, written);
    const int32_t limit = dstSize - 1;  // room for data bytes
    const bool stop = ConvStopsAtUnconvertible(handle);
    int32_t count = 0;
    int32_t status = ORV_OK;
    // Errors set this and break instead of returning, because an open double-byte run must still
    // get its shift-in after the loop.
    int32_t result = 0;  // 0 while converting
    bool dbcs = false;
    const unichar* p = src;
    for (uint32_t c; (c = *p) != 0; ++p) {
        if (count >= limit) { result = ConvFullResult(status); break; }
        uint8_t b = 0;
        bool single;
        // Tested ahead of Enc, since a raw 0x0E or 0x0F in the output would be read back as a
        // change of state.
        if (c == 0x0E || c == 0x0F) {
            // The shift controls cannot be data: unconvertible, substituted as a single byte.
            status = ORV_E_CONV_SUBSTITUTED;
            if (stop) { result = ConvStopResult(count, dstSize); break; }
            b = handle->substituteChar;
            single = true;
        } else if (c >= 0xFFFE) {
            result = ORV_E_CONV_MALFORMED;
            break;
        } else {
            single = Sb::Enc(c, &b);
        }
        if (single) {
            // The shift-in always fits, because the room tests for pairs hold a byte back for it.
            // It may use up the last data byte, which is why the room is tested again before b is
            // stored.
            if (dbcs) {
                dst[count++] = kShiftIn;
                dbcs = false;
            }
            if (count >= limit) { result = ConvFullResult(status); break; }
            dst[count++] = b;
            continue;
        }
        uint16_t v = 0;
        bool found = ViewLookupWord(view, c, &v) == ORV_OK;
        // Room for the pair and the closing shift-in (and the shift-out when it is needed).
        if (!dbcs) {
            // Four bytes are needed: shift-out, two data bytes, shift-in. With dstSize 5, limit is
            // 4 and one character just fits; with dstSize 4 the test is 0 > -1 and nothing is
            // written, so no shift-out is left without its pair.
            if (count > limit - 4) { result = ConvFullResult(status); break; }
            dst[count++] = kShiftOut;
            dbcs = true;
        }
        // Inside a run three bytes are enough. After the pair is stored count is at most limit -
        // 1, which keeps the place of the shift-in.
        if (count > limit - 3) { result = ConvFullResult(status); break; }
        if (!found) {
            // The table is asked first, and the user-defined area only fills its gaps.
            if (kUdc && InUdcRange(c, handle)) {
                v = HostUdcCode(c);
            } else {
                status = ORV_E_CONV_SUBSTITUTED;
                if (stop) { result = ConvStopResult(count, dstSize); break; }
                // The substitute is a double-byte code, so the run goes on without another shift.
                v = handle->dbcsSubstituteChar;
            }
        }
        StoreTwoBytes(dst + count, v);
        count += 2;
    }
    if (dbcs) dst[count++] = kShiftIn;  // the room tests above always leave this byte
    // A result that ended the loop outranks the status: a substitution followed by U+FFFF reports
    // the malformed input. p is on the unit not converted, or on the terminator after a full pass.
    return ConvFinish(dst, count, p, srcStop, written, result ? result : status);
}

// Each pass first copies a run in the current shift state, then handles the one byte or pair that
// stopped it. The run loops consume nothing they cannot convert, so the slower path sees that code
// from its first byte and alone decides about shifts, errors and substitution.
template <class Sb, bool kUdc>
int32_t MixedFromS(unichar* dst, int32_t dstSize, const uint8_t* src, const uint8_t** srcStop,
                   int32_t* written, UniconvHandle* handle, const TableView& view) {
    if (dstSize < 1) return ConvNoRoom(src, srcStop, written);
    const int32_t limit = dstSize - 1;
    const bool stop = ConvStopsAtUnconvertible(handle);
    int32_t count = 0;
    int32_t status = ORV_OK;
    bool dbcs = false;
    const uint8_t* p = src;
    const FastView fast(view);
    for (uint32_t b; (b = *p) != 0;) {
        // Runs inside one shift state first: printable single bytes, or pairs that the table
        // maps; anything else (controls, shifts, unmapped or malformed codes) goes the full way.
        if (!dbcs) {
            // b always mirrors *p here. The 0x40 bound ends the run at the terminator, shifts and
            // controls, and keeps Dec's index from going negative.
            while (count < limit && b >= 0x40) {
                uint16_t su = Sb::Dec(b);
                if (su == 0) break;
                dst[count++] = su;
                b = *++p;
            }
        } else {
            while (count < limit && b >= 0x40) {
                uint32_t b2 = p[1];
                uint16_t du = 0;
                // A pair cut off by the terminator has b2 = 0 and fails the range test, so p never
                // steps past the end. User-defined codes that the table lacks also leave the run
                // here.
                if (!HostDbcsByte(b) || !HostDbcsByte(b2) || !fast.Lookup(b << 8 | b2, &du)) break;
                dst[count++] = du;
                p += 2;
                b = *p;
            }
        }
        // A run can end on the terminator; without this test the 0 would be converted as a control
        // and p would move beyond the text.
        if (b == 0) break;
        // With room for one unit, shift-out, pair, shift-in fills the output at the pair; taking
        // the shift-in still brings p to the terminator, so the text counts as complete rather
        // than cut off. A shift-in outside a run has no effect.
        if (b == kShiftIn) {  // taken even when the output is full
            dbcs = false;
            ++p;
            continue;
        }
        if (count >= limit) return ConvFinish(dst, count, p, srcStop, written, ConvFullResult(status));
        if (b == kShiftOut) {
            dbcs = true;
            ++p;
            continue;
        }
        uint16_t u;
        int32_t len = 1;
        if (!dbcs) {
            // A byte from 0x40 up gets here only after the run stopped on it as unassigned, so Dec
            // gives 0 again; the control table serves the lower bytes.
            u = b < 0x40 ? kHostControlTable[b] : Sb::Dec(b);
        } else {
            uint32_t b2 = p[1];
            // Inside a run a control such as 0x25 is malformed too, since only the two shifts and
            // the terminator are accepted there.
            if (!HostDbcsByte(b) || !HostDbcsByte(b2))
                return ConvFinish(dst, count, p, srcStop, written, ORV_E_CONV_MALFORMED);
            uint32_t code = b << 8 | b2;
            len = 2;
            u = 0;
            const uint8_t* seg = RowSegment(view, b);
            // Only a row without a segment falls back to the user-defined area: 0x6A41 then gives
            // U+E000 + 190 = U+E0BE.
            bool found = seg ? SegmentLookupWord(seg, code, &u) == ORV_OK : kUdc && HostUdcUnit(code, &u);
            // Zero is the common mark for unconvertible in both states, so whatever a failed
            // lookup left in u is cleared.
            if (!found) u = 0;
        }
        if (u == 0) {
            status = ORV_E_CONV_SUBSTITUTED;
            if (stop) return ConvFinish(dst, count, p, srcStop, written, ConvStopResult(count, dstSize));
            u = kReplacementChar;
        }
        dst[count++] = u;
        // An unmapped pair is skipped whole and yields one replacement unit, which keeps the
        // following pairs aligned.
        p += len;
    }
    return ConvFinish(dst, count, p, srcStop, written, status);
}

}  // namespace

// A table that cannot be viewed ends the call before any conversion. The charset number then picks
// the single-byte half, and all the Japanese sets are built with the user-defined area.
int32_t Engine_HostMixedJaToS(uint8_t* dst, int32_t dstSize, const unichar* src,
                              const unichar** srcStop, int32_t* written, UniconvHandle* handle) {
    TableView view;
    int32_t r = ConvTable_ViewWords(handle, kViewToS, &view);
    if (r != ORV_OK) return r;
    switch (handle->charsetId) {
        case 930: case 5026: return MixedToS<Sb290, true>(dst, dstSize, src, srcStop, written, handle, view);
        case 939: case 5035: return MixedToS<Sb1027, true>(dst, dstSize, src, srcStop, written, handle, view);
        case 3000: case 3002: return MixedToS<SbVariantA, true>(dst, dstSize, src, srcStop, written, handle, view);
        case 3001: case 3003: return MixedToS<SbVariantB, true>(dst, dstSize, src, srcStop, written, handle, view);
        default: return ORV_E_CONV_NO_CONVERTER;
    }
}

// The cases must pair each charset with the same single-byte half as the encoder above, or text
// would not survive a round trip.
int32_t Engine_HostMixedJaFromS(unichar* dst, int32_t dstSize, const uint8_t* src,
                                const uint8_t** srcStop, int32_t* written, UniconvHandle* handle) {
    TableView view;
    int32_t r = ConvTable_ViewWords(handle, kViewFromS, &view);
    if (r != ORV_OK) return r;
    switch (handle->charsetId) {
        case 930: case 5026: return MixedFromS<Sb290, true>(dst, dstSize, src, srcStop, written, handle, view);
        case 939: case 5035: return MixedFromS<Sb1027, true>(dst, dstSize, src, srcStop, written, handle, view);
        case 3000: case 3002: return MixedFromS<SbVariantA, true>(dst, dstSize, src, srcStop, written, handle, view);
        case 3001: case 3003: return MixedFromS<SbVariantB, true>(dst, dstSize, src, srcStop, written, handle, view);
        default: return ORV_E_CONV_NO_CONVERTER;
    }
}

// These sets pass kUdc as false, so a user-defined unit converts only if the loaded table maps it,
// and is otherwise substituted or stops the call.
int32_t Engine_HostMixedKcToS(uint8_t* dst, int32_t dstSize, const unichar* src,
                              const unichar** srcStop, int32_t* written, UniconvHandle* handle) {
    TableView view;
    int32_t r = ConvTable_ViewWords(handle, kViewToS, &view);
    if (r != ORV_OK) return r;
    switch (handle->charsetId) {
        case 933: return MixedToS<Sb833, false>(dst, dstSize, src, srcStop, written, handle, view);
        case 935: return MixedToS<Sb836, false>(dst, dstSize, src, srcStop, written, handle, view);
        case 937: return MixedToS<Sb37, false>(dst, dstSize, src, srcStop, written, handle, view);
        default: return ORV_E_CONV_NO_CONVERTER;
    }
}

// Mirrors the encoder's choice of halves, and a row missing from the table is unconvertible here.
// A charset outside the three returns an error without reading the source.
int32_t Engine_HostMixedKcFromS(unichar* dst, int32_t dstSize, const uint8_t* src,
                                const uint8_t** srcStop, int32_t* written, UniconvHandle* handle) {
    TableView view;
    int32_t r = ConvTable_ViewWords(handle, kViewFromS, &view);
    if (r != ORV_OK) return r;
    switch (handle->charsetId) {
        case 933: return MixedFromS<Sb833, false>(dst, dstSize, src, srcStop, written, handle, view);
        case 935: return MixedFromS<Sb836, false>(dst, dstSize, src, srcStop, written, handle, view);
        case 937: return MixedFromS<Sb37, false>(dst, dstSize, src, srcStop, written, handle, view);
        default: return ORV_E_CONV_NO_CONVERTER;
    }
}

}  // namespace orv
