// Localization files: the in-memory image of a .lcu file (LocFile), the handle that attaches to
// it, and the internal operations shared by reading, lookup, editing and writing.
#pragma once

#include <cstddef>

#include "resource/resource.h"

namespace orv {

constexpr uint32_t kHeaderBytes = 128;
constexpr uint32_t kEntriesPerBlock = 64;
constexpr uint32_t kBlockBytes = 768;      // 64 entries of 12 bytes in the file
constexpr uint32_t kBlockAllocBytes = 1800;
constexpr uint32_t kUnusedPosition = 0xF1F2F3F4u;
constexpr uint32_t kMaxKeyUnits = 512;
constexpr uint32_t kMaxValueUnits = 8192;
constexpr uint32_t kMaxSectionUnits = 512;
constexpr uint32_t kMinStringGrowth = 1024;
constexpr uint32_t kMaxStringGrowth = 32767;
constexpr uint32_t kNameUnits = 16;        // firstName and secondName of an image
constexpr uint32_t kKeyNumUnits = 10;      // 8 hexadecimal digits, terminator, one spare

// The file header in host byte order; the offsets are those of the file.
struct LocHeader {
    char magic[4];          // "LOCF"
    uint16_t version;
    uint16_t byteOrderMark; // U+FEFF
    uint32_t created;
    uint32_t written;
    char notice[32];
    char secondName[16];
    char owner[16];
    char creator[16];
    uint16_t keyCount;
    uint16_t blockCount;
    uint32_t blocksEnd;     // block count x 768
    uint32_t sectionsEnd;
    uint32_t stringsLast;   // last byte of the string area; == sectionsEnd when it is empty
    uint16_t listSeparator;
    uint16_t escape;
    uint16_t storeType;
    uint16_t scanStart;     // entry number where every scan of the entries starts
    uint32_t moduleId;
    uint32_t reserved;      // kept as read, never swapped
};
static_assert(sizeof(LocHeader) == kHeaderBytes);
static_assert(offsetof(LocHeader, keyCount) == 96 && offsetof(LocHeader, blocksEnd) == 100);
static_assert(offsetof(LocHeader, listSeparator) == 112 && offsetof(LocHeader, moduleId) == 120);

// One key entry, laid out as in the file (12 bytes).
struct KeyEntry {
    uint32_t position;      // byte position of the key's record in the string area
    uint16_t keyLength;     // units
    uint16_t valueLength;   // units
    uint16_t section;       // 0: no section
    uint8_t slot;
    uint8_t inUse;
};
static_assert(sizeof(KeyEntry) == 12);

struct EntryBlock {
    EntryBlock* next;
    uint32_t number;
    KeyEntry entries[kEntriesPerBlock];
};
static_assert(sizeof(EntryBlock) <= kBlockAllocBytes);

struct SectionNode {
    SectionNode* next;
    SectionNode* prev;
    uint16_t number;
    uint16_t length;
    unichar name[1];        // length units and a zero unit, allocated with the node
};

struct LocIndex;

struct LocFile {
    LocHeader header;
    EntryBlock* blocks;
    SectionNode* sections;
    uint8_t* strings;
    uint32_t stringFree;
    uint32_t stringSize;
    unichar secondName[kNameUnits];
    unichar firstName[kNameUnits];
    uint32_t sectionTableSize;
    uint16_t maxSection;
    // Not part of the file: no free entry lies in a block before this one (null: none known),
    // so filling a file does not rescan its full blocks for every key.
    EntryBlock* freeHint;
    // Not part of the file: the index of the in-use entries (null: searches use the plain scan).
    LocIndex* index;
};

}  // namespace orv

struct I18nuniHandle {
    orv::CacheEntry* entry;
    orv::KeyEntry* iterEntry;
    orv::EntryBlock* iterBlock;
    int32_t isOpen;
};

namespace orv {

inline LocFile* ImageOf(const I18nuniHandle* h) { return static_cast<LocFile*>(h->entry->object); }

// The string area holds 16-bit units at even positions, checked when the file was read.
inline const unichar* KeyName(const LocFile* f, const KeyEntry* e) {
    return reinterpret_cast<const unichar*>(f->strings + e->position);
}
inline const unichar* ValueText(const LocFile* f, const KeyEntry* e) {
    return KeyName(f, e) + e->keyLength + 1;
}
inline bool StringAreaEmpty(const LocHeader& h) { return h.stringsLast == h.sectionsEnd; }

// A handle that names an image: what opening, closing and creating need before anything else.
inline bool LocFile_HasImage(const I18nuniHandle* h) { return h && h->entry && h->entry->object; }
// The first checks of every operation on an open handle: it names an image and holds an attachment.
inline int32_t LocFile_CheckHandle(const I18nuniHandle* h) {
    if (!LocFile_HasImage(h)) return ORV_E_NULL_HANDLE;
    if (!h->isOpen) return ORV_E_NOT_OPEN;
    return ORV_OK;
}
// Blocks in the image's list (the header's count may differ in an image that failed to load).
uint32_t LocFile_BlockCount(const LocFile* f);

// ---- reading (locfile_read.cpp) --------------------------------------------------------------
// Fills the image from the file; runs with LocFileLock held.
int32_t LocFile_Load(I18nuniHandle* handle, int32_t mode);
// Frees every block, section node and the string area of the image.
void LocFile_Discard(LocFile* file);
// The path of the handle's entry as 8-bit text: false when it does not fit.
bool LocFile_NarrowPath(const CacheEntry* entry, char (&out)[kPathUnits]);
// Swaps a header between file and host order, in place (the reserved field stays as it is).
void LocFile_SwapHeader(LocHeader* header);
// Swaps the fields of 64 entries between file and host order, in place.
void LocFile_SwapEntries(KeyEntry* entries);

// ---- scans (locfile_lookup.cpp) --------------------------------------------------------------
// A position in the scan order: an in-use entry and the block holding it.
struct ScanPos {
    EntryBlock* block;
    uint32_t slot;
    KeyEntry* entry() const { return &block->entries[slot]; }
};
// The block of the entry where every scan starts (header field 118), and that entry's slot;
// false when the image has no such block.
bool LocFile_ScanStart(LocFile* f, ScanPos* pos);
// First in-use entry (any section, or section s when s != 0) whose name equals key, in scan order;
// through the index when the image has one.
KeyEntry* LocFile_FindKey(LocFile* f, uint16_t s, const unichar* key);
// The same search by the plain scan of the entries.
KeyEntry* LocFile_ScanFindKey(LocFile* f, uint16_t s, const unichar* key);
// The first node of the section list named name; null when there is none. Through the index when
// the image has one.
SectionNode* LocFile_FindSection(LocFile* f, const unichar* name);
// The same search by the plain walk of the list.
SectionNode* LocFile_ScanFindSection(LocFile* f, const unichar* name);
// Writes keyNum as its key name: 8 upper-case hexadecimal digits and a zero unit.
void LocFile_KeyNumName(uint32_t keyNum, unichar (&name)[kKeyNumUnits]);

// ---- index (locfile_index.cpp) ---------------------------------------------------------------
// Not part of the file: a hash of the in-use entries by name and by section and name, with the
// entries of one name chained in scan order, and of the first section node of each name, built at load and kept exact by every edit, so that a
// search costs the same whatever the file's size. When it runs out of memory it is dropped and
// the searches go back to the plain scan; only the updater changes it, readers only read it.
// Builds the index of the image's blocks and in-use entries (none when out of memory).
void LocFile_IndexBuild(LocFile* f);
void LocFile_IndexFree(LocFile* f);
// Block b was appended to the list.
void LocFile_IndexAddBlock(LocFile* f, EntryBlock* b);
// Entry `slot` of block b was put in use with its name and section.
void LocFile_IndexAdd(LocFile* f, EntryBlock* b, uint32_t slot);
// Entry e, in use until now, leaves the index; returns its entry number (UINT32_MAX: not indexed).
uint32_t LocFile_IndexRemove(LocFile* f, const KeyEntry* e);
// Entry number n goes back into the index after a removal that was undone.
void LocFile_IndexRestore(LocFile* f, uint32_t n);
// Node was linked into the section list / is about to be unlinked from it (still linked).
void LocFile_IndexSectionLinked(LocFile* f, SectionNode* node);
void LocFile_IndexSectionUnlinked(LocFile* f, SectionNode* node);
// The search of LocFile_FindSection through the index; the image must have one.
SectionNode* LocFile_IndexFindSection(const LocFile* f, const unichar* name);
// The block numbered `number` through the index, which the image must have; false: none.
bool LocFile_IndexBlock(const LocFile* f, uint32_t number, EntryBlock** block);
// The search of LocFile_FindKey through the index; the image must have one.
KeyEntry* LocFile_IndexFind(const LocFile* f, uint16_t s, const unichar* key);

// ---- editing (locfile_edit.cpp) --------------------------------------------------------------
int32_t LocFile_AddRecord(CacheEntry* entry, uint16_t section, const unichar* key,
                          const unichar* value);
EntryBlock* LocFile_NewBlock(LocFile* f);
// Takes the first free entry in scan order (a new block when all are in use) and marks it in use;
// *block receives its block. Null when none can be made.
KeyEntry* LocFile_FreeEntry(LocFile* f, EntryBlock** block);
int32_t LocFile_GrowStrings(LocFile* f, uint32_t bytes);
int32_t LocFile_AddSection(CacheEntry* entry, const unichar* name, uint16_t* number);
void LocFile_RemoveSection(CacheEntry* entry, SectionNode* node);
int32_t LocFile_RenameSection(CacheEntry* entry, SectionNode* node, const unichar* newName);
// Makes a section node with a copy of name (length units); null when out of memory.
SectionNode* LocFile_MakeSectionNode(const unichar* name, uint16_t length, uint16_t number);
// Links node into the name-ordered list, before the first node whose name is not less.
void LocFile_InsertSection(LocFile* f, SectionNode* node);

// ---- writing (locfile_write.cpp) -------------------------------------------------------------
int32_t LocFile_Write(CacheEntry* entry);
int32_t LocFile_CloseAttachment(I18nuniHandle* handle);
// Attaches the handle for rewriting (open mode 2) with LocFileLock held. The old file stays until
// the write-back replaces it; one that did not exist is made empty. -458 when it cannot be written.
int32_t LocFile_AttachRewrite(I18nuniHandle* handle, const char* path);
// The build settings written into every new file's header.
const char* LocFile_DefaultNotice();
const char* LocFile_DefaultOwner();
// Current time in whole seconds since 1970, low 32 bits.
uint32_t LocFile_Now();

}  // namespace orv
