// Character set names to identifiers and back: the table, the code page rules and the size limits.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "orvunic.h"
#include "unitext.h"

namespace {

TEST(Cset, IdFromName) {
    struct Case {
        const char* name;
        // A result of 1 is success, and only then are id and cls compared; the zeros in failing
        // rows are never checked. The code page rows mark the limits: 37 and 9999 are accepted, 36
        // and 10000 are not. Numbers the table knows give its own identifier instead, so cp437
        // gives 3 and cp850 gives 2.
        int32_t result, id, cls;
    } cases[] = {
        {"UTF-8", 1, -1, 4},
        {"utf-8", 1, -1, 4},
        {"UTF-16LE", 1, -1, 8},
        {"ISO-10646-UCS-2", 1, -1, 0},
        {"ANSI_X3.4-1968", 1, 0, 1},
        {"Shift_JIS", 1, 6, 2},
        {"Windows-31J", 1, 11, 2},
        {"GB2312", 1, 10, 2},
        {"macintosh", 1, 5, 1},
        {"iso_8859-2:1987", 1, -3, 1},
        {"ISO_8859-9:1989", 1, -3, 1},
        {"iso_8859-1:1987", 1, 1, 1},
        {"CP1252", 1, 1252, -1},
        {"IBM037", 1, 37, -1},
        {"ibm37", 1, 37, -1},
        {"windows-1250", 1, 1250, -1},
        {"cp437", 1, 3, 1},
        {"IBM437", 1, 3, 1},
        {"ibm850", 1, 2, 1},
        {"cp850", 1, 2, 1},
        {"cp9999", 1, 9999, -1},
        {"cp037x", 1, 37, -1},  // digits stop at the first other byte
        {"cp36", -1332, 0, 0},
        {"cp10000", -1332, 0, 0},
        {"cp1234567", -1332, 0, 0},  // six digits read: 123456
        {"cp0001252", 1, 125, -1},   // six digits read: 000125
        {"cp", -1332, 0, 0},
        {"ibm-037", -1332, 0, 0},
        {"windows1252", -1332, 0, 0},
        {"iso-8859-1", 1, 1, 1},
        {"latin-8859-1", 1, 1, 1},
        {"ISO8859-1", 1, 1, 1},
        {"iso-8859-15", -1332, 0, 0},
        {"iso-8859-2", -1332, 0, 0},
        {"8859-", -1332, 0, 0},
        {"", -1332, 0, 0},
        {"koi8-r", -1332, 0, 0},
    };
    for (const auto& c : cases) {
        // No row expects 12345, so a successful call that leaves an output unset fails the
        // comparison.
        int32_t id = 12345, cls = 12345;
        EXPECT_EQ(c.result, unicset_GetIdFromName(c.name, &id, &cls)) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(c.id, id) << c.name;
            EXPECT_EQ(c.cls, cls) << c.name;
        }
    }
    int32_t id = 0, cls = 0;
    EXPECT_EQ(-1332, unicset_GetIdFromName(nullptr, &id, &cls));
}

// Names fold by ASCII alone: upper-case letters match, and no other byte becomes a letter.
struct FoldCase {
    const char* name;
    int32_t result, id;
};
// The literals are split after the escapes because a hexadecimal escape takes in every hex digit
// that follows: in one piece, the F of "FT_JIS" or the B of "BM037" would become part of the byte
// value.
constexpr FoldCase kFoldCases[] = {
    {"SHIFT_JIS", 1, 6},
    {"WINDOWS-1252", 1, 1252},
    {"IBM037", 1, 37},
    {"ISO_8859-1:1987", 1, 1},
    {"WINDOWS-31J", 1, 11},
    {"LATIN-8859-1", 1, 1},
    {"SH\xDD" "FT_JIS", -1332, 0},  // Latin-5 capital I with dot: 'i' under the C library in tr_TR
    {"SH\xC4\xB0" "FT_JIS", -1332, 0},
    {"\xC9" "BM037", -1332, 0},
};

// Returns the number of wrong rows instead of using test assertions, so the same check can serve
// as the exit status of a child process. With nine rows it stays well below 100, which the locale
// test keeps for "not available".
int CheckFolding() {
    int bad = 0;
    for (const FoldCase& c : kFoldCases) {
        int32_t id = 0, cls = 0;
        const int32_t rc = unicset_GetIdFromName(c.name, &id, &cls);
        if (rc != c.result || (rc == 1 && id != c.id)) {
            std::fprintf(stderr, "%s: %d id %d\n", c.name, int(rc), int(id));
            ++bad;
        }
    }
    return bad;
}

TEST(Cset, NamesFoldByAscii) { EXPECT_EQ(0, CheckFolding()); }

// The same in processes whose C library locale is Turkish, as a host that calls
// setlocale(LC_ALL, "") in such an environment has.
TEST(Cset, NamesFoldByAsciiUnderTurkishLocales) {
    orvtest::TempDir dir;
    int ran = 0;
    for (const char* charmap : {"UTF-8", "ISO-8859-9"}) {
        const std::string name = std::string("tr_TR.") + charmap;
        // setlocale and setenv act on the whole process, so they run in a child and the other
        // tests keep their locale.
        const int status = orvtest::RunInChild([&] {
            if (!std::setlocale(LC_ALL, name.c_str())) {
                // Not installed: build it where only this process looks.
                const std::string cmd = "localedef -i tr_TR -f " + std::string(charmap) + " " +
                                        dir.file(name) + " >/dev/null 2>&1";
                if (std::system(cmd.c_str()) != 0) return 100;
                // glibc looks for locales in the directory LOCPATH names. The locale was built
                // there under the same name, so the second setlocale can find it.
                setenv("LOCPATH", dir.path().c_str(), 1);
                if (!std::setlocale(LC_ALL, name.c_str())) return 100;
            }
            return CheckFolding();
        });
        if (status == 100) {
            std::printf("locale %s is not available and could not be generated\n", name.c_str());
            continue;
        }
        ++ran;
        EXPECT_EQ(0, status) << name;
    }
    // One usable locale is enough for the test to count; it is skipped only when neither could be
    // set.
    if (ran == 0) GTEST_SKIP() << "no Turkish locale could be set (localedef or tr_TR source missing)";
}

TEST(Cset, NameLengthLimit) {
    int32_t id = 0, cls = 0;
    // 6 + 33 = 39 characters, the longest name accepted. The digits stop at the first x, so it
    // still gives 1252, while one more x makes 40 and the name is refused.
    std::string n39 = "cp1252" + std::string(33, 'x');
    ASSERT_EQ(39u, n39.size());
    EXPECT_EQ(1, unicset_GetIdFromName(n39.c_str(), &id, &cls));
    EXPECT_EQ(1252, id);
    EXPECT_EQ(-1332, unicset_GetIdFromName((n39 + "x").c_str(), &id, &cls));
}

TEST(Cset, NameFromId) {
    struct Case {
        // dstSize includes the terminator: "cp850" needs 6, and "windows-1252" fits in 13 but not
        // in 12. The rows also show where the rule changes: 37 is padded to "cp037", 1199 still
        // gets "cp", 1252 to 1999 get "windows-", and 36 and 2000 have no name.
        int32_t id, dstSize, result;
        const char* name;
    } cases[] = {
        {-1, 64, 1, "iso-10646-ucs-2"},
        {-3, 64, 1, "iso_8859-2:1987"},
        {0, 15, 1, "ansi_x3.4-1968"},
        {0, 14, -1327, nullptr},
        {1, 64, 1, "iso_8859-1:1987"},
        {2, 6, 1, "cp850"},
        {3, 5, -1327, nullptr},
        {11, 64, 1, "windows-31j"},
        {37, 6, 1, "cp037"},
        {37, 5, -1327, nullptr},
        {437, 6, 1, "cp437"},  // by rule: 437 is not an identifier of the table
        {999, 6, 1, "cp999"},
        {1140, 7, 1, "cp1140"},
        {1140, 6, -1327, nullptr},
        {1199, 64, 1, "cp1199"},
        {1252, 13, 1, "windows-1252"},
        {1252, 12, -1327, nullptr},
        {1999, 13, 1, "windows-1999"},
        {2000, 64, -1332, nullptr},
        {36, 64, -1332, nullptr},
        {-2, 64, -1332, nullptr},
        {8, 64, -1332, nullptr},
    };
    for (const auto& c : cases) {
        char buf[64];
        // With no zero in the buffer beforehand, the string comparison can match only if the call
        // wrote the terminator itself.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(c.result, unicset_GetNameFromId(c.id, buf, c.dstSize)) << c.id << " " << c.dstSize;
        if (c.name) EXPECT_STREQ(c.name, buf) << c.id;
    }
}

TEST(Cset, TableNamesRoundTrip) {
    // Every name given by an identifier maps back to that identifier.
    for (int32_t id : {-3, -1, 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 37, 500, 1047, 1140, 1250, 1258}) {
        char buf[64];
        ASSERT_EQ(1, unicset_GetNameFromId(id, buf, 64)) << id;
        int32_t back = 0, cls = 0;
        ASSERT_EQ(1, unicset_GetIdFromName(buf, &back, &cls)) << buf;
        EXPECT_EQ(id, back) << buf;
    }
}

}  // namespace
