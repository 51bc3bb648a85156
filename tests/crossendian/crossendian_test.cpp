// Results that must not depend on the processor: conversions through every table, sort and group
// keys, compression, the byte-order helpers and the property tables, compared with the values
// committed from an x86-64 run; and a localization file written on x86-64 that every processor
// reads alike and writes again byte for byte.
// ORV_CROSSENDIAN_REGENERATE=1 rewrites the committed files (do that on x86-64 only).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "conv/engine.h"
#include "orvunic.h"
#include "unitext.h"

using orvtest::U;

namespace {

// The directory macro must be a string literal, since it is joined to the path by adjacency. The
// closing slash lets callers append a bare file name.
const std::string kFixtures = ORV_SOURCE_DIR "/tests/crossendian/fixtures/";

// Only the presence of the variable counts, so setting it to 0 also turns rewriting on.
bool Regenerating() { return std::getenv("ORV_CROSSENDIAN_REGENERATE") != nullptr; }

// Prints bytes in memory order, high digit first: {0x1F, 0xA0} gives "1fa0". An array of wider
// integers passed here would print in the processor's own order, so those go through Values unless
// their memory layout is itself the result.
std::string Hex(const void* p, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        s.push_back(kDigits[b[i] >> 4]);
        s.push_back(kDigits[b[i] & 15]);
    }
    return s;
}

// Values (not memory bytes) as big-endian hex, so the text is the same on every processor.
template <typename T>
std::string Values(const T* p, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        uint8_t b[sizeof(T)];
        // Shifting works on the value, not on its storage. For the 16-bit value 0x1234, k = 0
        // shifts by 8 and gives 12, then k = 1 shifts by 0 and gives 34, on either byte order.
        for (size_t k = 0; k < sizeof(T); ++k) b[k] = uint8_t(uint64_t(p[i]) >> (8 * (sizeof(T) - 1 - k)));
        s += Hex(b, sizeof(T));
    }
    return s;
}

// FNV-1a over a byte stream, for results too long to list.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void Byte(uint8_t b) { h = (h ^ b) * 1099511628211ull; }
    template <typename T>
    void Value(T v) {
        // Feeds the most significant byte first, so the digest does not depend on memory layout.
        // The number of bytes follows from T: an int32_t of -1 adds four ff bytes, and passing the
        // same number in a wider type would change the committed digest. The test k-- > 0 lets an
        // unsigned counter reach 0 and stop.
        for (size_t k = sizeof(T); k-- > 0;) Byte(uint8_t(uint64_t(v) >> (8 * k)));
    }
    std::string Text() const { return Values(&h, 1); }
};

// This text goes into all three committed text files, so changing it means regenerating each of
// them. It mixes scripts that no single-byte set covers together, and U+1D11E takes a surrogate
// pair, which exercises more than one 16-bit unit per character.
const std::u16string kText =
    u"Plain ASCII, caf\u00E9 \u00C6sir \u20AC5, \u0391\u03B8\u03AE\u03BD\u03B1, \u041C\u043E\u0441\u043A\u0432\u0430, "
    u"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 \uFF76\uFF85 \u6F22\u5B57 \uD55C\uAD6D\uC5B4 "
    u"\u4E2D\u6587 \u0E44\u0E17\u0E22 \U0001D11E \u0627\u0644\u0639\u0631\u0628\u064A\u0629 end";

// Every character set identifier the library can open a handle for.
std::vector<int32_t> CharsetIds() {
    std::vector<int32_t> ids;
    for (int32_t id = -5; id < 10000; ++id) {
        const orv::ConvEngine* rec = nullptr;
        unichar name[32];
        // Either lookup is enough to list the identifier. Whether a handle really opens is not
        // decided here: ConversionLines records that result, so an identifier that fails to open
        // still has its line.
        if (orv::ConvEngine_Find(id, &rec) == ORV_OK || orv::ConvEngine_TableName(id, name) == 0) ids.push_back(id);
    }
    return ids;
}

void ConversionLines(std::ostream& out) {
    // One string of 63487 units: 1 to 0xFFFF without the 2048 surrogates. Zero is left out because
    // the conversion gets no source length and would take it as the end.
    std::u16string bmp;
    for (uint32_t c = 1; c < 0x10000; ++c)
        if (c < 0xD800 || c > 0xDFFF) bmp.push_back(char16_t(c));
    // 126 lead values times 191 trail values give 24066 pairs, none containing a zero byte. The
    // single zero pushed afterwards ends the source, as a vector adds no terminator of its own.
    std::vector<uint8_t> pairs;
    for (uint32_t lead = 0x81; lead <= 0xFE; ++lead)
        for (uint32_t trail = 0x40; trail <= 0xFE; ++trail) {
            pairs.push_back(uint8_t(lead));
            pairs.push_back(uint8_t(trail));
        }
    pairs.push_back(0);
    std::vector<uint8_t> singles;
    for (uint32_t b = 1; b < 256; ++b) singles.push_back(uint8_t(b));
    singles.push_back(0);

    // Both buffers are sized from the largest inputs, eight bytes per source unit and two units
    // per source byte, and are reused for each character set. Only the first written elements
    // belong to the current call; the rest may be left from an earlier one.
    std::vector<uint8_t> bytes(8 * bmp.size() + 16);
    std::vector<unichar> units(2 * pairs.size() + 16);
    for (int32_t id : CharsetIds()) {
        UniconvHandle* h = nullptr;
        const int32_t got = uniconv_HandleGet(id, &h);
        out << "charset " << id << " get " << got;
        // A failed open is a result to compare as well, so its line is ended and kept rather than
        // dropped.
        if (got != ORV_OK) {
            out << "\n";
            continue;
        }
        int32_t written = 0;
        int32_t rc = uniconv_unistrToS(h, bytes.data(), int32_t(bytes.size()), U(kText), &written);
        // The count is raised to at least 0 before the cast, because a negative one would become a
        // huge size_t. The return code and raw count are printed beside the bytes, so a failing
        // conversion is compared too.
        out << " text " << rc << " " << written << " " << Hex(bytes.data(), size_t(std::max(written, 0)));
        const std::vector<uint8_t> encoded(bytes.begin(), bytes.begin() + std::max(written, 0));
        rc = uniconv_unistrFromS(h, units.data(), int32_t(units.size()), encoded.data(), &written);
        out << " back " << rc << " " << written << " " << Values(units.data(), size_t(std::max(written, 0)));

        // One digest takes the return code, count and output of three conversions: the whole BMP
        // to bytes, then the single bytes and the pairs back to units. A mismatch here names the
        // character set but not which of the three differed; the text and back columns show their
        // output in full.
        Digest all;
        rc = uniconv_unistrToS(h, bytes.data(), int32_t(bytes.size()), U(bmp), &written);
        all.Value(rc);
        all.Value(written);
        for (int32_t i = 0; i < written; ++i) all.Byte(bytes[size_t(i)]);
        for (const std::vector<uint8_t>* src : {&singles, &pairs}) {
            rc = uniconv_unistrFromS(h, units.data(), int32_t(units.size()), src->data(), &written);
            all.Value(rc);
            all.Value(written);
            for (int32_t i = 0; i < written; ++i) all.Value(units[size_t(i)]);
        }
        out << " all " << all.Text() << "\n";
        uniconv_HandleFree(h);
    }
}

void CollationLines(std::ostream& out) {
    const std::u16string words[] = {u"resume", u"r\u00E9sum\u00E9", u"Resume", u"\u00C6sir", u"llama", u"chico",
                                    u"cz\u00E9h", u"\u041C\u043E\u0441\u043A\u0432\u0430", u"\u0E44\u0E17\u0E22", kText};
    I18nRequest request;
    i18nuni_RequestSetDefaults(&request);
    // An identifier that cannot be opened leaves just its "get" line; the others add one line per
    // word.
    for (int32_t id : {0, 39, 46, 48, 50, 51, 54, 55, 57, 58, 63, 65, 69, 71}) {
        UnisortHandle* h = nullptr;
        const int32_t got = unisort_HandleGetById(id, &request, nullptr, nullptr, &h);
        out << "collation " << id << " get " << got << "\n";
        if (got != ORV_OK) continue;
        for (const std::u16string& w : words) {
            uint32_t key[1024];
            int32_t length = 0;
            int32_t rc = unisort_SortkeyConstruct(h, U(w), key, 1024, &length);
            // The length is used only on success; after a failure the key column stays empty and
            // the return code tells the difference.
            out << "  key " << rc << " " << Values(key, size_t(rc == ORV_OK ? length : 0));
            uint16_t group[2048];
            rc = unisort_GroupSortkeyConstruct(h, U(w), group, 2048, &length);
            // The group key is big-endian bytes by design: its memory, not its values.
            out << " group " << rc << " " << Hex(group, rc == ORV_OK ? 2 * size_t(length) : 0);
            const uint32_t hash = unisort_HashkeyConstruct(h, U(w), int32_t(w.size()));
            out << " hash " << Values(&hash, 1);
            // Each word is compared with "resume", the first one, so the first row compares the
            // word with itself. The number is printed as returned, so a change in its size counts
            // as a difference even if the sign is the same.
            out << " cmp " << unisort_StringCompare(h, U(w), U(words[0])) << "\n";
        }
        unisort_HandleFree(h);
    }
}

void FrameLines(std::ostream& out) {
    uint8_t two[2] = {0x12, 0x34};
    i18nswap_SwapOneShort(two);
    uint8_t four[4] = {0x12, 0x34, 0x56, 0x78};
    i18nswap_SwapOneLong(four);
    out << "swap " << Hex(two, 2) << " " << Hex(four, 4) << "\n";
    uint8_t header[128];
    // 7 is odd, so the 128 bytes, starting 1, 8, 15, all differ modulo 256. Any byte that moves to
    // another place therefore shows in the output.
    for (int i = 0; i < 128; ++i) header[i] = uint8_t(i * 7 + 1);
    uniconv_ByteSwapHeader(header);
    out << "uct header " << Hex(header, 128) << "\n";
    // The first swap changed the buffer in place, so the pattern is filled in again; otherwise the
    // second line would depend on the first function.
    for (int i = 0; i < 128; ++i) header[i] = uint8_t(i * 7 + 1);
    unisort_ByteSwapHeader(header);
    out << "ust header " << Hex(header, 128) << "\n";
}

void TextLines(std::ostream& out) {
    unichar packed[1024];
    const unichar* err = nullptr;
    int32_t n = unicmprs_strCompress(packed, 1024, U(kText), &err);
    out << "compact " << n << " " << Values(packed, size_t(std::max(n, 0))) << "\n";
    uint8_t rcsu[2048];
    n = unircsu_strCompress(rcsu, 2048, U(kText), &err);
    out << "rcsu " << n << " " << Hex(rcsu, size_t(std::max(n, 0))) << "\n";
    Digest props;
    // Surrogates and zero are included here, since these functions take one unit and need no
    // terminated string. The counter is 32 bits wide because a 16-bit one would wrap to 0 and
    // never reach 0x10000.
    for (uint32_t c = 0; c < 0x10000; ++c) {
        props.Value(unictype_GetProperty(unichar(c)));
        props.Value(unictfrm_ToUpper(unichar(c)));
        props.Value(unictfrm_ToLower(unichar(c)));
    }
    out << "properties " << props.Text() << "\n";
}

std::string ReadText(const std::string& path) {
    // Binary mode keeps line ends as stored. A file that cannot be opened yields an empty string,
    // which CompareWithCommitted reports as missing.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Google Test builds a new fixture object for each test, so env_ is constructed before the test
// body and destroyed after it.
class CrossEndian : public ::testing::Test {
protected:
    CrossEndian() : env_("ORVTEST", ORV_DATA_DIR "/") {}
    orvtest::ScopedEnv env_;
};

// Compares line by line, so that a difference names its character set or collation.
void CompareWithCommitted(const std::string& file, const std::string& now) {
    // When regenerating, nothing is compared: the new text replaces the file and the function
    // returns.
    if (Regenerating()) {
        std::ofstream(kFixtures + file, std::ios::binary) << now;
        return;
    }
    const std::string committed = ReadText(kFixtures + file);
    // A fatal assertion leaves only this function, so the calling test still goes on to its cache
    // check.
    ASSERT_FALSE(committed.empty()) << "missing " << kFixtures + file;
    std::istringstream a(committed), b(now);
    std::string la, lb;
    int line = 0, differences = 0;
    while (true) {
        // Both reads happen in every round, in separate variables; joining them with a
        // short-circuit operator could skip one and put the two texts out of step.
        const bool ha = bool(std::getline(a, la)), hb = bool(std::getline(b, lb));
        ++line;
        if (!ha && !hb) break;
        // The counter rises only for lines that differ, and it goes on after ten. With 12
        // differing lines, ten are shown, cut to 300 characters, and the final check reports 12.
        if (la != lb && ++differences <= 10)
            ADD_FAILURE() << file << ":" << line << "\n  committed: " << la.substr(0, 300)
                          << "\n  here:      " << lb.substr(0, 300);
        // A getline that fails at the end can leave the previous line in the string. Clearing it
        // makes later rounds compare the longer text with an empty line.
        if (!ha) la.clear();
        if (!hb) lb.clear();
    }
    EXPECT_EQ(0, differences) << file;
}

TEST_F(CrossEndian, ConversionsMatchCommitted) {
    std::ostringstream out;
    ConversionLines(out);
    CompareWithCommitted("conversions.txt", out.str());
    EXPECT_EQ(ORV_OK, uniconv_CvtCacheClear());
}

TEST_F(CrossEndian, KeysMatchCommitted) {
    std::ostringstream out;
    CollationLines(out);
    CompareWithCommitted("collation.txt", out.str());
    EXPECT_EQ(ORV_OK, unisort_SrtCacheClear());
}

TEST_F(CrossEndian, FrameAndTextResultsMatchCommitted) {
    std::ostringstream out;
    FrameLines(out);
    TextLines(out);
    CompareWithCommitted("frame_text.txt", out.str());
}

// ---- localization files ----------------------------------------------------------------------

struct Entry {
    const char16_t* section;  // null: no section
    const char16_t* key;
    const char16_t* value;
};
// WriteSample adds the entries in this order and the reading test looks up each of them, so a
// change here needs a new sample.lcu. The key "0000ABCD" is also read by number.
const Entry kEntries[] = {
    {nullptr, u"greeting", u"Hello, world"},
    {nullptr, u"accent", u"caf\u00E9 \u20AC \u65E5\u672C"},
    {nullptr, u"0000ABCD", u"by number"},
    {nullptr, u"long", u"a value long enough to need more than one record of the string area, written once"},
    {u"errors", u"e1", u"first error %1"},
    {u"errors", u"e2", u"second \U0001D11E error"},
    {u"\u0441\u0435\u043A", u"k", u"\u0437\u043D\u0430\u0447\u0435\u043D\u0438\u0435"},
};
// Four different bytes, so a wrong byte order cannot go unseen: reversed, it would read
// 0x78563412.
constexpr uint32_t kModuleId = 0x12345678;
constexpr unichar kSeparator = u';';

// The bytes of a localization file without its two time stamps (offsets 8 to 15).
std::vector<unsigned char> WithoutTimes(std::vector<unsigned char> b) {
    // The stamps are zeroed, not removed, so a reported offset is still the offset in the file.
    // The size check leaves short or empty input as it is.
    for (size_t i = 8; i < 16 && i < b.size(); ++i) b[i] = 0;
    return b;
}

// A fatal assertion needs a function returning void, so this one uses EXPECT and the callers test
// the handle for null themselves.
I18nuniHandle* Handle(const std::string& dir, const char16_t* name) {
    I18nRequest req;
    i18nuni_RequestSetDefaults(&req);
    req.storeType = 2;
    const std::u16string udir = orvtest::Widen(dir);
    I18nuniHandle* h = nullptr;
    EXPECT_EQ(ORV_OK, i18nuni_HandleGet(U(u"xe"), U(udir), reinterpret_cast<const unichar*>(name), &req, &h));
    return h;
}

void WriteSample(const std::string& dir) {
    I18nuniHandle* h = Handle(dir, u"sample");
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 1, "crossendian"));
    ASSERT_EQ(ORV_OK, i18nuni_SetModuleId(h, kModuleId));
    ASSERT_EQ(ORV_OK, i18nuni_SetListSeparator(h, kSeparator));
    for (const Entry& e : kEntries) {
        const unichar* key = reinterpret_cast<const unichar*>(e.key);
        const unichar* value = reinterpret_cast<const unichar*>(e.value);
        if (e.section)
            ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, reinterpret_cast<const unichar*>(e.section), key, value));
        else
            ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, key, value));
    }
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    ASSERT_EQ(ORV_OK, i18nuni_HandleFree(h));
}

TEST_F(CrossEndian, LocalizationFileFromX86ReadsAlike) {
    orvtest::TempDir dir;
    // Unlike the text comparisons, regeneration goes on to the checks below, so the new file is
    // read back at once. The next test compares with this file and so relies on this one having
    // run first.
    if (Regenerating()) {
        WriteSample(dir.path());
        orvtest::WriteFileBytes(kFixtures + "sample.lcu", orvtest::ReadFileBytes(dir.file("sample.lcu")));
    }
    // The library works on a copy in the temporary directory, where the handle looks for it, and
    // not on the committed file.
    orvtest::WriteFileBytes(dir.file("sample.lcu"), orvtest::ReadFileBytes(kFixtures + "sample.lcu"));
    I18nuniHandle* h = Handle(dir.path(), u"sample");
    ASSERT_NE(nullptr, h);
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    for (const Entry& e : kEntries) {
        unichar value[256] = {0};
        const unichar* key = reinterpret_cast<const unichar*>(e.key);
        const int32_t rc = e.section ? i18nuni_LookupBySection(h, reinterpret_cast<const unichar*>(e.section), key,
                                                               value, 256)
                                     : i18nuni_LookupByKey(h, key, value, 256);
        EXPECT_EQ(ORV_OK, rc) << orvtest::FromUnits(key).size();
        EXPECT_EQ(std::u16string(e.value), orvtest::FromUnits(value));
    }
    unichar byNumber[64] = {0};
    // 0xABCD written as eight hexadecimal digits is the key "0000ABCD", so this must find the same
    // entry as the lookup by text.
    EXPECT_EQ(ORV_OK, i18nuni_LookupByKeyNum(h, 0xABCD, byNumber, 64));
    EXPECT_EQ(u"by number", orvtest::FromUnits(byNumber));
    uint32_t module = 0;
    unichar separator = 0;
    EXPECT_EQ(ORV_OK, i18nuni_GetModuleId(h, &module));
    EXPECT_EQ(ORV_OK, i18nuni_GetListSeparator(h, &separator));
    EXPECT_EQ(kModuleId, module);
    EXPECT_EQ(kSeparator, separator);
    EXPECT_EQ(ORV_OK, i18nuni_FileClose(h));
    EXPECT_EQ(ORV_OK, i18nuni_HandleFree(h));
    EXPECT_EQ(ORV_OK, i18nuni_MsgCacheClear());
}

TEST_F(CrossEndian, LocalizationFileWrittenHereHasTheX86Bytes) {
    orvtest::TempDir dir;
    WriteSample(dir.path());
    EXPECT_EQ(ORV_OK, i18nuni_MsgCacheClear());
    const auto here = WithoutTimes(orvtest::ReadFileBytes(dir.file("sample.lcu")));
    const auto committed = WithoutTimes(orvtest::ReadFileBytes(kFixtures + "sample.lcu"));
    ASSERT_FALSE(committed.empty());
    // The sizes must agree before the loop, which indexes both arrays with one counter.
    ASSERT_EQ(committed.size(), here.size());
    for (size_t i = 0; i < here.size(); ++i)
        if (here[i] != committed[i]) {
            ADD_FAILURE() << "first difference at byte " << i;
            // One missing or added byte would shift everything after it, so only the first
            // difference is reported.
            break;
        }
}

}  // namespace
