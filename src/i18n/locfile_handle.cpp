// Localization handles: binding a handle to the MsgCache entry of its file, freeing it, and the
// header settings of an open file.
#include "i18n/locfile.h"

namespace orv {

namespace {

// Copies at most 15 units of name (null: empty) into a 16-unit image field.
void CopyName(unichar (&field)[kNameUnits], const unichar* name) {
    uint32_t i = 0;
    // The bound leaves the last unit for the zero written after the loop: a 20-unit name fills
    // field[0] to field[14] and ends at field[15]. A null name stops the loop at once and gives an
    // empty field.
    for (; name && i + 1 < kNameUnits && name[i]; ++i) field[i] = name[i];
    field[i] = 0;
}

// The member pointer picks the header field and ties its type to that of out, so the getters below
// share one set of checks. The handle is checked before out, so a bad handle is reported even when
// out is null too.
template <class T>
int32_t GetField(I18nuniHandle* h, T* out, T LocHeader::*field) {
    int32_t rc = LocFile_CheckHandle(h);
    if (rc != ORV_OK) return rc;
    if (!out) return ORV_E_BAD_VALUE;
    *out = ImageOf(h)->header.*field;
    return ORV_OK;
}

template <class T>
int32_t SetField(I18nuniHandle* h, T value, T LocHeader::*field) {
    int32_t rc = LocFile_CheckHandle(h);
    if (rc != ORV_OK) return rc;
    // openMode belongs to the cache entry, not to the handle, so the refusal covers each handle
    // that shares the entry.
    if (h->entry->openMode == 0) return ORV_E_READ_ONLY;
    ImageOf(h)->header.*field = value;
    // Set even when the new value equals the old one.
    h->entry->modified = 1;
    return ORV_OK;
}

}  // namespace

}  // namespace orv

using namespace orv;

ORV_API int32_t i18nuni_HandleGet(const unichar* firstName, const unichar* dirName,
                                  const unichar* fileName, const I18nRequest* request,
                                  I18nuniHandle** out) {
    if (!out) return ORV_E_BAD_ARGUMENT;
    *out = nullptr;
    // From here on *out is null, so any failure leaves the caller with no handle.
    if (!request) return ORV_E_NULL_REQUEST;
    unichar path[kPathUnits];
    int32_t rc = i18nuni_BuildResourcePath(path, kPathUnits, request->storeType,
                                           kResourceLocalization, fileName, dirName, firstName);
    if (rc != ORV_OK) return rc;

    auto* h = static_cast<I18nuniHandle*>(unimem_Alloc(sizeof(I18nuniHandle)));
    if (!h) return ORV_E_NO_MEMORY;
    *h = I18nuniHandle{nullptr, nullptr, nullptr, 0};

    // Lookup and insertion run under the same lock. Otherwise two callers with the same path could
    // both miss and each insert an entry.
    LockGuard lock(MsgCacheLock);
    if (!lock.ok()) {
        unimem_Free(h);
        return ORV_E_LOCK_FAILED;
    }
    CacheEntry* entry = nullptr;
    if (HandleCache_Lookup(&MsgCache, path, request, &entry) == ORV_OK) {
        ++entry->users;
        HandleCache_Touch(&MsgCache, entry);
    } else {
        // A miss caches an empty LocFile that holds only its names; the file is not read here.
        auto* f = static_cast<LocFile*>(unimem_Alloc(sizeof(LocFile)));
        if (!f) {
            unimem_Free(h);
            return ORV_E_NO_MEMORY;
        }
        *f = LocFile{};
        rc = HandleCache_CreateEntry(path, request, &entry);
        if (rc != ORV_OK) {
            unimem_Free(f);
            unimem_Free(h);
            return rc;
        }
        static const unichar kUser[] = {u'u', u's', u'e', u'r', 0};
        CopyName(f->secondName, request->storeType == 2 ? kUser : dirName);
        CopyName(f->firstName, firstName);
        // Attached before the insertion, so that an entry found in the cache already has its
        // object.
        entry->object = f;
        rc = HandleCache_Insert(&MsgCache, entry);
        if (rc != ORV_OK) {
            unimem_Free(h);
            unimem_Free(f);
            CacheEntry_Free(entry);
            return rc;
        }
    }
    h->entry = entry;
    *out = h;
    return ORV_OK;
}

ORV_API int32_t i18nuni_HandleFree(I18nuniHandle* handle) {
    if (!handle || !handle->entry) return ORV_E_NULL_HANDLE;
    // Kept in a local because the entry is still used after the file is closed.
    CacheEntry* entry = handle->entry;
    LockGuard cacheLock(MsgCacheLock);
    if (!cacheLock.ok()) return ORV_E_LOCK_FAILED;
    int32_t rc = ORV_OK;
    // An open handle is closed whether or not others share its entry: an attachment left
    // counted would keep every later updater out.
    if (handle->isOpen && entry->object) {
        // Taken while MsgCacheLock is held. Code that needs both locks must keep this order, or
        // two threads could block each other.
        LockGuard fileLock(LocFileLock);
        // Nothing has been released yet: the handle stays valid and the user count unchanged.
        if (!fileLock.ok()) return ORV_E_LOCK_FAILED;
        rc = LocFile_CloseAttachment(handle);
    }
    // The count drops even when closing failed. A count already at zero is reported only if there
    // is no earlier error to return.
    if (entry->users > 0)
        --entry->users;
    else if (rc == ORV_OK)
        rc = ORV_E_INCONSISTENT;
    // The handle is gone whatever rc says, unless a lock failure returned above. The entry and its
    // LocFile are not freed here, even with no users left.
    unimem_Free(handle);
    return rc;
}

ORV_API int32_t i18nuni_GetVersion(I18nuniHandle* handle, uint16_t* out) {
    return GetField(handle, out, &LocHeader::version);
}
ORV_API int32_t i18nuni_GetStoreType(I18nuniHandle* handle, uint16_t* out) {
    return GetField(handle, out, &LocHeader::storeType);
}
// Changes the header alone; the path built from the request's storeType in i18nuni_HandleGet stays
// as it was.
ORV_API int32_t i18nuni_SetStoreType(I18nuniHandle* handle, uint16_t value) {
    return SetField(handle, value, &LocHeader::storeType);
}
ORV_API int32_t i18nuni_GetListSeparator(I18nuniHandle* handle, unichar* out) {
    return GetField(handle, out, &LocHeader::listSeparator);
}
ORV_API int32_t i18nuni_SetListSeparator(I18nuniHandle* handle, unichar value) {
    return SetField(handle, value, &LocHeader::listSeparator);
}
ORV_API int32_t i18nuni_GetEscape(I18nuniHandle* handle, unichar* out) {
    return GetField(handle, out, &LocHeader::escape);
}
ORV_API int32_t i18nuni_SetEscape(I18nuniHandle* handle, unichar value) {
    return SetField(handle, value, &LocHeader::escape);
}
ORV_API int32_t i18nuni_GetModuleId(I18nuniHandle* handle, uint32_t* out) {
    return GetField(handle, out, &LocHeader::moduleId);
}
ORV_API int32_t i18nuni_SetModuleId(I18nuniHandle* handle, uint32_t value) {
    return SetField(handle, value, &LocHeader::moduleId);
}
