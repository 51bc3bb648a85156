// Editing localization files: adding, replacing and deleting keys and sections in the image of a
// file attached for update. The image only grows; the file is rewritten at close.
#include <cstring>

#include "i18n/locfile.h"

namespace orv {

namespace {

// Caps one step of growth by half at 16 MiB (16 x 1048576 bytes).
constexpr uint32_t kMaxHalfGrowth = 16u << 20;

// The checks every edit makes, in order: handle, open, section name, key name, writable, value.
int32_t CheckEdit(const I18nuniHandle* h, bool hasSection, const unichar* section, bool hasKey,
                  const unichar* key, bool hasValue, const unichar* value) {
    // Must come first: the openMode test below follows h->entry, which only this check proves to
    // be non-null.
    int32_t rc = LocFile_CheckHandle(h);
    if (rc != ORV_OK) return rc;
    if (hasSection && !section) return ORV_E_BAD_SECTION_NAME;
    if (hasKey && !key) return ORV_E_BAD_KEY_NAME;
    // Comes after the name checks and before the value check, so a null value on a read-only
    // handle reports ORV_E_READ_ONLY, while a null key reports ORV_E_BAD_KEY_NAME.
    if (h->entry->openMode == 0) return ORV_E_READ_ONLY;
    if (hasValue && !value) return ORV_E_BAD_VALUE;
    return ORV_OK;
}

// Frees an in-use entry; returns its entry number in the index (for an undo).
uint32_t Release(LocFile* f, KeyEntry* e) {
    // The index lets go of the entry while it is still marked in use. The record's bytes stay in
    // the string area; only the entry becomes free for reuse.
    const uint32_t n = LocFile_IndexRemove(f, e);
    e->inUse = 0;
    // The freed entry may lie in a block before the hint, which would break the rule that no
    // earlier block has a free entry. The next search starts from the first block again.
    f->freeHint = nullptr;
    if (f->header.keyCount > 0) --f->header.keyCount;
    return n;
}

// Replaces the entry `old` by a new record of key and value in section s; on failure the old key
// stays as it was.
int32_t Replace(CacheEntry* entry, KeyEntry* old, uint16_t s, const unichar* key,
                const unichar* value) {
    // Refused before anything is released, so an overlong value needs no undo.
    if (unistrlen(value) > kMaxValueUnits) return ORV_E_BAD_VALUE;
    LocFile* f = static_cast<LocFile*>(entry->object);
    // Releasing first lets the new record reuse this entry, and lets a replacement succeed when
    // the key count stands at its 65535 limit, which LocFile_AddRecord would otherwise refuse.
    const uint32_t number = Release(f, old);
    int32_t rc = LocFile_AddRecord(entry, s, key, value);
    if (rc != ORV_OK) {
        // Setting the mark is enough to revive the old key: LocFile_AddRecord writes an entry's
        // fields only after its last point of failure, and the old record's bytes were never
        // touched.
        old->inUse = 1;
        ++f->header.keyCount;
        LocFile_IndexRestore(f, number);
    }
    return rc;
}

// The key entry of section and key in the image: -470 without the section, -469 without the key.
int32_t FindInSection(LocFile* f, const unichar* section, const unichar* key, uint16_t* number,
                      KeyEntry** e) {
    SectionNode* node = LocFile_FindSection(f, section);
    if (!node) return ORV_E_NO_SUCH_SECTION;
    *number = node->number;
    *e = LocFile_FindKey(f, node->number, key);
    // The section number is already stored at this point, even when the key is missing; the entry
    // is then null.
    return *e ? ORV_OK : ORV_E_NO_SUCH_KEY;
}

}  // namespace

int32_t LocFile_GrowStrings(LocFile* f, uint32_t bytes) {
    // The longest record LocFile_AddRecord asks for is (512 + 8192) x 2 + 4 = 17412 bytes, well
    // under this limit.
    if (bytes > kMaxStringGrowth) return ORV_E_NO_MEMORY;
    // The size is a 32-bit count: growth that would wrap it is refused, not allowed to shrink
    // the area under the record about to be copied.
    const uint32_t room = UINT32_MAX - f->stringSize;
    if (room < bytes) return ORV_E_NO_MEMORY;
    // Growing by half the area (up to a bound) keeps filling a file linear; the file only ever
    // holds the part in use.
    uint32_t grow = bytes > kMinStringGrowth ? bytes : kMinStringGrowth;
    // With an area of 10000 bytes and a request for 200, the minimum step is 1024 but half the
    // area is 5000, so the area grows to 15000.
    const uint32_t half = f->stringSize / 2 < kMaxHalfGrowth ? f->stringSize / 2 : kMaxHalfGrowth;
    if (half > grow) grow = half;
    // The step still covers the request, because room was found to be at least bytes above.
    if (grow > room) grow = room;
    // The result goes into a local first, so that on failure the image keeps its old area and its
    // sizes still match. On success the area may have moved, and pointers into it taken earlier
    // are no longer valid.
    auto* grown = static_cast<uint8_t*>(unimem_Realloc(f->strings, f->stringSize + grow));
    if (!grown) return ORV_E_NO_MEMORY;
    f->strings = grown;
    f->stringFree += grow;
    f->stringSize += grow;
    return ORV_OK;
}

EntryBlock* LocFile_NewBlock(LocFile* f) {
    // The block count is a 16-bit header field, so a further block would wrap it to 0.
    if (f->header.blockCount == UINT16_MAX) return nullptr;
    auto* b = static_cast<EntryBlock*>(unimem_Alloc(kBlockAllocBytes));
    if (!b) return nullptr;
    b->next = nullptr;
    // Right for the first block of an image; LocFile_FreeEntry renumbers a block it appends.
    // Linking the block and telling the index are also left to the caller.
    b->number = 0;
    for (uint32_t i = 0; i < kEntriesPerBlock; ++i)
        b->entries[i] = KeyEntry{kUnusedPosition, 0xFFFF, 0xFFFF, 0, uint8_t(i), 0};
    LocHeader& h = f->header;
    // The three ends move together by one block's file size. The string area's length, the
    // difference of the last two, is therefore unchanged, and record positions, which count from
    // the start of that area, stay valid.
    h.blocksEnd += kBlockBytes;
    h.sectionsEnd += kBlockBytes;
    h.stringsLast += kBlockBytes;
    ++h.blockCount;
    return b;
}

KeyEntry* LocFile_FreeEntry(LocFile* f, EntryBlock** block) {
    if (!f->blocks) {
        if (!(f->blocks = LocFile_NewBlock(f))) return nullptr;
        LocFile_IndexAddBlock(f, f->blocks);
    }
    // Starting at the hint is sound because blocks before it hold no free entry.
    EntryBlock* b = f->freeHint ? f->freeHint : f->blocks;
    KeyEntry* taken = nullptr;
    for (;; b = b->next) {
        for (KeyEntry& e : b->entries) {
            if (e.inUse == 0) {
                taken = &e;
                break;
            }
        }
        // Stops with b on the block of the free entry, or on the last block, which the code below
        // needs for numbering and linking a new one.
        if (taken || !b->next) break;
    }
    if (!taken) {
        EntryBlock* added = LocFile_NewBlock(f);
        if (!added) return nullptr;
        added->number = b->number + 1;  // blocks are numbered from 0 in list order
        b->next = added;
        b = added;
        taken = &added->entries[0];
        LocFile_IndexAddBlock(f, added);
    }
    // Every block before b was found full or was already known to be. The hint also holds if the
    // call fails below, since the entry in b is then still free.
    f->freeHint = b;
    // The scans start at the entry of header field 118; without it no entry could be found again.
    ScanPos start;
    // Checked only now because the starting block may be the one just added. A failure leaves the
    // entry unmarked, though an added block stays in the image.
    if (!LocFile_ScanStart(f, &start)) return nullptr;
    taken->inUse = 1;
    *block = b;
    // The entry is marked in use but its name, section and position are not filled in yet, so the
    // caller must set them and then add it to the index.
    return taken;
}

int32_t LocFile_AddRecord(CacheEntry* entry, uint16_t section, const unichar* key,
                          const unichar* value) {
    LocFile* f = static_cast<LocFile*>(entry->object);
    const uint32_t k = unistrlen(key);
    const uint32_t v = unistrlen(value);
    if (k > kMaxKeyUnits) return ORV_E_BAD_KEY_NAME;
    if (v > kMaxValueUnits) return ORV_E_BAD_VALUE;
    // The key count is 16-bit in the file.
    if (f->header.keyCount == UINT16_MAX) return ORV_E_NO_KEY_ENTRY;
    // Two bytes per unit plus a zero unit after key and value: a key of 2 units and a value of 3
    // take (2 + 3) x 2 + 4 = 14 bytes. The size is always even, which keeps records at even
    // positions.
    const uint32_t n = (k + v) * 2 + 4;
    LocHeader& h = f->header;
    // Header positions are 32-bit: the record, and a block that may be added before it, must not
    // carry the end of the string area past them.
    if (uint64_t(h.stringsLast) + n + kBlockBytes > UINT32_MAX) return ORV_E_NO_MEMORY;
    if (n > f->stringFree) {
        int32_t rc = LocFile_GrowStrings(f, n);
        if (rc != ORV_OK) return rc;
    }
    EntryBlock* block = nullptr;
    // This is the last step that can fail. Until here no entry field, key count or modified mark
    // has changed, which Replace relies on for its undo.
    KeyEntry* e = LocFile_FreeEntry(f, &block);
    if (!e) return ORV_E_NO_KEY_ENTRY;
    const bool empty = StringAreaEmpty(h);
    // stringsLast names the last used byte, not the one after it. A first record of 14 bytes goes
    // to position 0 and ends at offset 13, so the next one starts at 13 + 1 = 14.
    const uint32_t p = empty ? 0 : h.stringsLast - h.sectionsEnd + 1;
    e->position = p;
    e->keyLength = uint16_t(k);
    e->valueLength = uint16_t(v);
    e->section = section;
    // Computed after any growth, since growing may move the string area.
    auto* at = reinterpret_cast<unichar*>(f->strings + p);
    std::memcpy(at, key, (k + 1) * sizeof(unichar));
    std::memcpy(at + k + 1, value, (v + 1) * sizeof(unichar));
    // In an empty area stringsLast equals sectionsEnd, which already stands on the record's first
    // byte, so the first record advances it by one less.
    h.stringsLast += empty ? n - 1 : n;
    ++h.keyCount;
    f->stringFree -= n;
    entry->modified = 1;
    // Comes last because the index files the entry by its name and section, which must be in
    // place.
    LocFile_IndexAdd(f, block, uint32_t(e - block->entries));
    return ORV_OK;
}

// The name array is declared with one unit and extends past the struct: a name of 3 units gets
// space for 4. Exactly length units are copied and the zero is added here, so name needs no
// terminator of its own.
SectionNode* LocFile_MakeSectionNode(const unichar* name, uint16_t length, uint16_t number) {
    auto* node = static_cast<SectionNode*>(
        unimem_Alloc(uint32_t(offsetof(SectionNode, name) + (length + 1) * sizeof(unichar))));
    if (!node) return nullptr;
    node->next = nullptr;
    node->prev = nullptr;
    node->number = number;
    node->length = length;
    std::memcpy(node->name, name, length * sizeof(unichar));
    node->name[length] = 0;
    return node;
}

void LocFile_InsertSection(LocFile* f, SectionNode* node) {
    SectionNode* prev = nullptr;
    SectionNode* at = f->sections;
    // Stops at the first name that is equal or greater, or at the end of the list, where at is
    // null. The order is by code unit, as unistrcmp compares.
    while (at && unistrcmp(at->name, node->name) < 0) {
        prev = at;
        at = at->next;
    }
    node->prev = prev;
    node->next = at;
    if (at) at->prev = node;
    if (prev)
        prev->next = node;
    else
        f->sections = node;
    // The index is told only once the node's links are complete.
    LocFile_IndexSectionLinked(f, node);
}

namespace {
void Unlink(LocFile* f, SectionNode* node) {
    // Must precede the relinking, as the index expects the node to be still in the list. The node
    // itself is not freed here; that is up to the caller.
    LocFile_IndexSectionUnlinked(f, node);
    if (node->prev)
        node->prev->next = node->next;
    else
        f->sections = node->next;
    if (node->next) node->next->prev = node->prev;
}
}  // namespace

int32_t LocFile_AddSection(CacheEntry* entry, const unichar* name, uint16_t* number) {
    LocFile* f = static_cast<LocFile*>(entry->object);
    const uint32_t length = unistrlen(name);
    if (length > kMaxSectionUnits) return ORV_E_BAD_SECTION_NAME;
    // Section numbers are 16-bit and never reused while the image is loaded.
    if (f->maxSection == UINT16_MAX) return ORV_E_NO_MEMORY;
    SectionNode* node = LocFile_MakeSectionNode(name, uint16_t(length), uint16_t(f->maxSection + 1));
    if (!node) return ORV_E_NO_MEMORY;
    // Advanced only once the node exists, so a failed allocation uses up no number.
    f->maxSection = node->number;
    LocFile_InsertSection(f, node);
    // Each section counts 2 bytes per unit plus 6, so a name of 5 units adds 16.
    // LocFile_RemoveSection subtracts the same amount.
    f->sectionTableSize += 2 * length + 6;
    entry->modified = 1;
    *number = node->number;
    return ORV_OK;
}

void LocFile_RemoveSection(CacheEntry* entry, SectionNode* node) {
    LocFile* f = static_cast<LocFile*>(entry->object);
    // Saved because the node is freed before the entries are searched for this number.
    const uint16_t number = node->number;
    Unlink(f, node);
    f->sectionTableSize -= 2u * node->length + 6;
    unimem_Free(node);
    entry->modified = 1;
    // Keys refer to their section by number only, so all blocks are walked and each key of the
    // section is released with it.
    for (EntryBlock* b = f->blocks; b; b = b->next)
        for (KeyEntry& e : b->entries)
            if (e.inUse == 1 && e.section == number) Release(f, &e);
}

int32_t LocFile_RenameSection(CacheEntry* entry, SectionNode* node, const unichar* newName) {
    LocFile* f = static_cast<LocFile*>(entry->object);
    const uint32_t length = unistrlen(newName);
    if (length > kMaxSectionUnits) return ORV_E_BAD_SECTION_NAME;
    // Made before the old node is touched, so running out of memory leaves the section as it was.
    // It keeps the number, so the section's keys stay attached without any change to their
    // entries.
    SectionNode* renamed = LocFile_MakeSectionNode(newName, uint16_t(length), node->number);
    if (!renamed) return ORV_E_NO_MEMORY;
    const uint32_t oldLength = node->length;
    Unlink(f, node);
    unimem_Free(node);
    // Inserted afresh rather than put in the old place, because the new name may sort elsewhere.
    LocFile_InsertSection(f, renamed);
    // Only the name's length matters here: going from 4 units to 7 adds 14 and takes off 8, a
    // change of 6 bytes.
    f->sectionTableSize = f->sectionTableSize + 2 * length - 2 * oldLength;
    entry->modified = 1;
    return ORV_OK;
}

}  // namespace orv

using namespace orv;

ORV_API int32_t i18nuni_AddKey(I18nuniHandle* handle, const unichar* key, const unichar* value) {
    int32_t rc = CheckEdit(handle, false, nullptr, true, key, true, value);
    if (rc != ORV_OK) return rc;
    // Section 0 makes the search cover all keys, so a name already used inside some section is
    // refused here too.
    if (LocFile_FindKey(ImageOf(handle), 0, key)) return ORV_E_KEY_EXISTS;
    return LocFile_AddRecord(handle->entry, 0, key, value);
}

ORV_API int32_t i18nuni_UpdateKey(I18nuniHandle* handle, const unichar* key, const unichar* value) {
    int32_t rc = CheckEdit(handle, false, nullptr, true, key, true, value);
    if (rc != ORV_OK) return rc;
    KeyEntry* old = LocFile_FindKey(ImageOf(handle), 0, key);
    if (!old) return ORV_E_NO_SUCH_KEY;
    return Replace(handle->entry, old, 0, key, value);
}

ORV_API int32_t i18nuni_DeleteKey(I18nuniHandle* handle, const unichar* key) {
    int32_t rc = CheckEdit(handle, false, nullptr, true, key, false, nullptr);
    if (rc != ORV_OK) return rc;
    LocFile* f = ImageOf(handle);
    KeyEntry* e = LocFile_FindKey(f, 0, key);
    if (!e) return ORV_E_NO_SUCH_KEY;
    Release(f, e);
    // Release does not mark the image as modified, so a plain deletion has to; a replacement gets
    // the mark from LocFile_AddRecord.
    handle->entry->modified = 1;
    return ORV_OK;
}

ORV_API int32_t i18nuni_AddKeyNum(I18nuniHandle* handle, uint32_t keyNum, const unichar* value) {
    unichar name[kKeyNumUnits];
    // A key number is just a spelling of a text key: 255 becomes "000000FF", which the text
    // functions find as well. The local buffer is enough because the record takes a copy.
    LocFile_KeyNumName(keyNum, name);
    return i18nuni_AddKey(handle, name, value);
}

ORV_API int32_t i18nuni_UpdateKeyNum(I18nuniHandle* handle, uint32_t keyNum, const unichar* value) {
    unichar name[kKeyNumUnits];
    LocFile_KeyNumName(keyNum, name);
    return i18nuni_UpdateKey(handle, name, value);
}

ORV_API int32_t i18nuni_DeleteKeyNum(I18nuniHandle* handle, uint32_t keyNum) {
    unichar name[kKeyNumUnits];
    LocFile_KeyNumName(keyNum, name);
    return i18nuni_DeleteKey(handle, name);
}

ORV_API int32_t i18nuni_AddSection(I18nuniHandle* handle, const unichar* section) {
    int32_t rc = CheckEdit(handle, true, section, false, nullptr, false, nullptr);
    if (rc != ORV_OK) return rc;
    if (LocFile_FindSection(ImageOf(handle), section)) return ORV_E_SECTION_EXISTS;
    uint16_t number;
    return LocFile_AddSection(handle->entry, section, &number);
}

ORV_API int32_t i18nuni_UpdateSection(I18nuniHandle* handle, const unichar* section,
                                      const unichar* newName) {
    // The new name is checked in the value's place, so a null one gives ORV_E_BAD_VALUE, while one
    // that is too long gives ORV_E_BAD_SECTION_NAME later.
    int32_t rc = CheckEdit(handle, true, section, false, nullptr, true, newName);
    if (rc != ORV_OK) return rc;
    LocFile* f = ImageOf(handle);
    SectionNode* node = LocFile_FindSection(f, section);
    if (!node) return ORV_E_NO_SUCH_SECTION;
    // Two sections of one name would be told apart by list order only, which a reload changes.
    SectionNode* same = LocFile_FindSection(f, newName);
    // Finding the same node means the name is unchanged, which is allowed.
    if (same && same != node) return ORV_E_SECTION_EXISTS;
    return LocFile_RenameSection(handle->entry, node, newName);
}

ORV_API int32_t i18nuni_DeleteSection(I18nuniHandle* handle, const unichar* section) {
    int32_t rc = CheckEdit(handle, true, section, false, nullptr, false, nullptr);
    if (rc != ORV_OK) return rc;
    SectionNode* node = LocFile_FindSection(ImageOf(handle), section);
    if (!node) return ORV_E_NO_SUCH_SECTION;
    LocFile_RemoveSection(handle->entry, node);
    return ORV_OK;
}

ORV_API int32_t i18nuni_AddKeyBySection(I18nuniHandle* handle, const unichar* section,
                                        const unichar* key, const unichar* value) {
    int32_t rc = CheckEdit(handle, true, section, true, key, true, value);
    if (rc != ORV_OK) return rc;
    LocFile* f = ImageOf(handle);
    uint16_t number;
    if (SectionNode* node = LocFile_FindSection(f, section)) {
        number = node->number;
        // Looks only inside this section, so the same key may exist in others. A newly made
        // section needs no such search, as its number has no keys yet.
        if (LocFile_FindKey(f, number, key)) return ORV_E_KEY_EXISTS;
    } else {
        // The new section stays even when the key cannot be added.
        rc = LocFile_AddSection(handle->entry, section, &number);
        if (rc != ORV_OK) return rc;
    }
    return LocFile_AddRecord(handle->entry, number, key, value);
}

ORV_API int32_t i18nuni_UpdateKeyBySection(I18nuniHandle* handle, const unichar* section,
                                           const unichar* key, const unichar* value) {
    int32_t rc = CheckEdit(handle, true, section, true, key, true, value);
    if (rc != ORV_OK) return rc;
    uint16_t number;
    KeyEntry* old;
    rc = FindInSection(ImageOf(handle), section, key, &number, &old);
    // The new record keeps the section number just found, so the key stays in its section.
    return rc == ORV_OK ? Replace(handle->entry, old, number, key, value) : rc;
}

ORV_API int32_t i18nuni_DeleteKeyBySection(I18nuniHandle* handle, const unichar* section,
                                           const unichar* key) {
    int32_t rc = CheckEdit(handle, true, section, true, key, false, nullptr);
    if (rc != ORV_OK) return rc;
    uint16_t number;
    KeyEntry* e;
    rc = FindInSection(ImageOf(handle), section, key, &number, &e);
    if (rc != ORV_OK) return rc;
    // Only the key goes; its section remains even when this was the last key in it.
    Release(ImageOf(handle), e);
    handle->entry->modified = 1;
    return ORV_OK;
}
