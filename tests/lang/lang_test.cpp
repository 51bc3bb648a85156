// Language identifiers: the table in both directions, exact case-sensitive names, the end row.
#include <gtest/gtest.h>

#include "orvunic.h"

namespace {

struct Row {
    int32_t id;
    const char* iso;
    const char* product;
};
// The ids run from 1 to 19 without a gap, though not in order; a new id 20 would also have to
// leave the unknown ids tested below. Spellings such as "portuges" and "da_DA" are matched
// exactly, so tidying them here breaks the test.
const Row kRows[] = {
    {1, "en_US", "english"},   {14, "en_GB", "engluk"},   {2, "fr_FR", "french"},
    {3, "de_DE", "german"},    {4, "es_ES", "spanish"},   {5, "ja_JP", "japanese"},
    {6, "pt_PT", "portuges"},  {7, "it_IT", "italian"},   {8, "da_DA", "danish"},
    {9, "no_NO", "norweg"},    {10, "sv_SE", "swedish"},  {11, "de_CH", "swiss"},
    {12, "zh_CN", "simpchin"}, {13, "zh_TW", "tradchin"}, {15, "ko_KR", "korean"},
    {16, "el_GR", "greek"},    {17, "ru_RU", "russian"},  {18, "hu_HU", "magyar"},
    {19, "tr_TR", "turkish"},
};

TEST(Lang, EveryRowBothWays) {
    for (const Row& r : kRows) {
        EXPECT_EQ(r.id, unilang_GetLangIdFromISO(r.iso));
        EXPECT_EQ(r.id, unilang_GetLangIdFromOrvane(r.product));
        EXPECT_STREQ(r.iso, unilang_GetISONameFromLangID(r.id));
        EXPECT_STREQ(r.product, unilang_GetOrvaneNameFromLangID(r.id));
    }
}

TEST(Lang, UnknownNamesAndIdentifiers) {
    // "en" and "en_GB " show that neither a prefix nor a trailing blank matches; "english" is a
    // name of the other column.
    for (const char* name : {"en_gb", "EN_GB", "hungarian", "Magyar", "", "en_GB ", "en", "english"})
        EXPECT_EQ(0, unilang_GetLangIdFromISO(name)) << name;
    for (const char* name : {"hungarian", "Magyar", "", "en_US", "portugese"})
        EXPECT_EQ(0, unilang_GetLangIdFromOrvane(name)) << name;
    // 0 is also what a failed name lookup returns. The result must be an empty string, since
    // EXPECT_STREQ fails on a null pointer.
    for (int32_t id : {0, 20, -1, 100}) {
        EXPECT_STREQ("", unilang_GetISONameFromLangID(id)) << id;
        EXPECT_STREQ("", unilang_GetOrvaneNameFromLangID(id)) << id;
    }
}

}  // namespace
