// Resource location (installation root, resource paths, locale directories) and the handle
// caches that share loaded resource files between handles.
#pragma once

#include "frame/frame.h"

namespace orv {

// Resource kinds: the file extension and the directory of the installation tree.
enum ResourceKind : int32_t {
    kResourceLocalization = 0,  // ".lcu", ROOT/locales/unicode/FIRST/SECOND
    kResourceConversion = 1,    // ".uct", ROOT/charsets/unicode
    kResourceSort = 2,          // ".ust", ROOT/collate/unicode
};

constexpr int32_t kPathUnits = 256;  // every resource path buffer of the library
constexpr unichar kPathSeparator = u'/';

// Writes the installation root (ORVTEST, else ORVANE, else "./"): 1 or -481.
int32_t i18nuni_GetRoot(unichar* buffer, int32_t maxUnits);

// Writes the full path of name + extension for a store type and kind: 1 or an error code.
// dirName is the caller's directory for store type 2 and SECOND for a localization file of the
// installation tree; firstName is FIRST.
int32_t i18nuni_BuildResourcePath(unichar* path, int32_t maxUnits, int32_t storeType, int32_t kind,
                                  const unichar* name, const unichar* dirName,
                                  const unichar* firstName);

// Makes sure ROOT/locales/unicode/FIRST/SECOND exists: 1, -481 or -482.
int32_t i18nuni_MakeLocaleDirs(const unichar* firstName, const unichar* secondName);

// Narrows a path to 8 bits for the file functions (each unit must be <= 0xFF): true when it fit.
bool NarrowPath(const unichar* path, char (&out)[kPathUnits]);

// ---- handle caches ----------------------------------------------------------------------------

struct CacheEntry {
    CacheEntry* next;
    void* object;       // the loaded object, handed to the cache's destroyFn
    unichar* path;      // own copy of the resource path
    int32_t key1;
    int32_t key2;
    int32_t storeType;
    int32_t modified;   // a cached localization file or its settings changed
    int32_t openMode;   // -1 until loaded; tables 0; localization files 1 or 2 while updated
    int32_t openCount;  // attachments in mode 0 (tables: handles sharing the table)
    int32_t updateCount;  // attachments in mode 1 or 2
    int32_t users;      // handles using the entry; <= 0 means idle
    int32_t age;        // cache events since the entry was last used
};

struct HandleCache {
    CacheEntry* head;
    void (*destroyFn)(void* object);
};

// All of these run with the cache's lock held, except HandleCache_Clear, which takes it.
int32_t HandleCache_CreateEntry(const unichar* path, const I18nRequest* request, CacheEntry** out);
int32_t HandleCache_Lookup(HandleCache* cache, const unichar* path, const I18nRequest* request,
                           CacheEntry** out);
void HandleCache_Touch(HandleCache* cache, CacheEntry* used);
int32_t HandleCache_Insert(HandleCache* cache, CacheEntry* entry);
int32_t HandleCache_Purge(HandleCache* cache);
int32_t HandleCache_Clear(HandleCache* cache, uint32_t lock);
int32_t CacheEntry_Release(CacheEntry* entry);
// Frees an entry that was never inserted (a failed load): its path and the entry itself.
void CacheEntry_Free(CacheEntry* entry);

// The three caches. Each owning subsystem defines its instance with its destroy routine:
// CvtCache in conv (conversion tables), SrtCache in sort, MsgCache in i18n.
extern HandleCache CvtCache;
extern HandleCache SrtCache;
extern HandleCache MsgCache;

}  // namespace orv
