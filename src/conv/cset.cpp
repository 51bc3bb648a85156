// Character set names: the fixed name table, and the rules for cp/ibm/windows- code page names
// and for the 8859-1 name, in both directions.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "frame/frame.h"

namespace {

struct NameRow {
    int32_t id;
    int32_t cls;
    const char* name;
};

// Searched from the top: the first matching row wins in both directions.
constexpr NameRow kNames[] = {
    {0, 1, "ansi_x3.4-1968"},   {-1, 0, "iso-10646-ucs-2"}, {-1, 4, "utf-8"},
    {-1, 8, "utf-16"},          {-1, 8, "utf-16be"},        {-1, 8, "utf-16le"},
    {1, 1, "iso_8859-1:1987"},  {-3, 1, "iso_8859-2:1987"}, {-3, 1, "iso_8859-3:1988"},
    {-3, 1, "iso_8859-4:1988"}, {-3, 1, "iso_8859-5:1988"}, {-3, 1, "iso_8859-6:1987"},
    {-3, 1, "iso_8859-7:1987"}, {-3, 1, "iso_8859-8:1988"}, {-3, 1, "iso_8859-9:1989"},
    {2, 1, "cp850"},            {3, 1, "cp437"},            {4, 1, "hp-roman8"},
    {5, 1, "macintosh"},        {6, 2, "shift_jis"},        {7, 2, "euc-jp"},
    {11, 2, "windows-31j"},     {10, 2, "gb2312"},
};

constexpr size_t kMaxName = 39;

// Names are ASCII: only A..Z fold, whatever locale the host process has set (a Turkish locale
// would turn 'I' into something other than 'i').
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

// Up to six decimal digits, stopping at the first other byte; no digit reads as 0.
int32_t ReadNumber(const char* p) {
    int32_t n = 0;
    for (int i = 0; i < 6 && p[i] >= '0' && p[i] <= '9'; ++i) n = n * 10 + (p[i] - '0');
    return n;
}

}  // namespace

ORV_API int32_t unicset_GetIdFromName(const char* name, int32_t* id, int32_t* cls) {
    if (!name) return ORV_E_CONV_NO_CONVERTER;
    char low[kMaxName + 1];
    size_t len = 0;
    for (; name[len] != 0; ++len) {
        if (len == kMaxName) return ORV_E_CONV_NO_CONVERTER;
        low[len] = FoldAscii(name[len]);
    }
    low[len] = 0;

    for (const NameRow& row : kNames)
        if (std::strcmp(low, row.name) == 0) {
            *id = row.id;
            *cls = row.cls;
            return ORV_OK;
        }

    const char* digits = nullptr;
    for (const char* prefix : {"cp", "ibm", "windows-"}) {
        const size_t n = std::strlen(prefix);
        if (std::strncmp(low, prefix, n) == 0) {
            digits = low + n;
            break;
        }
    }
    if (digits) {
        const int32_t n = ReadNumber(digits);
        if (n < 37 || n > 9999) return ORV_E_CONV_NO_CONVERTER;
        *id = n == 437 ? 3 : n == 850 ? 2 : n;
        *cls = n == 437 || n == 850 ? 1 : -1;
        return ORV_OK;
    }
    const char* part = std::strstr(low, "8859-");
    if (part && ReadNumber(part + 5) == 1) {
        *id = 1;
        *cls = 1;
        return ORV_OK;
    }
    return ORV_E_CONV_NO_CONVERTER;
}

ORV_API int32_t unicset_GetNameFromId(int32_t id, char* dst, int32_t dstSize) {
    for (const NameRow& row : kNames)
        if (row.id == id) {
            const size_t len = std::strlen(row.name);
            if (dstSize < 0 || len >= size_t(dstSize)) return ORV_E_CONV_TOO_SMALL;
            std::memcpy(dst, row.name, len + 1);
            return ORV_OK;
        }
    const char* format;
    int32_t need;
    if (id < 37 || id >= 2000) return ORV_E_CONV_NO_CONVERTER;
    if (id <= 999) {
        format = "cp%03d";
        need = 6;
    } else if (id <= 1199) {
        format = "cp%d";
        need = 7;
    } else {
        format = "windows-%d";
        need = 13;
    }
    if (dstSize < need) return ORV_E_CONV_TOO_SMALL;
    std::snprintf(dst, size_t(need), format, int(id));
    return ORV_OK;
}
