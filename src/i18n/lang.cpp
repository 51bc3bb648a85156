// Language identifiers: the fixed table of numbers, ISO locale names and product language names.
#include <cstring>

#include "frame/frame.h"

namespace {

struct LangRow {
    int32_t id;
    const char* iso;
    const char* product;
};

// Stored exactly as published, "da_DA" and the shortened product names included; the end row
// (identifier 0) stops every scan.
constexpr LangRow kLanguages[] = {
    {1, "en_US", "english"},   {14, "en_GB", "engluk"},   {2, "fr_FR", "french"},
    {3, "de_DE", "german"},    {4, "es_ES", "spanish"},   {5, "ja_JP", "japanese"},
    {6, "pt_PT", "portuges"},  {7, "it_IT", "italian"},   {8, "da_DA", "danish"},
    {9, "no_NO", "norweg"},    {10, "sv_SE", "swedish"},  {11, "de_CH", "swiss"},
    {12, "zh_CN", "simpchin"}, {13, "zh_TW", "tradchin"}, {15, "ko_KR", "korean"},
    {16, "el_GR", "greek"},    {17, "ru_RU", "russian"},  {18, "hu_HU", "magyar"},
    {19, "tr_TR", "turkish"},  {0, "", ""},
};

template <const char* LangRow::*Field>
int32_t IdOf(const char* name) {
    if (!name) return 0;
    for (const LangRow* r = kLanguages; r->id != 0; ++r)
        if (std::strcmp(r->*Field, name) == 0) return r->id;
    return 0;
}

template <const char* LangRow::*Field>
const char* NameOf(int32_t id) {
    const LangRow* r = kLanguages;
    while (r->id != 0 && r->id != id) ++r;
    return r->*Field;  // the end row holds the empty names
}

}  // namespace

ORV_API int32_t unilang_GetLangIdFromISO(const char* name) { return IdOf<&LangRow::iso>(name); }
ORV_API int32_t unilang_GetLangIdFromOrvane(const char* name) { return IdOf<&LangRow::product>(name); }
ORV_API const char* unilang_GetISONameFromLangID(int32_t id) { return NameOf<&LangRow::iso>(id); }
ORV_API const char* unilang_GetOrvaneNameFromLangID(int32_t id) { return NameOf<&LangRow::product>(id); }
