// Message argument lists and composition: placeholders of any script's digits, escapes, the
// room limit (no partial argument), and refusals of null or uninitialised lists.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "unitext.h"

using orvtest::FromUnits;
using orvtest::U;

namespace {

// Positions count from 1, and add, replace and delete return the position they acted on, or 0 when
// they refuse. The checks with U(b), U(c) and U(d) compare pointers, not text: the list hands back
// the caller's own pointer, so the strings must outlive it.
TEST(Args, ListOperations) {
    I18nArgs list;
    ASSERT_EQ(1, i18nargs_init(&list));
    EXPECT_EQ(0, i18nargs_arg_count(&list));
    EXPECT_EQ(nullptr, i18nargs_get_arg(&list, 1));
    const std::u16string a = u"A", b = u"B", c = u"C", d = u"D";
    EXPECT_EQ(1, i18nargs_add_arg(&list, U(a)));
    EXPECT_EQ(2, i18nargs_add_arg(&list, U(b)));
    EXPECT_EQ(3, i18nargs_add_arg(&list, U(c)));
    EXPECT_EQ(0, i18nargs_add_arg(&list, nullptr));
    EXPECT_EQ(3, i18nargs_arg_count(&list));
    // With three arguments stored, 0 and 4 lie just outside the valid range 1 to 3. A refused call
    // must leave the list as it was, since the steps below rely on all three entries.
    for (int32_t bad : {0, 4, -1}) {
        EXPECT_EQ(nullptr, i18nargs_get_arg(&list, bad));
        EXPECT_EQ(0, i18nargs_replace_arg(&list, bad, U(d)));
        EXPECT_EQ(0, i18nargs_delete_arg(&list, bad));
    }
    EXPECT_EQ(0, i18nargs_replace_arg(&list, 2, nullptr));
    // Deleting closes the gap: B moves from position 2 to 1 and C from 3 to 2, while the return
    // value is still the deleted position.
    EXPECT_EQ(1, i18nargs_delete_arg(&list, 1));
    EXPECT_EQ(2, i18nargs_arg_count(&list));
    EXPECT_EQ(U(b), i18nargs_get_arg(&list, 1));
    EXPECT_EQ(U(c), i18nargs_get_arg(&list, 2));
    EXPECT_EQ(2, i18nargs_replace_arg(&list, 2, U(d)));
    EXPECT_EQ(U(d), i18nargs_get_arg(&list, 2));
    EXPECT_EQ(2, i18nargs_delete_arg(&list, 2));
    EXPECT_EQ(1, i18nargs_arg_count(&list));
    i18nargs_list_args(&list);
    EXPECT_EQ(1, i18nargs_arg_count(&list));

    // A second init empties a list in use; otherwise B would still be there and the first add
    // below would return 2.
    ASSERT_EQ(1, i18nargs_init(&list));
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(i, i18nargs_add_arg(&list, U(a)));
    EXPECT_EQ(0, i18nargs_add_arg(&list, U(b)));  // the tenth
    EXPECT_EQ(9, i18nargs_arg_count(&list));
    EXPECT_EQ(U(a), i18nargs_get_arg(&list, 9));
}

TEST(Args, RefusalsOfNullAndUninitialisedLists) {
    I18nArgs raw;
    // Zeroing gives the magic field a known value that marks the list as uninitialised; left
    // indeterminate, it could match a valid one by chance.
    std::memset(&raw, 0, sizeof raw);
    const std::u16string a = u"A";
    for (I18nArgs* list : {static_cast<I18nArgs*>(nullptr), &raw}) {
        EXPECT_EQ(0, i18nargs_add_arg(list, U(a)));
        EXPECT_EQ(0, i18nargs_arg_count(list));
        EXPECT_EQ(nullptr, i18nargs_get_arg(list, 1));
        EXPECT_EQ(0, i18nargs_replace_arg(list, 1, U(a)));
        EXPECT_EQ(0, i18nargs_delete_arg(list, 1));
        i18nargs_list_args(list);
    }
    // None of the refused calls may initialise the list as a side effect.
    EXPECT_EQ(0u, raw.magic);
    EXPECT_EQ(0, i18nargs_init(nullptr));
}

struct Composed {
    int32_t result;
    std::u16string text;
};

// Composes into a buffer of outLen units, terminator included. With initList false the list stays
// zeroed and args is ignored. outLen must be at least 1, because the text is read back up to its
// zero unit even when the call fails.
Composed Compose(const std::u16string& format, const std::vector<std::u16string>& args, uint32_t outLen,
                 bool initList = true) {
    I18nArgs list;
    std::memset(&list, 0, sizeof list);
    if (initList) {
        i18nargs_init(&list);
        for (const auto& a : args) i18nargs_add_arg(&list, U(a));
    }
    // The extra unit at out[outLen] is a guard, checked after the call.
    std::vector<unichar> out(outLen + 1, 0x7777);
    Composed c;
    c.result = i18nstrb_Compose(out.data(), outLen, U(format), &list);
    c.text = FromUnits(out.data());
    EXPECT_EQ(0x7777, out[outLen]) << "wrote past outLen";
    return c;
}

TEST(Compose, Placeholders) {
    struct Case {
        std::u16string format;
        std::vector<std::u16string> args;
        std::u16string expect;
    } cases[] = {
        {u"x%2y%1z", {u"A", u"BC"}, u"xBCyAz"},
        {u"100%%", {}, u"100%"},
        {u"%%1", {u"A"}, u"%1"},
        {u"%0 %a %", {u"A"}, u"%0 %a %"},
        {u"a%3b", {u"A", u"B"}, u"ab"},
        {u"%9%1", {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}, u"91"},
        {u"%\u0662", {u"A", u"B"}, u"B"},        // ARABIC-INDIC DIGIT TWO
        {u"%\u0967!", {u"A"}, u"A!"},            // DEVANAGARI DIGIT ONE
        {u"%\uFF13", {u"A", u"B", u"C"}, u"C"},  // FULLWIDTH DIGIT THREE
        {u"%\u0660", {u"A"}, u"%\u0660"},        // a digit of value 0 is copied
        {u"%\u00B2", {u"A", u"B"}, u"%\u00B2"},  // superscript two is numeric but not a decimal digit
        {u"%\u2461", {u"A", u"B"}, u"%\u2461"},  // circled two likewise
        {u"%1", {u"%2"}, u"%2"},                 // arguments are not scanned
        {u"", {u"A"}, u""},
        {u"%1%1", {u""}, u""},
    };
    for (const auto& c : cases) {
        Composed r = Compose(c.format, c.args, 64);
        EXPECT_EQ(1, r.result);
        EXPECT_EQ(c.expect, r.text);
    }
    // Without a list, or with an uninitialised one, placeholders stand for nothing.
    EXPECT_EQ(u"ab", Compose(u"a%1b", {u"X"}, 64, false).text);
    // A null list pointer acts like an uninitialised list: the placeholder vanishes and the call
    // still succeeds.
    std::vector<unichar> out(8);
    EXPECT_EQ(1, i18nstrb_Compose(out.data(), 8, U(u"a%1b"), nullptr));
    EXPECT_EQ(u"ab", FromUnits(out.data()));
}

// Each piece goes in whole or not at all, and one unit is kept for the terminator. "ab%1" with
// "xyz" needs 5 + 1 = 6 units, so with 5 the result is "ab" and -468.
TEST(Compose, RoomLimit) {
    struct Case {
        std::u16string format;
        std::vector<std::u16string> args;
        uint32_t outLen;
        int32_t result;
        std::u16string expect;
    } cases[] = {
        {u"abcdef", {}, 6, -468, u"abcde"},
        {u"abcdef", {}, 7, 1, u"abcdef"},
        {u"ab%1", {u"xyz"}, 5, -468, u"ab"},  // no part of an argument
        {u"ab%1", {u"xyz"}, 6, 1, u"abxyz"},
        {u"ab%a", {}, 4, -468, u"ab"},        // nor of a two-unit piece
        {u"ab%%c", {}, 4, -468, u"ab%"},
        {u"%1", {u"x"}, 1, -468, u""},
        {u"", {}, 1, 1, u""},
    };
    for (const auto& c : cases) {
        Composed r = Compose(c.format, c.args, c.outLen);
        EXPECT_EQ(c.result, r.result) << c.outLen;
        EXPECT_EQ(c.expect, r.text);
    }
    std::vector<unichar> out(4);
    // The null list is not what fails in these three calls, as it is accepted above; the null
    // output, null format and zero room are.
    EXPECT_EQ(-484, i18nstrb_Compose(nullptr, 4, U(u"a"), nullptr));
    EXPECT_EQ(-484, i18nstrb_Compose(out.data(), 4, nullptr, nullptr));
    EXPECT_EQ(-484, i18nstrb_Compose(out.data(), 0, U(u"a"), nullptr));
}

// The format ends exactly at the caller's terminator: a '%' last must not read past it.
TEST(Compose, PercentAtTheEndOfAnExactBuffer) {
    // The vector holds exactly three units, so a read beyond the zero would leave the allocation,
    // where a memory checker can catch it.
    std::vector<unichar> format = {'a', '%', 0};
    std::vector<unichar> out(4);
    EXPECT_EQ(1, i18nstrb_Compose(out.data(), 4, format.data(), nullptr));
    EXPECT_EQ(u"a%", FromUnits(out.data()));
}

}  // namespace
