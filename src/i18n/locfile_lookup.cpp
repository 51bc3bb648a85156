// Lookup in localization files: scans of the entries, values by key, key number or section, the
// one-call Immed forms, value lengths, key iteration and the text form of key numbers.
#include <cstring>

#include "i18n/locfile.h"

namespace orv {

namespace {

// The first in-use entry at or after slot `slot` of block b, in block and slot order.
bool SeekInUse(EntryBlock* b, uint32_t slot, ScanPos* pos) {
    // The given slot applies to the first block only; each later block starts at slot 0. A slot of
    // 64, as a step from slot 63 passes, skips the inner loop and goes straight to the next block.
    for (; b; b = b->next, slot = 0) {
        for (; slot < kEntriesPerBlock; ++slot) {
            if (b->entries[slot].inUse == 1) {
                *pos = ScanPos{b, slot};
                return true;
            }
        }
    }
    // pos is left untouched on failure.
    return false;
}

bool ScanFirst(LocFile* f, ScanPos* pos) {
    return LocFile_ScanStart(f, pos) && SeekInUse(pos->block, pos->slot, pos);
}

bool ScanStep(ScanPos* pos) { return SeekInUse(pos->block, pos->slot + 1, pos); }

// The scan of every search: at most as many in-use entries as the header counts.
template <class Visit>
void ForScan(LocFile* f, Visit visit) {
    uint32_t left = f->header.keyCount;
    ScanPos p;
    // left falls by one after each visited entry, so a keyCount of 0 visits nothing. The visitor
    // returns true to go on and false to stop.
    for (bool ok = ScanFirst(f, &p); ok && left > 0; ok = ScanStep(&p), --left)
        if (!visit(p)) return;
}

int32_t CopyValue(const LocFile* f, const KeyEntry* e, unichar* valueBuf, int32_t bufLen) {
    if (!valueBuf) return ORV_E_BAD_VALUE;
    // The value needs one unit more than its length for the closing zero: length 5 fits a bufLen
    // of 6 but not of 5. The 64-bit arithmetic keeps a zero or negative bufLen from wrapping, so
    // even an empty value is refused there.
    if (int64_t(e->valueLength) > int64_t(bufLen) - 1) return ORV_E_VALUE_TOO_LONG_FOR_BUFFER;
    unistrncpynozip(valueBuf, ValueText(f, e), uint32_t(bufLen));
    return ORV_OK;
}

// The entry named by key (any section) or by section and key, after the checks of each form.
int32_t FindByKey(I18nuniHandle* h, const unichar* key, KeyEntry** out) {
    int32_t rc = LocFile_CheckHandle(h);
    if (rc != ORV_OK) return rc;
    if (!key) return ORV_E_BAD_KEY_NAME;
    *out = LocFile_FindKey(ImageOf(h), 0, key);
    return *out ? ORV_OK : ORV_E_NO_SUCH_KEY;
}

int32_t FindBySection(I18nuniHandle* h, const unichar* section, const unichar* key, KeyEntry** out) {
    int32_t rc = LocFile_CheckHandle(h);
    if (rc != ORV_OK) return rc;
    if (!section) return ORV_E_BAD_SECTION_NAME;
    if (!key) return ORV_E_BAD_KEY_NAME;
    LocFile* f = ImageOf(h);
    // Where several nodes share a name, the first in the list decides the number, and keys filed
    // under a later one are not searched.
    SectionNode* node = LocFile_FindSection(f, section);
    if (!node) return ORV_E_NO_SUCH_SECTION;
    *out = LocFile_FindKey(f, node->number, key);
    return *out ? ORV_OK : ORV_E_NO_SUCH_KEY;
}

enum class Move { First, Last, Next };

// The position lives in the handle and the filter and buffers in rec, so a caller may change
// section or buffers between calls, but two iterations over one handle disturb each other.
int32_t Iterate(I18nuniHandle* h, KeyIterRecord* rec, Move move) {
    int32_t rc = LocFile_CheckHandle(h);
    if (rc != ORV_OK) return rc;
    if (!rec) return ORV_E_BAD_KEY_NAME;
    LocFile* f = ImageOf(h);
    uint16_t s = 0;
    if (rec->bySection) {
        if (!rec->section) return ORV_E_BAD_SECTION_NAME;
        // A name that names no section iterates every key.
        if (SectionNode* node = LocFile_FindSection(f, rec->section)) s = node->number;
    }
    ScanPos pos{};
    bool found = false;
    if (move == Move::Next) {
        // There is no position until a First or Last move has found an entry.
        if (!h->iterBlock) return ORV_E_NO_MORE_KEYS;
        pos = ScanPos{h->iterBlock, uint32_t(h->iterEntry - h->iterBlock->entries)};
        // The filter is applied after each step, so entries of other sections are passed over.
        // With s at 0 the first in-use entry is taken.
        for (found = ScanStep(&pos); found && s && pos.entry()->section != s;) found = ScanStep(&pos);
    } else {
        // First stops at its first match; Last returns true on each match and so ends with the
        // final one in pos, at the cost of a full scan.
        ForScan(f, [&](const ScanPos& p) {
            if (s && p.entry()->section != s) return true;
            pos = p;
            found = true;
            return move == Move::Last;
        });
    }
    if (!found) {
        // A Next that runs out keeps the old position, so repeating it fails again in the same
        // way; a First or Last without a match clears it.
        if (move != Move::Next) {
            h->iterEntry = nullptr;
            h->iterBlock = nullptr;
        }
        return ORV_E_NO_MORE_KEYS;
    }
    // Stored before the buffer checks: after a "too long" result, Next goes on to the following
    // entry rather than retrying this one.
    h->iterEntry = pos.entry();
    h->iterBlock = pos.block;

    const KeyEntry* e = pos.entry();
    // needed is the shortfall, not the full size: a key of 10 units with a keyBufLen of 8 gives 10
    // - 8 + 1 = 3, so 11 units would do. The value is checked only once the key fits, so a caller
    // may have to enlarge twice.
    if (int64_t(e->keyLength) >= rec->keyBufLen) {
        rec->needed = int32_t(int64_t(e->keyLength) - rec->keyBufLen + 1);
        return rec->status = ORV_E_KEY_TOO_LONG_FOR_BUFFER;
    }
    if (int64_t(e->valueLength) >= rec->valueBufLen) {
        rec->needed = int32_t(int64_t(e->valueLength) - rec->valueBufLen + 1);
        return rec->status = ORV_E_VALUE_TOO_LONG_FOR_BUFFER;
    }
    unistrncpynozip(rec->keyBuf, KeyName(f, e), uint32_t(rec->keyBufLen));
    unistrncpynozip(rec->valueBuf, ValueText(f, e), uint32_t(rec->valueBufLen));
    rec->needed = 0;
    // Earlier failures, such as a bad handle or no more keys, return without setting status or
    // needed.
    return rec->status = ORV_OK;
}

// The whole round of one lookup on a file of the installation tree, opened for reading.
template <class Lookup>
int32_t Immed(const unichar* firstName, const unichar* dirName, const unichar* fileName,
              Lookup lookup) {
    I18nRequest request;
    int32_t rc = i18nuni_RequestSetDefaults(&request);
    if (rc != ORV_OK) return rc;
    I18nuniHandle* h = nullptr;
    rc = i18nuni_HandleGet(firstName, dirName, fileName, &request, &h);
    if (rc != ORV_OK) return rc;
    rc = i18nuni_FileOpen(h, 0);
    if (rc == ORV_OK) {
        rc = lookup(h);
        // The results of closing and freeing are dropped, so the caller gets the outcome of the
        // open or the lookup. The handle is freed on both paths, the file closed only if it was
        // opened.
        i18nuni_FileClose(h);
    }
    i18nuni_HandleFree(h);
    return rc;
}

}  // namespace

// scanStart is an entry number: the upper bits give the block and the low six the slot, so 130
// means block 2, slot 2. A start beyond the last block returns false.
bool LocFile_ScanStart(LocFile* f, ScanPos* pos) {
    const uint32_t start = f->header.scanStart;
    EntryBlock* b = f->blocks;
    if (f->index) {
        // The result can be ignored because b is set to null when there is no such block.
        LocFile_IndexBlock(f, start >> 6, &b);
    } else {
        for (uint32_t i = 0; b && i < (start >> 6); ++i) b = b->next;
    }
    *pos = ScanPos{b, start & 63};
    return b != nullptr;
}

KeyEntry* LocFile_FindKey(LocFile* f, uint16_t s, const unichar* key) {
    if (!f->blocks || !f->strings) return nullptr;
    // The index is optional: its upkeep drops it on any failure and leaves f->index null, and
    // searches then fall back to the scan. A section number of 0 matches any section in both.
    return f->index ? LocFile_IndexFind(f, s, key) : LocFile_ScanFindKey(f, s, key);
}

KeyEntry* LocFile_ScanFindKey(LocFile* f, uint16_t s, const unichar* key) {
    if (!f->blocks || !f->strings) return nullptr;
    const uint32_t keyUnits = unistrlen(key);
    const unichar first = key[0];
    // An empty key has no last unit; the keyUnits test below keeps this placeholder from being
    // compared.
    const unichar last = keyUnits ? key[keyUnits - 1] : 0;
    ScanPos start;
    if (!LocFile_ScanStart(f, &start)) return nullptr;
    uint32_t left = f->header.keyCount;
    uint32_t slot = start.slot;
    for (EntryBlock* b = start.block; b; b = b->next, slot = 0) {
        for (; slot < kEntriesPerBlock; ++slot) {
            KeyEntry* e = &b->entries[slot];
            if (e->inUse != 1) continue;
            // Entries of other sections use up the count too, since it is taken before the filter.
            // With a keyCount of 3, a fourth in-use entry ends the search.
            if (left-- == 0) return nullptr;
            // The length test must come before the reads below: it guarantees that name[keyUnits]
            // lies within the stored name or on its zero. Longer names pass here and fail there:
            // for the key "ab", the name "abc" has 'c' at index 2, not zero.
            if ((s && e->section != s) || e->keyLength < keyUnits) continue;
            // The stored name ends with a zero unit at keyLength, so this is unistrcmp == 0. The
            // first and last units settle most misses before the full comparison.
            const unichar* name = KeyName(f, e);
            if (name[0] != first || (keyUnits && name[keyUnits - 1] != last) || name[keyUnits] != 0)
                continue;
            if (std::memcmp(name, key, keyUnits * sizeof(unichar)) == 0) return e;
        }
    }
    return nullptr;
}

SectionNode* LocFile_FindSection(LocFile* f, const unichar* name) {
    return f->index ? LocFile_IndexFindSection(f, name) : LocFile_ScanFindSection(f, name);
}

SectionNode* LocFile_ScanFindSection(LocFile* f, const unichar* name) {
    for (SectionNode* n = f->sections; n; n = n->next)
        if (unistrcmp(n->name, name) == 0) return n;
    return nullptr;
}

void LocFile_KeyNumName(uint32_t keyNum, unichar (&name)[kKeyNumUnits]) {
    // A failed conversion leaves an empty name, so the callers below then search for an empty key.
    if (unictfrm_IntToStr(name, int32_t(kKeyNumUnits), keyNum, 16, 8) != ORV_OK) name[0] = 0;
}

}  // namespace orv

using namespace orv;

ORV_API int32_t i18nuni_LookupByKey(I18nuniHandle* handle, const unichar* key, unichar* valueBuf,
                                    int32_t bufLen) {
    KeyEntry* e;
    int32_t rc = FindByKey(handle, key, &e);
    return rc == ORV_OK ? CopyValue(ImageOf(handle), e, valueBuf, bufLen) : rc;
}

// Key numbers have no search of their own: the number becomes its text form and is looked up as a
// name in any section.
ORV_API int32_t i18nuni_LookupByKeyNum(I18nuniHandle* handle, uint32_t keyNum, unichar* valueBuf,
                                       int32_t bufLen) {
    unichar name[kKeyNumUnits];
    LocFile_KeyNumName(keyNum, name);
    return i18nuni_LookupByKey(handle, name, valueBuf, bufLen);
}

ORV_API int32_t i18nuni_LookupBySection(I18nuniHandle* handle, const unichar* section,
                                        const unichar* key, unichar* valueBuf, int32_t bufLen) {
    KeyEntry* e;
    int32_t rc = FindBySection(handle, section, key, &e);
    return rc == ORV_OK ? CopyValue(ImageOf(handle), e, valueBuf, bufLen) : rc;
}

ORV_API int32_t i18nuni_StrLenByKey(I18nuniHandle* handle, const unichar* key, uint32_t* len) {
    KeyEntry* e;
    int32_t rc = FindByKey(handle, key, &e);
    if (rc != ORV_OK) return rc;
    // Checked last, so a missing key is reported before a null len.
    if (!len) return ORV_E_BAD_VALUE;
    *len = e->valueLength;
    return ORV_OK;
}

ORV_API int32_t i18nuni_StrLenByKeyNum(I18nuniHandle* handle, uint32_t keyNum, uint32_t* len) {
    unichar name[kKeyNumUnits];
    LocFile_KeyNumName(keyNum, name);
    return i18nuni_StrLenByKey(handle, name, len);
}

// The length leaves out the closing zero: a result of 5 calls for a bufLen of at least 6 in
// i18nuni_LookupBySection.
ORV_API int32_t i18nuni_StrLenBySection(I18nuniHandle* handle, const unichar* section,
                                        const unichar* key, uint32_t* len) {
    KeyEntry* e;
    int32_t rc = FindBySection(handle, section, key, &e);
    if (rc != ORV_OK) return rc;
    if (!len) return ORV_E_BAD_VALUE;
    *len = e->valueLength;
    return ORV_OK;
}

ORV_API int32_t i18nuni_LookupByKeyImmed(const unichar* firstName, const unichar* dirName,
                                         const unichar* fileName, const unichar* key,
                                         unichar* valueBuf, int32_t bufLen) {
    // The value is copied into valueBuf while the file is open, so the caller keeps nothing that
    // points into the image.
    return Immed(firstName, dirName, fileName,
                 [&](I18nuniHandle* h) { return i18nuni_LookupByKey(h, key, valueBuf, bufLen); });
}

ORV_API int32_t i18nuni_LookupByKeyNumImmed(const unichar* firstName, const unichar* dirName,
                                            const unichar* fileName, uint32_t keyNum,
                                            unichar* valueBuf, int32_t bufLen) {
    // Converted before the file is opened; the lambda may hold name by reference because Immed
    // runs it before returning.
    unichar name[kKeyNumUnits];
    LocFile_KeyNumName(keyNum, name);
    return Immed(firstName, dirName, fileName,
                 [&](I18nuniHandle* h) { return i18nuni_LookupByKey(h, name, valueBuf, bufLen); });
}

ORV_API int32_t i18nuni_LookupBySectionImmed(const unichar* firstName, const unichar* dirName,
                                             const unichar* fileName, const unichar* section,
                                             const unichar* key, unichar* valueBuf,
                                             int32_t bufLen) {
    return Immed(firstName, dirName, fileName, [&](I18nuniHandle* h) {
        return i18nuni_LookupBySection(h, section, key, valueBuf, bufLen);
    });
}

ORV_API int32_t i18nuni_GetFirstKey(I18nuniHandle* handle, KeyIterRecord* rec) {
    return Iterate(handle, rec, Move::First);
}

ORV_API int32_t i18nuni_GetLastKey(I18nuniHandle* handle, KeyIterRecord* rec) {
    return Iterate(handle, rec, Move::Last);
}

// Continues from the entry that the last successful move on this handle reached, and so needs an
// earlier i18nuni_GetFirstKey or i18nuni_GetLastKey.
ORV_API int32_t i18nuni_GetNextKey(I18nuniHandle* handle, KeyIterRecord* rec) {
    return Iterate(handle, rec, Move::Next);
}

ORV_API int32_t i18nuni_ConvertKeyNumToStr(uint32_t keyNum, unichar* buf, int32_t bufLen) {
    if (!buf) return ORV_E_BAD_VALUE;
    // Nine units hold eight characters and the closing zero. The size is fixed, so a smaller
    // buffer is refused whatever the number.
    if (bufLen < 9) return ORV_E_VALUE_TOO_LONG_FOR_BUFFER;
    unichar name[kKeyNumUnits];
    LocFile_KeyNumName(keyNum, name);
    unistrncpynozip(buf, name, 9);
    return ORV_OK;
}
