// Normalization tables (generated/norm_tables.cpp) and their look-ups: combining classes,
// decompositions, composition pairs, the not-form-C set and the quick-copy classes.
#pragma once

#include <stdint.h>

#include "orvunic.h"

// The tables are internal to the library: hidden declarations let it reach them without the GOT.
#pragma GCC visibility push(hidden)

namespace orv {

// A run of low bytes first..last of one high byte; its values start at offset.
struct NormBytePage {
    uint8_t first, last;
    uint16_t offset;
};

// A run of low-surrogate indexes first..last (10 bits each) under one high-surrogate index.
struct NormSuppPage {
    uint16_t high, first, last, offset;
};

struct NormDecompTable {
    const uint8_t* pageOf;  // 256 entries: 0 none, else 1 + page index
    const NormBytePage* pages;
    const NormSuppPage* supp;
    int32_t suppCount;
    const uint16_t* offsets;  // pool offset per character of a page (0: no decomposition)
    const unichar* pool;      // 0-ended UTF-16 strings; pool[0] is 0
    const uint8_t* poolClasses;  // class of the character starting at each pool unit
};

struct NormPairPage {
    int32_t first, last;
    uint16_t offset;  // into kNormPairRowOf
};

struct NormPairRow {
    unichar secondFirst, secondLast;
    uint16_t offset;  // into kNormPairComposites
};

struct NotFormCSuppPage {
    uint16_t high;
    uint8_t bits[128];
};

extern const uint8_t kNormCccPageOf[256];
extern const NormBytePage kNormCccPages[];
extern const uint8_t kNormCccValues[];
extern const NormSuppPage kNormCccSupp[];
extern const int32_t kNormCccSuppCount;
extern const uint8_t kNormCccSuppValues[];

extern const NormDecompTable kNormCanonical;
extern const NormDecompTable kNormCompat;

extern const uint8_t kNormPairPageOf[256];
extern const NormPairPage kNormPairPages[];
extern const uint16_t kNormPairRowOf[];
extern const NormPairRow kNormPairRows[];
extern const unichar kNormPairComposites[];

extern const uint8_t kNotFormCPageOf[256];
extern const uint8_t kNotFormCBits[][32];
extern const NotFormCSuppPage kNotFormCSupp[];
extern const int32_t kNotFormCSuppCount;

extern const unichar kNormQuickBelow[5];  // by form: units 1..below-1 all copy
extern const unichar kNormQuickRun[5][2];  // by form: units first..last-1 all copy too
extern const uint8_t kNormQuickPageOf[256];
extern const uint8_t kNormQuickPages[];  // pages of 256, one after another

// Quick-copy class of a unit in a form: 0 slow path, 1 copy, 2 copy if the next unit copies
// (composing forms only; the decomposing forms use one bit). Two more bits tell whether the
// unit has an entry in the compatibility or in the canonical decompositions.
inline constexpr int kQuickShiftNFD = 0, kQuickShiftNFKD = 2, kQuickShiftNFC = 4, kQuickShiftNFKC = 6;
inline constexpr uint8_t kQuickHasCompat = 0x02, kQuickHasCanonical = 0x08;
// U+0000..U+07FF (the alphabetic scripts) read the first eight pages as one flat run: one load.
inline uint8_t NormQuickByte(unichar u) {
    return kNormQuickPages[u < 0x800 ? u : (unsigned(kNormQuickPageOf[u >> 8]) << 8) | (u & 0xFFu)];
}

// Combining class of a basic-plane unit (a surrogate unit gives 0).
inline uint8_t CccOfUnit(unichar u) {
    uint8_t p = kNormCccPageOf[u >> 8];
    if (!p) return 0;
    const NormBytePage& pg = kNormCccPages[p - 1];
    unsigned lo = u & 0xFFu;
    return lo >= pg.first && lo <= pg.last ? kNormCccValues[pg.offset + lo - pg.first] : 0;
}

// Combining class of a supplementary character by surrogate indexes (10 bits each).
inline uint8_t CccOfPair(unsigned high, unsigned low) {
    for (int32_t i = 0; i < kNormCccSuppCount; ++i) {
        const NormSuppPage& pg = kNormCccSupp[i];
        if (pg.high == high)
            return low >= pg.first && low <= pg.last ? kNormCccSuppValues[pg.offset + low - pg.first] : 0;
    }
    return 0;
}

// Pool offset of the decomposition of a basic-plane unit or a surrogate pair (0: none).
inline uint16_t DecompOfUnit(const NormDecompTable& t, unichar u) {
    uint8_t p = t.pageOf[u >> 8];
    if (!p) return 0;
    const NormBytePage& pg = t.pages[p - 1];
    unsigned lo = u & 0xFFu;
    if (lo < pg.first || lo > pg.last) return 0;
    return t.offsets[pg.offset + lo - pg.first];
}

inline uint16_t DecompOfPair(const NormDecompTable& t, unsigned high, unsigned low) {
    for (int32_t i = 0; i < t.suppCount; ++i) {
        const NormSuppPage& pg = t.supp[i];
        if (pg.high != high) continue;
        if (low < pg.first || low > pg.last) return 0;
        return t.offsets[pg.offset + low - pg.first];
    }
    return 0;
}

// The primary composite of first + second from the pair table, else 0 (Hangul not included).
inline unichar unictfrm_ComposePair(unichar first, unichar second) {
    uint8_t p = kNormPairPageOf[first >> 8];
    if (!p) return 0;
    const NormPairPage& pg = kNormPairPages[p - 1];
    int32_t lo = first & 0xFF;
    if (lo < pg.first || lo > pg.last) return 0;
    uint16_t r = kNormPairRowOf[pg.offset + lo - pg.first];
    if (!r) return 0;
    const NormPairRow& row = kNormPairRows[r - 1];
    if (second < row.secondFirst || second > row.secondLast) return 0;
    return kNormPairComposites[row.offset + second - row.secondFirst];
}

inline bool NotFormCUnit(unichar u) {
    return (kNotFormCBits[kNotFormCPageOf[u >> 8]][(u & 0xFF) >> 3] >> (u & 7)) & 1;
}

inline bool NotFormCPair(unsigned high, unsigned low) {
    for (int32_t i = 0; i < kNotFormCSuppCount; ++i)
        if (kNotFormCSupp[i].high == high) return (kNotFormCSupp[i].bits[low >> 3] >> (low & 7)) & 1;
    return false;
}

}  // namespace orv

#pragma GCC visibility pop
