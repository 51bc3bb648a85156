// The table compiler: its input format (settings, both-way and one-way pairs, two-byte codes)
// read back through the loader and the engines, and the inputs it must refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "conv/engine.h"
#include "orvunic.h"
#include "resource/resource.h"
#include "unitext.h"

using orvtest::U;

namespace {

// Drives the table compiler as a separate process and checks its output by loading it. A test
// passes its text to Run, which writes it to a temporary directory and returns the tool's exit
// code, and then opens the result with Get under the same name. Conversions and direct lookups on
// that handle show which pairs ended up in which direction. The converter cache is cleared after
// each test, so a table does not outlive the directory it came from.
const std::string kMkuct = ORV_BINARY_DIR "/tools/mkuct/mkuct";

class Mkuct : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a build without the tool does not
        // fail here.
        struct stat st;
        if (stat(kMkuct.c_str(), &st) != 0) GTEST_SKIP() << "mkuct is not built";
    }
    void TearDown() override { uniconv_CvtCacheClear(); }
    // Returns the tool's exit code, or -1 if the command did not end normally, for example on a
    // signal.
    int Run(const std::string& text, const std::string& name) {
        // The stream is a temporary and closes at the end of this statement, so the text is
        // complete on disk before the tool starts.
        std::ofstream(dir_.file(name + ".txt")) << text;
        // Messages are discarded because the refusal test provokes them on purpose; the exit code
        // carries the result.
        std::string cmd = ORV_TOOL_EMULATOR + kMkuct + " " + dir_.file(name + ".txt") + " " + dir_.file(name + ".uct") + " 2>/dev/null";
        int st = std::system(cmd.c_str());
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    int32_t Get(const std::string& name, UniconvHandle** h) {
        I18nRequest req = {1, 0, 2};
        dirU_ = orvtest::Widen(dir_.path());
        nameU_ = orvtest::Widen(name);
        return uniconv_HandleGetU(-2, &req, U(dirU_), U(nameU_), h);
    }
    orvtest::TempDir dir_;
    // Members rather than locals, so the text behind the pointers given to the loader lasts as
    // long as the fixture.
    std::u16string dirU_, nameU_;
};

TEST_F(Mkuct, SingleByteTableRoundTrips) {
    ASSERT_EQ(Run("# a small table\n"
                  "name demo\nencodingType 1\nexpansionFactor 1\nsubstitute 0x3F\ntoSForm 1\n"
                  "0x41 0x0041\n"
                  "0x80 0x20AC   # euro\n"
                  "0x81 0x00E9 fromS\n"
                  "0x82 0x00E8 toS\n"
                  "0x83 0x00E8 fromS\n",
                  "demo"),
              0);
    UniconvHandle* h;
    ASSERT_EQ(Get("demo", &h), ORV_OK);
    EXPECT_EQ(h->encodingType, 1);
    EXPECT_EQ(h->substituteChar, 0x3F);
    auto* t = static_cast<orv::ConvTable*>(static_cast<orv::CacheEntry*>(h->tableEntry)->object);
    // The table name from the input is stored in the header as terminated 8-bit text, starting at
    // byte 16.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t->header + 16)), "demo");
    uint8_t out[8];
    int32_t written;
    // U+00E8 is found under 0x82, its encode-only pair. U+00E9 has only a decode pair, so it
    // becomes the substitute 0x3F and the call reports that, although the whole text was
    // converted.
    EXPECT_EQ(uniconv_unistrToS(h, out, 8, U(u"A\u20AC\u00E8\u00E9"), &written), ORV_E_CONV_SUBSTITUTED);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out)), "A\x80\x82?");  // U+00E9 is decode-only
    unichar back[8];
    const uint8_t in[] = {0x41, 0x80, 0x81, 0x82, 0x83, 0};
    // Byte 0x83 gives U+00E8 and byte 0x81 gives U+00E9 through their one-way pairs. Together with
    // the encoding above, this shows that U+00E8 leaves as 0x82 but is also read from 0x83.
    EXPECT_EQ(uniconv_unistrFromS(h, back, 8, in, &written), ORV_E_CONV_SUBSTITUTED);
    EXPECT_EQ(orvtest::FromUnits(back), u"A\u20AC\u00E9\uFFFD\u00E8");  // 0x82 is encode-only
    uniconv_HandleFree(h);
}

TEST_F(Mkuct, TwoByteCodesAndSubstitute) {
    ASSERT_EQ(Run("encodingType 2\nexpansionFactor 2\nsubstitute 0xFCFC\n"
                  "0x41 0x0041\n0x8140 0x3000\n0x8141 0x3001\n0x9F40 0x4E00\n",
                  "dbl"),
              0);
    UniconvHandle* h;
    ASSERT_EQ(Get("dbl", &h), ORV_OK);
    EXPECT_EQ(h->encodingType, 2);
    EXPECT_EQ(h->expansionFactor, 2);
    EXPECT_EQ(h->dbcsSubstituteChar, 0xFCFC);
    // Looks the pairs up directly, one view per direction, so the result does not depend on a
    // conversion engine.
    orv::TableView to, from;
    ASSERT_EQ(orv::ConvTable_ViewWords(h, orv::kViewToS, &to), ORV_OK);
    ASSERT_EQ(orv::ConvTable_ViewWords(h, orv::kViewFromS, &from), ORV_OK);
    uint16_t v = 0;
    EXPECT_EQ(orv::ViewLookupWord(to, 0x3001, &v), ORV_OK);
    EXPECT_EQ(v, 0x8141);
    EXPECT_EQ(orv::ViewLookupWord(from, 0x9F40, &v), ORV_OK);
    EXPECT_EQ(v, 0x4E00);
    // 0x8142 follows two codes that are mapped and shares their lead byte, so the miss must come
    // from the entry itself and not from an absent row.
    EXPECT_EQ(orv::ViewLookupWord(from, 0x8142, &v), ORV_E_CONV_SUBSTITUTED);
    // The generic single-byte encoder needs an 8-bit ToS pool: this table is not one.
    uint8_t out[4];
    int32_t written;
    EXPECT_EQ(uniconv_unistrToS(h, out, 4, U(u"A"), &written), ORV_E_CONV_NO_TABLE);
    uniconv_HandleFree(h);
}

TEST_F(Mkuct, RefusesBadInput) {
    // The two duplicates are refused because both of their pairs go both ways. The first test maps
    // U+00E8 twice and is accepted, since those pairs run in opposite directions.
    const char* bad[] = {
        "0x41 0x0041\n0x41 0x0042\n",           // a code decoded twice
        "0x41 0x0041\n0x42 0x0041\n",           // a unit encoded twice
        "0x00 0x0041\n",                        // code 0
        "0x41 0x0000\n",                        // unit 0
        "0x123 0x0041\n",                       // three hex digits
        "0x41 0x10000\n",                       // beyond the BMP
        "0x41 0x0041 both\n",                   // unknown flag
        "toSForm 1\n0x8140 0x3000\n",           // two-byte code in a byte pool
        "colour blue\n",                        // unknown setting
        "substitute 0x1\n",                     // substitute of 1 digit
        "encodingType 1\nencodingType 2\n",     // a setting twice
    };
    // The inputs share one file name, and opening the stream truncates the previous text. EXPECT
    // lets the loop go on, so one run lists all inputs that were wrongly accepted.
    for (const char* text : bad) EXPECT_NE(Run(text, "bad"), 0) << text;
}

}  // namespace
