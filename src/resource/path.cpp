// Resource location: the installation root, full paths of resource files, and the directories
// of new localization files.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <initializer_list>

#include "resource.h"

namespace orv {
namespace {

// Platform layer: the file functions the library was designed around.
int _stat64i32(const char* path, struct stat* st) { return stat(path, st); }
int _mkdir(const char* path) { return mkdir(path, 0777); }

const unichar kDefaultRoot[] = {u'.', kPathSeparator, 0};
const unichar* const kLocales = UL(u"locales");
const unichar* const kCharsets = UL(u"charsets");
const unichar* const kCollate = UL(u"collate");
const unichar* const kUnicode = UL(u"unicode");
const unichar* const kExtensions[] = {UL(u".lcu"), UL(u".uct"), UL(u".ust")};

// A name joined into a path must stay one component: no separator, and not "..".
bool HasSeparator(const unichar* s) {
    for (; *s; ++s)
        if (*s == kPathSeparator) return true;
    return false;
}
bool IsSingleComponent(const unichar* s) {
    if (HasSeparator(s)) return false;
    return !(s[0] == u'.' && s[1] == u'.' && s[2] == 0);
}

// Appends src at *len; the caller has checked that it fits.
void Append(unichar* path, int32_t& len, const unichar* src) {
    while (*src) path[len++] = *src++;
    path[len] = 0;
}
void AppendSeparator(unichar* path, int32_t& len) {
    path[len++] = kPathSeparator;
    path[len] = 0;
}

}  // namespace

int32_t i18nuni_GetRoot(unichar* buffer, int32_t maxUnits) {
    const char* value = std::getenv("ORVTEST");
    if (!value) value = std::getenv("ORVANE");
    if (!value) {
        // The default root is taken without further checks, but only into a buffer it fits.
        if (int32_t(unistrlen(kDefaultRoot)) >= maxUnits) return ORV_E_BAD_DIRECTORY;
        unistrcpy(buffer, kDefaultRoot);
        return ORV_OK;
    }
    if (maxUnits < 1) return ORV_E_BAD_DIRECTORY;
    int32_t n = 0;
    while (value[n] != 0) {
        if (n + 1 >= maxUnits) return ORV_E_BAD_DIRECTORY;
        buffer[n] = static_cast<unsigned char>(value[n]);
        ++n;
    }
    buffer[n] = 0;
    // Upper-casing a unit of 0..255 yields A..Z only for a..z, so ASCII folding is exact here.
    unichar first = buffer[0];
    if (first >= u'a' && first <= u'z') first = unichar(first - 0x20);
    const bool drive = first >= u'A' && first <= u'Z' && buffer[1] == u':';
    if (drive || buffer[0] == kPathSeparator || buffer[0] == u'.') return ORV_OK;
    return ORV_E_BAD_DIRECTORY;
}

namespace {

// Writes the directory part of a resource path (the rules of every resource path of the library)
// and sets len to its length: 1, -481, or -478 when not even the directory leaves room. For a
// localization file of the installation tree, FIRST and then SECOND are appended only when
// given, so that the locale directories are built by the same rules.
int32_t BuildDirectory(unichar* path, int32_t maxUnits, int32_t storeType, int32_t kind,
                       const unichar* dirName, const unichar* firstName, int32_t& len) {
    len = 0;
    path[0] = 0;
    if (storeType == 2) {
        // The caller's own directory is taken as it is: naming it is the point of this store type.
        if (int32_t(unistrlen(dirName)) >= maxUnits) return ORV_E_BAD_DIRECTORY;
        Append(path, len, dirName);
        return ORV_OK;
    }
    if (storeType == 1) {
        // No name could follow "." in a buffer this small.
        if (maxUnits < 2) return ORV_E_BAD_RESOURCE_NAME;
        Append(path, len, UL(u"."));
        return ORV_OK;
    }
    int32_t rc = i18nuni_GetRoot(path, maxUnits);
    if (rc != ORV_OK) return rc;
    len = int32_t(unistrlen(path));
    if (kind != kResourceLocalization) {
        if (len + 17 >= maxUnits) return ORV_E_BAD_DIRECTORY;
        AppendSeparator(path, len);
        Append(path, len, kind == kResourceConversion ? kCharsets : kCollate);
        AppendSeparator(path, len);
        Append(path, len, kUnicode);
        return ORV_OK;
    }
    if (len + 16 >= maxUnits) return ORV_E_BAD_DIRECTORY;
    AppendSeparator(path, len);
    Append(path, len, kLocales);
    AppendSeparator(path, len);
    Append(path, len, kUnicode);
    for (const unichar* part : {firstName, dirName}) {
        if (!part) break;
        if (!IsSingleComponent(part)) return ORV_E_BAD_DIRECTORY;
        if (len + int32_t(unistrlen(part)) + 2 >= maxUnits) return ORV_E_BAD_DIRECTORY;
        AppendSeparator(path, len);
        Append(path, len, part);
    }
    return ORV_OK;
}

}  // namespace

int32_t i18nuni_BuildResourcePath(unichar* path, int32_t maxUnits, int32_t storeType, int32_t kind,
                                  const unichar* name, const unichar* dirName,
                                  const unichar* firstName) {
    if (!name) return ORV_E_BAD_RESOURCE_NAME;
    if (!path || maxUnits < 1) return ORV_E_BAD_ARGUMENT;
    switch (storeType) {
        case 0:
            if (kind == kResourceLocalization && (!dirName || !firstName)) return ORV_E_BAD_DIRECTORY;
            break;
        case 1:
            break;
        case 2:
            if (!dirName) return ORV_E_BAD_DIRECTORY;
            break;
        default:
            return ORV_E_BAD_DIRECTORY;
    }
    if (kind < 0 || kind > 2) return ORV_E_BAD_ARGUMENT;

    int32_t len = 0;
    int32_t rc = BuildDirectory(path, maxUnits, storeType, kind, dirName, firstName, len);
    if (rc != ORV_OK) return rc;
    if (len + int32_t(unistrlen(name)) + 5 >= maxUnits) return ORV_E_BAD_RESOURCE_NAME;
    if (!IsSingleComponent(name)) return ORV_E_BAD_RESOURCE_NAME;
    AppendSeparator(path, len);
    Append(path, len, name);
    Append(path, len, kExtensions[kind]);
    return ORV_OK;
}

bool NarrowPath(const unichar* path, char (&out)[kPathUnits]) {
    return uniconv_ToASCII(reinterpret_cast<uint8_t*>(out), kPathUnits - 1, path) == ORV_OK;
}

namespace {

// Builds ROOT/locales, ROOT/locales/unicode, .../F or .../F/S (depth 1..4) as an 8-bit path, by
// the rules of every resource path; ROOT/locales is ROOT/locales/unicode without its last part.
bool LocaleDir(int depth, const unichar* first, const unichar* second, char (&out)[kPathUnits]) {
    unichar path[kPathUnits];
    int32_t len = 0;
    if (BuildDirectory(path, kPathUnits, 0, kResourceLocalization, depth >= 4 ? second : nullptr,
                       depth >= 3 ? first : nullptr, len) != ORV_OK)
        return false;
    if (depth == 1) path[len - int32_t(unistrlen(kUnicode)) - 1] = 0;
    return NarrowPath(path, out);
}

bool DirExists(const char* path) {
    struct stat st;
    return _stat64i32(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory that another caller created meanwhile is as good as one made here.
bool MakeDir(const char* path) { return _mkdir(path) == 0 || DirExists(path); }

}  // namespace

int32_t i18nuni_MakeLocaleDirs(const unichar* firstName, const unichar* secondName) {
    if (!firstName || !secondName) return ORV_E_BAD_DIRECTORY;
    char path[kPathUnits];
    // A path that cannot be built counts as missing; the build below then reports it.
    if (LocaleDir(4, firstName, secondName, path) && DirExists(path)) return ORV_OK;
    if (!(LocaleDir(3, firstName, secondName, path) && DirExists(path))) {
        for (int depth = 1; depth <= 2; ++depth) {
            if (!LocaleDir(depth, firstName, secondName, path)) return ORV_E_BAD_DIRECTORY;
            if (!DirExists(path) && !MakeDir(path)) return ORV_E_CANNOT_MAKE_DIR;
        }
        if (!LocaleDir(3, firstName, secondName, path)) return ORV_E_BAD_DIRECTORY;
        if (!MakeDir(path)) return ORV_E_CANNOT_MAKE_DIR;
    }
    if (!LocaleDir(4, firstName, secondName, path)) return ORV_E_BAD_DIRECTORY;
    if (!MakeDir(path)) return ORV_E_CANNOT_MAKE_DIR;
    return ORV_OK;
}

}  // namespace orv

ORV_API int32_t i18nuni_RequestSetDefaults(I18nRequest* request) {
    if (!request) return ORV_E_NULL_REQUEST;
    request->requestKey1 = 1;
    request->requestKey2 = 0;
    request->storeType = 0;
    return ORV_OK;
}
