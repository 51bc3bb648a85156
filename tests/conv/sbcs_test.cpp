// Single-byte and UTF-8 engines: the conversion contract (room, written, srcStop, statuses), the
// built-in host tables against ICU, and every shipped single-byte table against Python's codecs or
// glibc iconv, byte by byte and unit by unit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "conv/engine.h"
#include "counting_host.h"
#include "resource/resource.h"
#include "orvunic.h"
#include "unitext.h"

#ifdef ORV_HAVE_ICU
#include <unicode/ucnv.h>
#endif

using orvtest::U;

namespace {

// Runs the single-byte and UTF-8 converters through their public calls and compares bytes, counts,
// stop positions and statuses with case tables, ICU and a reference script. Handle owns a
// converter for one scope, and the Engines fixture points the library at the data tree and empties
// the shared table cache after a test. Handles must therefore be gone when a test body ends, since
// a table in use blocks the clearing. The contract tests walk hand-written cases; the later ones
// sweep sizes, bytes or UTF-16 units and derive the expected result by rule.
struct Handle {
    UniconvHandle* h = nullptr;
    // A failed lookup is reported here but does not end the test, so callers check h for null
    // before using it.
    explicit Handle(int32_t id) { EXPECT_EQ(uniconv_HandleGet(id, &h), ORV_OK) << id; }
    Handle(const char* table, int32_t id) {
        // The last request field is the store type; 0 looks the table up in the installation tree,
        // which Engines sets through the environment.
        I18nRequest req = {1, 0, 0};
        std::u16string name = orvtest::Widen(table);
        EXPECT_EQ(uniconv_HandleGetU(id, &req, nullptr, U(name), &h), ORV_OK) << table;
    }
    // The pointer is freed exactly once as long as a Handle is not copied; the class declares no
    // copy operations of its own, so a copy would free the same converter again.
    ~Handle() {
        if (h) uniconv_HandleFree(h);
    }
};

class Engines : public ::testing::Test {
protected:
    Engines() : env_("ORVTEST", ORV_DATA_DIR "/") {}
    // Runs after the test body has destroyed its handles and before env_ is destroyed, so no table
    // has users left when the cache is cleared.
    void TearDown() override { uniconv_CvtCacheClear(); }
    orvtest::ScopedEnv env_;
};

// Reads up to the first zero byte, so the converter must have terminated its output.
std::string Bytes(const uint8_t* p) { return reinterpret_cast<const char*>(p); }

// One encoder call and its expected outcome. written counts the terminator, so "abc" gives 4,
// while stop is the number of source units consumed. With a table name the identifier passed is
// -2, which stands for no charset of its own.
struct ToSCase {
    const char* what;
    int32_t id;          // charset (built-in record or table by name below)
    const char* table;   // null: by identifier
    uint8_t props;
    std::u16string src;
    int32_t dstSize;
    int32_t rc;
    const char* out;     // bytes before the terminator
    int32_t written;
    size_t stop;
};

TEST_F(Engines, EncodersFollowTheContract) {
    // A props value of 1 stops at the first unconvertible unit instead of substituting. In "short
    // after substitution" a size of 3 holds 0x1A, 'b' and the terminator, so stop is 2 and the
    // status joins both conditions. In "fills as substitution ends source" the whole source fits,
    // so the status reports just the substitution.
    const ToSCase cases[] = {
        {"7-bit substitutes", 0, nullptr, 0, u"a\u00E9b", 8, ORV_E_CONV_SUBSTITUTED, "a\x1A" "b", 4, 3},
        {"7-bit stops", 0, nullptr, 1, u"a\u00E9b", 8, ORV_E_CONV_SUBSTITUTED, "a", 2, 1},
        {"7-bit FFFF is only unconvertible", 0, nullptr, 0, u"\uFFFF", 8, ORV_E_CONV_SUBSTITUTED, "\x1A", 2, 1},
        {"8-bit e9", 1, nullptr, 0, u"\u00E9\u0100", 8, ORV_E_CONV_SUBSTITUTED, "\xE9\x1A", 3, 2},
        {"empty", 1, nullptr, 0, u"", 8, ORV_OK, "", 1, 0},
        {"size 1", 1, nullptr, 0, u"a", 1, ORV_E_CONV_TOO_SMALL, "", 1, 0},
        {"exact fit", 1, nullptr, 0, u"abc", 4, ORV_OK, "abc", 4, 3},
        {"one short", 1, nullptr, 0, u"abcd", 4, ORV_E_CONV_TOO_SMALL, "abc", 4, 3},
        {"short after substitution", 0, nullptr, 0, u"\u00E9bcd", 3, ORV_E_CONV_TOO_SMALL_UNCONV, "\x1A" "b", 3, 2},
        {"fills as substitution ends source", 0, nullptr, 0, u"ab\u00E9", 4, ORV_E_CONV_SUBSTITUTED, "ab\x1A", 4, 3},
        {"stop with output full", 0, nullptr, 1, u"ab\u00E9", 3, ORV_E_CONV_TOO_SMALL_UNCONV, "ab", 3, 2},
        {"1047 a", 1047, nullptr, 0, u"a\n\u0085", 8, ORV_OK, "\x81\x15\x25", 4, 3},
        {"1047 above FF", 1047, nullptr, 0, u"\u0100", 8, ORV_E_CONV_SUBSTITUTED, "\x3F", 2, 1},
        {"875 B7 -> DD", 875, nullptr, 0, u"\u00B7\u0387", 8, ORV_E_CONV_SUBSTITUTED, "\xDD\x3F", 3, 2},
        {"833 20A9 / 2050", 833, nullptr, 0, u"\u20A9\u2050\u203E", 8, ORV_E_CONV_SUBSTITUTED, "\xE0\x3F\xA0", 4, 3},
        {"833 row 00 ends at AC", 833, nullptr, 0, u"\u00AD", 8, ORV_E_CONV_SUBSTITUTED, "\x3F", 2, 1},
        {"870 DF decode-only", 870, nullptr, 0, u"\u00DF\u0163", 8, ORV_E_CONV_SUBSTITUTED, "\x3F\x44", 3, 2},
        {"420 FED9 decode-only", 420, nullptr, 0, u"\uFED9\u060C", 8, ORV_E_CONV_SUBSTITUTED, "\x3F\x79", 3, 2},
        {"290 macron, overline", 290, nullptr, 0, u"\u00AF\u203E\uFF61", 8, ORV_E_CONV_SUBSTITUTED, "\xA1\x3F\x41", 4, 3},
        {"1027 stop", 1027, nullptr, 1, u"\uFF61\u3000", 8, ORV_E_CONV_SUBSTITUTED, "\x42", 2, 1},
        {"cp1252 euro", -2, "cp1252", 0, u"\u20AC\u00E9\u0101", 8, ORV_E_CONV_SUBSTITUTED, "\x80\xE9\x1A", 4, 3},
        {"cp037 uses header substitute", 37, nullptr, 0, u"A\u0101", 8, ORV_E_CONV_SUBSTITUTED, "\xC1\x3F", 3, 2},
        {"cp437 FFFE unconvertible", 437, nullptr, 0, u"\uFFFE", 8, ORV_E_CONV_SUBSTITUTED, "\x1A", 2, 1},
        {"utf-8 ok", -4, nullptr, 0, u"\u00E9a", 8, ORV_OK, "\xC3\xA9" "a", 4, 2},
        {"utf-8 short", -4, nullptr, 0, u"a\u00E9", 3, ORV_E_CONV_TOO_SMALL, "a", 2, 1},
        {"utf-8 FFFE", -4, nullptr, 0, u"a\uFFFE", 8, ORV_E_CONV_MALFORMED, "a", 2, 1},
    };
    for (const auto& c : cases) {
        // Both arms are temporaries of the same type, so C++17 builds h in place without a copy
        // and the converter is freed once.
        Handle h = c.table ? Handle(c.table, c.id) : Handle(c.id);
        ASSERT_NE(h.h, nullptr) << c.what;
        // The properties are set for each case, since a fresh handle starts with none and the stop
        // cases depend on bit value 1.
        ASSERT_EQ(uniconv_SetProperties(h.h, c.props), ORV_OK);
        uint8_t dst[16];
        // The fill makes untouched bytes recognisable and keeps a missing terminator from passing
        // as an empty string. The largest dstSize is 8, so half the buffer lies beyond what the
        // converter may use.
        std::memset(dst, 0xEE, sizeof dst);
        const unichar* stop = nullptr;
        // A negative count is no possible result, so the later comparison fails if the converter
        // never stores one.
        int32_t written = -7;
        // Taken after the handle exists, so the loading of a table does not count against the rule
        // that a conversion allocates nothing.
        const auto allocs = orvtest::Counters().allocs;
        EXPECT_EQ(uniconv_unistreamToS(h.h, dst, c.dstSize, U(c.src), &stop, &written), c.rc) << c.what;
        EXPECT_EQ(orvtest::Counters().allocs, allocs) << c.what;
        EXPECT_EQ(Bytes(dst), c.out) << c.what;
        EXPECT_EQ(written, c.written) << c.what;
        // The difference is counted in UTF-16 units from the start of the source, so a stop of 2
        // names the third unit as the next to convert.
        EXPECT_EQ(size_t(stop - U(c.src)), c.stop) << c.what;
        // dstSize 0: nothing written, written 0, srcStop = src.
        dst[0] = 0xEE;
        // The status is the same for every case, even the empty source and the malformed one:
        // without room for a terminator the source is not looked at.
        EXPECT_EQ(uniconv_unistreamToS(h.h, dst, 0, U(c.src), &stop, &written), ORV_E_CONV_TOO_SMALL);
        EXPECT_EQ(dst[0], 0xEE);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(stop, U(c.src));
    }
}

// The mirror of ToSCase. src is listed without its terminator, written counts UTF-16 units
// including the terminator, and stop counts source bytes.
struct FromSCase {
    const char* what;
    int32_t id;
    const char* table;
    uint8_t props;
    std::vector<uint8_t> src;
    int32_t dstSize;
    int32_t rc;
    std::u16string out;
    int32_t written;
    size_t stop;
};

TEST_F(Engines, DecodersFollowTheContract) {
    // In "utf-8 short" the four-byte character needs two units, so 'a', the pair and the
    // terminator would take 4 where 3 are given. The pair is not split: written is 2 and stop is
    // 1. The overlong form 0xC1 0x81 carries the bits 1 and 000001, which make 0x41, hence "A".
    const FromSCase cases[] = {
        {"byte e9 under 0", 0, nullptr, 0, {0xE9}, 4, ORV_OK, u"\u00E9", 2, 1},
        {"byte e9 under 1", 1, nullptr, 0, {0xE9, 0x80}, 4, ORV_OK, u"\u00E9\u0080", 3, 2},
        {"byte one short", 1, nullptr, 0, {'a', 'b', 'c'}, 3, ORV_E_CONV_TOO_SMALL, u"ab", 3, 2},
        {"1047 controls", 1047, nullptr, 0, {0x15, 0x25, 0xC1}, 8, ORV_OK, u"\n\u0085A", 4, 3},
        {"870 controls", 870, nullptr, 0, {0x15, 0x25, 0x59}, 8, ORV_OK, u"\u0085\n\u00DF", 4, 3},
        {"875 DD and DC", 875, nullptr, 0, {0xDD, 0xDC, 0x41}, 8, ORV_E_CONV_SUBSTITUTED, u"\u00B7\uFFFD\u0391", 4, 3},
        {"875 stop at DC", 875, nullptr, 1, {0xDD, 0xDC, 0x41}, 8, ORV_E_CONV_SUBSTITUTED, u"\u00B7", 2, 1},
        {"875 stop with output full", 875, nullptr, 1, {0xDD, 0xDC}, 2, ORV_E_CONV_TOO_SMALL_UNCONV, u"\u00B7", 2, 1},
        {"836 unassigned 41", 836, nullptr, 0, {0x41, 0xBA}, 8, ORV_E_CONV_SUBSTITUTED, u"\uFFFD[", 3, 2},
        {"cp1252 undefined 81", -2, "cp1252", 0, {0x80, 0x81, 0x9F}, 8, ORV_E_CONV_SUBSTITUTED, u"\u20AC\uFFFD\u0178", 4, 3},
        {"cp1252 short after unconvertible", -2, "cp1252", 0, {0x81, 0x41, 0x42}, 3, ORV_E_CONV_TOO_SMALL_UNCONV, u"\uFFFDA", 3, 2},
        {"utf-8 decode", -4, nullptr, 0, {0xC3, 0xA9, 'x'}, 8, ORV_OK, u"\u00E9x", 3, 3},
        {"utf-8 overlong accepted", -4, nullptr, 0, {0xC1, 0x81}, 8, ORV_OK, u"A", 2, 2},
        {"utf-8 malformed", -4, nullptr, 0, {'a', 0xFF}, 8, ORV_E_CONV_MALFORMED, u"a", 2, 1},
        {"utf-8 short", -4, nullptr, 0, {'a', 0xF0, 0x9F, 0x98, 0x80}, 3, ORV_E_CONV_TOO_SMALL, u"a", 2, 1},
    };
    for (const auto& c : cases) {
        Handle h = c.table ? Handle(c.table, c.id) : Handle(c.id);
        ASSERT_NE(h.h, nullptr) << c.what;
        ASSERT_EQ(uniconv_SetProperties(h.h, c.props), ORV_OK);
        std::vector<uint8_t> src = c.src;
        // The decoder takes no source length and ends at a zero byte, so the copy gets one
        // appended.
        src.push_back(0);
        unichar dst[16];
        const uint8_t* stop = nullptr;
        int32_t written = -7;
        const auto allocs = orvtest::Counters().allocs;
        EXPECT_EQ(uniconv_unistreamFromS(h.h, dst, c.dstSize, src.data(), &stop, &written), c.rc) << c.what;
        EXPECT_EQ(orvtest::Counters().allocs, allocs) << c.what;
        EXPECT_EQ(orvtest::FromUnits(dst), c.out) << c.what;
        EXPECT_EQ(written, c.written) << c.what;
        EXPECT_EQ(size_t(stop - src.data()), c.stop) << c.what;
        // A non-zero marker shows that a destination size of 0 leaves even the terminator
        // unwritten.
        dst[0] = 0x7777;
        EXPECT_EQ(uniconv_unistreamFromS(h.h, dst, 0, src.data(), &stop, &written), ORV_E_CONV_TOO_SMALL);
        EXPECT_EQ(dst[0], 0x7777);
        EXPECT_EQ(written, 0);
        EXPECT_EQ(stop, src.data());
    }
    // All other pointers are null as well, so these engines have to test the handle before they
    // touch anything else.
    EXPECT_EQ(orv::Engine_ByteFromS(nullptr, 4, nullptr, nullptr, nullptr, nullptr), ORV_E_CONV_NULL_HANDLE);
    EXPECT_EQ(orv::Engine_Utf8ToS(nullptr, 4, nullptr, nullptr, nullptr, nullptr), ORV_E_CONV_NULL_HANDLE);
    EXPECT_EQ(orv::Engine_Utf8FromS(nullptr, 4, nullptr, nullptr, nullptr, nullptr), ORV_E_CONV_NULL_HANDLE);
}

// Breaks a loaded converter in two ways, by detaching its table and then by removing the row for
// single bytes, and expects the no-table status with the outputs untouched.
TEST_F(Engines, GenericEnginesNeedTheirTable) {
    Handle h("cp1252", -2);
    ASSERT_NE(h.h, nullptr);
    // Kept so that the handle can return its share of the cached table; freeing it with the
    // pointer lost would leave the entry in use.
    void* entry = h.h->tableEntry;
    uint8_t dst[4] = {0xEE};
    unichar wdst[4] = {0x7777};
    int32_t written = -7;
    // No table: -1339 before anything is touched.
    h.h->tableEntry = nullptr;
    h.h->builtIn = 1;  // keeps the handle usable for the operations
    EXPECT_EQ(uniconv_unistrToS(h.h, dst, 4, U(u"a"), &written), ORV_E_CONV_NO_TABLE);
    EXPECT_EQ(uniconv_unistrFromS(h.h, wdst, 4, reinterpret_cast<const uint8_t*>("a"), &written), ORV_E_CONV_NO_TABLE);
    EXPECT_EQ(dst[0], 0xEE);
    EXPECT_EQ(wdst[0], 0x7777);
    EXPECT_EQ(written, -7);
    // Both fields are restored before h goes out of scope, because a handle marked as built in is
    // freed without going through the table cache.
    h.h->builtIn = 0;
    h.h->tableEntry = entry;
    // A table without a lead-byte-0 row cannot decode.
    auto* t = static_cast<orv::ConvTable*>(static_cast<orv::CacheEntry*>(entry)->object);
    // The table object belongs to the cache and is shared by its handles, so the change has to be
    // undone. A single byte such as 'a' is looked up in the row for lead byte 0, so without that
    // row nothing can be decoded.
    uint32_t saved = t->fromSIndex[0];
    t->fromSIndex[0] = orv::kNoRow;
    EXPECT_EQ(uniconv_unistrFromS(h.h, wdst, 4, reinterpret_cast<const uint8_t*>("a"), &written), ORV_E_CONV_NO_TABLE);
    EXPECT_EQ(wdst[0], 0x7777);
    t->fromSIndex[0] = saved;
}

// The counts and telling rows of the built-in host tables.
TEST(HostTables, CountsAndTellingRows) {
    // The tables start at byte 0x40 and hold 192 entries, so byte 0x41 is entry 1 and byte 0xFF is
    // entry 191. A zero entry means unassigned, and a mapped count of 192 means there are no
    // holes.
    struct Case {
        const uint16_t* table;
        int mapped;
        std::vector<std::pair<int, unichar>> rows;  // byte -> unit (0: unassigned)
    } cases[] = {
        {orv::kHostFromS290, 164, {{0x41, 0xFF61}, {0x4A, 0xA3}, {0x5B, 0xA5}, {0x62, 0x61}, {0x69, 0x68},
                                   {0x81, 0xFF71}, {0xA1, 0xAF}, {0xE0, 0x24}, {0x57, 0}, {0xCA, 0}, {0xFE, 0}}},
        {orv::kHostFromS420, 182, {{0x42, 0xFE7C}, {0x79, 0x060C}, {0xB0, 0xFEDB}, {0xC0, 0x061B}, {0xD0, 0x061F},
                                   {0xAF, 0xFED9}, {0x45, 0}, {0xFA, 0}}},
        {orv::kHostFromS833, 153, {{0x42, 0xFFA0}, {0xA0, 0x203E}, {0xE0, 0x20A9}, {0x41, 0}, {0x90, 0}}},
        {orv::kHostFromS836, 101, {{0x4A, 0xA3}, {0x5B, 0xA5}, {0xA1, 0x203E}, {0xBA, 0x5B}, {0xBB, 0x5D}, {0x49, 0}}},
        {orv::kHostFromS870, 192, {{0x42, 0xE2}, {0x44, 0x163}, {0x46, 0x103}, {0xB0, 0x2D9}, {0xBA, 0x141}}},
        {orv::kHostFromS875, 186, {{0x41, 0x391}, {0xB1, 0x3AC}, {0xDD, 0xB7}, {0xDC, 0}, {0xFD, 0}}},
        {orv::kHostFromS1027, 164, {{0x42, 0xFF61}, {0x5B, 0x24}, {0xA0, 0xAF}, {0xAD, 0x5B}, {0xE0, 0x5C}, {0x80, 0}}},
        {orv::kHostFromS1047, 192, {{0x5F, 0x5E}, {0xAD, 0x5B}, {0xB0, 0xAC}, {0xBA, 0xDD}, {0xBB, 0xA8}, {0xBD, 0x5D}}},
    };
    for (const auto& c : cases) {
        int mapped = 0;
        // Counts the non-zero entries, which catches an added or lost mapping that the few listed
        // rows would miss.
        for (int i = 0; i < 192; ++i) mapped += c.table[i] != 0;
        EXPECT_EQ(mapped, c.mapped);
        for (auto [b, u] : c.rows) EXPECT_EQ(c.table[b - 0x40], u) << std::hex << b;
    }
    // Bytes below 0x40 are served by a separate control table. In the shared one 0x15 gives U+0085
    // and 0x25 gives U+000A; the 1047 table has these two the other way round.
    for (auto [b, u] : std::vector<std::pair<int, unichar>>{{0x04, 0x9C}, {0x05, 0x09}, {0x07, 0x7F}, {0x15, 0x85}, {0x25, 0x0A}, {0x3F, 0x1A}})
        EXPECT_EQ(orv::kHostControlTable[b], u);
    EXPECT_EQ(orv::kHost1047ControlTable[0x15], 0x0A);
    EXPECT_EQ(orv::kHost1047ControlTable[0x25], 0x85);
    // The 1047 encoder table is a bijection over U+0000..U+00FF, the decoder's inverse.
    for (int u = 1; u < 256; ++u) {
        // Takes the encoder's byte back through the decoder half that serves it. For U+000A the
        // byte is 0x15, which lies below 0x40 and so goes through the control table back to 0x0A.
        uint8_t b = orv::kHostToS1047[u];
        unichar back = b < 0x40 ? orv::kHost1047ControlTable[b] : orv::kHostFromS1047[b - 0x40];
        EXPECT_EQ(back, u);
    }
}

// Every destination size over a text that mixes mapped runs, unmapped units and the block
// paths: the output is the longest prefix that fits, nothing is written past dstSize.
TEST_F(Engines, EveryDestinationSize) {
    Handle h("cp1252", -2);
    ASSERT_NE(h.h, nullptr);
    std::u16string text;
    // Of the 90 units, those at 7, 30, 53 and 76 have no byte in cp1252, and those at 3, 14, 25
    // and so on are the euro sign. The rest are letters, so runs of plain text end at uneven
    // positions.
    for (int i = 0; i < 90; ++i) text.push_back(i % 23 == 7 ? u'\u0101' : i % 11 == 3 ? u'\u20AC' : char16_t(u'a' + i % 26));
    // One byte per unit plus the terminator: the complete result, against which the shorter ones
    // are compared as prefixes.
    std::vector<uint8_t> full(text.size() + 1);
    int32_t written;
    ASSERT_EQ(uniconv_unistrToS(h.h, full.data(), int32_t(full.size()), U(text), &written), ORV_E_CONV_SUBSTITUTED);
    for (int32_t size = 1; size <= int32_t(text.size()) + 1; ++size) {
        // The 24 extra bytes are a guard area that has to keep its fill value.
        std::vector<uint8_t> dst(size + 24, 0xEE);
        const unichar* stop;
        int32_t rc = uniconv_unistreamToS(h.h, dst.data(), size, U(text), &stop, &written);
        // One place goes to the terminator, so n is the smaller of size - 1 and the text length.
        size_t n = size_t(size - 1) < text.size() ? size_t(size - 1) : text.size();
        // The status depends on whether an unmapped unit was already converted. At size 8 units 0
        // to 6 fit and the result is plainly too small; at size 9 unit 7 has been substituted as
        // well, which gives the combined status.
        bool sawUnmapped = text.substr(0, n).find(u'\u0101') != std::u16string::npos;
        int32_t expect = n == text.size() ? ORV_E_CONV_SUBSTITUTED
                                          : sawUnmapped ? ORV_E_CONV_TOO_SMALL_UNCONV : ORV_E_CONV_TOO_SMALL;
        ASSERT_EQ(rc, expect) << size;
        ASSERT_EQ(std::memcmp(dst.data(), full.data(), n), 0) << size;
        ASSERT_EQ(dst[n], 0);
        ASSERT_EQ(written, int32_t(n + 1));
        ASSERT_EQ(size_t(stop - U(text)), n);
        for (size_t k = size; k < dst.size(); ++k) ASSERT_EQ(dst[k], 0xEE) << size;
        std::vector<unichar> back(size + 24, 0x7777);
        const uint8_t* bstop;
        // Decoding the full output reports no substitution, because the 0x1A bytes put in for
        // unmapped units are ordinary mapped bytes on the way back.
        rc = uniconv_unistreamFromS(h.h, back.data(), size, full.data(), &bstop, &written);
        ASSERT_EQ(rc, n == text.size() ? ORV_OK : ORV_E_CONV_TOO_SMALL) << size;
        ASSERT_EQ(back[n], 0);
        ASSERT_EQ(size_t(bstop - full.data()), n);
        for (size_t k = size; k < back.size(); ++k) ASSERT_EQ(back[k], 0x7777) << size;
    }
}

#ifdef ORV_HAVE_ICU
// Decodes one byte with an ICU converter (stateful ones start in single-byte mode); 0 if none.
unichar IcuDecode(UConverter* cnv, uint8_t b) {
    UErrorCode ec = U_ZERO_ERROR;
    ucnv_reset(cnv);
    // ICU's default callback would deliver U+FFFD for an unmapped byte, which would look like a
    // mapping; stopping turns it into an error and so into 0.
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &ec);
    UChar out[4];
    const char src[1] = {char(b)};
    int32_t n = ucnv_toUChars(cnv, out, 4, src, 1, &ec);
    // Exactly one unit is required, so a lone lead byte or a shift code that yields no unit also
    // counts as unmapped.
    return U_SUCCESS(ec) && n == 1 ? out[0] : 0;
}

TEST_F(Engines, HostTablesMatchIcuApartFromTheKeptDifferences) {
    // A kept value of 0 says that the byte is unassigned here although ICU maps it, as for 0x45 in
    // 420. A byte in decodeOnly decodes to a unit that the encoder refuses: 0xAF in 420 gives
    // U+FED9, but U+FED9 encodes to 0x3F.
    struct Host {
        int32_t ccsid;
        const char* icu;
        std::map<int, unichar> kept;  // byte -> our unit where we differ from ICU on purpose
        std::vector<uint16_t> decodeOnly;
        std::vector<uint16_t> rows;   // high bytes of the units the encoder serves
    } hosts[] = {
        {290, "ibm-290", {{0xA1, 0x00AF}}, {}, {0x00, 0xFF}},
        {420, "ibm-420", {{0x42, 0xFE7C}, {0x45, 0}, {0xAF, 0xFED9}}, {0xAF}, {0x00, 0x06, 0xFE}},
        {833, "ibm-933", {}, {}, {0x00, 0x20, 0xFF}},
        {836, "ibm-935", {}, {}, {0x00, 0x20}},
        {870, "ibm-870", {}, {0x59, 0x8F, 0xAF, 0xCA}, {0x00, 0x01, 0x02}},
        {875, "ibm-875", {{0xDD, 0x00B7}}, {}, {0x00, 0x03, 0x20}},
        {1027, "ibm-939", {{0xA0, 0x00AF}}, {}, {0x00, 0xFF}},
        {1047, "ibm-1047", {{0x15, 0x000A}, {0x25, 0x0085}}, {}, {0x00}},
    };
    UErrorCode ec = U_ZERO_ERROR;
    UConverter* cp37 = ucnv_open("ibm-37", &ec);
    ASSERT_TRUE(U_SUCCESS(ec));
    for (const auto& host : hosts) {
        ec = U_ZERO_ERROR;
        UConverter* cnv = ucnv_open(host.icu, &ec);
        ASSERT_TRUE(U_SUCCESS(ec)) << host.icu;
        Handle h(host.ccsid);
        ASSERT_NE(h.h, nullptr);
        // Built up while the decoder is checked, then used as the expected encoder.
        std::map<unichar, uint8_t> inverse;
        int mapped = 0;
        for (int b = 1; b < 256; ++b) {
            // Control bytes come from the shared CCSID 37 control table (1047: its own).
            unichar expect = b < 0x40 && host.ccsid != 1047 ? IcuDecode(cp37, uint8_t(b)) : IcuDecode(cnv, uint8_t(b));
            // Applied after the control-byte choice, so it also covers 0x15 and 0x25 of 1047.
            if (auto k = host.kept.find(b); k != host.kept.end()) expect = k->second;
            unichar got = 0;
            int32_t rc = uniconv_unicodeFromC(h.h, &got, uint32_t(b));
            if (expect) {
                EXPECT_EQ(rc, ORV_OK) << host.ccsid << " byte " << b;
                EXPECT_EQ(got, expect) << host.ccsid << " byte " << b;
                if (b >= 0x40) ++mapped;
                bool decodeOnly = false;
                for (uint16_t d : host.decodeOnly) decodeOnly |= d == b;
                // emplace keeps an existing entry, so if two bytes decode to the same unit the
                // lower byte is the expected encoding.
                if (!decodeOnly) inverse.emplace(expect, uint8_t(b));
            } else {
                EXPECT_EQ(rc, ORV_E_CONV_SUBSTITUTED) << host.ccsid << " byte " << b;
                EXPECT_EQ(got, 0xFFFD);
            }
        }
        // The encoder is the decoder's inverse within its rows; everything else is unconvertible.
        for (uint32_t u = 1; u < 0xFFFE; ++u) {
            bool inRows = false;
            // A unit outside the served rows must be refused even if a byte decodes to it, so
            // membership in inverse is not enough.
            for (uint16_t r : host.rows) inRows |= (u >> 8) == r;
            auto it = inverse.find(unichar(u));
            uint8_t b = 0;
            int32_t rc = uniconv_unicodeToC(h.h, &b, u);
            if (it != inverse.end() && inRows) {
                // ASSERT ends the test at the first mismatch, which keeps a wrong row from
                // printing thousands of failures.
                ASSERT_EQ(rc, ORV_OK) << host.ccsid << " U+" << std::hex << u;
                ASSERT_EQ(b, it->second) << host.ccsid << " U+" << std::hex << u;
            } else {
                ASSERT_EQ(rc, ORV_E_CONV_SUBSTITUTED) << host.ccsid << " U+" << std::hex << u;
                ASSERT_EQ(b, 0x3F);
            }
        }
        ucnv_close(cnv);
    }
    ucnv_close(cp37);
}
#endif

// Every shipped single-byte table against its independent peer (Python codecs or glibc iconv),
// produced at test time by tests/conv/sbcs_reference.py.
TEST_F(Engines, ShippedTablesMatchTheirPeers) {
    // The script prints for each table the word "table", a name, 255 pairs of byte and unit, then
    // the word "enc" and a line of unit and byte pairs. A negative unit stands for an unassigned
    // byte.
    std::string cmd = "python3 " ORV_SOURCE_DIR "/tests/conv/sbcs_reference.py " ORV_SOURCE_DIR "/tools/gen";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    // The output is read to its end before the exit status is checked, so no comparison runs on
    // the output of a script that failed.
    ASSERT_EQ(pclose(p), 0);
    std::istringstream in(text);
    std::string word, name;
    int tables = 0;
    while (in >> word) {
        ASSERT_EQ(word, "table");
        in >> name;
        ++tables;
        Handle h(name.c_str(), -2);
        ASSERT_NE(h.h, nullptr) << name;
        // All 255 bytes in one call.
        std::vector<uint8_t> src;
        // Starts at -1, so a byte that the script leaves out is expected to be unassigned.
        std::vector<int> expect(256, -1);
        for (int i = 1; i < 256; ++i) {
            int b, u;
            in >> b >> u;
            expect[b] = u;
            // The source follows the order of the script's pairs, while the check below takes
            // dst[b - 1] for byte b. The pairs must therefore come in ascending order from 1 to
            // 255.
            src.push_back(uint8_t(b));
        }
        src.push_back(0);
        unichar dst[257];
        int32_t written;
        int32_t rc = uniconv_unistrFromS(h.h, dst, 257, src.data(), &written);
        bool anyMissing = false;
        EXPECT_EQ(written, 256) << name;
        for (int b = 1; b < 256; ++b) {
            anyMissing |= expect[b] < 0;
            EXPECT_EQ(dst[b - 1], expect[b] < 0 ? 0xFFFD : expect[b]) << name << " byte " << b;
        }
        EXPECT_EQ(rc, anyMissing ? ORV_E_CONV_SUBSTITUTED : ORV_OK) << name;
        // Every unit: the peer's byte, or unconvertible.
        std::string line;
        in >> word;
        ASSERT_EQ(word, "enc");
        // The number of pairs varies by table, so the end of the line is what ends the list.
        std::getline(in, line);
        std::istringstream encs(line);
        std::vector<int> enc(0x10000, -1);
        int u, b;
        while (encs >> u >> b) enc[u] = b;
        int mismatches = 0;
        // U+0000 is the terminator, and the sweep ends before U+FFFE and U+FFFF.
        for (uint32_t c = 1; c < 0xFFFE; ++c) {
            uint8_t got = 0;
            int32_t r = uniconv_unicodeToC(h.h, &got, c);
            bool ok = enc[c] < 0 ? r == ORV_E_CONV_SUBSTITUTED : (r == ORV_OK && got == enc[c]);
            // Prints at most five mismatches per table; all of them are still counted for the
            // check after the loop.
            if (!ok && ++mismatches <= 5) ADD_FAILURE() << name << " U+" << std::hex << c << " got " << int(got) << " rc " << std::dec << r << " expect " << enc[c];
        }
        EXPECT_EQ(mismatches, 0) << name;
        // The same as strings long enough for the block paths: units U+0001..U+01FF and bytes
        // 0x01..0xFF, three times over, with unmapped ones among them.
        std::u16string units;
        std::string bytesExpect;
        // Three rounds of 511 units make 1533. Many units of U+0100..U+01FF have no single byte,
        // hence the substitution status for all tables.
        for (int rep = 0; rep < 3; ++rep)
            for (uint32_t c = 1; c < 0x200; ++c) {
                units.push_back(char16_t(c));
                bytesExpect.push_back(char(enc[c] < 0 ? h.h->substituteChar : enc[c]));
            }
        std::vector<uint8_t> out(units.size() + 1);
        EXPECT_EQ(uniconv_unistrToS(h.h, out.data(), int32_t(out.size()), U(units), &written),
                  ORV_E_CONV_SUBSTITUTED) << name;
        // Built with an explicit length, so the comparison covers all 1533 bytes rather than
        // ending at a zero.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data()), units.size()), bytesExpect) << name;
        std::vector<uint8_t> rep3;
        // Leaves out the terminator of src each time; one inside the text would end the decoding
        // after 255 bytes.
        for (int rep = 0; rep < 3; ++rep) rep3.insert(rep3.end(), src.begin(), src.end() - 1);
        rep3.push_back(0);
        std::vector<unichar> wide(rep3.size());
        // The status is not compared, as the single pass over the same bytes has checked it; here
        // the concern is the units at all 765 positions.
        uniconv_unistrFromS(h.h, wide.data(), int32_t(wide.size()), rep3.data(), &written);
        for (size_t i = 0; i + 1 < rep3.size(); ++i)
            ASSERT_EQ(wide[i], expect[rep3[i]] < 0 ? 0xFFFD : expect[rep3[i]]) << name << " at " << i;
    }
    ASSERT_GT(tables, 0);  // the peer produced data
}

}  // namespace
