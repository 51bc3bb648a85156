// Handle caches: loaded resource files shared by every handle that names the same path with the
// same request keys, counted by users, evicted one idle entry per insertion, cleared on demand.
#include "resource.h"

namespace orv {

// The path is copied, so the entry does not depend on the caller's buffer. It starts unlinked with
// users at 1, which keeps HandleCache_Insert and HandleCache_Purge from destroying it until that
// count drops. On failure nothing stays allocated and *out is left unwritten.
int32_t HandleCache_CreateEntry(const unichar* path, const I18nRequest* request, CacheEntry** out) {
    auto* entry = static_cast<CacheEntry*>(unimem_Alloc(sizeof(CacheEntry)));
    if (!entry) return ORV_E_NO_MEMORY;
    const uint32_t units = unistrlen(path) + 1;
    auto* copy = static_cast<unichar*>(unimem_Alloc(units * sizeof(unichar)));
    if (!copy) {
        unimem_Free(entry);
        return ORV_E_NO_MEMORY;
    }
    unistrcpy(copy, path);
    *entry = CacheEntry{nullptr, nullptr, copy, request->requestKey1, request->requestKey2,
                        request->storeType, 0, -1, 0, 0, 1, 0};
    *out = entry;
    return ORV_OK;
}

int32_t HandleCache_Lookup(HandleCache* cache, const unichar* path, const I18nRequest* request,
                           CacheEntry** out) {
    // A hit changes neither users nor any age; counting the new user and calling HandleCache_Touch
    // are separate steps.
    for (CacheEntry* e = cache->head; e; e = e->next) {
        if (e->key1 == request->requestKey1 && e->key2 == request->requestKey2 &&
            unistrcmp(e->path, path) == 0) {
            *out = e;
            return ORV_OK;
        }
    }
    return ORV_E_NOT_FOUND;
}

void HandleCache_Touch(HandleCache* cache, CacheEntry* used) {
    for (CacheEntry* e = cache->head; e; e = e->next) e->age = (e == used) ? 1 : e->age + 1;
}

void CacheEntry_Free(CacheEntry* entry) {
    if (!entry) return;
    unimem_Free(entry->path);
    unimem_Free(entry);
}

namespace {
void Destroy(HandleCache* cache, CacheEntry* entry) {
    // The object goes first because the entry holds the pointer to it; it is null when nothing was
    // loaded.
    if (entry->object && cache->destroyFn) cache->destroyFn(entry->object);
    CacheEntry_Free(entry);
}
}  // namespace

int32_t HandleCache_Insert(HandleCache* cache, CacheEntry* entry) {
    // The oldest idle entry goes; on equal ages the one nearer the head (newer) is picked.
    CacheEntry** victimLink = nullptr;
    int32_t oldest = 0;
    // The walk keeps the address of the link rather than the entry, so the head and a middle entry
    // are unlinked by the same assignment.
    for (CacheEntry** link = &cache->head; *link; link = &(*link)->next) {
        CacheEntry* e = *link;
        if (e->users <= 0 && e->age > oldest) {
            oldest = e->age;
            victimLink = link;
        }
    }
    // Eviction comes before linking, so the new entry cannot be its own victim. When every entry
    // has users nothing is evicted and the list simply grows. With idle ages 3, 5 and 2, the entry
    // aged 5 goes.
    if (victimLink) {
        CacheEntry* victim = *victimLink;
        *victimLink = victim->next;
        Destroy(cache, victim);
    }
    entry->next = cache->head;
    cache->head = entry;
    HandleCache_Touch(cache, entry);
    return ORV_OK;
}

// Idle entries are destroyed even when others are in use; ORV_E_IN_USE only tells that something
// stayed behind.
int32_t HandleCache_Purge(HandleCache* cache) {
    int32_t result = ORV_OK;
    CacheEntry** link = &cache->head;
    while (*link) {
        CacheEntry* e = *link;
        if (e->users > 0) {
            result = ORV_E_IN_USE;
            link = &e->next;
        } else {
            *link = e->next;
            // The link already points at the successor here, so it must not advance, or that
            // successor would be skipped.
            Destroy(cache, e);
        }
    }
    return result;
}

int32_t HandleCache_Clear(HandleCache* cache, uint32_t lock) {
    if (unisem_Lock(lock) != ORV_OK) return ORV_E_LOCK_FAILED;
    int32_t result = HandleCache_Purge(cache);
    unisem_Unlock(lock);
    return result;
}

// Drops one attachment, with openMode choosing the counter; users is untouched and nothing is
// freed. In mode 0 with openCount 2, the count becomes 1.
int32_t CacheEntry_Release(CacheEntry* entry) {
    if (!entry) return ORV_E_NULL_HANDLE;
    if (entry->openCount == 0 && entry->updateCount == 0) return ORV_OK;
    if (entry->openMode == 1 || entry->openMode == 2)
        --entry->updateCount;
    else
        --entry->openCount;
    return ORV_OK;
}

namespace {
int32_t FillState(CacheState* state) {
    *state = CacheState{0, 0, 0, 0, 0, 1, 0};
    return ORV_OK;
}
}  // namespace

}  // namespace orv

using namespace orv;

ORV_API int32_t unidebug_GetCvtCacheState(CacheState* state) {
    if (!state) return ORV_E_NULL_STATE;
    return FillState(state);
}

ORV_API int32_t unidebug_GetSrtCacheState(CacheState* state) {
    if (!state) return ORV_E_NULL_STATE;
    return FillState(state);
}

ORV_API int32_t unidebug_GetMsgCacheState(CacheState* state) {
    if (!state) return ORV_E_NULL_STATE;
    LockGuard guard(LocFileLock);
    if (!guard.ok()) return ORV_E_LOCK_FAILED;
    return FillState(state);
}
