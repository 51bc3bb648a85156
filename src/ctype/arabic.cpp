// Arabic shaping: logical letters to the presentation forms their position in the word needs,
// and presentation forms back to base letters with the join controls that keep their shapes.
#include "ctype/arabic.h"

#include "ctype/ctype.h"

namespace orv {

namespace {

constexpr unichar kZWNJ = 0x200C;
constexpr unichar kZWJ = 0x200D;

// Joining classes: 0 non-joining, 1 joins the preceding letter only, 2 the following only,
// 3 both, 4 join-causing, 5 transparent.
struct JoiningRun {
    unichar first, last;
    uint8_t cls;
};

constexpr JoiningRun kJoiningRuns[] = {
    {0x0622, 0x0625, 1}, {0x0626, 0x0626, 3}, {0x0627, 0x0627, 1}, {0x0628, 0x0628, 3},
    {0x0629, 0x0629, 1}, {0x062A, 0x062E, 3}, {0x062F, 0x0632, 1}, {0x0633, 0x063A, 3},
    {0x063B, 0x063F, 0}, {0x0640, 0x0640, 4}, {0x0641, 0x0647, 3}, {0x0648, 0x0648, 1},
    {0x0649, 0x064A, 3}, {0x064B, 0x0655, 5}, {0x0656, 0x066F, 0}, {0x0670, 0x0670, 5},
    {0x0671, 0x0673, 1}, {0x0674, 0x0674, 0}, {0x0675, 0x0677, 1}, {0x0678, 0x0687, 3},
    {0x0688, 0x0699, 1}, {0x069A, 0x06BF, 3}, {0x06C0, 0x06C0, 1}, {0x06C1, 0x06C1, 3},
    {0x06C2, 0x06CB, 1}, {0x06CC, 0x06CC, 3}, {0x06CD, 0x06CD, 1}, {0x06CE, 0x06CE, 3},
    {0x06CF, 0x06CF, 1}, {0x06D0, 0x06D1, 3}, {0x06D2, 0x06D3, 1}, {0x06D4, 0x06D5, 0},
    {0x06D6, 0x06DC, 5}, {0x06DD, 0x06DE, 0}, {0x06DF, 0x06E4, 5}, {0x06E5, 0x06E6, 0},
    {0x06E7, 0x06E8, 5}, {0x06E9, 0x06E9, 0}, {0x06EA, 0x06ED, 5}, {0x06EE, 0x06F9, 0},
    {0x06FA, 0x06FC, 3},
};

constexpr unichar kJoiningFirst = 0x0622, kJoiningLast = 0x06FC;

// The runs spread into one class per unit, at compile time.
struct JoiningTable {
    uint8_t cls[kJoiningLast - kJoiningFirst + 1];
};

constexpr JoiningTable MakeJoiningTable() {
    JoiningTable t{};
    for (const JoiningRun& r : kJoiningRuns)
        for (unsigned c = r.first; c <= r.last; ++c) t.cls[c - kJoiningFirst] = r.cls;
    return t;
}

constexpr JoiningTable kJoining = MakeJoiningTable();

inline uint8_t JoiningClass(unichar u) {
    if (u >= kJoiningFirst && u <= kJoiningLast) return kJoining.cls[u - kJoiningFirst];
    if (u == kZWJ) return 4;
    if (u >= 0x2028 && u <= 0x202E) return 5;
    if (HasAll(PropOfUnit(u), kPropNonSpacing)) return 5;
    return 0;
}

// Row of a letter in kArabicForms, or -1.
inline int32_t FormRow(unichar u) {
    if (u >= 0x0621 && u <= 0x064A) return u - 0x0621;
    if (u >= 0x0671 && u <= 0x06D3) return 42 + (u - 0x0671);
    return -1;
}

inline unichar PositionalForm(unichar u, uint8_t prev, uint8_t next) {
    int32_t row = FormRow(u);
    if (row < 0) return u;
    int form = ((prev == 2 || prev == 3 || prev == 4) ? 1 : 0) + ((next == 1 || next == 3 || next == 4) ? 2 : 0);
    unichar f = kArabicForms[row][form];
    // a letter that joins only the one before it, between two joining letters, is final: without
    // a medial form the medial position falls back to the final one, the initial to the isolated
    if (!f && form == 3) f = kArabicForms[row][1];
    if (!f) f = kArabicForms[row][0];
    return f ? f : u;
}

// Entry of a presentation form, or null for units outside U+FB50..U+FBE9, U+FBFC..U+FBFF and
// U+FE70..U+FEFC and for the code points there without base characters (they stay as they are).
inline const ArabicBase* BaseOf(unichar u) {
    const ArabicBase* b = nullptr;
    if (u >= 0xFB50 && u <= 0xFBE9) b = &kArabicBases[u - 0xFB50];
    else if (u >= 0xFBFC && u <= 0xFBFF) b = &kArabicBases[154 + (u - 0xFBFC)];
    else if (u >= 0xFE70 && u <= 0xFEFC) b = &kArabicBases[158 + (u - 0xFE70)];
    return b && b->count ? b : nullptr;
}

inline uint8_t PositionOf(unichar u) {
    const ArabicBase* b = BaseOf(u);
    return b ? b->position : 4;
}

// Join controls after a decomposed form, by the position of the next unit (rows) and of this
// form (columns): 0 none, 1 ZWJ, 2 ZWNJ, 3 ZWJ then ZWNJ, 4 ZWNJ then ZWJ.
constexpr uint8_t kJoinControls[5][5] = {
    {2, 2, 3, 3, 0},
    {4, 4, 0, 0, 1},
    {2, 2, 3, 3, 0},
    {4, 4, 0, 0, 1},
    {0, 0, 1, 1, 0},
};

// Ends a shaping for want of room, with the units written so far.
inline int32_t OutOfRoom(int32_t* written, int32_t w) {
    *written = w;
    return ORV_E_BUFFER_TOO_SMALL;
}

// The terminated forms: the counted form with the source's length, then a terminator.
template <typename Counted>
int32_t Terminated(Counted counted, unichar* dst, int32_t dstSize, const unichar* src, int32_t* written) {
    if (dstSize < 1) return OutOfRoom(written, 0);
    int32_t rc = counted(dst, dstSize, src, int32_t(unistrlen(src)), written);
    if (*written >= dstSize) {
        dst[dstSize - 1] = 0;
        return ORV_E_BUFFER_TOO_SMALL;
    }
    dst[*written] = 0;
    return rc;
}

}  // namespace

}  // namespace orv

using namespace orv;

ORV_API int32_t uniarbsn_DataToPosShape(unichar* dst, int32_t dstSize, const unichar* src, int32_t srcUnits,
                                        int32_t* written) {
    if (dstSize < 1) return OutOfRoom(written, 0);
    const int32_t n = srcUnits > 0 ? srcUnits : 0;
    int32_t w = 0;
    uint8_t prev = 0;     // class of the last unit before i that is not transparent
    int32_t nextAt = -1;  // the first unit after i that is not transparent (n or a 0 unit: none)
    uint8_t next = 0;
    for (int32_t i = 0; i < n && w < dstSize; ++i) {
        const unichar u = src[i];
        const uint8_t cls = JoiningClass(u);
        if (u == kZWNJ || u == kZWJ) {
            // consumed: the shapes they asked for are expressed by the forms
        } else if (u >= 0x0621 && u <= 0x06FC) {
            if (nextAt <= i) {
                int32_t j = i + 1;
                while (j < n && src[j] != 0 && JoiningClass(src[j]) == 5) ++j;
                nextAt = j;
                next = j < n && src[j] != 0 ? JoiningClass(src[j]) : 0;
            }
            dst[w++] = PositionalForm(u, prev, next);
        } else {
            dst[w++] = u;
        }
        if (cls != 5) prev = cls;
    }
    *written = w;
    return w < dstSize ? ORV_OK : ORV_E_BUFFER_TOO_SMALL;
}

ORV_API int32_t uniarbsn_ToPosShape(unichar* dst, int32_t dstSize, const unichar* src, int32_t* written) {
    return Terminated(uniarbsn_DataToPosShape, dst, dstSize, src, written);
}

ORV_API int32_t uniarbsn_DataToBaseForm(unichar* dst, int32_t dstSize, const unichar* src, int32_t srcUnits,
                                        int32_t* written) {
    if (dstSize < 1) return OutOfRoom(written, 0);
    const int32_t n = srcUnits > 0 ? srcUnits : 0;
    int32_t w = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (w >= dstSize) return OutOfRoom(written, w);
        const unichar u = src[i];
        const ArabicBase* b = BaseOf(u);
        if (!b) {
            dst[w++] = u;
            continue;
        }
        for (int k = 0; k < b->count; ++k) {
            if (w >= dstSize) return OutOfRoom(written, w);
            const uint8_t c = b->chars[k];
            dst[w++] = c == 0x20 ? unichar(0x0020) : unichar(0x0600 + c);
        }
        const uint8_t code = kJoinControls[i + 1 < n ? PositionOf(src[i + 1]) : 4][b->position];
        const int32_t need = code == 0 ? 0 : code <= 2 ? 1 : 2;
        if (dstSize - w < need) return OutOfRoom(written, w);
        switch (code) {
            case 1: dst[w++] = kZWJ; break;
            case 2: dst[w++] = kZWNJ; break;
            case 3:
                dst[w++] = kZWJ;
                dst[w++] = kZWNJ;
                break;
            case 4:
                dst[w++] = kZWNJ;
                dst[w++] = kZWJ;
                break;
            default: break;
        }
    }
    *written = w;
    return w < dstSize ? ORV_OK : ORV_E_BUFFER_TOO_SMALL;
}

ORV_API int32_t uniarbsn_ToBaseForm(unichar* dst, int32_t dstSize, const unichar* src, int32_t* written) {
    return Terminated(uniarbsn_DataToBaseForm, dst, dstSize, src, written);
}
