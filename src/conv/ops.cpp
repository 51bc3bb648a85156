// Conversion operations on a handle (queries, settings, string and single-character conversion)
// and the two that need none: the printable rendering and the expansion query.
#include "conv/engine.h"

using namespace orv;

namespace {

// Null is tested first because the next test reads the handle's fields. Passing any one of the
// three is enough, and the routines themselves are not looked at: a custom handle with one
// direction missing passes here and is refused only by CallToS or CallFromS.
int32_t CheckUsable(const UniconvHandle* h) {
    if (!h) return ORV_E_CONV_NULL_HANDLE;
    if (!h->custom && !h->builtIn && !h->tableEntry) return ORV_E_CONV_NO_ENGINE;
    return ORV_OK;
}

// A null handle is refused before anything of it is read. A handle without a routine cannot
// convert: every record has both, but a custom handle may have been given only one direction.
inline int32_t CallToS(UniconvHandle* h, uint8_t* dst, int32_t dstSize, const unichar* src,
                       const unichar** srcStop, int32_t* written) {
    if (!h) return ORV_E_CONV_NULL_HANDLE;
    if (!h->toS) return ORV_E_CONV_NO_ENGINE;
    // A custom routine takes no srcStop, so the stop is set to src up front and stays there even
    // after a successful call. Its last argument is tableEntry, where the other routines get the
    // handle itself, and the stored pointer must be cast back to the custom signature before it is
    // called.
    if (h->custom) {
        *srcStop = src;
        auto fn = reinterpret_cast<uniconv_CustomToSFn>(reinterpret_cast<void (*)()>(h->toS));
        return fn(dst, dstSize, src, written, h->tableEntry);
    }
    return h->toS(dst, dstSize, src, srcStop, written, h);
}

inline int32_t CallFromS(UniconvHandle* h, unichar* dst, int32_t dstSize, const uint8_t* src,
                         const uint8_t** srcStop, int32_t* written) {
    if (!h) return ORV_E_CONV_NULL_HANDLE;
    if (!h->fromS) return ORV_E_CONV_NO_ENGINE;
    // As in CallToS: the stop stays at src and the routine gets tableEntry instead of the handle.
    if (h->custom) {
        *srcStop = src;
        auto fn = reinterpret_cast<uniconv_CustomFromSFn>(reinterpret_cast<void (*)()>(h->fromS));
        return fn(dst, dstSize, src, written, h->tableEntry);
    }
    return h->fromS(dst, dstSize, src, srcStop, written, h);
}

// The end of a one-character conversion into a two-unit destination: the unit it gave, or, where
// there was no room, that the character needs more than one unit (a single-unit charset keeps
// the too-small result).
template <typename Unit>
inline int32_t OneUnitResult(const UniconvHandle* h, int32_t rc, Unit* out, Unit unit) {
    // *out is written only for these two results; on any other the caller's value stays as it was.
    // A null h is not read below, since the call before has already turned it into
    // ORV_E_CONV_NULL_HANDLE.
    if (rc == ORV_OK || rc == ORV_E_CONV_SUBSTITUTED) {
        *out = unit;
        return rc;
    }
    if (rc == ORV_E_CONV_TOO_SMALL) return h->encodingType == 1 ? rc : ORV_E_CONV_MULTI_UNIT;
    return rc;
}

}  // namespace

// On failure *out is left untouched.
ORV_API int32_t uniconv_GetExpansionFactor(UniconvHandle* handle, int32_t* out) {
    int32_t rc = CheckUsable(handle);
    if (rc == ORV_OK) *out = handle->expansionFactor;
    return rc;
}

ORV_API int32_t uniconv_GetEncodingType(UniconvHandle* handle, int32_t* out) {
    int32_t rc = CheckUsable(handle);
    if (rc == ORV_OK) *out = handle->encodingType;
    return rc;
}

ORV_API int32_t uniconv_SetSubstituteChar(UniconvHandle* handle, uint8_t c) {
    int32_t rc = CheckUsable(handle);
    if (rc == ORV_OK) handle->substituteChar = c;
    return rc;
}

ORV_API int32_t uniconv_SetDBCSSubstituteChar(UniconvHandle* handle, uint16_t c) {
    int32_t rc = CheckUsable(handle);
    if (rc == ORV_OK) handle->dbcsSubstituteChar = c;
    return rc;
}

ORV_API int32_t uniconv_SetProperties(UniconvHandle* handle, uint8_t bits) {
    int32_t rc = CheckUsable(handle);
    if (rc == ORV_OK) handle->properties = bits;
    return rc;
}

ORV_API int32_t uniconv_unistrToS(UniconvHandle* handle, uint8_t* dst, int32_t dstSize,
                                  const unichar* src, int32_t* written) {
    // The stop is dropped, but a real variable is needed: for a custom handle CallToS stores
    // through srcStop without testing it.
    const unichar* stop;
    return CallToS(handle, dst, dstSize, src, &stop, written);
}

ORV_API int32_t uniconv_unistrFromS(UniconvHandle* handle, unichar* dst, int32_t dstSize,
                                    const uint8_t* src, int32_t* written) {
    const uint8_t* stop;
    return CallFromS(handle, dst, dstSize, src, &stop, written);
}

ORV_API int32_t uniconv_unistreamToS(UniconvHandle* handle, uint8_t* dst, int32_t dstSize,
                                     const unichar* src, const unichar** srcStop, int32_t* written) {
    return CallToS(handle, dst, dstSize, src, srcStop, written);
}

ORV_API int32_t uniconv_unistreamFromS(UniconvHandle* handle, unichar* dst, int32_t dstSize,
                                       const uint8_t* src, const uint8_t** srcStop, int32_t* written) {
    return CallFromS(handle, dst, dstSize, src, srcStop, written);
}

ORV_API int32_t uniconv_unicodeToC(UniconvHandle* handle, uint8_t* out, uint32_t ch) {
    // Only the low 16 bits count, so 0x10041 is converted as 0x0041. Zero, 0xFFFE and 0xFFFF are
    // answered before the handle is looked at, so a zero succeeds even with a null handle.
    unichar c = unichar(ch);
    if (c == 0) {
        *out = 0;
        return ORV_OK;
    }
    if (c == 0xFFFE) return ORV_E_CONV_FFFE;
    if (c == 0xFFFF) return ORV_E_CONV_MALFORMED;
    const unichar src[2] = {c, 0};
    // Zeroed because dst[0] is passed to OneUnitResult whatever the call returned, including when
    // no routine ran.
    uint8_t dst[2] = {0, 0};
    const unichar* stop;
    int32_t written = 0;
    int32_t rc = CallToS(handle, dst, 2, src, &stop, &written);
    return OneUnitResult(handle, rc, out, dst[0]);  // the unit is read once the call has run
}

ORV_API int32_t uniconv_unicodeFromC(UniconvHandle* handle, unichar* out, uint32_t c) {
    // Only the low byte is converted, and a zero byte succeeds without the handle being looked at.
    uint8_t b = uint8_t(c);
    if (b == 0) {
        *out = 0;
        return ORV_OK;
    }
    const uint8_t src[2] = {b, 0};
    unichar dst[2] = {0, 0};
    const uint8_t* stop;
    int32_t written = 0;
    int32_t rc = CallFromS(handle, dst, 2, src, &stop, &written);
    return OneUnitResult(handle, rc, out, dst[0]);  // the unit is read once the call has run
}

ORV_API int32_t uniconv_ToPrintable(uint8_t* dst, int32_t dstSize, const unichar* src, int32_t escape) {
    if (!dst || dstSize < 1) return ORV_E_CONV_BAD_DEST;
    static const char kEscapes[] = "btnvfr";  // 0x08..0x0D
    static const char kHex[] = "0123456789ABCDEF";
    const int32_t limit = dstSize - 1;  // the last byte is the terminator's
    int32_t n = 0;
    int32_t result = ORV_OK;
    for (const unichar* s = src; *s; ++s) {
        unichar u = *s;
        uint8_t one = 0;
        char esc = 0;
        if (u >= 0x20 && u <= 0x7E) {
            one = uint8_t(u);
        } else if (u >= 0x08 && u <= 0x0D) {
            // The string is indexed by distance from 0x08: 0x0A gives index 2, 'n'.
            if (escape) esc = kEscapes[u - 0x08];
            else one = uint8_t(u);
        } else if (u == 0x2028 || u == 0x2029) {
            if (escape) esc = 'n';
            else one = 0x0A;
        }
        // Zero in both one and esc means neither was chosen, which works because no unit accepted
        // above yields a zero byte. What is left, such as 0x07, 0x7F or 0x00E9, is written as U+
        // and four hex digits; each half of a surrogate pair gets its own group.
        if (one) {
            // Running out of room for a plain byte ends the text with the result still ORV_OK.
            if (n >= limit) break;
            dst[n++] = one;
        } else if (esc) {
            // Both bytes go in or neither, so a cut never leaves a lone backslash. With dstSize 3
            // the limit is 2, and an escape fits at n = 0 but not at n = 1.
            if (n + 2 > limit) { result = ORV_E_CONV_TOO_SMALL; break; }
            dst[n++] = '\\';
            dst[n++] = uint8_t(esc);
        } else {
            if (n + 6 > limit) { result = ORV_E_CONV_TOO_SMALL; break; }
            dst[n++] = 'U';
            dst[n++] = '+';
            for (int sh = 12; sh >= 0; sh -= 4) dst[n++] = uint8_t(kHex[(u >> sh) & 0xF]);
        }
    }
    // Every store above keeps n at or below limit, so this fits even when dstSize is 1.
    dst[n] = 0;
    return result;
}

namespace {

// Row is the source's class, column the target's, both as ClassOf gives them, so a class must stay
// within 0..8. Zero means no conversion; classes 0 and 6 have nothing else.
constexpr int8_t kExpansion[9][9] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 2, 3, 4, 0, 3, 1}, {0, 1, 1, 1, 2, 4, 0, 2, 1},
    {0, 1, 1, 2, 2, 4, 0, 2, 1}, {0, 1, 1, 1, 1, 4, 0, 2, 1}, {0, 1, 1, 1, 1, 4, 0, 3, 1},
    {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 2, 3, 4, 0, 1, 1}, {0, 1, 2, 2, 3, 4, 0, 3, 1},
};

template <size_t N>
bool In(int32_t id, const int32_t (&set)[N]) {
    for (int32_t v : set)
        if (v == id) return true;
    return false;
}

constexpr int32_t kSmallRange[] = {1,   4,   12,  14,  17,  19,  20,  30,  37,  273, 277,
                                   278, 280, 284, 285, 297, 500, 870, 871, 1026, 1047};
constexpr int32_t kCp932Family[] = {11, 50, 55, 932};
constexpr int32_t kHostMixed[] = {930, 939, 3000, 3001, 3002, 3003, 5026, 5035};
constexpr int32_t kHostDbcs[] = {300, 834, 835, 837, 4396};

// The order matters: a found record's encodingType wins over the fixed classes for -5 and -1, and
// an id known only by a table name counts as class 1. A negative result means unknown.
int32_t ClassOf(int32_t id) {
    const ConvEngine* rec;
    if (ConvEngine_Find(id, &rec) == ORV_OK) return rec->encodingType;
    if (id == -5) return 7;
    if (id == -1) return 8;
    unichar name[9];
    if (ConvEngine_TableName(id, name) == 0) return 1;
    return -1;
}

}  // namespace

ORV_API int32_t uniconv_GetExpansion(int32_t fromId, int32_t toId, int32_t* out) {
    // Equal ids are answered before any lookup, so even an unknown id gets 1 here.
    if (fromId == toId) {
        *out = 1;
        return ORV_OK;
    }
    int32_t fc = ClassOf(fromId), tc = ClassOf(toId);
    if (fc < 0 || tc < 0) return ORV_E_CONV_NO_CONVERTER;
    int32_t f = kExpansion[fc][tc];
    *out = f;
    // By now *out holds 0, whereas an unknown class above leaves it untouched.
    if (f == 0) return ORV_E_CONV_NO_CONVERTER;
    // Only the source is tested, so the corrections using this do not apply in the opposite
    // direction.
    const bool cp932 = In(fromId, kCp932Family);
    // Source class in the tens, target class in the units. The cases adjust the table's value for
    // particular ids: from class 1 to class 4 the table says 3, which becomes 1 for source id 0
    // and 2 for source id 37.
    switch (fc * 10 + tc) {
        case 12:
            if (fromId == 0 && !In(toId, kHostDbcs)) f = 1;
            break;
        case 13:
        case 17:
            if (fromId == 0) f = 1;
            break;
        case 14:
            if (fromId == 0) f = 1;
            else if (In(fromId, kSmallRange)) f = 2;
            break;
        case 22:
            if (cp932) f = 2;
            break;
        case 23:
            if (cp932 || toId == 9) f = 2;
            break;
        case 24:
        case 27:
            if (cp932) f = 3;
            break;
        case 33:
            if (fromId == 9) f = 1;
            break;
        case 43:
            if (toId == 9 || toId == 48) f = 2;
            break;
        case 55:
            // Both ids must be in the list; the table's 4 then drops to 1.
            if (In(fromId, kHostMixed) && In(toId, kHostMixed)) f = 1;
            break;
        default:
            break;
    }
    *out = f;
    return ORV_OK;
}
