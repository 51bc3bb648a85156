/** @file orvunic.h
 * liborvunic public interface: shared types, status codes and every exported family.
 * Plain C ABI; compiles as C99 and as C++. The conventions shared by all functions (status codes,
 * buffer sizes, handles, threads, the data root) are on the reference's main page. */
#ifndef ORVUNIC_H
#define ORVUNIC_H

#include <stddef.h>
#include <stdint.h>

/* The version of the interface this header describes; universn_GetLibVersion gives the version of
 * the library actually loaded. Programs built against 7.x run with any 7.y library, y >= x. */
#define ORVUNIC_VERSION_MAJOR 7 /**< major version of this header */
#define ORVUNIC_VERSION_MINOR 2 /**< minor version of this header */
#define ORVUNIC_VERSION_STRING "7.2" /**< the version as text */
/* One number for comparisons in the preprocessor: major * 1000 + minor (7.2 is 7002). */
#define ORVUNIC_VERSION (ORVUNIC_VERSION_MAJOR * 1000 + ORVUNIC_VERSION_MINOR) /**< major * 1000 + minor */

#ifdef __cplusplus
#define ORV_EXTERN_C extern "C" /**< C linkage for C++ callers */
#else
#define ORV_EXTERN_C /**< C linkage for C++ callers */
#endif

/* One calling convention for every export and every host callback (the platform default here). */
#define ORV_CALL /**< the calling convention of exports and callbacks */

#if defined(ORV_BUILDING_LIBRARY) && defined(__GNUC__)
#define ORV_API ORV_EXTERN_C __attribute__((visibility("default"))) /**< marks an export */
#else
#define ORV_API ORV_EXTERN_C /**< marks an export */
#endif

/* ------------------------------------------------------------------------------------------ */
/* Shared types                                                                                */

/* One UTF-16 code unit. Strings (unistr) are pointers to the first unit of a zero-ended run. */
typedef uint16_t unichar; /**< one UTF-16 code unit */

/** Request record of every handle-getting operation; fill it with i18nuni_RequestSetDefaults. */
typedef struct I18nRequest {
    int32_t requestKey1; /**< default 1; for a localization file: write back changes at close */
    int32_t requestKey2; /**< default 0 */
    int32_t storeType;   /**< 0 installation tree, 1 current directory, 2 caller's directory */
} I18nRequest;

/** Cache state record of the unidebug_* queries (fixed values, kept for the interface). */
typedef struct CacheState {
    int32_t field1; /**< fixed value (0) */
    int32_t field2; /**< fixed value (0) */
    int32_t field3; /**< fixed value (0) */
    int32_t field4; /**< fixed value (0) */
    int32_t field5; /**< fixed value (0) */
    int32_t field6; /**< fixed value (1) */
    int32_t field7; /**< fixed value (0) */
} CacheState;

/* Handles are owned by the caller until the matching HandleFree; their layout is internal. */
typedef struct UniconvHandle UniconvHandle; /**< conversion handle (uniconv_HandleGet) */
typedef struct UnisortHandle UnisortHandle; /**< collation handle (unisort_HandleGetById) */
typedef struct I18nuniHandle I18nuniHandle; /**< localization file handle (i18nuni_HandleGet) */

/* Host callbacks (memory and locks). */
typedef void* (ORV_CALL *unimem_AllocFn)(uint32_t size); /**< host allocation: a block of size bytes or null */
typedef void* (ORV_CALL *unimem_ReallocFn)(void* block, uint32_t size); /**< host reallocation, null on failure */
typedef void (ORV_CALL *unimem_FreeFn)(void* block); /**< host release of a block */
typedef int32_t (ORV_CALL *unisem_CreateFn)(uint32_t* lockSlot); /**< creates a lock into the slot; 1 on success */
typedef void (ORV_CALL *unisem_DestroyFn)(uint32_t lock); /**< destroys a lock */
typedef int32_t (ORV_CALL *unisem_LockFn)(uint32_t lock); /**< acquires a lock; 1 when acquired */
typedef void (ORV_CALL *unisem_SpareFn)(uint32_t lock); /**< kept, never called */
typedef int32_t (ORV_CALL *unisem_UnlockFn)(uint32_t lock); /**< releases a lock */

/* ------------------------------------------------------------------------------------------ */
/* Status codes: 1 is success, negative values are errors in one numbering for the library.   */

enum {
    ORV_OK = 1,

    /* frame, resource files, caches, localization files */
    ORV_E_NULL_HANDLE = -456,          /**< null handle or cache entry, or nothing loaded */
    ORV_E_NO_MEMORY = -457,
    ORV_E_CANNOT_CREATE = -458,        /**< cannot create/open for writing; creator name too long */
    ORV_E_FILE_EXISTS = -459,
    ORV_E_BAD_KEY_NAME = -460,         /**< key null or too long; null iteration record */
    ORV_E_BAD_SECTION_NAME = -461,
    ORV_E_NOT_OPEN = -462,             /**< not open, or attached in a conflicting way */
    ORV_E_FILE_TOO_SHORT = -463,
    ORV_E_INVALID_FILE = -464,         /**< magic, byte-order mark, offsets or counts */
    ORV_E_ALREADY_OPEN = -465,
    ORV_E_KEY_TOO_LONG_FOR_BUFFER = -467,
    ORV_E_VALUE_TOO_LONG_FOR_BUFFER = -468,
    ORV_E_NO_SUCH_KEY = -469,
    ORV_E_NO_SUCH_SECTION = -470,
    ORV_E_KEY_EXISTS = -471,
    ORV_E_SECTION_EXISTS = -472,
    ORV_E_NO_MORE_KEYS = -473,
    ORV_E_WRITE_FAILED = -474,
    ORV_E_INCONSISTENT = -475,         /**< inconsistent image at write-back; entry without users */
    ORV_E_NO_KEY_ENTRY = -476,
    ORV_E_BAD_VALUE = -477,            /**< value null or too long, new section name null, null buffer */
    ORV_E_BAD_RESOURCE_NAME = -478,    /**< name null, path too long, path not 8-bit */
    ORV_E_CANNOT_OPEN = -479,
    ORV_E_READ_ONLY = -480,
    ORV_E_BAD_DIRECTORY = -481,        /**< root, directory part, missing name, store type */
    ORV_E_CANNOT_MAKE_DIR = -482,
    ORV_E_NULL_REQUEST = -483,
    ORV_E_BAD_ARGUMENT = -484,         /**< null buffer, size below 1, unknown resource kind */
    ORV_E_NOT_FOUND = -485,            /**< cache miss, internal only */
    ORV_E_IN_USE = -486,               /**< cache cleared but entries still in use */
    ORV_E_BAD_OPEN_MODE = -488,
    ORV_E_LOCK_FAILED = -489,
    ORV_E_NULL_STATE = -491,

    /* text transforms */
    ORV_E_BUFFER_TOO_SMALL = -600,
    ORV_E_BAD_RADIX = -601,
    ORV_E_BAD_WIDTH = -602,
    ORV_E_NOT_DIGIT = -603,
    ORV_E_DIGIT_TOO_BIG = -604,
    ORV_E_BAD_VARIANT = -605,

    /* fallback conversion */
    ORV_E_FALLBACK_TOO_SMALL = -650,

    /* collation */
    ORV_E_BAD_COLLATION = -701,
    ORV_E_NULL_COLLATION = -702,
    ORV_E_SORTKEY_TOO_SMALL = -703,

    /* character set conversion */
    ORV_E_CONV_TOO_SMALL = -1327,      /**< destination too small, source not converted to its end */
    ORV_E_CONV_SUBSTITUTED = -1328,    /**< unconvertible character substituted or stopped at */
    ORV_E_CONV_MULTI_UNIT = -1329,
    ORV_E_CONV_NULL_HANDLE = -1330,
    ORV_E_CONV_NO_MEMORY = -1331,
    ORV_E_CONV_NO_CONVERTER = -1332,
    ORV_E_CONV_MALFORMED = -1333,      /**< malformed source, or U+FFFF */
    ORV_E_CONV_FFFE = -1334,
    ORV_E_CONV_NO_RECORD = -1335,      /**< internal only */
    ORV_E_CONV_LOCK_FAILED = -1337,
    ORV_E_CONV_TABLES_IN_USE = -1338,
    ORV_E_CONV_NO_TABLE = -1339,
    ORV_E_CONV_BAD_DEST = -1340,
    ORV_E_CONV_NO_ENGINE = -1341,
    ORV_E_CONV_TOO_SMALL_UNCONV = -1342 /**< destination too small and an unconvertible met */
};

/* ------------------------------------------------------------------------------------------ */
/* Library frame: memory and lock callbacks, version                                           */

/** Replaces the library's allocator (malloc, realloc, free) by the host's.
 *
 * The three callbacks are taken together, and only when all three are non-null, none were taken
 * before and the library has not allocated yet in this process; otherwise the call does nothing and
 * reports nothing (the standard allocator stays in force). Call it once, from one thread, before any
 * other call of the library.
 * @param allocFn   returns a block of at least `size` bytes, or null when out of memory.
 * @param reallocFn resizes a block obtained from allocFn or reallocFn; null on failure.
 * @param freeFn    releases such a block.
 */
ORV_API void ORV_CALL unimem_RegisterCallbacks(unimem_AllocFn allocFn, unimem_ReallocFn reallocFn,
                                               unimem_FreeFn freeFn);
/** Replaces the library's internal mutexes by the host's locks.
 *
 * The library has four locks (conversion table cache, localization cache, localization file
 * attachments, sort table cache). On acceptance it creates all four with lockCreateFn and from then
 * on takes them with lockFn and releases them with unlockFn; without registration it uses internal
 * mutexes. Registration is refused when callbacks were taken before, when the library already took
 * a lock without them, or when any callback is null. Call it once, from one thread, before any other
 * call of the library.
 * @param lockCreateFn  creates a lock and stores its value in the slot it is given; returns 1 on success.
 * @param lockDestroyFn destroys a lock (used when creating the four locks fails half-way).
 * @param lockFn        acquires a lock; 1 means acquired, anything else fails the operation that asked
 *                      (it then returns ORV_E_LOCK_FAILED, or ORV_E_CONV_LOCK_FAILED for conversion handles).
 * @param lockSpareFn   kept for the interface's shape; never called.
 * @param unlockFn      releases a lock; its result is ignored.
 * @return 1 when accepted; 0 when refused or when creating a lock failed (the locks already created are
 *         destroyed again).
 */
ORV_API int32_t ORV_CALL unisem_RegisterCallbacks(unisem_CreateFn lockCreateFn,
                                                  unisem_DestroyFn lockDestroyFn,
                                                  unisem_LockFn lockFn, unisem_SpareFn lockSpareFn,
                                                  unisem_UnlockFn unlockFn);
/** Reports the version of the loaded library: major 7, minor 2.
 *
 * Compare with ORVUNIC_VERSION_MAJOR / ORVUNIC_VERSION_MINOR to learn whether the library that runs
 * is at least as new as the header a program was built with.
 * @param major receives the major version.
 * @param minor receives the minor version.
 */
ORV_API void ORV_CALL universn_GetLibVersion(uint16_t* major, uint16_t* minor);

/* UTF-16 string functions: code units, no allocation, no null arguments. */
/** Copies the string src, terminator included, to dst.
 * @param dst room for unistrlen(src) + 1 units; must not overlap src.
 * @param src terminated UTF-16 string.
 * @return dst.
 */
ORV_API unichar* ORV_CALL unistrcpy(unichar* dst, const unichar* src);
/** Copies at most n units of src to dst, filling the rest of the n units with zeros.
 *
 * When src has n or more units, exactly n are copied and no terminator is written; n = 0 writes
 * nothing.
 * @param dst room for n units.
 * @param src terminated string.
 * @param n   units to write.
 * @return dst.
 */
ORV_API unichar* ORV_CALL unistrncpy(unichar* dst, const unichar* src, uint32_t n);
/** Copies at most n units of src to dst and, when fewer were copied, one terminator after them.
 *
 * Unlike unistrncpy the rest of dst is left untouched. When src has n or more units, n are copied
 * and no terminator is written; n = 0 writes nothing.
 * @param dst room for n units.
 * @param src terminated string.
 * @param n   most units to copy.
 * @return dst.
 */
ORV_API unichar* ORV_CALL unistrncpynozip(unichar* dst, const unichar* src, uint32_t n);
/** Appends src and its terminator at the terminator of dst.
 * @param dst terminated string with room for unistrlen(src) more units.
 * @param src terminated string.
 * @return dst.
 */
ORV_API unichar* ORV_CALL unistrcat(unichar* dst, const unichar* src);
/** Appends at most n units of src at the terminator of dst.
 *
 * A terminator follows only when fewer than n units were appended; when src has n or more units,
 * n are appended and no terminator follows. n = 0 writes nothing.
 * @param dst terminated string with room for n more units (n + 1 when src is shorter).
 * @param src terminated string.
 * @param n   most units to append.
 * @return dst.
 */
ORV_API unichar* ORV_CALL unistrncat(unichar* dst, const unichar* src, uint32_t n);
/** Compares two strings unit by unit (code unit order).
 * @param s1 terminated string.
 * @param s2 terminated string.
 * @return 0 when equal; 1 when the first differing unit of s1 is greater, else -1. A proper prefix
 *         is less than the longer string.
 */
ORV_API int32_t ORV_CALL unistrcmp(const unichar* s1, const unichar* s2);
/** Compares at most n units of two strings (code unit order).
 * @param s1 terminated string.
 * @param s2 terminated string.
 * @param n  most units to compare; 0 gives 0.
 * @return 0, 1 or -1 as unistrcmp.
 */
ORV_API int32_t ORV_CALL unistrncmp(const unichar* s1, const unichar* s2, uint32_t n);
/** Compares two strings in code point order.
 *
 * As unistrcmp, but the two differing units are remapped first so that surrogates (supplementary
 * characters) sort above U+E000..U+FFFF: U+FFFD is less than U+D800 U+DC00 here, greater in
 * unistrcmp.
 * @param s1 terminated string.
 * @param s2 terminated string.
 * @return 0, 1 or -1.
 */
ORV_API int32_t ORV_CALL unistrcmpscalar(const unichar* s1, const unichar* s2);
/** Compares at most n units of two strings in code point order (see unistrcmpscalar).
 * @param s1 terminated string.
 * @param s2 terminated string.
 * @param n  most units to compare; 0 gives 0.
 * @return 0, 1 or -1.
 */
ORV_API int32_t ORV_CALL unistrncmpscalar(const unichar* s1, const unichar* s2, uint32_t n);
/** Finds the first unit of s equal to c.
 * @param s terminated string.
 * @param c the unit to look for (a unichar value); 0 is never found.
 * @return a pointer into s, or null.
 */
ORV_API unichar* ORV_CALL unistrchr(const unichar* s, uint32_t c);
/** Finds the last unit of s equal to c.
 * @param s terminated string.
 * @param c the unit to look for; 0 is never found.
 * @return a pointer into s, or null.
 */
ORV_API unichar* ORV_CALL unistrrchr(const unichar* s, uint32_t c);
/** Counts the leading units of s that each occur in accept.
 * @param s      terminated string.
 * @param accept terminated set of units.
 * @return the count; 0 when s or accept is empty.
 */
ORV_API uint32_t ORV_CALL unistrspn(const unichar* s, const unichar* accept);
/** Counts the leading units of s none of which occurs in reject.
 * @param s      terminated string.
 * @param reject terminated set of units.
 * @return the count; unistrlen(s) when reject is empty.
 */
ORV_API uint32_t ORV_CALL unistrcspn(const unichar* s, const unichar* reject);
/** Finds the first unit of s that occurs in accept.
 * @param s      terminated string.
 * @param accept terminated set of units.
 * @return a pointer into s, or null (also when s or accept is empty).
 */
ORV_API unichar* ORV_CALL unistrpbrk(const unichar* s, const unichar* accept);
/** Finds the first occurrence of needle in haystack.
 * @param haystack terminated string.
 * @param needle   terminated string.
 * @return a pointer into haystack, or null.
 */
ORV_API unichar* ORV_CALL unistrstr(const unichar* haystack, const unichar* needle);
/** Counts the units before the terminator.
 * @param s terminated string.
 * @return the number of units (a surrogate pair counts 2).
 */
ORV_API uint32_t ORV_CALL unistrlen(const unichar* s);

/* Byte order: in-place reversal of one value. */
/** Reverses the two bytes of one 16-bit value in place.
 * @param value points at the value (no alignment needed).
 */
ORV_API void ORV_CALL i18nswap_SwapOneShort(void* value);
/** Reverses the four bytes of one 32-bit value in place.
 * @param value points at the value (no alignment needed).
 */
ORV_API void ORV_CALL i18nswap_SwapOneLong(void* value);

/* ------------------------------------------------------------------------------------------ */
/* Each family below is kept between its BEGIN and END lines.                                 */

/* --- BEGIN resource --- */
/* Resource location and the handle caches' state queries. */
/** Fills a request record with its defaults: requestKey1 1, requestKey2 0, storeType 0.
 *
 * Every handle-getting call takes such a record. The two keys are part of the cache key (handles are
 * shared only between equal requests); for a localization file requestKey1 also decides whether
 * changes are written back at close (when not 0). storeType says where the file lives: 0 the
 * installation tree under ORVTEST/ORVANE, 1 the current directory, 2 a directory the caller names.
 * @param request the record to fill.
 * @return ORV_OK, or ORV_E_NULL_REQUEST for a null request.
 */
ORV_API int32_t ORV_CALL i18nuni_RequestSetDefaults(I18nRequest* request);
/** Fills a cache state record for the conversion table cache.
 *
 * Kept for callers of the interface; the record holds fixed values (fields 1 to 5 are 0, field 6 is
 * 1, field 7 is 0) and says nothing about the cache.
 * @param state the record to fill.
 * @return ORV_OK, or ORV_E_NULL_STATE for a null record.
 */
ORV_API int32_t ORV_CALL unidebug_GetCvtCacheState(CacheState* state);
/** Fills a cache state record for the sort table cache (fixed values, as unidebug_GetCvtCacheState).
 * @param state the record to fill.
 * @return ORV_OK, or ORV_E_NULL_STATE for a null record.
 */
ORV_API int32_t ORV_CALL unidebug_GetSrtCacheState(CacheState* state);
/** Fills a cache state record for the localization file cache (fixed values, as
 * unidebug_GetCvtCacheState), under the localization file lock.
 * @param state the record to fill.
 * @return ORV_OK, ORV_E_NULL_STATE for a null record, or ORV_E_LOCK_FAILED.
 */
ORV_API int32_t ORV_CALL unidebug_GetMsgCacheState(CacheState* state);
/* Cache clears: 1, ORV_E_LOCK_FAILED, or "still in use" (ORV_E_CONV_TABLES_IN_USE / ORV_E_IN_USE). */
/** Frees every idle conversion table of the cache.
 *
 * Tables still used by a handle stay. Safe to call at any time from any thread.
 * @return ORV_OK; ORV_E_CONV_TABLES_IN_USE when some tables are still in use (the idle ones were
 *         freed); ORV_E_LOCK_FAILED when the cache lock cannot be taken (nothing changed).
 */
ORV_API int32_t ORV_CALL uniconv_CvtCacheClear(void);
/** Frees every idle localization file image of the cache.
 * @return ORV_OK; ORV_E_IN_USE when some files are still in use (the idle ones were freed);
 *         ORV_E_LOCK_FAILED when the cache lock cannot be taken (nothing changed).
 */
ORV_API int32_t ORV_CALL i18nuni_MsgCacheClear(void);
/** Frees every idle sort table of the cache.
 * @return ORV_OK; ORV_E_IN_USE when some tables are still in use (the idle ones were freed);
 *         ORV_E_LOCK_FAILED when the cache lock cannot be taken (nothing changed).
 */
ORV_API int32_t ORV_CALL unisort_SrtCacheClear(void);
/* Plain 8-bit (ISO 8859-1) conversion; maxChars excludes the terminator. */
/** Narrows UTF-16 to 8-bit text: each unit 0x00..0xFF becomes the byte of the same value (ISO 8859-1).
 *
 * Needs no handle and no table; a unit above 0xFF becomes 0x1A and conversion goes on. The output
 * is always terminated. Pointers are not checked for null.
 * @param dst      room for maxChars + 1 bytes.
 * @param maxChars most characters to write, not counting the terminator.
 * @param src      terminated string.
 * @return ORV_OK; ORV_E_CONV_SUBSTITUTED when some unit was replaced by 0x1A; ORV_E_CONV_TOO_SMALL
 *         when maxChars bytes were written and the source goes on (dst holds them and a terminator).
 */
ORV_API int32_t ORV_CALL uniconv_ToASCII(uint8_t* dst, int32_t maxChars, const unichar* src);
/** Widens 8-bit (ISO 8859-1) text to UTF-16: each byte becomes the unit of the same value.
 * @param dst      room for maxChars + 1 units; always terminated.
 * @param maxChars most units to write, not counting the terminator.
 * @param src      zero-terminated bytes.
 * @return ORV_OK, or ORV_E_CONV_TOO_SMALL when maxChars units were written and the source goes on.
 */
ORV_API int32_t ORV_CALL uniconv_FromASCII(unichar* dst, int32_t maxChars, const uint8_t* src);
/* --- END resource --- */


/* --- BEGIN conv --- */
/* Character set conversion: handles, conversion operations, table files. Handles are owned by
 * the caller until uniconv_HandleFree. Sizes count the destination's own units, terminator
 * included. Results: ORV_OK or an ORV_E_* code. */
/** Caller's UTF-16 to bytes routine of a custom handle (uniconv_HandleGetCustom). */
typedef int32_t (ORV_CALL *uniconv_CustomToSFn)(uint8_t* dst, int32_t dstSize, const unichar* src,
                                                int32_t* written, void* context);
/** Caller's bytes to UTF-16 routine of a custom handle. */
typedef int32_t (ORV_CALL *uniconv_CustomFromSFn)(unichar* dst, int32_t dstSize, const uint8_t* src,
                                                  int32_t* written, void* context);
/** Gets a conversion handle for a character set, loading its table file once per process.
 *
 * The character set's engine is chosen from the identifier (built-in engines need no file); a
 * table-driven set loads ROOT/charsets/unicode/NAME.uct (or the caller's directory with storeType 2)
 * into the conversion table cache, where every handle of the same file and request shares it. The
 * handle starts with the table's substitute characters and expansion factor and with the property
 * bits 0 (substitute and go on).
 * @param charsetId the character set identifier (e.g. 6 Shift-JIS, 1252 windows-1252, 930 a host
 *                  mixed set); -2 with tableName names a table directly.
 * @param request   request record (i18nuni_RequestSetDefaults); may be null only for built-in sets.
 * @param userDir   the directory for storeType 2, else null.
 * @param tableName optional table file name without extension (first 31 units used), else null.
 * @param out       receives the handle, or null on failure; the caller owns it until uniconv_HandleFree.
 * @return ORV_OK; ORV_E_CONV_NO_CONVERTER (unknown identifier, no table); ORV_E_NULL_REQUEST;
 *         ORV_E_CONV_NO_MEMORY; ORV_E_CONV_LOCK_FAILED; from locating the file ORV_E_BAD_RESOURCE_NAME,
 *         ORV_E_BAD_DIRECTORY, ORV_E_BAD_ARGUMENT, ORV_E_CANNOT_OPEN; from loading it ORV_E_NO_MEMORY,
 *         ORV_E_FILE_TOO_SHORT, ORV_E_INVALID_FILE.
 */
ORV_API int32_t ORV_CALL uniconv_HandleGetU(int32_t charsetId, I18nRequest* request,
                                            const unichar* userDir, const unichar* tableName,
                                            UniconvHandle** out);
/** Gets a conversion handle: uniconv_HandleGetU with no user directory and no table name.
 * @param charsetId the character set identifier.
 * @param request   request record; may be null only for built-in sets.
 * @param out       receives the handle or null.
 * @return as uniconv_HandleGetU.
 */
ORV_API int32_t ORV_CALL uniconv_HandleGetR(int32_t charsetId, I18nRequest* request,
                                            UniconvHandle** out);
/** Gets a conversion handle with the default request: the usual way to open a character set.
 * @param charsetId the character set identifier.
 * @param out       receives the handle or null; free it with uniconv_HandleFree.
 * @return as uniconv_HandleGetU.
 */
ORV_API int32_t ORV_CALL uniconv_HandleGet(int32_t charsetId, UniconvHandle** out);
/** Makes a conversion handle whose conversions call the caller's own routines.
 *
 * The conversion operations call toS / fromS with (dst, dstSize, src, written, context) and return
 * their status; no table and no lock is involved. The handle's encoding type is -1, its substitutes
 * 0x1A and 0xFCFC.
 * @param charsetId       identifier stored in the handle.
 * @param toS             UTF-16 to bytes routine.
 * @param fromS           bytes to UTF-16 routine.
 * @param context         handed to both routines unchanged; owned by the caller, must outlive the handle.
 * @param expansionFactor value that uniconv_GetExpansionFactor reports.
 * @param out             receives the handle or null.
 * @return ORV_OK or ORV_E_CONV_NO_MEMORY.
 */
ORV_API int32_t ORV_CALL uniconv_HandleGetCustom(int32_t charsetId, uniconv_CustomToSFn toS,
                                                 uniconv_CustomFromSFn fromS, void* context,
                                                 int32_t expansionFactor, UniconvHandle** out);
/** Frees a conversion handle and its use of the shared table (the table stays cached, idle).
 *
 * Each handle is freed once; it must not be used afterwards.
 * @param handle the handle.
 * @return ORV_OK; ORV_E_CONV_NULL_HANDLE; ORV_E_CONV_LOCK_FAILED (the handle is then not freed).
 */
ORV_API int32_t ORV_CALL uniconv_HandleFree(UniconvHandle* handle);
/** Reports the handle's expansion factor: the most bytes one UTF-16 unit may become.
 * @param handle the handle.
 * @param out    receives the factor.
 * @return ORV_OK; ORV_E_CONV_NULL_HANDLE; ORV_E_CONV_NO_ENGINE for a handle without a converter.
 */
ORV_API int32_t ORV_CALL uniconv_GetExpansionFactor(UniconvHandle* handle, int32_t* out);
/** Reports the kind of character set: 1 single-byte, 2 double-byte, 3 multibyte (EUC, GB18030),
 * 4 UTF-8, 5 host mixed single/double-byte with shift-out and shift-in, -1 generic or custom.
 * @param handle the handle.
 * @param out    receives the kind.
 * @return ORV_OK; ORV_E_CONV_NULL_HANDLE; ORV_E_CONV_NO_ENGINE.
 */
ORV_API int32_t ORV_CALL uniconv_GetEncodingType(UniconvHandle* handle, int32_t* out);
/** Sets the byte that single-byte encoders write for an unconvertible character (this handle only).
 * @param handle the handle.
 * @param c      the substitute byte.
 * @return ORV_OK; ORV_E_CONV_NULL_HANDLE; ORV_E_CONV_NO_ENGINE.
 */
ORV_API int32_t ORV_CALL uniconv_SetSubstituteChar(UniconvHandle* handle, uint8_t c);
/** Sets the two bytes that double-byte encoders write for an unconvertible character, high byte
 * first (this handle only).
 * @param handle the handle.
 * @param c      the substitute, e.g. 0xFCFC.
 * @return ORV_OK; ORV_E_CONV_NULL_HANDLE; ORV_E_CONV_NO_ENGINE.
 */
ORV_API int32_t ORV_CALL uniconv_SetDBCSSubstituteChar(UniconvHandle* handle, uint16_t c);
/** Sets the handle's property bits. Bit 0 (value 1): stop at the first unconvertible character and
 * report ORV_E_CONV_SUBSTITUTED instead of writing a substitute and going on; other bits are kept
 * and ignored.
 * @param handle the handle.
 * @param bits   the property bits.
 * @return ORV_OK; ORV_E_CONV_NULL_HANDLE; ORV_E_CONV_NO_ENGINE.
 */
ORV_API int32_t ORV_CALL uniconv_SetProperties(UniconvHandle* handle, uint8_t bits);
/** Converts a UTF-16 string into the handle's character set.
 *
 * The output is always terminated (one 0 byte) when dstSize is at least 1. The handle is not checked
 * for null. Engines keep no state between calls (a host mixed encoder ends every call in
 * single-byte mode).
 * @param handle  the handle.
 * @param dst     the byte buffer.
 * @param dstSize its size in bytes, terminator included.
 * @param src     terminated UTF-16 string.
 * @param written receives the bytes stored, the terminator included.
 * @return ORV_OK; ORV_E_CONV_SUBSTITUTED (a character was substituted, or conversion stopped at it
 *         with property bit 0); ORV_E_CONV_TOO_SMALL (dst full before the end); ORV_E_CONV_TOO_SMALL_UNCONV
 *         (full, and an unconvertible character was met); ORV_E_CONV_MALFORMED (for most multibyte sets
 *         U+FFFE/U+FFFF or a broken surrogate, conversion ends there); ORV_E_CONV_NO_TABLE.
 */
ORV_API int32_t ORV_CALL uniconv_unistrToS(UniconvHandle* handle, uint8_t* dst, int32_t dstSize,
                                           const unichar* src, int32_t* written);
/** Converts a zero-terminated byte string in the handle's character set into UTF-16.
 *
 * As uniconv_unistrToS in the other direction: dstSize and written count 16-bit units, terminator
 * included. Each call starts a host mixed stream in single-byte mode.
 * @param handle  the handle.
 * @param dst     the UTF-16 buffer.
 * @param dstSize its size in units, terminator included.
 * @param src     zero-terminated bytes.
 * @param written receives the units stored, the terminator included.
 * @return as uniconv_unistrToS; ORV_E_CONV_MALFORMED for a malformed byte sequence (e.g. a lead byte
 *         before the end).
 */
ORV_API int32_t ORV_CALL uniconv_unistrFromS(UniconvHandle* handle, unichar* dst, int32_t dstSize,
                                             const uint8_t* src, int32_t* written);
/** Converts UTF-16 into the character set and says where conversion stopped, for converting a long
 * text piece by piece.
 * @param handle  the handle.
 * @param dst     the byte buffer.
 * @param dstSize its size in bytes, terminator included.
 * @param src     terminated UTF-16 string.
 * @param srcStop receives the first unit not converted: the terminator after a complete conversion,
 *                else the first unit of the character where conversion stopped.
 * @param written receives the bytes stored, the terminator included.
 * @return as uniconv_unistrToS. After ORV_E_CONV_TOO_SMALL, convert again from *srcStop.
 */
ORV_API int32_t ORV_CALL uniconv_unistreamToS(UniconvHandle* handle, uint8_t* dst, int32_t dstSize,
                                              const unichar* src, const unichar** srcStop,
                                              int32_t* written);
/** Converts bytes of the character set into UTF-16 and says where conversion stopped.
 *
 * Host mixed streams: the handle keeps no shift state between calls, so every call starts in
 * single-byte mode. Cut such a stream into pieces only right after a shift-in (0x0F) or where the
 * stream is in single-byte mode, and give each call a destination large enough for its whole piece
 * (one unit per byte suffices), since continuing from *srcStop inside a double-byte run restarts in
 * single-byte mode.
 * @param handle  the handle.
 * @param dst     the UTF-16 buffer.
 * @param dstSize its size in units, terminator included.
 * @param src     zero-terminated bytes.
 * @param srcStop receives the first byte not converted (for the multibyte decoders with property bit
 *                0, the last byte of the unconvertible character).
 * @param written receives the units stored, the terminator included.
 * @return as uniconv_unistrFromS.
 */
ORV_API int32_t ORV_CALL uniconv_unistreamFromS(UniconvHandle* handle, unichar* dst,
                                                int32_t dstSize, const uint8_t* src,
                                                const uint8_t** srcStop, int32_t* written);
/** Converts one UTF-16 unit (low 16 bits of ch) into one byte.
 * @param handle the handle.
 * @param out    receives the byte.
 * @param ch     the unit; 0 gives the byte 0.
 * @return ORV_OK; ORV_E_CONV_SUBSTITUTED (the substitute was stored); ORV_E_CONV_FFFE; ORV_E_CONV_MALFORMED
 *         for U+FFFF; ORV_E_CONV_MULTI_UNIT when the character needs more bytes (ORV_E_CONV_TOO_SMALL for
 *         a single-byte set); other engine statuses with nothing stored.
 */
ORV_API int32_t ORV_CALL uniconv_unicodeToC(UniconvHandle* handle, uint8_t* out, uint32_t ch);
/** Converts one byte (low 8 bits of c) into one UTF-16 unit.
 * @param handle the handle.
 * @param out    receives the unit.
 * @param c      the byte.
 * @return ORV_OK; ORV_E_CONV_SUBSTITUTED; ORV_E_CONV_MULTI_UNIT when the byte does not make a character
 *         alone (e.g. a lead byte); other engine statuses with nothing stored.
 */
ORV_API int32_t ORV_CALL uniconv_unicodeFromC(UniconvHandle* handle, unichar* out, uint32_t c);
/** Renders UTF-16 as printable ASCII for messages and logs: 0x20..0x7E as themselves, other units as
 * "U+XXXX" (each surrogate alone) and, with escape, controls 0x08..0x0D and U+2028/U+2029 as
 * backslash escapes. Needs no handle.
 * @param dst     the byte buffer; always terminated.
 * @param dstSize its size in bytes, terminator included.
 * @param src     terminated UTF-16 string.
 * @param escape  nonzero: backslash escapes for \\b \\t \\n \\v \\f \\r; 0: those controls as themselves.
 * @return ORV_OK (also when the output ends early at a plain character for want of room);
 *         ORV_E_CONV_TOO_SMALL when an escape did not fit; ORV_E_CONV_BAD_DEST for a null dst or
 *         dstSize below 1.
 */
ORV_API int32_t ORV_CALL uniconv_ToPrintable(uint8_t* dst, int32_t dstSize, const unichar* src,
                                             int32_t escape);
/** Tells how many bytes of toId one byte of fromId may become when text is converted from one
 * character set to the other. Needs no handle and no file.
 * @param fromId source character set identifier.
 * @param toId   destination character set identifier.
 * @param out    receives the factor (1 when the two are equal).
 * @return ORV_OK, or ORV_E_CONV_NO_CONVERTER when either identifier is unknown.
 */
ORV_API int32_t ORV_CALL uniconv_GetExpansion(int32_t fromId, int32_t toId, int32_t* out);
/* Reverses the numeric fields of a 128-byte table file header in place (its own inverse). */
/** Reverses the numeric fields of a 128-byte conversion table file header in place, so that a header
 * read from a file (big-endian) can be used on the host and back. Applying it twice restores the
 * header.
 * @param header the 128 header bytes.
 */
ORV_API void ORV_CALL uniconv_ByteSwapHeader(uint8_t* header);

/* UTF-8 and UTF-32 transforms: counts, or -1 invalid, -2 too small, -3/-4 no successor,
 * -5 converted but an overlong UTF-8 form was met. */
/** Encodes one UTF-16 unit as UTF-8 (no terminator). A surrogate unit is encoded by its own value.
 * @param out room for 3 bytes.
 * @param c   the unit.
 * @return the bytes written (1, 2 or 3), or -1 for U+FFFE and U+FFFF.
 */
ORV_API int32_t ORV_CALL uniutf8_unicodeToUTF8(uint8_t* out, unichar c);
/** Encodes a UTF-16 string as UTF-8.
 *
 * A surrogate pair becomes one 4-byte sequence; an unpaired surrogate is encoded by its own value
 * (3 bytes). The result is terminated whenever dstSize is at least 1 (also after -1 and -2).
 * @param dst     the byte buffer.
 * @param dstSize its size in bytes, terminator included.
 * @param src     terminated UTF-16 string.
 * @param srcStop receives the first unit not encoded.
 * @return the bytes written without the terminator; -1 at U+FFFE or U+FFFF (what came before is
 *         written); -2 when dst is full (a character of n bytes needs n + 1 free bytes).
 */
ORV_API int32_t ORV_CALL uniutf8_unistrToUTF8(uint8_t* dst, int32_t dstSize, const unichar* src,
                                              const unichar** srcStop);
/** Encodes at most maxChars characters of a UTF-16 string as UTF-8 (a pair counts as one
 * character; maxChars 0 converts nothing).
 * @param dst      the byte buffer.
 * @param dstSize  its size in bytes, terminator included.
 * @param src      terminated UTF-16 string.
 * @param maxChars most characters to encode.
 * @param srcStop  receives the first unit not encoded.
 * @return as uniutf8_unistrToUTF8.
 */
ORV_API int32_t ORV_CALL uniutf8_unistrNToUTF8(uint8_t* dst, int32_t dstSize, const unichar* src,
                                               uint32_t maxChars, const unichar** srcStop);
/** Decodes one UTF-8 character of 1 to 3 bytes into one unit (4-byte forms are rejected).
 * @param out receives the unit.
 * @param src the bytes.
 * @return the bytes consumed (1, 2 or 3); -5 for an overlong form (the value is stored); -1 for an
 *         invalid sequence.
 */
ORV_API int32_t ORV_CALL uniutf8_unicodeFromUTF8(unichar* out, const uint8_t* src);
/** Decodes a zero-terminated UTF-8 string into UTF-16.
 *
 * Four-byte forms become surrogate pairs; three-byte forms of surrogates and of U+FFFE/U+FFFF are
 * stored as they are; overlong forms are stored and reported by -5 at the end. The result is
 * terminated whenever dstSize is at least 1.
 * @param dst     the UTF-16 buffer.
 * @param dstSize its size in units, terminator included (each character needs 2 free units, a pair 3).
 * @param src     zero-terminated bytes.
 * @param srcStop receives the first byte not decoded.
 * @return the units written without the terminator; -5 when an overlong form was met (the output is
 *         complete); -1 at an invalid sequence; -2 when dst is full.
 */
ORV_API int32_t ORV_CALL uniutf8_unistrFromUTF8(unichar* dst, int32_t dstSize, const uint8_t* src,
                                                const uint8_t** srcStop);
/** Decodes at most maxBytes bytes of UTF-8 into UTF-16 (as uniutf8_unistrFromUTF8; a sequence cut by
 * the budget is invalid). Reaching the budget ends the string like a terminator.
 * @param dst      the UTF-16 buffer.
 * @param dstSize  its size in units, terminator included.
 * @param src      the bytes (a 0 byte also ends them).
 * @param maxBytes most bytes to read.
 * @param srcStop  receives the first byte not decoded.
 * @return as uniutf8_unistrFromUTF8.
 */
ORV_API int32_t ORV_CALL uniutf8_unistrNFromUTF8(unichar* dst, int32_t dstSize, const uint8_t* src,
                                                 int32_t maxBytes, const uint8_t** srcStop);
/** Finds the start of the next character from any byte of UTF-8 text.
 * @param p a byte of the text.
 * @return 0 when p starts a character (or is the terminator); the distance to the next start when p
 *         is a continuation byte; -1 for a byte that is neither (0xC0, 0xC1, 0xF8..0xFF) met on the way.
 */
ORV_API int32_t ORV_CALL uniutf8_synchUTF8(const uint8_t* p);
/** Writes the UTF-8 form of the character that follows the first character of src in code unit
 * order (the successor, e.g. for the upper bound of a prefix range).
 * @param dst     the byte buffer; terminated.
 * @param dstSize its size in bytes, terminator included.
 * @param src     UTF-8 bytes (at most the first 4 are read; empty gives U+0001).
 * @return the bytes written; -1 invalid input; -2 too small; -3 no successor (U+FFFD and above);
 *         -4 no successor after U+10FFFF.
 */
ORV_API int32_t ORV_CALL uniutf8_nextChar(uint8_t* dst, uint32_t dstSize, const uint8_t* src);
/** Converts the UTF-16 character at src (one unit or a surrogate pair) into a code point.
 * @param out receives the code point.
 * @param src the units.
 * @return 0, or -1 for an unpaired surrogate (nothing stored).
 */
ORV_API int32_t ORV_CALL uniutf32_unicodeToUTF32(uint32_t* out, const unichar* src);
/** Converts a UTF-16 string into UTF-32 values.
 * @param dst     the value buffer; terminated by a 0 value on success only.
 * @param dstSize its size in values, terminator included (each character needs 2 free).
 * @param src     terminated UTF-16 string.
 * @param srcStop receives the character where conversion stopped.
 * @return the values written without the terminator; -1 at an unpaired surrogate; -2 when dst is full.
 */
ORV_API int32_t ORV_CALL uniutf32_unistrToUTF32(uint32_t* dst, int32_t dstSize, const unichar* src,
                                                const unichar** srcStop);
/** Converts one code point into UTF-16 followed by a 0 unit (surrogate values are not checked).
 * @param out room for 3 units.
 * @param cp  the code point.
 * @return 0, or -1 above U+10FFFF (nothing stored).
 */
ORV_API int32_t ORV_CALL uniutf32_unicodeFromUTF32(unichar* out, uint32_t cp);
/** Converts a 0-terminated array of UTF-32 values into UTF-16.
 * @param dst     the UTF-16 buffer; terminated on success only.
 * @param dstSize its size in units, terminator included (2 free units per value, 3 for a pair).
 * @param src     the values, ended by 0.
 * @param srcStop receives the value where conversion stopped.
 * @return the units written without the terminator; -1 for a value above 0x10FFFF; -2 when dst is full.
 */
ORV_API int32_t ORV_CALL uniutf32_unistrFromUTF32(unichar* dst, int32_t dstSize, const uint32_t* src,
                                                  const uint32_t** srcStop);
/* --- END conv --- */


/* --- BEGIN cset --- */
/* Character set names: 8-bit ASCII names to character set identifiers and back. */
/** Finds the character set identifier of a name ("shift_jis", "UTF-8", "cp1252", "IBM037",
 * "iso-8859-1", ...; case does not matter).
 *
 * Names of the fixed table give their row; "cp", "ibm" and "windows-" followed by a number give that
 * code page (437 and 850 map to 3 and 2).
 * @param name zero-terminated ASCII name.
 * @param id   receives the identifier (-1 for the Unicode forms, -3 for ISO 8859 parts 2 to 9).
 * @param cls  receives the form of the text: 1 single-byte, 2 double-byte or multibyte, 4 UTF-8,
 *             8 UTF-16, 0 UCS-2, -1 left open.
 * @return ORV_OK, or ORV_E_CONV_NO_CONVERTER for an unknown name.
 */
ORV_API int32_t ORV_CALL unicset_GetIdFromName(const char* name, int32_t* id, int32_t* cls);
/** Copies the registered name of a character set identifier (the first row of the name table, else
 * cpNNN or windows-NNNN).
 * @param id      the identifier.
 * @param dst     the byte buffer; terminated.
 * @param dstSize its size in bytes, terminator included.
 * @return ORV_OK; ORV_E_CONV_TOO_SMALL; ORV_E_CONV_NO_CONVERTER when the identifier has no name.
 */
ORV_API int32_t ORV_CALL unicset_GetNameFromId(int32_t id, char* dst, int32_t dstSize);
/* --- END cset --- */


/* --- BEGIN fallback --- */
/* Fallback conversion: UTF-16 to readable ASCII (or Latin-1) approximations.
 * flags bit 0: Latin-1 target; bit 1: one base character; bits 1 and 2: base letters only. */
/** Transliterates exactly srcUnits UTF-16 units (zeros included) into readable ASCII or Latin-1
 * approximations ("Ae" for U+00C4, ...), without a terminator. Needs no handle and no file.
 *
 * flags: bit 0 Latin-1 target (U+0080..U+00FF copied as bytes); bit 1 one base character where
 * possible; bits 1 and 2 together base letters only (symbols become "?"). Anything without an
 * approximation becomes "?".
 * @param dst      the byte buffer.
 * @param dstSize  its size in bytes.
 * @param src      the units.
 * @param srcUnits how many units to convert.
 * @param flags    the style bits above.
 * @return the bytes written, or ORV_E_FALLBACK_TOO_SMALL when dst is too small or dstSize below 1.
 */
ORV_API int32_t ORV_CALL uniflbak_DataConvert(uint8_t* dst, int32_t dstSize, const unichar* src,
                                              uint32_t srcUnits, uint32_t flags);
/** Transliterates a terminated UTF-16 string as uniflbak_DataConvert and terminates the result.
 * @param dst     the byte buffer; always terminated (truncated when too small).
 * @param dstSize its size in bytes, terminator included.
 * @param src     terminated UTF-16 string.
 * @param flags   the style bits of uniflbak_DataConvert.
 * @return the bytes before the terminator, or ORV_E_FALLBACK_TOO_SMALL.
 */
ORV_API int32_t ORV_CALL uniflbak_Convert(uint8_t* dst, int32_t dstSize, const unichar* src,
                                          uint32_t flags);
/* --- END fallback --- */


/* --- BEGIN sort --- */
/* Collation: handles, character queries, comparison and sort keys. */
/** The options of a collation, each 0 or 1 (unisort_GetCollationProps). */
typedef struct CollationProps {
    uint32_t ignoreCase; /**< 1: case is ignored */
    uint32_t ignoreAccents; /**< 1: accents are ignored */
    uint32_t upperFirst; /**< 1: upper case sorts before lower case */
    uint32_t frenchSecondary; /**< 1: accents are weighed from the end of the string */
    uint32_t noIgnorableOrder; /**< 1: ignored characters do not decide ties */
    uint32_t laterIgnorableHigher; /**< 1: a later ignored character sorts higher */
    uint32_t spaceSignificant; /**< 1: spaces are significant */
} CollationProps;

/** Gets a collation handle.
 *
 * Built-in collations (e.g. 0 the default order, 50 and 260 binary orders, 55 Spanish, 258 French)
 * need no file; file-based ones (e.g. 58 and 59 Russian dictionary order) load
 * ROOT/collate/unicode/NAME.ust once into the sort table cache, shared by every handle of the same
 * file and request. Comparisons through one handle may run in several threads at once.
 * @param collationId the collation identifier; -2 with fileName names a table directly.
 * @param request     request record (i18nuni_RequestSetDefaults); may be null for built-in collations.
 * @param dirName     the directory for storeType 2, else null.
 * @param fileName    optional sort table file name without extension, used instead of the
 *                    identifier's own; else null.
 * @param handle      receives the handle (null first); must not be null. Free it with unisort_HandleFree.
 * @return ORV_OK; ORV_E_BAD_COLLATION (unknown identifier); ORV_E_NULL_REQUEST; ORV_E_LOCK_FAILED;
 *         ORV_E_NO_MEMORY; from locating the file ORV_E_BAD_RESOURCE_NAME, ORV_E_BAD_DIRECTORY,
 *         ORV_E_BAD_ARGUMENT, ORV_E_CANNOT_OPEN; from loading it ORV_E_FILE_TOO_SHORT, ORV_E_INVALID_FILE.
 */
ORV_API int32_t ORV_CALL unisort_HandleGetById(int32_t collationId, const I18nRequest* request,
                                               const unichar* dirName, const unichar* fileName,
                                               UnisortHandle** handle);
/** Frees a collation handle and its use of the shared sort table (the table stays cached, idle).
 * @param handle the handle.
 * @return ORV_OK; ORV_E_NULL_COLLATION; ORV_E_LOCK_FAILED (the handle is then left as it was).
 */
ORV_API int32_t ORV_CALL unisort_HandleFree(UnisortHandle* handle);
/** Reports the collation's options as seven flags (0 or 1): ignoreCase, ignoreAccents, upperFirst,
 * frenchSecondary (accents weighed from the end), noIgnorableOrder, laterIgnorableHigher,
 * spaceSignificant.
 * @param handle the handle.
 * @param props  receives the flags.
 * @return ORV_OK or ORV_E_NULL_COLLATION.
 */
ORV_API int32_t ORV_CALL unisort_GetCollationProps(const UnisortHandle* handle,
                                                   CollationProps* props);
/** Reports the handle's collation identifier.
 * @param handle the handle.
 * @return the identifier, or -3 for a null handle.
 */
ORV_API int32_t ORV_CALL unisort_GetCollationID(const UnisortHandle* handle);
/** Reverses the numeric fields of a 128-byte sort table file header in place (file order to host
 * order and back); applying it twice restores the header.
 * @param header the 128 header bytes.
 */
ORV_API void ORV_CALL unisort_ByteSwapHeader(uint8_t* header);
/** Tells whether the character at p expands to several collation elements under this collation.
 * @param handle a valid handle.
 * @param p      the character (a unit or a surrogate pair).
 * @return 1 or 0 (0 for the binary collations and for characters without a table weight).
 */
ORV_API int32_t ORV_CALL unisort_CharacterExpands(const UnisortHandle* handle, const unichar* p);
/** Tells whether the character at p may start a contraction (e.g. "ch" under Spanish).
 * @param handle a valid handle.
 * @param p      the character.
 * @return 1 or 0 (0 for the binary collations and for characters without a table weight).
 */
ORV_API int32_t ORV_CALL unisort_CharacterMayContract(const UnisortHandle* handle,
                                                      const unichar* p);
/** Tells whether the character at p is ignored at the first levels (e.g. a hyphen).
 * @param handle a valid handle.
 * @param p      the character.
 * @return 1 or 0 (0 for the binary collations and for characters without a table weight).
 */
ORV_API int32_t ORV_CALL unisort_CharacterIsIgnorable(const UnisortHandle* handle,
                                                      const unichar* p);
/** Looks a sequence of combining marks up in the library's accent sequence table, as collation does
 * when several marks follow a character.
 * @param marks  the marks: marks[0] is the key, marks[1..n] the rest of the sequence.
 * @param n      the number of marks after the first (1 or 2).
 * @param result receives the mark whose weight the sequence takes: the listed result, marks[0] when
 *               the key is known but the sequence is not, else 0xFFFF.
 * @return the increment over the result's secondary weight (1 to 7); 1 for an unlisted sequence of a
 *         known key; 0 when marks[0] is no key.
 */
ORV_API uint16_t ORV_CALL unicanon_GetWeight(const unichar* marks, int32_t n, unichar* result);
/** Compares two strings under the collation (primary, secondary, tertiary levels, then the order of
 * ignored characters).
 * @param handle  the handle.
 * @param s1      first string (need not be terminated).
 * @param length1 its length in units.
 * @param s2      second string.
 * @param length2 its length in units.
 * @return -1 when s1 sorts before s2, 1 after, 0 when equal under the collation.
 */
ORV_API int32_t ORV_CALL unisort_DataCompare(const UnisortHandle* handle, const unichar* s1,
                                             int32_t length1, const unichar* s2, int32_t length2);
/** Compares two terminated strings under the collation (unisort_DataCompare with their lengths).
 * @param handle the handle.
 * @param s1     terminated string.
 * @param s2     terminated string.
 * @return -1, 0 or 1.
 */
ORV_API int32_t ORV_CALL unisort_StringCompare(const UnisortHandle* handle, const unichar* s1,
                                               const unichar* s2);
/** Tells whether data begins with prefix under the collation (for LIKE 'abc%' and range scans).
 * @param handle       the handle.
 * @param data         the string tested.
 * @param dataLength   its length in units.
 * @param prefix       the prefix.
 * @param prefixLength its length in units; an empty prefix always matches.
 * @return 1 when data begins with prefix, else 0.
 */
ORV_API int32_t ORV_CALL unisort_DataPrefix(const UnisortHandle* handle, const unichar* data,
                                            int32_t dataLength, const unichar* prefix,
                                            int32_t prefixLength);
/** Tells how many 32-bit entries suffice for the sort key of a string (exact when the string has at
 * most 24 ignored characters).
 * @param handle the handle.
 * @param str    terminated string.
 * @param size   receives the number of entries.
 * @return ORV_OK.
 */
ORV_API int32_t ORV_CALL unisort_SortkeySize(const UnisortHandle* handle, const unichar* str,
                                             int32_t* size);
/** Builds the sort key of a string: its collation elements, then (unless noIgnorableOrder) the
 * separator 3 and one entry per ignored character (at most 24). unisort_SortkeyCompare orders keys as
 * unisort_DataCompare orders the strings.
 * @param handle   the handle.
 * @param str      terminated string.
 * @param key      receives the entries.
 * @param capacity room in key, in entries (see unisort_SortkeySize).
 * @param length   receives the entries written.
 * @return ORV_OK, or ORV_E_SORTKEY_TOO_SMALL (key holds the entries written so far; length counts
 *         those of complete characters).
 */
ORV_API int32_t ORV_CALL unisort_SortkeyConstruct(const UnisortHandle* handle, const unichar* str,
                                                  uint32_t* key, int32_t capacity,
                                                  int32_t* length);
/** Compares two sort keys of unisort_SortkeyConstruct.
 * @param handle  the handle the keys were built with.
 * @param key1    first key.
 * @param length1 its length in entries.
 * @param key2    second key.
 * @param length2 its length in entries.
 * @return -1, 0 or 1, as unisort_DataCompare of the two strings.
 */
ORV_API int32_t ORV_CALL unisort_SortkeyCompare(const UnisortHandle* handle, const uint32_t* key1,
                                                int32_t length1, const uint32_t* key2,
                                                int32_t length2);
/** Compares two sort key entries as unsigned numbers.
 * @param handle the handle (only checked for null).
 * @param e1     first entry.
 * @param e2     second entry.
 * @return -1, 0 or 1; 0 for a null handle.
 */
ORV_API int32_t ORV_CALL unisort_SortkeyElmtCompare(const UnisortHandle* handle, uint32_t e1,
                                                    uint32_t e2);
/** Computes a hash of a string that is equal for strings equal under the collation: the sum, modulo
 * 2^32, of the entries of its sort key.
 * @param handle the handle.
 * @param str    the string.
 * @param length its length in units; 0 gives 0.
 * @return the hash.
 */
ORV_API uint32_t ORV_CALL unisort_HashkeyConstruct(const UnisortHandle* handle, const unichar* str,
                                                   int32_t length);
/** Builds the group key of a string: 16-bit units stored most significant byte first, so that plain
 * byte comparison (memcmp) of two keys orders the strings by the collation. Suited to index keys.
 * @param handle   the handle.
 * @param str      terminated string; null gives an empty key.
 * @param key      receives the units.
 * @param capacity room in key, in units.
 * @param length   receives the units written.
 * @return ORV_OK; ORV_E_SORTKEY_TOO_SMALL; ORV_E_NO_MEMORY.
 */
ORV_API int32_t ORV_CALL unisort_GroupSortkeyConstruct(const UnisortHandle* handle,
                                                       const unichar* str, uint16_t* key,
                                                       int32_t capacity, int32_t* length);
/* --- END sort --- */


/* --- BEGIN ctype --- */
/* Character properties: the 32-bit property word of a character and tests on it. The unichar forms
 * see the basic plane only; the pointer forms read a surrogate pair as one character. */
/** Returns the 32-bit property word of a basic-plane character (Unicode 3.1 repertoire): its kind
 * (bits 28-31), bidirectional class and general and kind flags, tested with masks by
 * unictype_HasProperty. Unassigned characters give 0. Pure: safe from any thread.
 * @param c the unit (a surrogate unit gives the surrogate word 0x31000000).
 * @return the property word.
 */
ORV_API uint32_t ORV_CALL unictype_GetProperty(unichar c);
/** Returns the property word of the character at p, a surrogate pair read as one supplementary
 * character.
 * @param p the character; for a high surrogate the next unit must be readable.
 * @return the property word (0x31000000 for an unpaired surrogate).
 */
ORV_API uint32_t ORV_CALL unictype_UTF16GetProperty(const unichar* p);
/** Returns the bidirectional class of a basic-plane character: 0 ON, 1 L, 2 R, 3 EN, 4 ES, 5 ET,
 * 6 AN, 7 CS, 8 B, 9 S, 10 WS, 11 AL, 12 NSM, 13 BN, 14 PDF, 15 LRE/RLE/LRO/RLO.
 * @param c the unit.
 * @return the class; 1 (L) for unassigned characters.
 */
ORV_API int32_t ORV_CALL unictype_GetBidiProperty(unichar c);
/** Returns the bidirectional class of the character at p (a pair read as one character), as
 * unictype_GetBidiProperty.
 * @param p the character.
 * @return the class 0..15.
 */
ORV_API int32_t ORV_CALL unictype_UTF16GetBidiProperty(const unichar* p);
/** Tests the property word of the character at p against a mask.
 * @param p    the character (a pair read as one).
 * @param mask property bits.
 * @return 1 when all bits of mask are set in the word, else 0.
 */
ORV_API int32_t ORV_CALL unictype_HasProperty(const unichar* p, uint32_t mask);
/** Tests the bidirectional class of the character at p.
 * @param p    the character.
 * @param bidi the class 0..15 (see unictype_GetBidiProperty).
 * @return 1 when the character's class equals bidi, else 0.
 */
ORV_API int32_t ORV_CALL unictype_HasBidiProperty(const unichar* p, int32_t bidi);
/** Tests the character at p for SQL identifiers.
 * @param p     the character (a pair read as one).
 * @param which 0: may start an identifier (unictype_IsSQLIDStart); other: may continue one
 *              (unictype_IsSQLIDPart).
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictype_HasSQLProperty(const unichar* p, int32_t which);
/** Tells whether the basic-plane character c is zero-width (format characters such as U+200B): all bits of 0x10000001 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsZeroWidth(unichar c);
/** Tells whether the basic-plane character c is a space character: all bits of 0x10000002 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsSpace(unichar c);
/** Tells whether the basic-plane character c is white space: all bits of 0x10000004 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsWhiteSpace(unichar c);
/** Tells whether the basic-plane character c is an ISO control (U+0000..U+001F, U+007F..U+009F): all bits of 0x10000008 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsISOControl(unichar c);
/** Tells whether the basic-plane character c is alphabetic: all bits of 0x20000001 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsAlphabetic(unichar c);
/** Tells whether the basic-plane character c is an ideograph: all bits of 0x20000002 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsIdeographic(unichar c);
/** Tells whether the basic-plane character c is a composite (has a canonical decomposition): all bits of 0x20000008 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsComposite(unichar c);
/** Tells whether the basic-plane character c is numeric: all bits of 0x20000010 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsNumeric(unichar c);
/** Tells whether the basic-plane character c is a decimal digit: all bits of 0x20000030 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsDecimalDigit(unichar c);
/** Tells whether the basic-plane character c is an extender: all bits of 0x20000040 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsExtender(unichar c);
/** Tells whether the basic-plane character c is a hexadecimal digit: all bits of 0x20000080 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsHexDigit(unichar c);
/** Tells whether the basic-plane character c is one of a pair of brackets or quotes: all bits of 0x20000100 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsPaired(unichar c);
/** Tells whether the basic-plane character c is the opening one of a pair: all bits of 0x20000300 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsLeftOfPair(unichar c);
/** Tells whether the basic-plane character c is a dash: all bits of 0x20000400 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsDash(unichar c);
/** Tells whether the basic-plane character c is a hyphen: all bits of 0x20000800 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsHyphen(unichar c);
/** Tells whether the basic-plane character c is punctuation: all bits of 0x20001000 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsPunctuation(unichar c);
/** Tells whether the basic-plane character c is a quotation mark: all bits of 0x20002000 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsQuote(unichar c);
/** Tells whether the basic-plane character c is a sentence terminal: all bits of 0x20004000 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsTerminal(unichar c);
/** Tells whether the basic-plane character c is a currency symbol: all bits of 0x20008000 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsCurrency(unichar c);
/** Tells whether the basic-plane character c is a diacritic: all bits of 0x20010000 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsDiacritic(unichar c);
/** Tells whether the basic-plane character c is a composing (combining) mark: all bits of 0x00200000 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsComposing(unichar c);
/** Tells whether the basic-plane character c is a no-break character: all bits of 0x00400000 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsNonBreak(unichar c);
/** Tells whether the basic-plane character c is a delimiter: all bits of 0x00800000 set in
 * its property word.
 * @param c the unit.
 * @return 1 or 0 (0 for unassigned characters).
 */
ORV_API int32_t ORV_CALL unictype_IsDelimiter(unichar c);
/** Tells whether c may start an SQL identifier: an alphabetic character that is not a composing mark,
 * or an ideograph.
 * @param c the unit.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictype_IsSQLIDStart(unichar c);
/** Tells whether c may continue an SQL identifier: any identifier-part character (letters, digits,
 * marks, connectors such as U+005F) or an identifier-ignorable one (such as U+200C).
 * @param c the unit.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictype_IsSQLIDPart(unichar c);
/** Tells whether c is alphabetic or a decimal digit.
 * @param c the unit.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictype_IsAlphaOrDigit(unichar c);
/** Tells whether c is alphabetic or a diacritic.
 * @param c the unit.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictype_IsAlphaOrDiacritic(unichar c);
/** Tells whether c is alphabetic or the apostrophe U+0027.
 * @param c the unit.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictype_IsAlphaOrApostrophe(unichar c);
/* Code units at the start of s whose characters share a flag with mask (Span) or do not (CSpan). */
/** Counts the units at the start of s whose characters match mask. A character matches when it is of
 * the mask's kind and shares at least one kind flag with it, or shares at least one general flag
 * (one shared flag suffices, unlike unictype_HasProperty).
 * @param s    terminated string (pairs read as one character).
 * @param mask property bits.
 * @return the number of units; 0 for an empty string.
 */
ORV_API uint32_t ORV_CALL unictype_Span(const unichar* s, uint32_t mask);
/** Counts the units at the start of s whose characters do not match mask (matching as unictype_Span).
 * @param s    terminated string.
 * @param mask property bits.
 * @return the number of units; 0 for an empty string.
 */
ORV_API uint32_t ORV_CALL unictype_CSpan(const unichar* s, uint32_t mask);

/* Case mapping and folding: one-to-one, so the string forms work in place and keep the length. */
/** Maps a basic-plane character to upper case, one to one (U+00DF stays as it is).
 * @param c the unit.
 * @return the upper-case unit, or c.
 */
ORV_API unichar ORV_CALL unictfrm_ToUpper(unichar c);
/** Maps a basic-plane character to lower case, one to one.
 * @param c the unit.
 * @return the lower-case unit, or c.
 */
ORV_API unichar ORV_CALL unictfrm_ToLower(unichar c);
/** Upper-cases a string in place, surrogate pairs as one character; the length never changes.
 * @param s terminated string, changed in place.
 */
ORV_API void ORV_CALL unictfrm_StrToUpper(unichar* s);
/** Lower-cases a string in place, surrogate pairs as one character; the length never changes.
 * @param s terminated string, changed in place.
 */
ORV_API void ORV_CALL unictfrm_StrToLower(unichar* s);
/** Tells whether a basic-plane character is upper case.
 * @param c the unit.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictfrm_IsUpper(unichar c);
/** Tells whether a basic-plane character is lower case.
 * @param c the unit.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictfrm_IsLower(unichar c);
/** Tells whether a basic-plane character is title case (e.g. U+01C5).
 * @param c the unit.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictfrm_IsTitle(unichar c);
/** Tells whether the character at p (a pair read as one) is upper case.
 * @param p the character.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictfrm_UTF16IsUpper(const unichar* p);
/** Tells whether the character at p (a pair read as one) is lower case.
 * @param p the character.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictfrm_UTF16IsLower(const unichar* p);
/** Tells whether the character at p (a pair read as one) is title case.
 * @param p the character.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unictfrm_UTF16IsTitle(const unichar* p);
/** Folds a full-width ASCII form to ASCII (U+FF01..U+FF5E to U+0021..U+007E, U+3000 to U+0020).
 * @param c the unit.
 * @return the folded unit, or c.
 */
ORV_API unichar ORV_CALL unictfrm_FoldASCII(unichar c);
/** Folds the full-width ASCII forms of a string in place (as unictfrm_FoldASCII).
 * @param s terminated string, changed in place.
 */
ORV_API void ORV_CALL unictfrm_StrFoldASCII(unichar* s);
/** Folds a half-width or full-width form of U+FF60..U+FFEE to its ordinary counterpart
 * (U+FF61 to U+3002, U+FFE0 to U+00A2, ...).
 * @param c the unit.
 * @return the folded unit, or c.
 */
ORV_API unichar ORV_CALL unictfrm_FoldCZone(unichar c);
/** Folds the half-width and full-width forms of a string in place (as unictfrm_FoldCZone).
 * @param s terminated string, changed in place.
 */
ORV_API void ORV_CALL unictfrm_StrFoldCZone(unichar* s);

/* Numeric values (-1: none; -2 from the int forms: not an integer, see the float forms), digit
 * strings in radixes 2..16, and Soundex codes. */
/** Returns the integer value of a basic-plane character (digits of every script, Roman numerals,
 * ideographic numbers: U+216C gives 50, U+4EBF 100000000).
 * @param c the unit.
 * @return the value; -1 for no value; -2 for a value that is not an integer or does not fit
 *         (unictfrm_ToFloatValue gives it).
 */
ORV_API int32_t ORV_CALL unictfrm_ToIntValue(unichar c);
/** Returns the integer value of the character at p, a surrogate pair included (as unictfrm_ToIntValue).
 * @param p the character.
 * @return the value, -1 or -2.
 */
ORV_API int32_t ORV_CALL unictfrm_UTF16ToIntValue(const unichar* p);
/** Returns the hexadecimal digit value of a unit: 0-9, A-F, a-f, and their full-width forms.
 * @param c the unit.
 * @return 0..15, or -1.
 */
ORV_API int32_t ORV_CALL unictfrm_ToHexValue(unichar c);
/** Returns the hexadecimal digit value of the character at p (as unictfrm_ToHexValue).
 * @param p the character.
 * @return 0..15, or -1 (also for a high surrogate).
 */
ORV_API int32_t ORV_CALL unictfrm_UTF16ToHexValue(const unichar* p);
/** Returns the numeric value of a basic-plane character as a floating-point number (0.5 for U+00BD).
 * @param c the unit.
 * @return the value, or -1.0 for no value.
 */
ORV_API double ORV_CALL unictfrm_ToFloatValue(unichar c);
/** Returns the numeric value of the character at p as a floating-point number.
 * @param p the character.
 * @return the value, or -1.0 (also for a high surrogate).
 */
ORV_API double ORV_CALL unictfrm_UTF16ToFloatValue(const unichar* p);
/** Reads an unsigned number from a string of digits in a radix of 2 to 16 (full-width digits and
 * letters accepted, either case; no sign, no spaces). Overflow wraps modulo 2^32.
 * @param out   receives the value (on an error, the value of the digits before the bad unit).
 * @param s     terminated string; empty gives 0.
 * @param radix 2..16.
 * @return ORV_OK; ORV_E_BAD_RADIX; ORV_E_NOT_DIGIT; ORV_E_DIGIT_TOO_BIG (a digit not below the radix).
 */
ORV_API int32_t ORV_CALL unictfrm_StrToInt(uint32_t* out, const unichar* s, int32_t radix);
/** Writes an unsigned number as digits (upper-case A-F) in a radix of 2 to 16, terminated.
 * @param buf    the UTF-16 buffer (unchanged on error).
 * @param bufLen its size in units, terminator included.
 * @param value  the number.
 * @param radix  2..16.
 * @param width  0: as many digits as needed; 1..32: exactly that many, with leading zeros (higher
 *               digits dropped).
 * @return ORV_OK; ORV_E_BUFFER_TOO_SMALL; ORV_E_BAD_RADIX; ORV_E_BAD_WIDTH (above 32).
 */
ORV_API int32_t ORV_CALL unictfrm_IntToStr(unichar* buf, int32_t bufLen, uint32_t value, int32_t radix,
                                           uint32_t width);
/** Computes the four-character Soundex code of a name ("R163" for Robert), for sound-alike matching.
 *
 * variant 0: ASCII letters only; 1: Latin-1 letters too; 2: as 1 but the walk stops at the first
 * character that is not used; 42 and 43: Latin and Thai (43 keeps Thai leading vowels).
 * @param out     receives the code and a 0 byte ("Z000" when no letter is used).
 * @param outLen  its size in bytes; at least 5.
 * @param s       terminated string.
 * @param variant 0, 1, 2, 42 or 43.
 * @return ORV_OK; ORV_E_BUFFER_TOO_SMALL; ORV_E_BAD_VARIANT.
 */
ORV_API int32_t ORV_CALL unictfrm_Soundex(char* out, int32_t outLen, const unichar* s, uint32_t variant);
/* --- END ctype --- */


/* --- BEGIN normalize --- */
/* Normalization forms of unictfrm_Normalize and unictfrm_DataNormalize. */
#define UNICTFRM_NFC 1 /**< canonical composition */
#define UNICTFRM_NFD 2 /**< canonical decomposition */
#define UNICTFRM_NFKC 3 /**< compatibility composition */
#define UNICTFRM_NFKD 4 /**< compatibility decomposition */

/* Normalizes the terminated src into dst (dstSize units, terminator included) and terminates the
 * result. *outLength gets the units stored; on ORV_E_BUFFER_TOO_SMALL *srcStop tells where the
 * source stopped. Returns ORV_OK, ORV_E_BUFFER_TOO_SMALL or ORV_E_BAD_VARIANT (form not 1..4). */
/** Brings a terminated string into a Unicode normalization form (Unicode 3.1 data): UNICTFRM_NFC,
 * UNICTFRM_NFD, UNICTFRM_NFKC or UNICTFRM_NFKD. The result is terminated.
 * @param dst       the UTF-16 buffer (must not overlap src).
 * @param dstSize   its size in units, terminator included (NFKD may grow text up to 18 times).
 * @param src       terminated string.
 * @param outLength receives the units stored, without the terminator.
 * @param srcStop   on ORV_E_BUFFER_TOO_SMALL, where the source stopped.
 * @param form      1..4.
 * @return ORV_OK, ORV_E_BUFFER_TOO_SMALL or ORV_E_BAD_VARIANT.
 */
ORV_API int32_t ORV_CALL unictfrm_Normalize(unichar* dst, int32_t dstSize, const unichar* src,
                                            int32_t* outLength, const unichar** srcStop, int32_t form);
/* The same for srcLength units; the output is not terminated and NUL units are dropped. */
/** Normalizes srcLength units as unictfrm_Normalize; the output is not terminated and 0 units are
 * dropped. A text may be normalized in pieces cut before a character of combining class 0 that
 * cannot combine with what precedes it (certainly in form C, see unictfrm_IsFormCData).
 * @param dst       the UTF-16 buffer.
 * @param dstSize   its size in units; below 1 gives ORV_E_BUFFER_TOO_SMALL.
 * @param src       the units.
 * @param srcLength their number; 0 or less gives ORV_OK and length 0.
 * @param outLength receives the units stored.
 * @param srcStop   on ORV_E_BUFFER_TOO_SMALL, where the source stopped.
 * @param form      1..4.
 * @return ORV_OK, ORV_E_BUFFER_TOO_SMALL or ORV_E_BAD_VARIANT.
 */
ORV_API int32_t ORV_CALL unictfrm_DataNormalize(unichar* dst, int32_t dstSize, const unichar* src,
                                                int32_t srcLength, int32_t* outLength,
                                                const unichar** srcStop, int32_t form);
/* Canonical combining class of the character at p (a surrogate pair counts as one); 0 for an
 * unpaired surrogate. */
/** Returns the canonical combining class of the character at p (a surrogate pair read as one).
 * @param p the character.
 * @return 0..240; 0 for an unpaired surrogate.
 */
ORV_API int32_t ORV_CALL unictfrm_GetCombiningClass(const unichar* p);
/* 1 when the text is certainly in form C, 0 when it may not be. */
/** Quick test for form C: 1 when no character of the string may change under NFC normalization.
 * @param s terminated string.
 * @return 1 when the text is certainly in NFC, 0 when it may not be.
 */
ORV_API int32_t ORV_CALL unictfrm_IsFormC(const unichar* s);
/** Quick test for form C of length units (as unictfrm_IsFormC); each character is judged alone, so a
 * long text may be tested in pieces.
 * @param s      the units.
 * @param length their number; 0 or less gives 1.
 * @return 1 when certainly in NFC, 0 when it may not be.
 */
ORV_API int32_t ORV_CALL unictfrm_IsFormCData(const unichar* s, int32_t length);
/* --- END normalize --- */


/* --- BEGIN arabic --- */
/* Arabic shaping. *written gets the units stored (no terminator). ORV_E_BUFFER_TOO_SMALL also
 * when the result filled dst exactly. The unistr forms terminate dst. */
/* Logical Arabic text to positional presentation forms; ZWJ and ZWNJ are consumed. */
/** Shapes Arabic text for devices that cannot: each letter of U+0621..U+06FC becomes the presentation
 * form its position requires (isolated, final, initial, medial); U+200C and U+200D are dropped; other
 * units are copied. No terminator is written.
 * @param dst      the UTF-16 buffer.
 * @param dstSize  its size in units.
 * @param src      the units (logical order).
 * @param srcUnits their number.
 * @param written  receives the units stored.
 * @return ORV_OK, or ORV_E_BUFFER_TOO_SMALL when dst filled up (also when the result fitted exactly);
 *         written then tells how much was stored.
 */
ORV_API int32_t ORV_CALL uniarbsn_DataToPosShape(unichar* dst, int32_t dstSize, const unichar* src,
                                                 int32_t srcUnits, int32_t* written);
/** Shapes a terminated Arabic string (as uniarbsn_DataToPosShape) and terminates the result.
 * @param dst     the UTF-16 buffer; always terminated when dstSize is at least 1.
 * @param dstSize its size in units, terminator included.
 * @param src     terminated string.
 * @param written receives the units stored, without the terminator.
 * @return ORV_OK or ORV_E_BUFFER_TOO_SMALL.
 */
ORV_API int32_t ORV_CALL uniarbsn_ToPosShape(unichar* dst, int32_t dstSize, const unichar* src,
                                             int32_t* written);
/* Presentation forms to base letters, with ZWJ/ZWNJ where needed to keep the shapes. */
/** Turns Arabic presentation forms back into base letters, adding ZERO WIDTH JOINER (U+200D) and
 * ZERO WIDTH NON-JOINER (U+200C) where needed to keep the shapes the forms expressed. No terminator.
 * @param dst      the UTF-16 buffer.
 * @param dstSize  its size in units.
 * @param src      the units.
 * @param srcUnits their number.
 * @param written  receives the units stored.
 * @return ORV_OK or ORV_E_BUFFER_TOO_SMALL (written tells how much was stored).
 */
ORV_API int32_t ORV_CALL uniarbsn_DataToBaseForm(unichar* dst, int32_t dstSize, const unichar* src,
                                                 int32_t srcUnits, int32_t* written);
/** Turns the presentation forms of a terminated string into base letters (as
 * uniarbsn_DataToBaseForm) and terminates the result.
 * @param dst     the UTF-16 buffer; always terminated when dstSize is at least 1.
 * @param dstSize its size in units, terminator included.
 * @param src     terminated string.
 * @param written receives the units stored, without the terminator.
 * @return ORV_OK or ORV_E_BUFFER_TOO_SMALL.
 */
ORV_API int32_t ORV_CALL uniarbsn_ToBaseForm(unichar* dst, int32_t dstSize, const unichar* src,
                                             int32_t* written);
/* --- END arabic --- */


/* --- BEGIN i18n --- */
/* Localization files (.lcu): keys with string values, optionally grouped in named sections. */

/** Caller's record for the key iteration; the position itself is kept in the handle. */
typedef struct KeyIterRecord {
    const unichar* section; /**< in: section name, used when bySection is not 0 */
    unichar* keyBuf;        /**< in: receives the key name */
    unichar* valueBuf;      /**< in: receives the value */
    int32_t reserved;       /**< unused */
    int32_t keyBufLen;      /**< in: size of keyBuf in units */
    int32_t valueBufLen;    /**< in: size of valueBuf in units */
    int32_t bySection;      /**< in: 0 all keys, else only keys of section */
    int32_t status;         /**< out: status of the last fill (1, -467 or -468) */
    int32_t needed;         /**< out: 0 after a fill, else the missing units of the short buffer */
} KeyIterRecord;

/* Handles and files. mode: 0 read (shared), 1 update, 2 rewrite, 3 existence test. */
/** Gets a handle of a localization file ROOT/locales/unicode/FIRST/SECOND/NAME.lcu (or in the
 * current or the caller's directory, by the request's storeType). The handle is bound to the file's
 * shared cache entry; nothing is read until i18nuni_FileOpen.
 * @param firstName the first directory name (FIRST; first 15 units).
 * @param dirName   the second directory name (SECOND), or the caller's directory for storeType 2.
 * @param fileName  the file name without extension.
 * @param request   request record (i18nuni_RequestSetDefaults); requestKey1 not 0 writes changes
 *                  back at close.
 * @param out       receives the handle; free it with i18nuni_HandleFree.
 * @return ORV_OK; ORV_E_NULL_REQUEST; ORV_E_NO_MEMORY; ORV_E_LOCK_FAILED; from locating the file
 *         ORV_E_BAD_RESOURCE_NAME, ORV_E_BAD_DIRECTORY, ORV_E_BAD_ARGUMENT.
 */
ORV_API int32_t ORV_CALL i18nuni_HandleGet(const unichar* firstName, const unichar* dirName,
                                           const unichar* fileName, const I18nRequest* request,
                                           I18nuniHandle** out);
/** Frees a localization handle. When it is the file's last handle and still open, its attachment is
 * closed first, writing a changed file back as i18nuni_FileClose does. The image stays cached, idle.
 * @param handle the handle.
 * @return ORV_OK; the close's failure; ORV_E_NULL_HANDLE; ORV_E_LOCK_FAILED; ORV_E_INCONSISTENT.
 */
ORV_API int32_t ORV_CALL i18nuni_HandleFree(I18nuniHandle* handle);
/** Attaches the handle to its file.
 *
 * Mode 0 reads, sharing the loaded image with other readers; mode 1 updates (exclusive; changes are
 * written back at close); mode 2 rewrites (exclusive; the file is emptied and rewritten at close);
 * mode 3 only tests whether the file exists. Every count, offset and record of the file is checked
 * against the bytes present.
 * @param handle the handle.
 * @param mode   0..3.
 * @return ORV_OK; mode 3: ORV_E_FILE_EXISTS when the file exists, ORV_E_CANNOT_OPEN when not;
 *         ORV_E_ALREADY_OPEN; ORV_E_NOT_OPEN (attached elsewhere in a conflicting mode);
 *         ORV_E_BAD_OPEN_MODE; ORV_E_CANNOT_OPEN; ORV_E_CANNOT_CREATE (mode 2); ORV_E_FILE_TOO_SHORT;
 *         ORV_E_INVALID_FILE; ORV_E_NO_MEMORY; ORV_E_BAD_RESOURCE_NAME; ORV_E_LOCK_FAILED.
 */
ORV_API int32_t ORV_CALL i18nuni_FileOpen(I18nuniHandle* handle, int32_t mode);
/** Ends the handle's attachment. A file attached for update or rewrite whose image changed is written
 * back whole (when the request's requestKey1 is not 0): to a temporary file beside it that is renamed
 * over the old one, so a failed write leaves the previous file whole. The attachment ends even when
 * the write fails.
 * @param handle the handle; a handle that is not open gives ORV_OK.
 * @return ORV_OK; ORV_E_READ_ONLY or ORV_E_WRITE_FAILED when writing failed; ORV_E_INCONSISTENT;
 *         ORV_E_NO_MEMORY; ORV_E_NULL_HANDLE; ORV_E_LOCK_FAILED.
 */
ORV_API int32_t ORV_CALL i18nuni_FileClose(I18nuniHandle* handle);
/** Creates a new, empty localization file for the handle (making its directories in the installation
 * tree) and attaches the handle for rewrite. The file gets its header and contents when the handle is
 * closed; until then it exists but is empty.
 * @param handle    the handle.
 * @param overwrite not 0: an existing file may be replaced.
 * @param creator   8-bit creator name, at most 15 bytes, written into the header.
 * @return ORV_OK; ORV_E_FILE_EXISTS; ORV_E_CANNOT_CREATE (cannot write, or creator too long);
 *         ORV_E_NOT_OPEN (attached elsewhere); ORV_E_BAD_DIRECTORY, ORV_E_CANNOT_MAKE_DIR;
 *         ORV_E_BAD_RESOURCE_NAME; ORV_E_NULL_HANDLE; ORV_E_LOCK_FAILED.
 */
ORV_API int32_t ORV_CALL i18nuni_FileCreate(I18nuniHandle* handle, int32_t overwrite,
                                            const char* creator);

/* Header settings of an open file. */
/** Reports the file format version (header of an open file).
 * @param handle an open handle.
 * @param out    receives the value.
 * @return ORV_OK; ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_GetVersion(I18nuniHandle* handle, uint16_t* out);
/** Reports the store type recorded in the file's header (header of an open file).
 * @param handle an open handle.
 * @param out    receives the value.
 * @return ORV_OK; ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_GetStoreType(I18nuniHandle* handle, uint16_t* out);
/** Sets the store type recorded in the file's header; written to the file at close.
 * @param handle a handle attached for update or rewrite.
 * @param value  the new value.
 * @return ORV_OK; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_SetStoreType(I18nuniHandle* handle, uint16_t value);
/** Reports the file's list separator character (header of an open file).
 * @param handle an open handle.
 * @param out    receives the value.
 * @return ORV_OK; ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_GetListSeparator(I18nuniHandle* handle, unichar* out);
/** Sets the file's list separator character; written to the file at close.
 * @param handle a handle attached for update or rewrite.
 * @param value  the new value.
 * @return ORV_OK; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_SetListSeparator(I18nuniHandle* handle, unichar value);
/** Reports the file's escape character (header of an open file).
 * @param handle an open handle.
 * @param out    receives the value.
 * @return ORV_OK; ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_GetEscape(I18nuniHandle* handle, unichar* out);
/** Sets the file's escape character; written to the file at close.
 * @param handle a handle attached for update or rewrite.
 * @param value  the new value.
 * @return ORV_OK; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_SetEscape(I18nuniHandle* handle, unichar value);
/** Reports the file's module identifier (header of an open file).
 * @param handle an open handle.
 * @param out    receives the value.
 * @return ORV_OK; ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_GetModuleId(I18nuniHandle* handle, uint32_t* out);
/** Sets the file's module identifier; written to the file at close.
 * @param handle a handle attached for update or rewrite.
 * @param value  the new value.
 * @return ORV_OK; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_SetModuleId(I18nuniHandle* handle, uint32_t value);

/* Lookup. Key numbers are key names of 8 upper-case hexadecimal digits. */
/** Copies the value of a key (in any section) of an open file. Lookups only read the shared image:
 * several threads may look up through their own handles at once.
 * @param handle   an open handle.
 * @param key      terminated key name.
 * @param valueBuf receives the value and its terminator.
 * @param bufLen   its size in units, terminator included.
 * @return ORV_OK; ORV_E_NO_SUCH_KEY; ORV_E_VALUE_TOO_LONG_FOR_BUFFER; ORV_E_BAD_KEY_NAME (null key);
 *         ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_LookupByKey(I18nuniHandle* handle, const unichar* key,
                                             unichar* valueBuf, int32_t bufLen);
/** Copies the value of a numbered key: the key named by the number's 8 upper-case hexadecimal digits
 * (255 is "000000FF").
 * @param handle   an open handle.
 * @param keyNum   the key number.
 * @param valueBuf receives the value and its terminator.
 * @param bufLen   its size in units, terminator included.
 * @return as i18nuni_LookupByKey.
 */
ORV_API int32_t ORV_CALL i18nuni_LookupByKeyNum(I18nuniHandle* handle, uint32_t keyNum,
                                                unichar* valueBuf, int32_t bufLen);
/** Copies the value of a key of a named section.
 * @param handle   an open handle.
 * @param section  terminated section name.
 * @param key      terminated key name.
 * @param valueBuf receives the value and its terminator.
 * @param bufLen   its size in units, terminator included.
 * @return ORV_OK; ORV_E_NO_SUCH_KEY; ORV_E_VALUE_TOO_LONG_FOR_BUFFER; ORV_E_BAD_KEY_NAME (null key);
 *         ORV_E_NO_SUCH_SECTION; ORV_E_BAD_SECTION_NAME (null section); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_LookupBySection(I18nuniHandle* handle, const unichar* section,
                                                 const unichar* key, unichar* valueBuf,
                                                 int32_t bufLen);
/** Looks a key up in one call: gets a handle with the default request, opens the file for reading,
 * looks up, closes and frees.
 * @param firstName the first directory name.
 * @param dirName   the second directory name.
 * @param fileName  the file name without extension.
 * @param key       terminated key name.
 * @param valueBuf receives the value and its terminator.
 * @param bufLen   its size in units, terminator included.
 * @return the lookup's result (as i18nuni_LookupByKey), or the failure of getting or opening.
 */
ORV_API int32_t ORV_CALL i18nuni_LookupByKeyImmed(const unichar* firstName, const unichar* dirName,
                                                  const unichar* fileName, const unichar* key,
                                                  unichar* valueBuf, int32_t bufLen);
/** Looks a numbered key up in one call (as i18nuni_LookupByKeyImmed).
 * @param firstName the first directory name.
 * @param dirName   the second directory name.
 * @param fileName  the file name without extension.
 * @param keyNum    the key number.
 * @param valueBuf receives the value and its terminator.
 * @param bufLen   its size in units, terminator included.
 * @return as i18nuni_LookupByKeyImmed.
 */
ORV_API int32_t ORV_CALL i18nuni_LookupByKeyNumImmed(const unichar* firstName,
                                                     const unichar* dirName,
                                                     const unichar* fileName, uint32_t keyNum,
                                                     unichar* valueBuf, int32_t bufLen);
/** Looks a key of a section up in one call (as i18nuni_LookupByKeyImmed).
 * @param firstName the first directory name.
 * @param dirName   the second directory name.
 * @param fileName  the file name without extension.
 * @param section   terminated section name.
 * @param key       terminated key name.
 * @param valueBuf receives the value and its terminator.
 * @param bufLen   its size in units, terminator included.
 * @return as i18nuni_LookupBySection, or the failure of getting or opening.
 */
ORV_API int32_t ORV_CALL i18nuni_LookupBySectionImmed(const unichar* firstName,
                                                      const unichar* dirName,
                                                      const unichar* fileName,
                                                      const unichar* section, const unichar* key,
                                                      unichar* valueBuf, int32_t bufLen);
/** Reports the length of a key's value, for sizing the buffer of i18nuni_LookupByKey.
 * @param handle an open handle.
 * @param key    terminated key name.
 * @param len    receives the length in units, without the terminator.
 * @return ORV_OK; ORV_E_NO_SUCH_KEY; ORV_E_BAD_KEY_NAME; ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_StrLenByKey(I18nuniHandle* handle, const unichar* key,
                                             uint32_t* len);
/** Reports the length of a numbered key's value.
 * @param handle an open handle.
 * @param keyNum the key number.
 * @param len    receives the length in units, without the terminator.
 * @return as i18nuni_StrLenByKey.
 */
ORV_API int32_t ORV_CALL i18nuni_StrLenByKeyNum(I18nuniHandle* handle, uint32_t keyNum,
                                                uint32_t* len);
/** Reports the length of the value of a key of a section.
 * @param handle  an open handle.
 * @param section terminated section name.
 * @param key     terminated key name.
 * @param len     receives the length in units, without the terminator.
 * @return as i18nuni_StrLenByKey; ORV_E_NO_SUCH_SECTION; ORV_E_BAD_SECTION_NAME.
 */
ORV_API int32_t ORV_CALL i18nuni_StrLenBySection(I18nuniHandle* handle, const unichar* section,
                                                 const unichar* key, uint32_t* len);
/** Starts an iteration over the keys of the file (or of one section, with rec->bySection) and fills
 * rec with the first key and its value.
 * @param handle an open handle; it keeps the iteration's position, so one handle iterates in one
 *               thread at a time.
 * @param rec    the caller's record: buffers and their sizes in, status and needed out (needed: the
 *               missing units when a buffer was too short).
 * @return ORV_OK; ORV_E_NO_MORE_KEYS (no key); ORV_E_KEY_TOO_LONG_FOR_BUFFER or
 *         ORV_E_VALUE_TOO_LONG_FOR_BUFFER (rec->needed tells the missing units; the
 *         position is on that key all the same); ORV_E_BAD_KEY_NAME (null rec); ORV_E_BAD_SECTION_NAME; ORV_E_NOT_OPEN.
 */
ORV_API int32_t ORV_CALL i18nuni_GetFirstKey(I18nuniHandle* handle, KeyIterRecord* rec);
/** Moves the iteration to the last key and fills rec with it.
 * @param handle an open handle; it keeps the iteration's position, so one handle iterates in one
 *               thread at a time.
 * @param rec    the caller's record: buffers and their sizes in, status and needed out (needed: the
 *               missing units when a buffer was too short).
 * @return as i18nuni_GetFirstKey.
 */
ORV_API int32_t ORV_CALL i18nuni_GetLastKey(I18nuniHandle* handle, KeyIterRecord* rec);
/** Moves the iteration to the next key and fills rec. After the last key it returns
 * ORV_E_NO_MORE_KEYS and stays there.
 * @param handle an open handle; it keeps the iteration's position, so one handle iterates in one
 *               thread at a time.
 * @param rec    the caller's record: buffers and their sizes in, status and needed out (needed: the
 *               missing units when a buffer was too short).
 * @return as i18nuni_GetFirstKey.
 */
ORV_API int32_t ORV_CALL i18nuni_GetNextKey(I18nuniHandle* handle, KeyIterRecord* rec);
/** Writes the key name of a key number: 8 upper-case hexadecimal digits and a terminator.
 * @param keyNum the number.
 * @param buf    the UTF-16 buffer.
 * @param bufLen its size in units; at least 9.
 * @return ORV_OK; ORV_E_VALUE_TOO_LONG_FOR_BUFFER (bufLen below 9); ORV_E_BAD_VALUE (null buf).
 */
ORV_API int32_t ORV_CALL i18nuni_ConvertKeyNumToStr(uint32_t keyNum, unichar* buf, int32_t bufLen);

/* Editing (files attached for update). */
/** Adds a key without section. Changes go to the image and reach the file at close.
 * @param handle a handle attached for update or rewrite.
 * @param key    terminated key name, at most 512 units.
 * @param value  terminated value, at most 8192 units.
 * @return ORV_OK; ORV_E_KEY_EXISTS (in any section); ORV_E_BAD_KEY_NAME; ORV_E_BAD_VALUE;
 *         ORV_E_NO_KEY_ENTRY; ORV_E_NO_MEMORY; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_AddKey(I18nuniHandle* handle, const unichar* key,
                                        const unichar* value);
/** Adds a numbered key (named by its 8 hexadecimal digits) without section.
 * @param handle a handle attached for update or rewrite.
 * @param keyNum the key number.
 * @param value  terminated value, at most 8192 units.
 * @return as i18nuni_AddKey.
 */
ORV_API int32_t ORV_CALL i18nuni_AddKeyNum(I18nuniHandle* handle, uint32_t keyNum,
                                           const unichar* value);
/** Replaces the value of a key; the key is then without section, whatever section it had. On failure
 * the old key stays.
 * @param handle a handle attached for update or rewrite.
 * @param key    terminated key name.
 * @param value  terminated new value, at most 8192 units.
 * @return ORV_OK; ORV_E_NO_SUCH_KEY; ORV_E_BAD_KEY_NAME; ORV_E_BAD_VALUE; ORV_E_NO_KEY_ENTRY;
 *         ORV_E_NO_MEMORY; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_UpdateKey(I18nuniHandle* handle, const unichar* key,
                                           const unichar* value);
/** Replaces the value of a numbered key (as i18nuni_UpdateKey).
 * @param handle a handle attached for update or rewrite.
 * @param keyNum the key number.
 * @param value  terminated new value.
 * @return as i18nuni_UpdateKey.
 */
ORV_API int32_t ORV_CALL i18nuni_UpdateKeyNum(I18nuniHandle* handle, uint32_t keyNum,
                                              const unichar* value);
/** Deletes a key (in any section).
 * @param handle a handle attached for update or rewrite.
 * @param key    terminated key name.
 * @return ORV_OK; ORV_E_NO_SUCH_KEY; ORV_E_BAD_KEY_NAME; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_DeleteKey(I18nuniHandle* handle, const unichar* key);
/** Deletes a numbered key.
 * @param handle a handle attached for update or rewrite.
 * @param keyNum the key number.
 * @return as i18nuni_DeleteKey.
 */
ORV_API int32_t ORV_CALL i18nuni_DeleteKeyNum(I18nuniHandle* handle, uint32_t keyNum);
/** Adds an empty section.
 * @param handle a handle attached for update or rewrite.
 * @param section terminated section name, at most 512 units.
 * @return ORV_OK; ORV_E_SECTION_EXISTS; ORV_E_BAD_SECTION_NAME; ORV_E_NO_MEMORY; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_AddSection(I18nuniHandle* handle, const unichar* section);
/** Renames a section (its keys stay in it). No check is made that another section has the new name.
 * @param handle a handle attached for update or rewrite.
 * @param section terminated section name.
 * @param newName terminated new name, at most 512 units.
 * @return ORV_OK; ORV_E_NO_SUCH_SECTION; ORV_E_BAD_SECTION_NAME; ORV_E_BAD_VALUE (null newName);
 *         ORV_E_NO_MEMORY; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_UpdateSection(I18nuniHandle* handle, const unichar* section,
                                               const unichar* newName);
/** Deletes a section and every key in it.
 * @param handle a handle attached for update or rewrite.
 * @param section terminated section name.
 * @return ORV_OK; ORV_E_NO_SUCH_SECTION; ORV_E_BAD_SECTION_NAME; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_DeleteSection(I18nuniHandle* handle, const unichar* section);
/** Adds a key to a section, creating the section when there is none (the new section stays even when
 * the key cannot be added).
 * @param handle a handle attached for update or rewrite.
 * @param section terminated section name.
 * @param key     terminated key name, at most 512 units.
 * @param value   terminated value, at most 8192 units.
 * @return ORV_OK; ORV_E_KEY_EXISTS (in that section); ORV_E_BAD_SECTION_NAME; ORV_E_BAD_KEY_NAME;
 *         ORV_E_BAD_VALUE; ORV_E_NO_KEY_ENTRY; ORV_E_NO_MEMORY; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_AddKeyBySection(I18nuniHandle* handle, const unichar* section,
                                                 const unichar* key, const unichar* value);
/** Replaces the value of a key of a section; the key stays in the section. On failure the old key stays.
 * @param handle a handle attached for update or rewrite.
 * @param section terminated section name.
 * @param key     terminated key name.
 * @param value   terminated new value.
 * @return ORV_OK; ORV_E_NO_SUCH_SECTION; ORV_E_NO_SUCH_KEY; ORV_E_BAD_SECTION_NAME;
 *         ORV_E_BAD_KEY_NAME; ORV_E_BAD_VALUE; ORV_E_NO_KEY_ENTRY; ORV_E_NO_MEMORY; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_UpdateKeyBySection(I18nuniHandle* handle,
                                                    const unichar* section, const unichar* key,
                                                    const unichar* value);
/** Deletes a key of a section.
 * @param handle a handle attached for update or rewrite.
 * @param section terminated section name.
 * @param key     terminated key name.
 * @return ORV_OK; ORV_E_NO_SUCH_SECTION; ORV_E_NO_SUCH_KEY; ORV_E_BAD_SECTION_NAME;
 *         ORV_E_BAD_KEY_NAME; ORV_E_READ_ONLY (attached for reading); ORV_E_NOT_OPEN; ORV_E_NULL_HANDLE.
 */
ORV_API int32_t ORV_CALL i18nuni_DeleteKeyBySection(I18nuniHandle* handle,
                                                    const unichar* section, const unichar* key);
/* --- END i18n --- */


/* --- BEGIN compose --- */
/* Message arguments (at most nine, caller-owned strings) and composition of %1..%9 formats. */
#define I18NARGS_MAGIC 0xBEEFBEEFu /**< marks an initialised I18nArgs */
#define I18NARGS_MAX 9 /**< most arguments of a list */
/** A list of at most nine message arguments; the strings stay the caller's. */
typedef struct I18nArgs {
    uint32_t magic;                     /**< I18NARGS_MAGIC once initialised */
    int32_t last;                       /**< index of the last argument from 0; -1 when empty */
    const unichar* args[I18NARGS_MAX];  /**< argument i (1..9) is args[i - 1] */
} I18nArgs;

/** Initialises an argument list (empty, marked as initialised). The list only points to the caller's
 * strings, which must stay valid while it is used; nothing is copied or freed.
 * @param list the caller's record.
 * @return 1, or 0 for a null list.
 */
ORV_API int32_t ORV_CALL i18nargs_init(I18nArgs* list);
/** Appends an argument to the list (at most I18NARGS_MAX, i.e. 9).
 * @param list an initialised list.
 * @param arg  terminated string, owned by the caller.
 * @return the argument's number (the new count), or 0 when the list is null, uninitialised or full,
 *         or arg is null.
 */
ORV_API int32_t ORV_CALL i18nargs_add_arg(I18nArgs* list, const unichar* arg);
/** Reports the number of arguments.
 * @param list an initialised list.
 * @return the count; 0 for a null or uninitialised list.
 */
ORV_API int32_t ORV_CALL i18nargs_arg_count(I18nArgs* list);
/** Returns argument number position.
 * @param list     an initialised list.
 * @param position 1..count.
 * @return the caller's string, or null outside 1..count or for a null or uninitialised list.
 */
ORV_API const unichar* ORV_CALL i18nargs_get_arg(I18nArgs* list, int32_t position);
/** Replaces argument number position.
 * @param list     an initialised list.
 * @param position 1..count.
 * @param arg      terminated string, owned by the caller.
 * @return position, or 0 (null or uninitialised list, null arg, position outside 1..count).
 */
ORV_API int32_t ORV_CALL i18nargs_replace_arg(I18nArgs* list, int32_t position, const unichar* arg);
/** Removes argument number position; the later ones move down by one.
 * @param list     an initialised list.
 * @param position 1..count.
 * @return position, or 0 (null or uninitialised list, position outside 1..count).
 */
ORV_API int32_t ORV_CALL i18nargs_delete_arg(I18nArgs* list, int32_t position);
/** Kept for the interface's shape; does nothing.
 * @param list ignored.
 */
ORV_API void ORV_CALL i18nargs_list_args(I18nArgs* list);
/** Composes a message: copies format to out with each placeholder %1..%9 (the digit in any script)
 * replaced by that argument of the list; a missing argument stands for nothing, "%%" gives "%", any
 * other "%" is copied. Arguments are not scanned for placeholders. The output is always terminated.
 * @param out    the UTF-16 buffer.
 * @param outLen its size in units, terminator included.
 * @param format terminated format.
 * @param list   the arguments; may be null or uninitialised (every placeholder is then empty).
 * @return ORV_OK; ORV_E_VALUE_TOO_LONG_FOR_BUFFER (out holds what fitted before the piece that did
 *         not); ORV_E_BAD_ARGUMENT (null out or format, outLen 0).
 */
ORV_API int32_t ORV_CALL i18nstrb_Compose(unichar* out, uint32_t outLen, const unichar* format,
                                          const I18nArgs* list);
/* --- END compose --- */


/* --- BEGIN lang --- */
/* Language identifiers: number to ISO locale name or product language name, and back. */
/** Finds the language identifier of an ISO locale name ("en_GB" gives 14; case matters).
 * @param name zero-terminated ASCII name.
 * @return the identifier, or 0 for an unknown name.
 */
ORV_API int32_t ORV_CALL unilang_GetLangIdFromISO(const char* name);
/** Finds the language identifier of a product language name ("magyar" gives 18; case matters).
 * @param name zero-terminated ASCII name.
 * @return the identifier, or 0 for an unknown name.
 */
ORV_API int32_t ORV_CALL unilang_GetLangIdFromOrvane(const char* name);
/** Returns the ISO locale name of a language identifier.
 * @param id the identifier.
 * @return a constant string owned by the library (never freed), empty for an unknown identifier.
 */
ORV_API const char* ORV_CALL unilang_GetISONameFromLangID(int32_t id);
/** Returns the product language name of a language identifier.
 * @param id the identifier.
 * @return a constant string owned by the library (never freed), empty for an unknown identifier.
 */
ORV_API const char* ORV_CALL unilang_GetOrvaneNameFromLangID(int32_t id);
/* --- END lang --- */


/* --- BEGIN compress --- */
/* Compact compression: runs of one 256-block packed two low bytes per unit, 0xFFFF as marker. */
/** Compresses a terminated string into the compact form: runs of 6 to 255 characters sharing their
 * high byte are stored as the marker 0xFFFF, a header unit and the low bytes packed two per unit;
 * other units stay as they are. The result is a string of units ended by a 0 unit (a packed unit may
 * be 0 too: walk it by the format, never by searching for 0). The source must not hold U+FFFF.
 * @param dst     the buffer; the result is never longer than the source.
 * @param dstSize its size in units, terminator included.
 * @param src     terminated string.
 * @param errPos  on -1, receives the first source unit not stored (or the U+FFFF).
 * @return the units written, terminator included; -1 for U+FFFF in the source or too small a dst
 *         (dst is then unspecified).
 */
ORV_API int32_t ORV_CALL unicmprs_strCompress(unichar* dst, int32_t dstSize, const unichar* src,
                                              const unichar** errPos);
/** Compresses a string into the compact form over itself (the result is never longer).
 * @param src    terminated string, replaced by its compact form.
 * @param errPos on failure, receives the U+FFFF unit.
 * @return the units of the result, terminator included, or 0xFFFFFFFF (-1) for U+FFFF in the source.
 */
ORV_API uint32_t ORV_CALL unicmprs_strCompressInPlace(unichar* src, unichar** errPos);
/** Expands the compact form back to the string.
 * @param dst     the buffer; terminated (also on failure, holding what was expanded).
 * @param dstSize its size in units, terminator included (see unicmprs_strLength).
 * @param src     the compact form.
 * @param errPos  on failure, receives where expansion stopped.
 * @return the units written, terminator included; -1 when a run would produce 0xFFFF (not made by
 *         these compressors); -2 when dst is too small.
 */
ORV_API int32_t ORV_CALL unicmprs_strExpand(unichar* dst, int32_t dstSize, const unichar* src,
                                            const unichar** errPos);
/** Tells the length of the expanded string of a compact form.
 * @param src the compact form.
 * @return the units, terminator included (1 for an empty string).
 */
ORV_API int32_t ORV_CALL unicmprs_strLength(const unichar* src);
/** Tells whether a string holds compact runs (the marker 0xFFFF before its terminator).
 * @param src terminated string or compact form.
 * @return 1 or 0.
 */
ORV_API int32_t ORV_CALL unicmprs_strIsCompressed(const unichar* src);

/* RCSU: byte stream with one movable 128-unit window, quotes and a two-byte Unicode mode. */
/** Compresses srcLen UTF-16 units into the RCSU byte stream: ASCII as itself, the characters of one
 * movable 128-character window as bytes 0x80..0xFF, other text quoted or in a two-byte Unicode mode.
 * Every call starts from the stream's initial state (single-byte mode, window at U+0080); there is no
 * state between calls, so the outputs of two calls do not join into one stream unless the first ends
 * in that state.
 * @param dst     the byte buffer.
 * @param dstSize its size in bytes; at most dstSize - 1 bytes are written.
 * @param src     the units (no terminator needed).
 * @param srcLen  their number.
 * @param errPos  on failure, receives the first unit not encoded (-1) or the bad unit (-2).
 * @return the bytes written; -1 when dst is too small; -2 for U+FFFE or U+FFFF in the source.
 */
ORV_API int32_t ORV_CALL unircsu_dataCompress(uint8_t* dst, int32_t dstSize, const unichar* src,
                                              int32_t srcLen, const unichar** errPos);
/** Compresses a terminated string into the terminated RCSU form: the stream of the string with its
 * terminator, then one more 0x00 byte.
 * @param dst     the byte buffer.
 * @param dstSize its size in bytes.
 * @param src     terminated string.
 * @param errPos  on failure, receives the unit where it stopped.
 * @return the bytes written including the final 0x00; -1 or -2 as unircsu_dataCompress.
 */
ORV_API int32_t ORV_CALL unircsu_strCompress(uint8_t* dst, int32_t dstSize, const unichar* src,
                                             const unichar** errPos);
/** Expands srcLen bytes of an RCSU stream into UTF-16 (no terminator written), starting from the
 * initial state.
 * @param dst     the UTF-16 buffer.
 * @param dstSize its size in units; at most dstSize - 1 units are written (srcLen + 1 always suffices).
 * @param src     the bytes.
 * @param srcLen  their number.
 * @param errPos  receives where expansion stopped on every negative result.
 * @return the units written; -1 output full; -2 invalid unit (errPos at its pair); -3 the source ends
 *         inside a quote or a pair; -4 invalid byte (errPos at it).
 */
ORV_API int32_t ORV_CALL unircsu_dataExpand(unichar* dst, int32_t dstSize, const uint8_t* src,
                                            int32_t srcLen, const uint8_t** errPos);
/** Expands the terminated RCSU form (up to its 0x00 byte in single-byte mode, or 0x00 0x00 in Unicode
 * mode) into a terminated string.
 * @param dst     the UTF-16 buffer.
 * @param dstSize its size in units; at most dstSize - 1 units and a terminator.
 * @param src     the terminated form.
 * @param errPos  receives where expansion stopped on a negative result.
 * @return the units, terminator included; -1 output full (terminated); -2 or -4 as
 *         unircsu_dataExpand (not terminated).
 */
ORV_API int32_t ORV_CALL unircsu_strExpand(unichar* dst, int32_t dstSize, const uint8_t* src,
                                           const uint8_t** errPos);
/** Tells the length of the expanded string of a terminated RCSU form (without validating it).
 * @param src the terminated form.
 * @return the units, terminator included (1 for an empty string).
 */
ORV_API int32_t ORV_CALL unircsu_strLength(const uint8_t* src);
/* --- END compress --- */

#endif /* ORVUNIC_H */
