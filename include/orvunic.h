/* liborvunic public interface: shared types, status codes and every exported family.
 * Plain C ABI; compiles as C99 and as C++. */
#ifndef ORVUNIC_H
#define ORVUNIC_H

#include <stddef.h>
#include <stdint.h>

/* The version of the interface this header describes; universn_GetLibVersion gives the version of
 * the library actually loaded. Programs built against 7.x run with any 7.y library, y >= x. */
#define ORVUNIC_VERSION_MAJOR 7
#define ORVUNIC_VERSION_MINOR 2
#define ORVUNIC_VERSION_STRING "7.2"
/* One number for comparisons in the preprocessor: major * 1000 + minor (7.2 is 7002). */
#define ORVUNIC_VERSION (ORVUNIC_VERSION_MAJOR * 1000 + ORVUNIC_VERSION_MINOR)

#ifdef __cplusplus
#define ORV_EXTERN_C extern "C"
#else
#define ORV_EXTERN_C
#endif

/* One calling convention for every export and every host callback (the platform default here). */
#define ORV_CALL

#if defined(ORV_BUILDING_LIBRARY) && defined(__GNUC__)
#define ORV_API ORV_EXTERN_C __attribute__((visibility("default")))
#else
#define ORV_API ORV_EXTERN_C
#endif

/* ------------------------------------------------------------------------------------------ */
/* Shared types                                                                                */

/* One UTF-16 code unit. Strings (unistr) are pointers to the first unit of a zero-ended run. */
typedef uint16_t unichar;

/* Request record for every handle-getting operation. */
typedef struct I18nRequest {
    int32_t requestKey1; /* default 1; for a localization file: write back changes at close */
    int32_t requestKey2; /* default 0 */
    int32_t storeType;   /* 0 installation tree, 1 current directory, 2 caller's directory */
} I18nRequest;

/* Cache state record of the unidebug_* queries: seven signed 32-bit fields. */
typedef struct CacheState {
    int32_t field1;
    int32_t field2;
    int32_t field3;
    int32_t field4;
    int32_t field5;
    int32_t field6;
    int32_t field7;
} CacheState;

/* Handles are owned by the caller until the matching HandleFree; their layout is internal. */
typedef struct UniconvHandle UniconvHandle;
typedef struct UnisortHandle UnisortHandle;
typedef struct I18nuniHandle I18nuniHandle;

/* Host callbacks (memory and locks). */
typedef void* (ORV_CALL *unimem_AllocFn)(uint32_t size);
typedef void* (ORV_CALL *unimem_ReallocFn)(void* block, uint32_t size);
typedef void (ORV_CALL *unimem_FreeFn)(void* block);
typedef int32_t (ORV_CALL *unisem_CreateFn)(uint32_t* lockSlot);
typedef void (ORV_CALL *unisem_DestroyFn)(uint32_t lock);
typedef int32_t (ORV_CALL *unisem_LockFn)(uint32_t lock);
typedef void (ORV_CALL *unisem_SpareFn)(uint32_t lock);
typedef int32_t (ORV_CALL *unisem_UnlockFn)(uint32_t lock);

/* ------------------------------------------------------------------------------------------ */
/* Status codes: 1 is success, negative values are errors in one numbering for the library.   */

enum {
    ORV_OK = 1,

    /* frame, resource files, caches, localization files */
    ORV_E_NULL_HANDLE = -456,          /* null handle or cache entry, or nothing loaded */
    ORV_E_NO_MEMORY = -457,
    ORV_E_CANNOT_CREATE = -458,        /* cannot create/open for writing; creator name too long */
    ORV_E_FILE_EXISTS = -459,
    ORV_E_BAD_KEY_NAME = -460,         /* key null or too long; null iteration record */
    ORV_E_BAD_SECTION_NAME = -461,
    ORV_E_NOT_OPEN = -462,             /* not open, or attached in a conflicting way */
    ORV_E_FILE_TOO_SHORT = -463,
    ORV_E_INVALID_FILE = -464,         /* magic, byte-order mark, offsets or counts */
    ORV_E_ALREADY_OPEN = -465,
    ORV_E_KEY_TOO_LONG_FOR_BUFFER = -467,
    ORV_E_VALUE_TOO_LONG_FOR_BUFFER = -468,
    ORV_E_NO_SUCH_KEY = -469,
    ORV_E_NO_SUCH_SECTION = -470,
    ORV_E_KEY_EXISTS = -471,
    ORV_E_SECTION_EXISTS = -472,
    ORV_E_NO_MORE_KEYS = -473,
    ORV_E_WRITE_FAILED = -474,
    ORV_E_INCONSISTENT = -475,         /* inconsistent image at write-back; entry without users */
    ORV_E_NO_KEY_ENTRY = -476,
    ORV_E_BAD_VALUE = -477,            /* value null or too long, new section name null, null buffer */
    ORV_E_BAD_RESOURCE_NAME = -478,    /* name null, path too long, path not 8-bit */
    ORV_E_CANNOT_OPEN = -479,
    ORV_E_READ_ONLY = -480,
    ORV_E_BAD_DIRECTORY = -481,        /* root, directory part, missing name, store type */
    ORV_E_CANNOT_MAKE_DIR = -482,
    ORV_E_NULL_REQUEST = -483,
    ORV_E_BAD_ARGUMENT = -484,         /* null buffer, size below 1, unknown resource kind */
    ORV_E_NOT_FOUND = -485,            /* cache miss, internal only */
    ORV_E_IN_USE = -486,               /* cache cleared but entries still in use */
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
    ORV_E_CONV_TOO_SMALL = -1327,      /* destination too small, source not converted to its end */
    ORV_E_CONV_SUBSTITUTED = -1328,    /* unconvertible character substituted or stopped at */
    ORV_E_CONV_MULTI_UNIT = -1329,
    ORV_E_CONV_NULL_HANDLE = -1330,
    ORV_E_CONV_NO_MEMORY = -1331,
    ORV_E_CONV_NO_CONVERTER = -1332,
    ORV_E_CONV_MALFORMED = -1333,      /* malformed source, or U+FFFF */
    ORV_E_CONV_FFFE = -1334,
    ORV_E_CONV_NO_RECORD = -1335,      /* internal only */
    ORV_E_CONV_LOCK_FAILED = -1337,
    ORV_E_CONV_TABLES_IN_USE = -1338,
    ORV_E_CONV_NO_TABLE = -1339,
    ORV_E_CONV_BAD_DEST = -1340,
    ORV_E_CONV_NO_ENGINE = -1341,
    ORV_E_CONV_TOO_SMALL_UNCONV = -1342 /* destination too small and an unconvertible met */
};

/* ------------------------------------------------------------------------------------------ */
/* Library frame: memory and lock callbacks, version                                           */

ORV_API void ORV_CALL unimem_RegisterCallbacks(unimem_AllocFn allocFn, unimem_ReallocFn reallocFn,
                                               unimem_FreeFn freeFn);
ORV_API int32_t ORV_CALL unisem_RegisterCallbacks(unisem_CreateFn lockCreateFn,
                                                  unisem_DestroyFn lockDestroyFn,
                                                  unisem_LockFn lockFn, unisem_SpareFn lockSpareFn,
                                                  unisem_UnlockFn unlockFn);
ORV_API void ORV_CALL universn_GetLibVersion(uint16_t* major, uint16_t* minor);

/* UTF-16 string functions: code units, no allocation, no null arguments. */
ORV_API unichar* ORV_CALL unistrcpy(unichar* dst, const unichar* src);
ORV_API unichar* ORV_CALL unistrncpy(unichar* dst, const unichar* src, uint32_t n);
ORV_API unichar* ORV_CALL unistrncpynozip(unichar* dst, const unichar* src, uint32_t n);
ORV_API unichar* ORV_CALL unistrcat(unichar* dst, const unichar* src);
ORV_API unichar* ORV_CALL unistrncat(unichar* dst, const unichar* src, uint32_t n);
ORV_API int32_t ORV_CALL unistrcmp(const unichar* s1, const unichar* s2);
ORV_API int32_t ORV_CALL unistrncmp(const unichar* s1, const unichar* s2, uint32_t n);
ORV_API int32_t ORV_CALL unistrcmpscalar(const unichar* s1, const unichar* s2);
ORV_API int32_t ORV_CALL unistrncmpscalar(const unichar* s1, const unichar* s2, uint32_t n);
ORV_API unichar* ORV_CALL unistrchr(const unichar* s, uint32_t c);
ORV_API unichar* ORV_CALL unistrrchr(const unichar* s, uint32_t c);
ORV_API uint32_t ORV_CALL unistrspn(const unichar* s, const unichar* accept);
ORV_API uint32_t ORV_CALL unistrcspn(const unichar* s, const unichar* reject);
ORV_API unichar* ORV_CALL unistrpbrk(const unichar* s, const unichar* accept);
ORV_API unichar* ORV_CALL unistrstr(const unichar* haystack, const unichar* needle);
ORV_API uint32_t ORV_CALL unistrlen(const unichar* s);

/* Byte order: in-place reversal of one value. */
ORV_API void ORV_CALL i18nswap_SwapOneShort(void* value);
ORV_API void ORV_CALL i18nswap_SwapOneLong(void* value);

/* ------------------------------------------------------------------------------------------ */
/* Each family below is kept between its BEGIN and END lines.                                 */

/* --- BEGIN resource --- */
/* Resource location and the handle caches' state queries. */
ORV_API int32_t ORV_CALL i18nuni_RequestSetDefaults(I18nRequest* request);
ORV_API int32_t ORV_CALL unidebug_GetCvtCacheState(CacheState* state);
ORV_API int32_t ORV_CALL unidebug_GetSrtCacheState(CacheState* state);
ORV_API int32_t ORV_CALL unidebug_GetMsgCacheState(CacheState* state);
/* Cache clears: 1, ORV_E_LOCK_FAILED, or "still in use" (ORV_E_CONV_TABLES_IN_USE / ORV_E_IN_USE). */
ORV_API int32_t ORV_CALL uniconv_CvtCacheClear(void);
ORV_API int32_t ORV_CALL i18nuni_MsgCacheClear(void);
ORV_API int32_t ORV_CALL unisort_SrtCacheClear(void);
/* Plain 8-bit (ISO 8859-1) conversion; maxChars excludes the terminator. */
ORV_API int32_t ORV_CALL uniconv_ToASCII(uint8_t* dst, int32_t maxChars, const unichar* src);
ORV_API int32_t ORV_CALL uniconv_FromASCII(unichar* dst, int32_t maxChars, const uint8_t* src);
/* --- END resource --- */


/* --- BEGIN conv --- */
/* Character set conversion: handles, conversion operations, table files. Handles are owned by
 * the caller until uniconv_HandleFree. Sizes count the destination's own units, terminator
 * included. Results: ORV_OK or an ORV_E_* code. */
typedef int32_t (ORV_CALL *uniconv_CustomToSFn)(uint8_t* dst, int32_t dstSize, const unichar* src,
                                                int32_t* written, void* context);
typedef int32_t (ORV_CALL *uniconv_CustomFromSFn)(unichar* dst, int32_t dstSize, const uint8_t* src,
                                                  int32_t* written, void* context);
ORV_API int32_t ORV_CALL uniconv_HandleGetU(int32_t charsetId, I18nRequest* request,
                                            const unichar* userDir, const unichar* tableName,
                                            UniconvHandle** out);
ORV_API int32_t ORV_CALL uniconv_HandleGetR(int32_t charsetId, I18nRequest* request,
                                            UniconvHandle** out);
ORV_API int32_t ORV_CALL uniconv_HandleGet(int32_t charsetId, UniconvHandle** out);
ORV_API int32_t ORV_CALL uniconv_HandleGetCustom(int32_t charsetId, uniconv_CustomToSFn toS,
                                                 uniconv_CustomFromSFn fromS, void* context,
                                                 int32_t expansionFactor, UniconvHandle** out);
ORV_API int32_t ORV_CALL uniconv_HandleFree(UniconvHandle* handle);
ORV_API int32_t ORV_CALL uniconv_GetExpansionFactor(UniconvHandle* handle, int32_t* out);
ORV_API int32_t ORV_CALL uniconv_GetEncodingType(UniconvHandle* handle, int32_t* out);
ORV_API int32_t ORV_CALL uniconv_SetSubstituteChar(UniconvHandle* handle, uint8_t c);
ORV_API int32_t ORV_CALL uniconv_SetDBCSSubstituteChar(UniconvHandle* handle, uint16_t c);
ORV_API int32_t ORV_CALL uniconv_SetProperties(UniconvHandle* handle, uint8_t bits);
ORV_API int32_t ORV_CALL uniconv_unistrToS(UniconvHandle* handle, uint8_t* dst, int32_t dstSize,
                                           const unichar* src, int32_t* written);
ORV_API int32_t ORV_CALL uniconv_unistrFromS(UniconvHandle* handle, unichar* dst, int32_t dstSize,
                                             const uint8_t* src, int32_t* written);
ORV_API int32_t ORV_CALL uniconv_unistreamToS(UniconvHandle* handle, uint8_t* dst, int32_t dstSize,
                                              const unichar* src, const unichar** srcStop,
                                              int32_t* written);
ORV_API int32_t ORV_CALL uniconv_unistreamFromS(UniconvHandle* handle, unichar* dst,
                                                int32_t dstSize, const uint8_t* src,
                                                const uint8_t** srcStop, int32_t* written);
ORV_API int32_t ORV_CALL uniconv_unicodeToC(UniconvHandle* handle, uint8_t* out, uint32_t ch);
ORV_API int32_t ORV_CALL uniconv_unicodeFromC(UniconvHandle* handle, unichar* out, uint32_t c);
ORV_API int32_t ORV_CALL uniconv_ToPrintable(uint8_t* dst, int32_t dstSize, const unichar* src,
                                             int32_t escape);
ORV_API int32_t ORV_CALL uniconv_GetExpansion(int32_t fromId, int32_t toId, int32_t* out);
/* Reverses the numeric fields of a 128-byte table file header in place (its own inverse). */
ORV_API void ORV_CALL uniconv_ByteSwapHeader(uint8_t* header);

/* UTF-8 and UTF-32 transforms: counts, or -1 invalid, -2 too small, -3/-4 no successor,
 * -5 converted but an overlong UTF-8 form was met. */
ORV_API int32_t ORV_CALL uniutf8_unicodeToUTF8(uint8_t* out, unichar c);
ORV_API int32_t ORV_CALL uniutf8_unistrToUTF8(uint8_t* dst, int32_t dstSize, const unichar* src,
                                              const unichar** srcStop);
ORV_API int32_t ORV_CALL uniutf8_unistrNToUTF8(uint8_t* dst, int32_t dstSize, const unichar* src,
                                               uint32_t maxChars, const unichar** srcStop);
ORV_API int32_t ORV_CALL uniutf8_unicodeFromUTF8(unichar* out, const uint8_t* src);
ORV_API int32_t ORV_CALL uniutf8_unistrFromUTF8(unichar* dst, int32_t dstSize, const uint8_t* src,
                                                const uint8_t** srcStop);
ORV_API int32_t ORV_CALL uniutf8_unistrNFromUTF8(unichar* dst, int32_t dstSize, const uint8_t* src,
                                                 int32_t maxBytes, const uint8_t** srcStop);
ORV_API int32_t ORV_CALL uniutf8_synchUTF8(const uint8_t* p);
ORV_API int32_t ORV_CALL uniutf8_nextChar(uint8_t* dst, uint32_t dstSize, const uint8_t* src);
ORV_API int32_t ORV_CALL uniutf32_unicodeToUTF32(uint32_t* out, const unichar* src);
ORV_API int32_t ORV_CALL uniutf32_unistrToUTF32(uint32_t* dst, int32_t dstSize, const unichar* src,
                                                const unichar** srcStop);
ORV_API int32_t ORV_CALL uniutf32_unicodeFromUTF32(unichar* out, uint32_t cp);
ORV_API int32_t ORV_CALL uniutf32_unistrFromUTF32(unichar* dst, int32_t dstSize, const uint32_t* src,
                                                  const uint32_t** srcStop);
/* --- END conv --- */


/* --- BEGIN cset --- */
/* Character set names: 8-bit ASCII names to character set identifiers and back. */
ORV_API int32_t ORV_CALL unicset_GetIdFromName(const char* name, int32_t* id, int32_t* cls);
ORV_API int32_t ORV_CALL unicset_GetNameFromId(int32_t id, char* dst, int32_t dstSize);
/* --- END cset --- */


/* --- BEGIN fallback --- */
/* Fallback conversion: UTF-16 to readable ASCII (or Latin-1) approximations.
 * flags bit 0: Latin-1 target; bit 1: one base character; bits 1 and 2: base letters only. */
ORV_API int32_t ORV_CALL uniflbak_DataConvert(uint8_t* dst, int32_t dstSize, const unichar* src,
                                              uint32_t srcUnits, uint32_t flags);
ORV_API int32_t ORV_CALL uniflbak_Convert(uint8_t* dst, int32_t dstSize, const unichar* src,
                                          uint32_t flags);
/* --- END fallback --- */


/* --- BEGIN sort --- */
/* Collation: handles, character queries, comparison and sort keys. */
typedef struct CollationProps {
    uint32_t ignoreCase;
    uint32_t ignoreAccents;
    uint32_t upperFirst;
    uint32_t frenchSecondary;
    uint32_t noIgnorableOrder;
    uint32_t laterIgnorableHigher;
    uint32_t spaceSignificant;
} CollationProps;

ORV_API int32_t ORV_CALL unisort_HandleGetById(int32_t collationId, const I18nRequest* request,
                                               const unichar* dirName, const unichar* fileName,
                                               UnisortHandle** handle);
ORV_API int32_t ORV_CALL unisort_HandleFree(UnisortHandle* handle);
ORV_API int32_t ORV_CALL unisort_GetCollationProps(const UnisortHandle* handle,
                                                   CollationProps* props);
ORV_API int32_t ORV_CALL unisort_GetCollationID(const UnisortHandle* handle);
ORV_API void ORV_CALL unisort_ByteSwapHeader(uint8_t* header);
ORV_API int32_t ORV_CALL unisort_CharacterExpands(const UnisortHandle* handle, const unichar* p);
ORV_API int32_t ORV_CALL unisort_CharacterMayContract(const UnisortHandle* handle,
                                                      const unichar* p);
ORV_API int32_t ORV_CALL unisort_CharacterIsIgnorable(const UnisortHandle* handle,
                                                      const unichar* p);
ORV_API uint16_t ORV_CALL unicanon_GetWeight(const unichar* marks, int32_t n, unichar* result);
ORV_API int32_t ORV_CALL unisort_DataCompare(const UnisortHandle* handle, const unichar* s1,
                                             int32_t length1, const unichar* s2, int32_t length2);
ORV_API int32_t ORV_CALL unisort_StringCompare(const UnisortHandle* handle, const unichar* s1,
                                               const unichar* s2);
ORV_API int32_t ORV_CALL unisort_DataPrefix(const UnisortHandle* handle, const unichar* data,
                                            int32_t dataLength, const unichar* prefix,
                                            int32_t prefixLength);
ORV_API int32_t ORV_CALL unisort_SortkeySize(const UnisortHandle* handle, const unichar* str,
                                             int32_t* size);
ORV_API int32_t ORV_CALL unisort_SortkeyConstruct(const UnisortHandle* handle, const unichar* str,
                                                  uint32_t* key, int32_t capacity,
                                                  int32_t* length);
ORV_API int32_t ORV_CALL unisort_SortkeyCompare(const UnisortHandle* handle, const uint32_t* key1,
                                                int32_t length1, const uint32_t* key2,
                                                int32_t length2);
ORV_API int32_t ORV_CALL unisort_SortkeyElmtCompare(const UnisortHandle* handle, uint32_t e1,
                                                    uint32_t e2);
ORV_API uint32_t ORV_CALL unisort_HashkeyConstruct(const UnisortHandle* handle, const unichar* str,
                                                   int32_t length);
ORV_API int32_t ORV_CALL unisort_GroupSortkeyConstruct(const UnisortHandle* handle,
                                                       const unichar* str, uint16_t* key,
                                                       int32_t capacity, int32_t* length);
/* --- END sort --- */


/* --- BEGIN ctype --- */
/* Character properties: the 32-bit property word of a character and tests on it. The unichar forms
 * see the basic plane only; the pointer forms read a surrogate pair as one character. */
ORV_API uint32_t ORV_CALL unictype_GetProperty(unichar c);
ORV_API uint32_t ORV_CALL unictype_UTF16GetProperty(const unichar* p);
ORV_API int32_t ORV_CALL unictype_GetBidiProperty(unichar c);
ORV_API int32_t ORV_CALL unictype_UTF16GetBidiProperty(const unichar* p);
ORV_API int32_t ORV_CALL unictype_HasProperty(const unichar* p, uint32_t mask);
ORV_API int32_t ORV_CALL unictype_HasBidiProperty(const unichar* p, int32_t bidi);
ORV_API int32_t ORV_CALL unictype_HasSQLProperty(const unichar* p, int32_t which);
ORV_API int32_t ORV_CALL unictype_IsZeroWidth(unichar c);
ORV_API int32_t ORV_CALL unictype_IsSpace(unichar c);
ORV_API int32_t ORV_CALL unictype_IsWhiteSpace(unichar c);
ORV_API int32_t ORV_CALL unictype_IsISOControl(unichar c);
ORV_API int32_t ORV_CALL unictype_IsAlphabetic(unichar c);
ORV_API int32_t ORV_CALL unictype_IsIdeographic(unichar c);
ORV_API int32_t ORV_CALL unictype_IsComposite(unichar c);
ORV_API int32_t ORV_CALL unictype_IsNumeric(unichar c);
ORV_API int32_t ORV_CALL unictype_IsDecimalDigit(unichar c);
ORV_API int32_t ORV_CALL unictype_IsExtender(unichar c);
ORV_API int32_t ORV_CALL unictype_IsHexDigit(unichar c);
ORV_API int32_t ORV_CALL unictype_IsPaired(unichar c);
ORV_API int32_t ORV_CALL unictype_IsLeftOfPair(unichar c);
ORV_API int32_t ORV_CALL unictype_IsDash(unichar c);
ORV_API int32_t ORV_CALL unictype_IsHyphen(unichar c);
ORV_API int32_t ORV_CALL unictype_IsPunctuation(unichar c);
ORV_API int32_t ORV_CALL unictype_IsQuote(unichar c);
ORV_API int32_t ORV_CALL unictype_IsTerminal(unichar c);
ORV_API int32_t ORV_CALL unictype_IsCurrency(unichar c);
ORV_API int32_t ORV_CALL unictype_IsDiacritic(unichar c);
ORV_API int32_t ORV_CALL unictype_IsComposing(unichar c);
ORV_API int32_t ORV_CALL unictype_IsNonBreak(unichar c);
ORV_API int32_t ORV_CALL unictype_IsDelimiter(unichar c);
ORV_API int32_t ORV_CALL unictype_IsSQLIDStart(unichar c);
ORV_API int32_t ORV_CALL unictype_IsSQLIDPart(unichar c);
ORV_API int32_t ORV_CALL unictype_IsAlphaOrDigit(unichar c);
ORV_API int32_t ORV_CALL unictype_IsAlphaOrDiacritic(unichar c);
ORV_API int32_t ORV_CALL unictype_IsAlphaOrApostrophe(unichar c);
/* Code units at the start of s whose characters share a flag with mask (Span) or do not (CSpan). */
ORV_API uint32_t ORV_CALL unictype_Span(const unichar* s, uint32_t mask);
ORV_API uint32_t ORV_CALL unictype_CSpan(const unichar* s, uint32_t mask);

/* Case mapping and folding: one-to-one, so the string forms work in place and keep the length. */
ORV_API unichar ORV_CALL unictfrm_ToUpper(unichar c);
ORV_API unichar ORV_CALL unictfrm_ToLower(unichar c);
ORV_API void ORV_CALL unictfrm_StrToUpper(unichar* s);
ORV_API void ORV_CALL unictfrm_StrToLower(unichar* s);
ORV_API int32_t ORV_CALL unictfrm_IsUpper(unichar c);
ORV_API int32_t ORV_CALL unictfrm_IsLower(unichar c);
ORV_API int32_t ORV_CALL unictfrm_IsTitle(unichar c);
ORV_API int32_t ORV_CALL unictfrm_UTF16IsUpper(const unichar* p);
ORV_API int32_t ORV_CALL unictfrm_UTF16IsLower(const unichar* p);
ORV_API int32_t ORV_CALL unictfrm_UTF16IsTitle(const unichar* p);
ORV_API unichar ORV_CALL unictfrm_FoldASCII(unichar c);
ORV_API void ORV_CALL unictfrm_StrFoldASCII(unichar* s);
ORV_API unichar ORV_CALL unictfrm_FoldCZone(unichar c);
ORV_API void ORV_CALL unictfrm_StrFoldCZone(unichar* s);

/* Numeric values (-1: none; -2 from the int forms: not an integer, see the float forms), digit
 * strings in radixes 2..16, and Soundex codes. */
ORV_API int32_t ORV_CALL unictfrm_ToIntValue(unichar c);
ORV_API int32_t ORV_CALL unictfrm_UTF16ToIntValue(const unichar* p);
ORV_API int32_t ORV_CALL unictfrm_ToHexValue(unichar c);
ORV_API int32_t ORV_CALL unictfrm_UTF16ToHexValue(const unichar* p);
ORV_API double ORV_CALL unictfrm_ToFloatValue(unichar c);
ORV_API double ORV_CALL unictfrm_UTF16ToFloatValue(const unichar* p);
ORV_API int32_t ORV_CALL unictfrm_StrToInt(uint32_t* out, const unichar* s, int32_t radix);
ORV_API int32_t ORV_CALL unictfrm_IntToStr(unichar* buf, int32_t bufLen, uint32_t value, int32_t radix,
                                           uint32_t width);
ORV_API int32_t ORV_CALL unictfrm_Soundex(char* out, int32_t outLen, const unichar* s, uint32_t variant);
/* --- END ctype --- */


/* --- BEGIN normalize --- */
/* Normalization forms of unictfrm_Normalize and unictfrm_DataNormalize. */
#define UNICTFRM_NFC 1
#define UNICTFRM_NFD 2
#define UNICTFRM_NFKC 3
#define UNICTFRM_NFKD 4

/* Normalizes the terminated src into dst (dstSize units, terminator included) and terminates the
 * result. *outLength gets the units stored; on ORV_E_BUFFER_TOO_SMALL *srcStop tells where the
 * source stopped. Returns ORV_OK, ORV_E_BUFFER_TOO_SMALL or ORV_E_BAD_VARIANT (form not 1..4). */
ORV_API int32_t ORV_CALL unictfrm_Normalize(unichar* dst, int32_t dstSize, const unichar* src,
                                            int32_t* outLength, const unichar** srcStop, int32_t form);
/* The same for srcLength units; the output is not terminated and NUL units are dropped. */
ORV_API int32_t ORV_CALL unictfrm_DataNormalize(unichar* dst, int32_t dstSize, const unichar* src,
                                                int32_t srcLength, int32_t* outLength,
                                                const unichar** srcStop, int32_t form);
/* Canonical combining class of the character at p (a surrogate pair counts as one); 0 for an
 * unpaired surrogate. */
ORV_API int32_t ORV_CALL unictfrm_GetCombiningClass(const unichar* p);
/* 1 when the text is certainly in form C, 0 when it may not be. */
ORV_API int32_t ORV_CALL unictfrm_IsFormC(const unichar* s);
ORV_API int32_t ORV_CALL unictfrm_IsFormCData(const unichar* s, int32_t length);
/* --- END normalize --- */


/* --- BEGIN arabic --- */
/* Arabic shaping. *written gets the units stored (no terminator). ORV_E_BUFFER_TOO_SMALL also
 * when the result filled dst exactly. The unistr forms terminate dst. */
/* Logical Arabic text to positional presentation forms; ZWJ and ZWNJ are consumed. */
ORV_API int32_t ORV_CALL uniarbsn_DataToPosShape(unichar* dst, int32_t dstSize, const unichar* src,
                                                 int32_t srcUnits, int32_t* written);
ORV_API int32_t ORV_CALL uniarbsn_ToPosShape(unichar* dst, int32_t dstSize, const unichar* src,
                                             int32_t* written);
/* Presentation forms to base letters, with ZWJ/ZWNJ where needed to keep the shapes. */
ORV_API int32_t ORV_CALL uniarbsn_DataToBaseForm(unichar* dst, int32_t dstSize, const unichar* src,
                                                 int32_t srcUnits, int32_t* written);
ORV_API int32_t ORV_CALL uniarbsn_ToBaseForm(unichar* dst, int32_t dstSize, const unichar* src,
                                             int32_t* written);
/* --- END arabic --- */


/* --- BEGIN i18n --- */
/* Localization files (.lcu): keys with string values, optionally grouped in named sections. */

/* Caller's record for the key iteration; the position itself is kept in the handle. */
typedef struct KeyIterRecord {
    const unichar* section; /* in: section name, used when bySection is not 0 */
    unichar* keyBuf;        /* in: receives the key name */
    unichar* valueBuf;      /* in: receives the value */
    int32_t reserved;
    int32_t keyBufLen;      /* in: size of keyBuf in units */
    int32_t valueBufLen;    /* in: size of valueBuf in units */
    int32_t bySection;      /* in: 0 all keys, else only keys of section */
    int32_t status;         /* out: status of the last fill (1, -467 or -468) */
    int32_t needed;         /* out: 0 after a fill, else the missing units of the short buffer */
} KeyIterRecord;

/* Handles and files. mode: 0 read (shared), 1 update, 2 rewrite, 3 existence test. */
ORV_API int32_t ORV_CALL i18nuni_HandleGet(const unichar* firstName, const unichar* dirName,
                                           const unichar* fileName, const I18nRequest* request,
                                           I18nuniHandle** out);
ORV_API int32_t ORV_CALL i18nuni_HandleFree(I18nuniHandle* handle);
ORV_API int32_t ORV_CALL i18nuni_FileOpen(I18nuniHandle* handle, int32_t mode);
ORV_API int32_t ORV_CALL i18nuni_FileClose(I18nuniHandle* handle);
ORV_API int32_t ORV_CALL i18nuni_FileCreate(I18nuniHandle* handle, int32_t overwrite,
                                            const char* creator);

/* Header settings of an open file. */
ORV_API int32_t ORV_CALL i18nuni_GetVersion(I18nuniHandle* handle, uint16_t* out);
ORV_API int32_t ORV_CALL i18nuni_GetStoreType(I18nuniHandle* handle, uint16_t* out);
ORV_API int32_t ORV_CALL i18nuni_SetStoreType(I18nuniHandle* handle, uint16_t value);
ORV_API int32_t ORV_CALL i18nuni_GetListSeparator(I18nuniHandle* handle, unichar* out);
ORV_API int32_t ORV_CALL i18nuni_SetListSeparator(I18nuniHandle* handle, unichar value);
ORV_API int32_t ORV_CALL i18nuni_GetEscape(I18nuniHandle* handle, unichar* out);
ORV_API int32_t ORV_CALL i18nuni_SetEscape(I18nuniHandle* handle, unichar value);
ORV_API int32_t ORV_CALL i18nuni_GetModuleId(I18nuniHandle* handle, uint32_t* out);
ORV_API int32_t ORV_CALL i18nuni_SetModuleId(I18nuniHandle* handle, uint32_t value);

/* Lookup. Key numbers are key names of 8 upper-case hexadecimal digits. */
ORV_API int32_t ORV_CALL i18nuni_LookupByKey(I18nuniHandle* handle, const unichar* key,
                                             unichar* valueBuf, int32_t bufLen);
ORV_API int32_t ORV_CALL i18nuni_LookupByKeyNum(I18nuniHandle* handle, uint32_t keyNum,
                                                unichar* valueBuf, int32_t bufLen);
ORV_API int32_t ORV_CALL i18nuni_LookupBySection(I18nuniHandle* handle, const unichar* section,
                                                 const unichar* key, unichar* valueBuf,
                                                 int32_t bufLen);
ORV_API int32_t ORV_CALL i18nuni_LookupByKeyImmed(const unichar* firstName, const unichar* dirName,
                                                  const unichar* fileName, const unichar* key,
                                                  unichar* valueBuf, int32_t bufLen);
ORV_API int32_t ORV_CALL i18nuni_LookupByKeyNumImmed(const unichar* firstName,
                                                     const unichar* dirName,
                                                     const unichar* fileName, uint32_t keyNum,
                                                     unichar* valueBuf, int32_t bufLen);
ORV_API int32_t ORV_CALL i18nuni_LookupBySectionImmed(const unichar* firstName,
                                                      const unichar* dirName,
                                                      const unichar* fileName,
                                                      const unichar* section, const unichar* key,
                                                      unichar* valueBuf, int32_t bufLen);
ORV_API int32_t ORV_CALL i18nuni_StrLenByKey(I18nuniHandle* handle, const unichar* key,
                                             uint32_t* len);
ORV_API int32_t ORV_CALL i18nuni_StrLenByKeyNum(I18nuniHandle* handle, uint32_t keyNum,
                                                uint32_t* len);
ORV_API int32_t ORV_CALL i18nuni_StrLenBySection(I18nuniHandle* handle, const unichar* section,
                                                 const unichar* key, uint32_t* len);
ORV_API int32_t ORV_CALL i18nuni_GetFirstKey(I18nuniHandle* handle, KeyIterRecord* rec);
ORV_API int32_t ORV_CALL i18nuni_GetLastKey(I18nuniHandle* handle, KeyIterRecord* rec);
ORV_API int32_t ORV_CALL i18nuni_GetNextKey(I18nuniHandle* handle, KeyIterRecord* rec);
ORV_API int32_t ORV_CALL i18nuni_ConvertKeyNumToStr(uint32_t keyNum, unichar* buf, int32_t bufLen);

/* Editing (files attached for update). */
ORV_API int32_t ORV_CALL i18nuni_AddKey(I18nuniHandle* handle, const unichar* key,
                                        const unichar* value);
ORV_API int32_t ORV_CALL i18nuni_AddKeyNum(I18nuniHandle* handle, uint32_t keyNum,
                                           const unichar* value);
ORV_API int32_t ORV_CALL i18nuni_UpdateKey(I18nuniHandle* handle, const unichar* key,
                                           const unichar* value);
ORV_API int32_t ORV_CALL i18nuni_UpdateKeyNum(I18nuniHandle* handle, uint32_t keyNum,
                                              const unichar* value);
ORV_API int32_t ORV_CALL i18nuni_DeleteKey(I18nuniHandle* handle, const unichar* key);
ORV_API int32_t ORV_CALL i18nuni_DeleteKeyNum(I18nuniHandle* handle, uint32_t keyNum);
ORV_API int32_t ORV_CALL i18nuni_AddSection(I18nuniHandle* handle, const unichar* section);
ORV_API int32_t ORV_CALL i18nuni_UpdateSection(I18nuniHandle* handle, const unichar* section,
                                               const unichar* newName);
ORV_API int32_t ORV_CALL i18nuni_DeleteSection(I18nuniHandle* handle, const unichar* section);
ORV_API int32_t ORV_CALL i18nuni_AddKeyBySection(I18nuniHandle* handle, const unichar* section,
                                                 const unichar* key, const unichar* value);
ORV_API int32_t ORV_CALL i18nuni_UpdateKeyBySection(I18nuniHandle* handle,
                                                    const unichar* section, const unichar* key,
                                                    const unichar* value);
ORV_API int32_t ORV_CALL i18nuni_DeleteKeyBySection(I18nuniHandle* handle,
                                                    const unichar* section, const unichar* key);
/* --- END i18n --- */


/* --- BEGIN compose --- */
/* Message arguments (at most nine, caller-owned strings) and composition of %1..%9 formats. */
#define I18NARGS_MAGIC 0xBEEFBEEFu
#define I18NARGS_MAX 9
typedef struct I18nArgs {
    uint32_t magic;                     /* I18NARGS_MAGIC once initialised */
    int32_t last;                       /* index of the last argument from 0; -1 when empty */
    const unichar* args[I18NARGS_MAX];  /* argument i (1..9) is args[i - 1] */
} I18nArgs;

ORV_API int32_t ORV_CALL i18nargs_init(I18nArgs* list);
ORV_API int32_t ORV_CALL i18nargs_add_arg(I18nArgs* list, const unichar* arg);
ORV_API int32_t ORV_CALL i18nargs_arg_count(I18nArgs* list);
ORV_API const unichar* ORV_CALL i18nargs_get_arg(I18nArgs* list, int32_t position);
ORV_API int32_t ORV_CALL i18nargs_replace_arg(I18nArgs* list, int32_t position, const unichar* arg);
ORV_API int32_t ORV_CALL i18nargs_delete_arg(I18nArgs* list, int32_t position);
ORV_API void ORV_CALL i18nargs_list_args(I18nArgs* list);
ORV_API int32_t ORV_CALL i18nstrb_Compose(unichar* out, uint32_t outLen, const unichar* format,
                                          const I18nArgs* list);
/* --- END compose --- */


/* --- BEGIN lang --- */
/* Language identifiers: number to ISO locale name or product language name, and back. */
ORV_API int32_t ORV_CALL unilang_GetLangIdFromISO(const char* name);
ORV_API int32_t ORV_CALL unilang_GetLangIdFromOrvane(const char* name);
ORV_API const char* ORV_CALL unilang_GetISONameFromLangID(int32_t id);
ORV_API const char* ORV_CALL unilang_GetOrvaneNameFromLangID(int32_t id);
/* --- END lang --- */


/* --- BEGIN compress --- */
/* Compact compression: runs of one 256-block packed two low bytes per unit, 0xFFFF as marker. */
ORV_API int32_t ORV_CALL unicmprs_strCompress(unichar* dst, int32_t dstSize, const unichar* src,
                                              const unichar** errPos);
ORV_API uint32_t ORV_CALL unicmprs_strCompressInPlace(unichar* src, unichar** errPos);
ORV_API int32_t ORV_CALL unicmprs_strExpand(unichar* dst, int32_t dstSize, const unichar* src,
                                            const unichar** errPos);
ORV_API int32_t ORV_CALL unicmprs_strLength(const unichar* src);
ORV_API int32_t ORV_CALL unicmprs_strIsCompressed(const unichar* src);

/* RCSU: byte stream with one movable 128-unit window, quotes and a two-byte Unicode mode. */
ORV_API int32_t ORV_CALL unircsu_dataCompress(uint8_t* dst, int32_t dstSize, const unichar* src,
                                              int32_t srcLen, const unichar** errPos);
ORV_API int32_t ORV_CALL unircsu_strCompress(uint8_t* dst, int32_t dstSize, const unichar* src,
                                             const unichar** errPos);
ORV_API int32_t ORV_CALL unircsu_dataExpand(unichar* dst, int32_t dstSize, const uint8_t* src,
                                            int32_t srcLen, const uint8_t** errPos);
ORV_API int32_t ORV_CALL unircsu_strExpand(unichar* dst, int32_t dstSize, const uint8_t* src,
                                           const uint8_t** errPos);
ORV_API int32_t ORV_CALL unircsu_strLength(const uint8_t* src);
/* --- END compress --- */

#endif /* ORVUNIC_H */
