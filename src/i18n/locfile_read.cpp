// Reading localization files: the MsgCache, attaching a handle to its file (i18nuni_FileOpen) and
// loading the image, with every count, offset and record checked against the bytes present.
#include <cstdio>
#include <cstring>

#include "i18n/locfile.h"

namespace orv {

namespace {

void DestroyImage(void* object) {
    auto* f = static_cast<LocFile*>(object);
    LocFile_Discard(f);
    unimem_Free(f);
}

// Bytes the file holds, or -1 when that cannot be told.
long FileBytes(std::FILE* fp) {
    if (std::fseek(fp, 0, SEEK_END) != 0) return -1;
    long size = std::ftell(fp);
    if (std::fseek(fp, long(kHeaderBytes), SEEK_SET) != 0) return -1;
    return size;
}

// Bytes of the string area that a header describes.
uint64_t StringAreaBytes(const LocHeader& h) {
    return StringAreaEmpty(h) ? 0 : uint64_t(h.stringsLast) - h.sectionsEnd + 1;
}

// Turns the section table (host order) into the image's list; false when a record does not fit
// the table or lacks its zero unit.
int32_t LoadSections(LocFile* f, const unichar* table, uint32_t units) {
    uint32_t at = 0;
    while (at < units) {
        if (units - at < 2) return ORV_E_INVALID_FILE;
        const uint16_t number = table[at];
        const uint16_t length = table[at + 1];
        if (uint64_t(at) + 2 + length + 1 > units || table[at + 2 + length] != 0)
            return ORV_E_INVALID_FILE;
        SectionNode* node = LocFile_MakeSectionNode(table + at + 2, length, number);
        if (!node) return ORV_E_NO_MEMORY;
        if (number > f->maxSection) f->maxSection = number;
        LocFile_InsertSection(f, node);
        at += 2 + length + 1;
    }
    return ORV_OK;
}

// Every in-use entry must name a whole record, at an even position, whose key name and value end
// with their zero units, so lookups never read outside the string area; and the header must
// count exactly the entries in use.
bool EntriesFitStrings(const LocFile* f, uint32_t stringBytes) {
    uint32_t inUse = 0;
    for (const EntryBlock* b = f->blocks; b; b = b->next) {
        for (const KeyEntry& e : b->entries) {
            if (e.inUse != 1) continue;
            ++inUse;
            const uint64_t need = (uint64_t(e.keyLength) + e.valueLength) * 2 + 4;
            if ((e.position & 1) || uint64_t(e.position) + need > stringBytes) return false;
            const unichar* key = KeyName(f, &e);
            if (key[e.keyLength] != 0 || key[e.keyLength + 1 + e.valueLength] != 0) return false;
        }
    }
    return inUse == f->header.keyCount;
}

int32_t LoadContent(LocFile* f, std::FILE* fp) {
    const LocHeader& h = f->header;
    EntryBlock** tail = &f->blocks;
    for (uint32_t i = 0; i < h.blockCount; ++i) {
        auto* block = static_cast<EntryBlock*>(unimem_Alloc(kBlockAllocBytes));
        if (!block) return ORV_E_NO_MEMORY;
        block->next = nullptr;
        block->number = i;
        *tail = block;
        tail = &block->next;
        if (std::fread(block->entries, 1, kBlockBytes, fp) != kBlockBytes) return ORV_E_FILE_TOO_SHORT;
        LocFile_SwapEntries(block->entries);
    }

    const uint32_t sectionBytes = h.sectionsEnd - h.blocksEnd;
    f->sectionTableSize = sectionBytes;
    f->maxSection = 0;
    if (sectionBytes > 0) {
        auto* table = static_cast<unichar*>(unimem_Alloc(sectionBytes));
        if (!table) return ORV_E_NO_MEMORY;
        int32_t rc = ORV_OK;
        if (std::fread(table, 1, sectionBytes, fp) != sectionBytes) {
            rc = ORV_E_FILE_TOO_SHORT;
        } else {
            FileOrderShorts(table, int32_t(sectionBytes / 2));
            rc = LoadSections(f, table, sectionBytes / 2);
        }
        unimem_Free(table);
        if (rc != ORV_OK) return rc;
    }

    const uint32_t stringBytes = uint32_t(StringAreaBytes(h));
    if (stringBytes > 0) {
        f->strings = static_cast<uint8_t*>(unimem_Alloc(stringBytes));
        if (!f->strings) return ORV_E_NO_MEMORY;
        if (std::fread(f->strings, 1, stringBytes, fp) != stringBytes) return ORV_E_FILE_TOO_SHORT;
        FileOrderShorts(f->strings, int32_t(stringBytes / 2));
    }
    f->stringFree = 0;
    f->stringSize = stringBytes;
    return EntriesFitStrings(f, stringBytes) ? ORV_OK : ORV_E_INVALID_FILE;
}

// Reads and checks the header, then the content, into the image. The image keeps its previous
// header when the new one is refused.
int32_t LoadFrom(LocFile* f, std::FILE* fp) {
    LocHeader h;
    if (std::fread(&h, 1, kHeaderBytes, fp) != kHeaderBytes) return ORV_E_FILE_TOO_SHORT;
    const auto* raw = reinterpret_cast<const uint8_t*>(&h);
    if (std::memcmp(raw, "LOCF", 4) != 0 || raw[6] != 0xFE || raw[7] != 0xFF) return ORV_E_INVALID_FILE;
    LocFile_SwapHeader(&h);
    if (h.blocksEnd != uint32_t(h.blockCount) * kBlockBytes) return ORV_E_INVALID_FILE;
    // The three parts follow one another, and both tables hold whole 16-bit units.
    if (h.sectionsEnd < h.blocksEnd || h.stringsLast < h.sectionsEnd) return ORV_E_INVALID_FILE;
    const uint64_t stringBytes = StringAreaBytes(h);
    if (((h.sectionsEnd - h.blocksEnd) & 1) || (stringBytes & 1)) return ORV_E_INVALID_FILE;
    // A header that promises more than the file holds is refused before anything is allocated.
    const long size = FileBytes(fp);
    if (size >= 0 && uint64_t(size) < kHeaderBytes + uint64_t(h.sectionsEnd) + stringBytes)
        return ORV_E_FILE_TOO_SHORT;

    f->header = h;
    LocFile_Discard(f);
    int32_t rc = LoadContent(f, fp);
    if (rc != ORV_OK)
        LocFile_Discard(f);
    else
        LocFile_IndexBuild(f);
    return rc;
}

}  // namespace

HandleCache MsgCache = {nullptr, DestroyImage};

void LocFile_SwapHeader(LocHeader* h) {
    FileOrderShorts(&h->version, 2);
    FileOrderLongs(&h->created, 2);
    FileOrderShorts(&h->keyCount, 2);
    FileOrderLongs(&h->blocksEnd, 3);
    FileOrderShorts(&h->listSeparator, 4);
    FileOrderLongs(&h->moduleId, 1);
}

void LocFile_SwapEntries(KeyEntry* entries) {
    for (uint32_t i = 0; i < kEntriesPerBlock; ++i) {
        FileOrderLongs(&entries[i].position, 1);
        FileOrderShorts(&entries[i].keyLength, 3);
    }
}

bool LocFile_NarrowPath(const CacheEntry* entry, char (&out)[kPathUnits]) {
    return uniconv_ToASCII(reinterpret_cast<uint8_t*>(out), kPathUnits - 1, entry->path) == ORV_OK;
}

void LocFile_Discard(LocFile* f) {
    for (EntryBlock* b = f->blocks; b;) {
        EntryBlock* next = b->next;
        unimem_Free(b);
        b = next;
    }
    for (SectionNode* s = f->sections; s;) {
        SectionNode* next = s->next;
        unimem_Free(s);
        s = next;
    }
    if (f->strings) unimem_Free(f->strings);
    f->blocks = nullptr;
    f->sections = nullptr;
    f->strings = nullptr;
    f->stringFree = 0;
    f->stringSize = 0;
    f->sectionTableSize = 0;
    f->freeHint = nullptr;
    LocFile_IndexFree(f);
}

uint32_t LocFile_BlockCount(const LocFile* f) {
    uint32_t n = 0;
    for (const EntryBlock* b = f->blocks; b; b = b->next) ++n;
    return n;
}

int32_t LocFile_Load(I18nuniHandle* handle, int32_t mode) {
    CacheEntry* entry = handle->entry;
    char path[kPathUnits];
    if (!LocFile_NarrowPath(entry, path)) return ORV_E_BAD_RESOURCE_NAME;
    std::FILE* fp = std::fopen(path, "rb");
    if (!fp) return ORV_E_CANNOT_OPEN;
    entry->openMode = mode;
    entry->modified = 0;
    int32_t rc = LoadFrom(ImageOf(handle), fp);
    std::fclose(fp);
    if (rc != ORV_OK) return rc;
    if (mode == 1)
        ++entry->updateCount;
    else
        ++entry->openCount;
    handle->isOpen = 1;
    return ORV_OK;
}

}  // namespace orv

using namespace orv;

ORV_API int32_t i18nuni_FileOpen(I18nuniHandle* handle, int32_t mode) {
    if (!LocFile_HasImage(handle)) return ORV_E_NULL_HANDLE;
    if (handle->isOpen) return ORV_E_ALREADY_OPEN;
    CacheEntry* entry = handle->entry;
    char path[kPathUnits];
    if (!LocFile_NarrowPath(entry, path)) return ORV_E_BAD_RESOURCE_NAME;
    LockGuard lock(LocFileLock);
    if (!lock.ok()) return ORV_E_LOCK_FAILED;

    if (mode == 3) {
        std::FILE* fp = std::fopen(path, "rb");
        if (!fp) return ORV_E_CANNOT_OPEN;
        std::fclose(fp);
        return ORV_E_FILE_EXISTS;
    }
    int32_t rc;
    if (mode == 0) {
        if (entry->updateCount > 0) return ORV_E_NOT_OPEN;
        if (entry->openCount > 0) {
            ++entry->openCount;
            handle->isOpen = 1;
            rc = ORV_OK;
        } else {
            rc = LocFile_Load(handle, 0);
        }
    } else if (mode == 1 || mode == 2) {
        if (entry->updateCount > 0 || entry->openCount > 0) return ORV_E_NOT_OPEN;
        if (mode == 2) {
            // Rewriting writes the image back; one that was never loaded or created would make
            // a file that does not open, so the old file is kept.
            if (std::memcmp(ImageOf(handle)->header.magic, "LOCF", 4) != 0) return ORV_E_INVALID_FILE;
            rc = LocFile_AttachRewrite(handle, path);
        } else {
            rc = LocFile_Load(handle, 1);
        }
    } else {
        return ORV_E_BAD_OPEN_MODE;
    }
    // A position kept from an earlier attachment may point into a freed image.
    if (rc == ORV_OK) {
        handle->iterEntry = nullptr;
        handle->iterBlock = nullptr;
    }
    return rc;
}

ORV_API int32_t i18nuni_MsgCacheClear(void) { return HandleCache_Clear(&MsgCache, MsgCacheLock); }
