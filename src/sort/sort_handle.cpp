// Sort table files (".ust"): loading into the SrtCache, page directories, and the collation
// handles with their property queries.
#include <stdio.h>
#include <string.h>

#include "frame/frame.h"
#include "sort/sort_tables.h"

namespace orv {

// Opens collations by id or by file, and shares loaded sort tables between handles through one
// cache. unisort_HandleGetById copies a built-in record into a new handle. If the record is not
// built in, it attaches a cached table, read and validated by SortTable_Load on a miss, and builds
// a page directory that points into that table. The cache entry must therefore outlive the handles
// using it, which its counts record; lookups, loads and releases change them under SrtCacheLock.
// unisort_HandleFree undoes the attachment, and the property queries only read the handle.
HandleCache SrtCache = {nullptr, SortTable_Destroy};

// The cache calls this through an untyped pointer, and AttachTable calls it for a load that
// failed. Both array pointers must be null or owned, so a new table needs them cleared before its
// first load.
void SortTable_Destroy(void* object) {
    SortTable* t = static_cast<SortTable*>(object);
    if (t == nullptr) return;
    if (t->pageIndex != nullptr) unimem_Free(t->pageIndex);
    if (t->pageData != nullptr) unimem_Free(t->pageData);
    t->pageIndex = nullptr;
    t->pageData = nullptr;
    unimem_Free(t);
}

namespace {

// Allocation under memory pressure: purge the idle sort tables and try once more.
void* AllocOrPurge(uint32_t size) {
    // The purge can free only what the cache lets go, so the second attempt may fail too and
    // callers still have to test for null.
    void* p = unimem_Alloc(size);
    if (p == nullptr) {
        HandleCache_Purge(&SrtCache);
        p = unimem_Alloc(size);
    }
    return p;
}

// The one-unit element table lives in the handle's own block, right after it.
static_assert(sizeof(UnisortHandle) % alignof(uint32_t) == 0);
uint32_t* TableAfter(UnisortHandle* h) { return reinterpret_cast<uint32_t*>(h + 1); }

void FreeArrays(SortTable* t) {
    if (t->pageIndex != nullptr) unimem_Free(t->pageIndex);
    if (t->pageData != nullptr) unimem_Free(t->pageData);
    t->pageIndex = nullptr;
    t->pageData = nullptr;
}

// Every page the directory can reach must be a complete run of 0..255 inside the page data.
bool PagesValid(const SortTable* t, uint32_t words) {
    uint32_t maxPage = t->header[88];
    for (uint32_t i = 0; i <= maxPage; ++i) {
        uint32_t off = t->pageIndex[i];
        if (off == kNoPage) continue;
        // Testing off against words first keeps the subtraction from wrapping; the two words
        // needed are the page's first and last.
        if (off >= words || words - off < 2) return false;
        int32_t first = int32_t(t->pageData[off]);
        int32_t last = int32_t(t->pageData[off + 1]);
        if (first < 0 || first > last || last > 255) return false;
        // With 10 words and a page at offset 4, four words remain after the bounds: 65..68 fits
        // exactly, 65..69 is refused.
        if (uint32_t(last - first + 1) > words - off - 2) return false;
    }
    return true;
}

}  // namespace

// Expects entry->object to be a table with null arrays. On failure both arrays are null again, but
// the table itself stays with the caller.
int32_t SortTable_Load(CacheEntry* entry) {
    SortTable* t = static_cast<SortTable*>(entry->object);
    char path[kPathUnits];
    if (uniconv_ToASCII(reinterpret_cast<uint8_t*>(path), kPathUnits - 1, entry->path) != ORV_OK)
        return ORV_E_BAD_RESOURCE_NAME;
    FILE* f = fopen(path, "rb");
    if (f == nullptr) return ORV_E_CANNOT_OPEN;
    entry->openMode = 0;
    entry->modified = 0;
    int32_t rc = ORV_OK;
    uint32_t dataSize = 0;
    if (fread(t->header, 1, kSortHeaderSize, f) != kSortHeaderSize) {
        rc = ORV_E_FILE_TOO_SHORT;
    } else if (memcmp(t->header, "STBL", 4) != 0 || t->header[6] != 0xFE || t->header[7] != 0xFF) {
        // The signature and marker bytes are compared as they stand in the file, so this test has
        // to come before the header is swapped.
        rc = ORV_E_INVALID_FILE;
    } else {
        if constexpr (!kHostIsFileOrder) unisort_ByteSwapHeader(t->header);
        uint32_t offset, end;
        memcpy(&offset, t->header + 80, 4);
        memcpy(&end, t->header + 84, 4);
        // The signed test refuses an empty or reversed range. The fixed offset, 1152, is the
        // 128-byte header plus the 1024-byte index, so the reads simply follow one another without
        // a seek. An end of 1160 leaves 8 bytes, or two words.
        if (int32_t(end - offset) <= 0 || offset != kSortPageDataOffset) {
            rc = ORV_E_INVALID_FILE;
        } else {
            dataSize = end - kSortPageDataOffset;
            t->pageIndex = static_cast<uint32_t*>(AllocOrPurge(1024));
            if (t->pageIndex == nullptr) {
                rc = ORV_E_NO_MEMORY;
            } else if (fread(t->pageIndex, 1, 1024, f) != 1024) {
                rc = ORV_E_FILE_TOO_SHORT;
            } else {
                FileOrderLongs(t->pageIndex, 256);
                t->pageData = static_cast<uint32_t*>(AllocOrPurge(dataSize));
                if (t->pageData == nullptr) {
                    rc = ORV_E_NO_MEMORY;
                } else if (fread(t->pageData, 1, dataSize, f) != dataSize) {
                    rc = ORV_E_FILE_TOO_SHORT;
                } else {
                    FileOrderLongs(t->pageData, int32_t(dataSize / 4));
                    if (!PagesValid(t, dataSize / 4)) rc = ORV_E_INVALID_FILE;
                }
            }
            // Nulling the arrays here lets AttachTable destroy the table afterwards without
            // freeing them twice.
            if (rc != ORV_OK) FreeArrays(t);
        }
    }
    fclose(f);
    // Counts the first open; on a cache hit AttachTable raises the count itself.
    if (rc == ORV_OK) entry->openCount += 1;
    return rc;
}

// Needs handle->cacheEntry set to a loaded entry. The handle is changed only once both allocations
// have succeeded.
int32_t unisort_BuildPageDirectory(UnisortHandle* handle) {
    const SortTable* t = static_cast<const SortTable*>(handle->cacheEntry->object);
    PageDirectory* dir = static_cast<PageDirectory*>(unimem_Alloc(sizeof(PageDirectory)));
    if (dir == nullptr) return ORV_E_NO_MEMORY;
    // The highest page number, not a count: 3 means four pointers, for pages 0 to 3.
    int32_t n = t->header[88];
    const uint32_t** pages =
        static_cast<const uint32_t**>(unimem_Alloc(uint32_t(n + 1) * sizeof(const uint32_t*)));
    if (pages == nullptr) {
        unimem_Free(dir);
        return ORV_E_NO_MEMORY;
    }
    // The pointers lead into the cached table rather than to copies. A null one makes UnitWeight
    // fall back to the default page.
    for (int32_t i = 0; i <= n; ++i)
        pages[i] = t->pageIndex[i] == kNoPage ? nullptr : t->pageData + t->pageIndex[i];
    dir->maxPage = n;
    dir->pages = pages;
    handle->pageDirectory = dir;
    handle->expansionTable = aeExpansions;
    handle->contractionTable = nullptr;
    handle->reorderTable = thaiLaoReordering;
    return ORV_OK;
}

// Frees the directory and its pointer array only; the weights belong to the cached table.
void unisort_FreePageDirectory(UnisortHandle* handle) {
    PageDirectory* dir = const_cast<PageDirectory*>(handle->pageDirectory);
    if (dir == nullptr) return;
    unimem_Free(const_cast<const uint32_t**>(dir->pages));
    unimem_Free(dir);
    handle->pageDirectory = nullptr;
}

}  // namespace orv

using namespace orv;

// Swaps in place, so a second call would undo the first. Byte 88, the highest page, is a single
// byte and needs no swap.
ORV_API void unisort_ByteSwapHeader(uint8_t* header) {
    static const int kShorts[] = {4, 6};
    static const int kLongs[] = {8, 12, 80, 84, 96, 100};
    for (int off : kShorts) i18nswap_SwapOneShort(header + off);
    for (int off : kLongs) i18nswap_SwapOneLong(header + off);
}

namespace {

// Gives the handle its sort table from the SrtCache, loading the file on a miss, all under
// SrtCacheLock. On failure everything made here is freed again; the handle stays the caller's.
int32_t AttachTable(UnisortHandle* h, const unichar* path, const I18nRequest* request) {
    // Held from the lookup to the insertion, so two threads missing the same path cannot both load
    // it.
    LockGuard lock(SrtCacheLock);
    if (!lock.ok()) return ORV_E_LOCK_FAILED;
    CacheEntry* entry = nullptr;
    if (HandleCache_Lookup(&SrtCache, path, request, &entry) == ORV_OK) {
        h->cacheEntry = entry;
        // Built before the counts are raised, so a failure here leaves the shared entry's counts
        // as they were.
        if (unisort_BuildPageDirectory(h) != ORV_OK) return ORV_E_NO_MEMORY;
        entry->users += 1;
        entry->openCount += 1;
        HandleCache_Touch(&SrtCache, entry);
        h->attached = 1;
        return ORV_OK;
    }
    int32_t rc = HandleCache_CreateEntry(path, request, &entry);
    if (rc != ORV_OK) return rc;
    SortTable* table = static_cast<SortTable*>(unimem_Alloc(sizeof(SortTable)));
    if (table == nullptr) {
        rc = ORV_E_NO_MEMORY;
    } else {
        table->pageIndex = nullptr;
        table->pageData = nullptr;
        entry->object = table;
        rc = SortTable_Load(entry);
        // Set before the directory is built, because unisort_BuildPageDirectory finds the table
        // through it.
        h->cacheEntry = entry;
        if (rc == ORV_OK) rc = unisort_BuildPageDirectory(h);
    }
    if (rc != ORV_OK) {
        if (table != nullptr) SortTable_Destroy(table);
        // Cleared so that the entry no longer points at the destroyed table when it is freed.
        entry->object = nullptr;
        CacheEntry_Free(entry);
        h->cacheEntry = nullptr;
        return rc;
    }
    h->attached = 1;
    // Inserted only after the load and the directory have succeeded, so a later lookup cannot find
    // a half-loaded table.
    HandleCache_Insert(&SrtCache, entry);
    return ORV_OK;
}

}  // namespace

ORV_API int32_t unisort_HandleGetById(int32_t collationId, const I18nRequest* request,
                                      const unichar* dirName, const unichar* fileName,
                                      UnisortHandle** handle) {
    *handle = nullptr;
    if (collationId < 0 && collationId != -2) return ORV_E_BAD_COLLATION;
    // A caller's own file always starts from record -2, whatever id was passed; that id is put
    // into the handle below.
    const UnisortHandle* record = unisort_BuiltinCollation(fileName != nullptr ? -2 : collationId);
    if (record == nullptr) return ORV_E_BAD_COLLATION;
    // A built-in collation needs no request, path or file.
    unichar path[kPathUnits];
    if (!record->builtin) {
        const unichar* file = fileName != nullptr ? fileName : unisort_CollationFileName(collationId);
        if (request == nullptr) return ORV_E_NULL_REQUEST;
        int32_t rc = i18nuni_BuildResourcePath(path, kPathUnits, request->storeType,
                                               kResourceSort, file, dirName, nullptr);
        if (rc != ORV_OK) return rc;
    }
    // The handle is a copy of the record with its table of one-unit elements right after it.
    UnisortHandle* h =
        static_cast<UnisortHandle*>(unimem_Alloc(sizeof(UnisortHandle) + kFastTableBytes));
    if (h == nullptr) return ORV_E_NO_MEMORY;
    *h = *record;
    if (!record->builtin) {
        if (fileName != nullptr) h->collationId = collationId;
        int32_t rc = AttachTable(h, path, request);
        if (rc != ORV_OK) {
            // Plain freeing is enough, since a failed attach leaves no directory or raised count
            // behind.
            unimem_Free(h);
            return rc;
        }
    }
    // Done last, because the elements depend on the page directory attached above.
    unisort_FillFastTable(h, TableAfter(h));
    *handle = h;
    return ORV_OK;
}

ORV_API int32_t unisort_HandleFree(UnisortHandle* handle) {
    if (handle == nullptr) return ORV_E_NULL_COLLATION;
    int32_t rc = ORV_OK;
    if (handle->cacheEntry != nullptr) {
        LockGuard lock(SrtCacheLock);
        // Returns before anything has been changed, so the handle is still whole and still the
        // caller's.
        if (!lock.ok()) return ORV_E_LOCK_FAILED;
        if (handle->attached) rc = CacheEntry_Release(handle->cacheEntry);
        handle->cacheEntry->users -= 1;
    }
    // A built-in handle only copied its directory pointer from the shared record, so it must not
    // free it.
    if (!handle->builtin) unisort_FreePageDirectory(handle);
    // The one-unit element table goes with the handle, being part of the same block.
    unimem_Free(handle);
    return rc;
}

ORV_API int32_t unisort_GetCollationProps(const UnisortHandle* handle, CollationProps* props) {
    if (handle == nullptr) return ORV_E_NULL_COLLATION;
    // Flags of 0x41, for example, give ignoreCase and upperFirst as 1 and the rest as 0.
    uint32_t f = handle->collationFlags;
    props->ignoreCase = f & 1u;
    props->ignoreAccents = (f >> 1) & 1u;
    props->upperFirst = (f >> 6) & 1u;
    props->frenchSecondary = (f >> 3) & 1u;
    props->noIgnorableOrder = (f >> 4) & 1u;
    props->laterIgnorableHigher = (f >> 7) & 1u;
    props->spaceSignificant = (f >> 5) & 1u;
    return ORV_OK;
}

ORV_API int32_t unisort_GetCollationID(const UnisortHandle* handle) {
    // -3 is an id that unisort_HandleGetById refuses, which sets a null handle apart from -2.
    return handle == nullptr ? -3 : handle->collationId;
}

// The lock is handed over, not taken here.
ORV_API int32_t unisort_SrtCacheClear(void) { return HandleCache_Clear(&SrtCache, SrtCacheLock); }
