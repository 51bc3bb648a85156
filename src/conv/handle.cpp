// Conversion handles: engine selection for an identifier or a caller's table name, loading each
// table file once into the CvtCache under CvtCacheLock, custom handles, and freeing.
#include <cstdio>
#include <cstring>

#include "conv/engine.h"
#include "resource/resource.h"

using namespace orv;

namespace {

constexpr int32_t kTableNameUnits = 32;  // a caller's name is taken with its first 31 units

// The answer Select gives to uniconv_HandleGetU. For a built-in engine tableName stays empty and
// both flags stay false, so the handle is a plain copy of the record.
struct Selection {
    const ConvEngine* record;
    unichar tableName[kTableNameUnits];
    bool useRequestedId;  // the handle's charsetId becomes the requested identifier
    bool takeHeader;      // the handle takes encodingType, expansion and substitutes from the file
};

// Settles the engine in three steps: a caller's table name wins and goes to the generic engine
// (-2); otherwise the identifier's own record is taken; otherwise the generic engine again,
// provided a table name is known for the identifier.
int32_t Select(int32_t id, const unichar* tableName, Selection* sel) {
    // The check comes before the table name is looked at, so -1 or -3 fails even with a name
    // supplied.
    if (id < 0 && id != -2 && id != -4) return ORV_E_CONV_NO_CONVERTER;
    sel->useRequestedId = false;
    sel->takeHeader = false;
    sel->tableName[0] = 0;
    const ConvEngine* generic = nullptr;
    ConvEngine_Find(-2, &generic);
    if (tableName) {
        // A 40-unit name stops the loop at i = 31, which leaves the last slot for the terminator;
        // the rest is dropped without an error.
        int32_t i = 0;
        for (; i < kTableNameUnits - 1 && tableName[i]; ++i) sel->tableName[i] = tableName[i];
        sel->tableName[i] = 0;
        sel->record = generic;
        sel->takeHeader = true;
        // With -2 the caller named no particular character set, so the handle keeps the generic
        // record's charsetId.
        sel->useRequestedId = id != -2;
        return ORV_OK;
    }
    const ConvEngine* rec = nullptr;
    if (ConvEngine_Find(id, &rec) == ORV_OK) {
        // An identifier with its own record keeps that record's encoding, expansion and
        // substitutes; the file supplies only the table.
        sel->record = rec;
        if (rec->builtIn) return ORV_OK;
        return ConvEngine_TableName(id, sel->tableName) == 0 ? ORV_OK : ORV_E_CONV_NO_CONVERTER;
    }
    if (ConvEngine_TableName(id, sel->tableName) != 0) return ORV_E_CONV_NO_CONVERTER;
    sel->record = generic;
    sel->takeHeader = true;
    sel->useRequestedId = true;
    return ORV_OK;
}

void TakeHeader(UniconvHandle* h, const ConvTable* t) {
    h->encodingType = int32_t(ConvTable_Header32(t, kHdrEncodingType));
    h->expansionFactor = int32_t(ConvTable_Header32(t, kHdrExpansionFactor));
    h->substituteChar = t->header[kHdrSubstitute];
    // The two header bytes are joined high byte first, and the first also serves alone as the
    // single-byte substitute: 0x12 0x34 gives 0x12 and 0x1234.
    h->dbcsSubstituteChar = uint16_t((t->header[kHdrSubstitute] << 8) | t->header[kHdrSubstitute + 1]);
}

UniconvHandle* NewHandle(const ConvEngine* record) {
    auto* h = static_cast<UniconvHandle*>(unimem_Alloc(sizeof(UniconvHandle)));
    // The record is copied because the caller goes on to change the handle's identifier, header
    // fields and table reference, and the shared record must not change with them.
    if (h) *h = *record;
    return h;
}

// Frees what a failed miss created; nothing was inserted.
void DropMiss(CacheEntry* entry, ConvTable* table, UniconvHandle* handle) {
    if (table) {
        ConvTable_Free(table);
        unimem_Free(table);
    }
    // The table is already freed here, so the pointer is cleared before the entry is handed on.
    entry->object = nullptr;
    CacheEntry_Free(entry);
    unimem_Free(handle);
}

}  // namespace

// Built-in engines return early and need no request, lock or file. For the others the path and
// handle are prepared first, then the lock covers lookup, load and insertion. On failure *out
// stays null and the new handle is freed.
ORV_API int32_t uniconv_HandleGetU(int32_t charsetId, I18nRequest* request, const unichar* userDir,
                                   const unichar* tableName, UniconvHandle** out) {
    *out = nullptr;
    Selection sel;
    int32_t rc = Select(charsetId, tableName, &sel);
    if (rc != ORV_OK) return rc;
    if (sel.record->builtIn) {
        UniconvHandle* h = NewHandle(sel.record);
        if (!h) return ORV_E_CONV_NO_MEMORY;
        *out = h;
        return ORV_OK;
    }
    if (!request) return ORV_E_NULL_REQUEST;
    unichar path[kPathUnits];
    rc = i18nuni_BuildResourcePath(path, kPathUnits, request->storeType, kResourceConversion,
                                   sel.tableName, userDir, nullptr);
    if (rc != ORV_OK) return rc;
    UniconvHandle* h = NewHandle(sel.record);
    if (!h) return ORV_E_CONV_NO_MEMORY;
    if (sel.useRequestedId) h->charsetId = charsetId;

    // Held until return, file reading included, so two threads that miss on the same path cannot
    // both load and insert it.
    LockGuard lock(CvtCacheLock);
    if (!lock.ok()) {
        unimem_Free(h);
        return ORV_E_CONV_LOCK_FAILED;
    }
    CacheEntry* entry = nullptr;
    if (HandleCache_Lookup(&CvtCache, path, request, &entry) == ORV_OK) {
        ++entry->users;
        ++entry->openCount;
        HandleCache_Touch(&CvtCache, entry);
        h->tableEntry = entry;
        // Marks that this handle holds a reference, which uniconv_HandleFree gives back through
        // CacheEntry_Release.
        h->tableRef = 1;
        if (sel.takeHeader) TakeHeader(h, static_cast<const ConvTable*>(entry->object));
        *out = h;
        return ORV_OK;
    }
    if (HandleCache_CreateEntry(path, request, &entry) != ORV_OK) {
        unimem_Free(h);
        return ORV_E_CONV_NO_MEMORY;
    }
    auto* table = static_cast<ConvTable*>(unimem_Alloc(sizeof(ConvTable)));
    if (!table) {
        DropMiss(entry, nullptr, h);
        return ORV_E_CONV_NO_MEMORY;
    }
    // DropMiss runs ConvTable_Free even when the file was never opened, so the fields must not
    // hold garbage by then.
    std::memset(table, 0, sizeof *table);
    entry->object = table;

    uint8_t narrow[kPathUnits];
    if (uniconv_ToASCII(narrow, kPathUnits - 1, entry->path) != ORV_OK) {
        rc = ORV_E_BAD_RESOURCE_NAME;
    } else if (FILE* f = std::fopen(reinterpret_cast<const char*>(narrow), "rb"); !f) {
        rc = ORV_E_CANNOT_OPEN;
    } else {
        entry->openMode = 0;
        entry->modified = 0;
        rc = ConvTable_Load(f, table, ConvEngine_ReadsSpreadRows(sel.record));
        std::fclose(f);
    }
    if (rc != ORV_OK) {
        DropMiss(entry, table, h);
        return rc;
    }
    ++entry->openCount;
    if (sel.takeHeader) TakeHeader(h, table);
    h->tableEntry = entry;
    h->tableRef = 1;
    // Insertion comes last, after the load has succeeded, so a failed load leaves nothing in the
    // cache for later lookups to find.
    HandleCache_Insert(&CvtCache, entry);
    *out = h;
    return ORV_OK;
}

ORV_API int32_t uniconv_HandleGetR(int32_t charsetId, I18nRequest* request, UniconvHandle** out) {
    return uniconv_HandleGetU(charsetId, request, nullptr, nullptr, out);
}

// Supplies a request of its own, so table-backed identifiers get past the null-request check.
ORV_API int32_t uniconv_HandleGet(int32_t charsetId, UniconvHandle** out) {
    I18nRequest request = {1, 0, 0};
    return uniconv_HandleGetR(charsetId, &request, out);
}

// Wraps the caller's routines without touching the cache or its lock. The context pointer is
// stored as given and uniconv_HandleFree does not free it, so it stays the caller's to manage.
ORV_API int32_t uniconv_HandleGetCustom(int32_t charsetId, uniconv_CustomToSFn toS,
                                        uniconv_CustomFromSFn fromS, void* context,
                                        int32_t expansionFactor, UniconvHandle** out) {
    *out = nullptr;
    // A handle for one direction is the caller's choice (the other then reports -1341); one with
    // no routine at all could never convert.
    if (!toS && !fromS) return ORV_E_CONV_NO_ENGINE;
    auto* h = static_cast<UniconvHandle*>(unimem_Alloc(sizeof(UniconvHandle)));
    if (!h) return ORV_E_CONV_NO_MEMORY;
    // The caller's five-argument routines share the engine slots; the operations cast them back.
    *h = UniconvHandle{-1,      charsetId, 0, 1, reinterpret_cast<ConvToSFn>(reinterpret_cast<void (*)()>(toS)),
                       reinterpret_cast<ConvFromSFn>(reinterpret_cast<void (*)()>(fromS)), context, nullptr, nullptr, 0,
                       expansionFactor, 0x1A, 0, 0xFCFC, 0};
    *out = h;
    return ORV_OK;
}

// Gives back the cache reference under the lock, then frees the handle. An error from
// CacheEntry_Release is returned, but the handle is gone all the same.
ORV_API int32_t uniconv_HandleFree(UniconvHandle* handle) {
    if (!handle) return ORV_E_CONV_NULL_HANDLE;
    int32_t result = ORV_OK;
    if (!handle->custom && handle->tableEntry) {
        LockGuard lock(CvtCacheLock);
        // The one failure that leaves a non-null handle allocated and its counts unchanged, so the
        // caller still owns it.
        if (!lock.ok()) return ORV_E_CONV_LOCK_FAILED;
        auto* entry = static_cast<CacheEntry*>(handle->tableEntry);
        if (handle->tableRef) result = CacheEntry_Release(entry);
        --entry->users;
    }
    unimem_Free(handle);
    return result;
}
