// Collation internals: weight layout, the table records (pages, expansions, contractions,
// reorderings, accent sequences), the collation handle and the element step.
#pragma once

#include <stdint.h>

#include "orvunic.h"
#include "resource/resource.h"

namespace orv {

// ---- weights ---------------------------------------------------------------------------------
// bits 16-31 primary, 13-15 type, 5-12 secondary, 0-4 tertiary.
inline constexpr uint32_t kTypePlain = 0, kTypeContracts = 1, kTypeExpands = 2, kTypeVariable = 3,
                          kTypeReorders = 4, kTypeVariant = 5;
inline constexpr uint32_t TypeOf(uint32_t w) { return (w >> 13) & 7u; }
inline constexpr uint32_t kTypeBits = 0xE000u;
inline constexpr uint32_t kNoTypeMask = 0xFFFF1FFFu;

inline constexpr uint32_t kFlagIgnoreCase = 0x01, kFlagIgnoreAccents = 0x02, kFlagFrench = 0x08,
                          kFlagNoIgnorableOrder = 0x10, kFlagSpaceSignificant = 0x20,
                          kFlagUpperFirst = 0x40, kFlagLaterIgnorableHigher = 0x80;

inline constexpr int kMaxElements = 18;  // one element step writes at most this many

// A weight page is a run of 32-bit words: first, last, then last - first + 1 weights.
inline uint32_t PageWeight(const uint32_t* page, uint32_t low) {
    uint32_t i = low - page[0];  // wraps for low < first
    return i <= page[1] - page[0] ? page[2 + i] : 0;
}

struct PageDirectory {
    int32_t maxPage;              // -1: no pages of its own
    const uint32_t* const* pages;  // maxPage + 1 page pointers, null for "use the default page"
};

struct ExpansionEntry {  // ends with code 0xFFFF
    uint16_t code;
    uint16_t count;
    const uint32_t* weights;
};

struct ContractionTail {
    uint32_t weight;
    const unichar* tail;  // tail[0] = n, then n units that must follow the starter
};

struct ContractionEntry {  // ends with code 0xFFFF
    uint16_t code;
    uint16_t count;
    const ContractionTail* tails;
};

struct ReorderEntry {  // ends with code 0xFFFF
    uint16_t code;
    const unichar* consonants;  // ended by 0
};

struct AccentSequence {  // sorted by key, ends with key 0xFFFF
    uint16_t key;
    uint16_t result;
    uint16_t increment;
    const unichar* rest;  // rest[0] = n (1 or 2), then n marks
};

// ---- tables (generated/default_weights.cpp and builtin_tables.cpp) ---------------------------
extern const uint32_t* const defaultPages[256];
extern const ExpansionEntry defaultExpansions[];
extern const ContractionEntry defaultContractions[];
extern const AccentSequence accentSequences[];
extern const uint8_t upperFirstTertiary[32];
extern const ExpansionEntry aeExpansions[];
extern const ContractionEntry spanishContractions[];
extern const ContractionEntry hungarianContractions[];
extern const ReorderEntry thaiLaoReordering[];
extern const uint32_t frenchAccents[8];

// ---- loaded sort table -----------------------------------------------------------------------
inline constexpr uint32_t kSortHeaderSize = 128;
inline constexpr uint32_t kSortPageDataOffset = 1152;
inline constexpr uint32_t kNoPage = 0xFFFFFFFFu;

struct SortTable {
    uint8_t header[kSortHeaderSize];  // 16/32-bit fields reversed into host order
    uint32_t* pageIndex;              // 256 values, host order, or null
    uint32_t* pageData;               // page data words, host order, or null
};

void SortTable_Destroy(void* object);
int32_t SortTable_Load(CacheEntry* entry);

}  // namespace orv

// The collation handle (public type name, internal layout).
struct UnisortHandle {
    int32_t collationId;
    int32_t builtin;
    orv::CacheEntry* cacheEntry;
    const orv::PageDirectory* pageDirectory;
    const orv::ExpansionEntry* expansionTable;
    const orv::ContractionEntry* contractionTable;
    const orv::ReorderEntry* reorderTable;
    const uint32_t* frenchAccents;
    int32_t attached;
    uint32_t collationFlags;
    uint32_t weightMask;
    // Elements of the units below kFastLimit, filled when the handle is made (null in the
    // records and for the binary orders); see unisort_FillFastTable.
    const uint32_t* fastTable;
    int32_t hanImplicit;  // no table weight for U+4E00..U+9FA5: their order is code point order
};

namespace orv {

// Collation records and file names (builtin_tables.cpp).
const UnisortHandle* unisort_BuiltinCollation(int32_t collationId);
const unichar* unisort_CollationFileName(int32_t collationId);

int32_t unisort_BuildPageDirectory(UnisortHandle* handle);
void unisort_FreePageDirectory(UnisortHandle* handle);

// The handle's table of one-unit elements: for each unit below kFastLimit, the one element it
// gives when the unit after it cannot fold into it (a plain or variant weight with a primary,
// or a contraction starter none of whose tails can start there), kFastSkip when it gives none
// (an ignored character), kFastFolds when it may fold into the unit before it, and 0 when the
// full element step is needed. A handle carries the table right after itself.
inline constexpr uint32_t kFastLimit = 0x0500;
inline constexpr uint32_t kFastFolds = 1, kFastSkip = 2;
inline constexpr uint32_t kFastTableBytes = kFastLimit * sizeof(uint32_t);
void unisort_FillFastTable(UnisortHandle* handle, uint32_t* table);

// The element step (elements.cpp). Text runs from p to end (exclusive); nothing at or beyond end
// is read.
uint32_t unisort_TableWeight(const UnisortHandle* handle, const unichar* p, const unichar* end,
                             int32_t* consumed);
uint32_t unisort_MatchContraction(const ContractionEntry* table, const unichar* starter,
                                  const unichar* next, const unichar* end, int32_t* tailLength);
uint32_t unisort_NextWeight(const UnisortHandle* handle, const unichar* p, const unichar* end,
                            int32_t* consumed);
int32_t unisort_NextElements(const UnisortHandle* handle, const unichar* p, const unichar* end,
                             uint32_t elements[kMaxElements], int32_t* count);
int32_t unisort_CountElements(const UnisortHandle* handle, const unichar* p, const unichar* end,
                              int32_t* count);
int32_t unisort_HangulElements(const UnisortHandle* handle, unichar syllable, uint32_t* elements);
int32_t unisort_ImplicitElements(uint32_t cp, uint32_t* elements);

inline bool IsBinaryCollation(const UnisortHandle* h) {
    return h->builtin && h->pageDirectory == nullptr;
}

// Table weight of one BMP unit (not a surrogate): the handle's page replaces the default page.
inline uint32_t UnitWeight(const PageDirectory* dir, unichar u) {
    uint32_t h = u >> 8;
    const uint32_t* page = nullptr;
    if (dir != nullptr && int32_t(h) <= dir->maxPage) page = dir->pages[h];
    if (page == nullptr) page = defaultPages[h];
    return page != nullptr ? PageWeight(page, u & 0xFFu) : 0;
}

inline uint32_t Remap(uint32_t w) { return upperFirstTertiary[w & 0x1F] | (w & 0xFFFF1FE0u); }

// A table weight masked and, under upper-first, remapped: what an element of it looks like.
inline uint32_t Finish(const UnisortHandle* h, uint32_t w) {
    w &= h->weightMask;
    return (h->collationFlags & kFlagUpperFirst) ? Remap(w) : w;
}

// The common case of the element step in one look-up: a unit with a plain or variant weight
// that has a primary, not followed by anything that could fold into it (no unit below U+0300
// is a mark). Gives the one element and consumes one unit; false when the full step is needed.
inline bool FastElement(const UnisortHandle* h, const unichar* p, const unichar* end,
                        uint32_t* element) {
    unichar u = *p;
    if (u < kFastLimit && h->fastTable != nullptr) {
        uint32_t e = h->fastTable[u];
        if (e <= kFastSkip) return false;
        if (p + 1 < end && p[1] >= 0x0300 &&
            (p[1] >= kFastLimit || h->fastTable[p[1]] == kFastFolds))
            return false;
        *element = e;
        return true;
    }
    if ((u & 0xF800u) == 0xD800u || h->pageDirectory == nullptr) return false;
    uint32_t w = UnitWeight(h->pageDirectory, u);
    uint32_t t = w & kTypeBits;
    if ((w >> 16) == 0 || (t != 0 && t != (kTypeVariant << 13))) return false;
    if (p + 1 < end && p[1] >= 0x0300) return false;
    uint32_t e = Finish(h, w);
    *element = t ? e | 0x2000u : e;
    return true;
}

// In the French accent set?
inline bool InAccentSet(const uint32_t* set, uint32_t secondary) {
    return (set[(secondary >> 5) & 7] >> (31 - (secondary & 31))) & 1u;
}

}  // namespace orv
