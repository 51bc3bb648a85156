// Soundex codes: the Latin variants over ASCII and Latin-1 and the Latin and Thai variants.
#include <gtest/gtest.h>

#include <string>

#include "orvunic.h"
#include "unitext.h"

using orvtest::U;

namespace {

// The rows pin how each variant treats characters it cannot code. In variant 1 the hyphen of
// Ann-Marie does not separate equal digits, so M merges with the n's 5 and r gives 6: A560.
// Variant 2 ends at the hyphen, giving A500. Variant 0 passes over the É of Émile and starts at M.
// Z000 is the result when no letter is found.
TEST(Soundex, Codes) {
    const struct {
        std::u16string name;
        uint32_t variant;
        std::string code;
    } cases[] = {
        {u"Robert", 0, "R163"},          {u"Rupert", 0, "R163"},        {u"Tymczak", 0, "T522"},
        {u"Pfister", 0, "P236"},         {u"Ashcraft", 0, "A226"},      {u"", 0, "Z000"},
        {u"\u00C9mile", 0, "M400"},      {u"\u00C9mile", 1, "E540"},    {u"Ann-Marie", 2, "A500"},
        {u"Ann-Marie", 1, "A560"},       {u"X", 0, "X000"},             {u"x", 1, "X000"},
        {u"12 -", 0, "Z000"},            {u"robert", 0, "R163"},        {u"Lee", 0, "L000"},
        {u"Washington", 0, "W252"},      {u"Gutierrez", 0, "G362"},     {u"Jackson", 0, "J250"},
        {u"\u00DFmidt", 1, "S530"},      {u"\u00C6sop", 1, "A210"},     {u"\u00DEor", 1, "T600"},
        {u"\u00C7ab\u00D1", 1, "C150"},  {u"\u00B5unch", 1, "M520"},    {u"\u00FFves", 1, "Y120"},
        {u"\u00F0", 1, "D000"},          {u"\u00AAb", 1, "A100"},        {u"\u0411\u043E\u0440 Kim", 1, "K500"},
        {u"\u0411ob", 2, "Z000"},        {u"O'Brien", 2, "O000"},       {u"O'Brien", 0, "O165"},
        {u"Robert", 42, "R163"},         {u"Robert", 43, "R163"},       {u"Bo\u00E9ta", 43, "B300"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << t.variant << " expecting " << t.code);
        // The eight bytes start full, so the comparison below also proves that a terminator is
        // written after the four characters, even for empty text.
        char out[8] = "garbage";
        EXPECT_EQ(unictfrm_Soundex(out, 8, U(t.name), t.variant), ORV_OK);
        EXPECT_EQ(std::string(out), t.code);
    }
}

// A Thai first letter is returned as its single TIS-620 byte, U+0E01 as 0xA1. For U+0E40 U+0E01
// U+0E21, variant 42 starts at the consonant and codes only the last letter (5), while variant 43
// keeps the vowel as 0xE0 and codes both consonants (2, 5). The literals are split because a hex
// escape would otherwise swallow the digits after it.
TEST(Soundex, Thai) {
    const struct {
        std::u16string name;
        uint32_t variant;
        std::string code;
    } cases[] = {
        {u"\u0E40\u0E01\u0E21", 42, "\xA1" "500"},  // the leading vowel is passed over
        {u"\u0E40\u0E01\u0E21", 43, "\xE0" "250"},
        {u"\u0E01\u0E02\u0E07\u0E1A", 42, "\xA1" "610"},
        {u"\u0E01\u0E02\u0E07\u0E1A\u0E21", 43, "\xA1" "615"},
        {u"\u0E2A\u0E21\u0E0A\u0E32\u0E22", 43, "\xCA" "537"},
        {u"\u0E01\u0E48\u0E01", 43, "\xA1" "000"},  // the tone mark is not a letter: the repeat is dropped
        {u"\u0E01\u0E30\u0E01", 43, "\xA1" "200"},  // a vowel separates equal digits
        {u"\u0E01a\u0E01", 43, "\xA1" "200"},
        {u"a\u0E01", 42, "A200"},
        {u"\u0E01", 1, "Z000"},                      // Thai letters are skipped by the Latin variants
        {u"\u0E44\u0E01", 42, "\xA1" "000"},
        {u"\u0E44\u0E40\u0E01", 42, "\xE0" "200"},  // only one leading vowel is passed over
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << "variant " << t.variant);
        // Five bytes, four characters and the terminator, is the smallest size accepted; the
        // Errors test shows 4 being refused.
        char out[5];
        EXPECT_EQ(unictfrm_Soundex(out, 5, U(t.name), t.variant), ORV_OK);
        EXPECT_EQ(std::string(out), t.code);
    }
}

TEST(Soundex, Errors) {
    char out[8] = "garbage";
    EXPECT_EQ(unictfrm_Soundex(out, 8, U(u"Robert"), 7), ORV_E_BAD_VARIANT);
    // An unknown variant still overwrites the buffer with the code for no letters, unlike a buffer
    // that is too small.
    EXPECT_EQ(std::string(out), "Z000");
    // 3 and 41 lie right beside the accepted values 2 and 42.
    EXPECT_EQ(unictfrm_Soundex(out, 8, U(u"Robert"), 3), ORV_E_BAD_VARIANT);
    EXPECT_EQ(unictfrm_Soundex(out, 8, U(u"Robert"), 41), ORV_E_BAD_VARIANT);
    char small[5] = "abcd";
    // The size passed is one less than the real array, and the old text must survive: the call
    // fails before writing anything.
    EXPECT_EQ(unictfrm_Soundex(small, 4, U(u"Robert"), 0), ORV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(std::string(small), "abcd");
    EXPECT_EQ(unictfrm_Soundex(small, 0, U(u"Robert"), 0), ORV_E_BUFFER_TOO_SMALL);
}

}  // namespace
