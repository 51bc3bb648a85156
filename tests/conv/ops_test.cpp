// Conversion operations: handle queries and settings, single characters, custom handles, the
// printable rendering and the expansion query.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "conv/engine.h"
#include "counting_host.h"
#include "orvunic.h"
#include "unitext.h"

using orvtest::U;

namespace {

// Exercises the handle functions by their return codes and by what they leave in the output. The
// fixture sets ORVTEST to the data directory for the length of a test and clears the converter
// cache afterwards. Custom routines record their calls in a log passed as context, which lets a
// test tell a refusal before the call from a failure inside it. Allocation and lock counters from
// the test host show leaks and locking. The printable and expansion tests at the end need no
// handle and so no fixture.
class Ops : public ::testing::Test {
protected:
    Ops() : env_("ORVTEST", ORV_DATA_DIR "/") {}
    void TearDown() override { uniconv_CvtCacheClear(); }
    orvtest::ScopedEnv env_;
};

TEST_F(Ops, QueriesAndSettings) {
    UniconvHandle* h;
    ASSERT_EQ(uniconv_HandleGet(0, &h), ORV_OK);
    int32_t v = 0;
    EXPECT_EQ(uniconv_GetExpansionFactor(h, &v), ORV_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(uniconv_GetEncodingType(h, &v), ORV_OK);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(uniconv_SetSubstituteChar(h, '#'), ORV_OK);
    EXPECT_EQ(uniconv_SetDBCSSubstituteChar(h, 0x8140), ORV_OK);
    EXPECT_EQ(uniconv_SetProperties(h, 0xFE), ORV_OK);  // bit 0 clear: still substitutes
    // Read from the field, because the conversion below goes to a single-byte set and uses the
    // other substitute.
    EXPECT_EQ(h->dbcsSubstituteChar, 0x8140);
    uint8_t out[4];
    int32_t written;
    EXPECT_EQ(uniconv_unistrToS(h, out, 4, U(u"\u00E9"), &written), ORV_E_CONV_SUBSTITUTED);
    EXPECT_EQ(out[0], '#');
    // A handle with neither custom, builtIn nor a table is unusable.
    UniconvHandle copy = *h;
    // The change is made on a copy so that the original can still be freed. The copy must not be
    // freed, as it holds the same pointers.
    copy.builtIn = 0;
    EXPECT_EQ(uniconv_GetExpansionFactor(&copy, &v), ORV_E_CONV_NO_ENGINE);
    EXPECT_EQ(uniconv_SetProperties(&copy, 1), ORV_E_CONV_NO_ENGINE);
    // A null handle has an error code of its own, distinct from that of a handle without an
    // engine.
    EXPECT_EQ(uniconv_GetEncodingType(nullptr, &v), ORV_E_CONV_NULL_HANDLE);
    EXPECT_EQ(uniconv_SetSubstituteChar(nullptr, 1), ORV_E_CONV_NULL_HANDLE);
    uniconv_HandleFree(h);
}

TEST_F(Ops, SingleCharacters) {
    UniconvHandle *ascii, *utf8, *dbcs;
    ASSERT_EQ(uniconv_HandleGet(0, &ascii), ORV_OK);
    ASSERT_EQ(uniconv_HandleGet(-4, &utf8), ORV_OK);
    ASSERT_EQ(uniconv_HandleGet(932, &dbcs), ORV_OK);
    struct ToC {
        UniconvHandle* h;
        uint32_t ch;
        int32_t rc;
        int out;  // -1: untouched
    } toC[] = {
        {ascii, 0, ORV_OK, 0},
        {ascii, 0x10041, ORV_OK, 0x41},  // low 16 bits only
        {ascii, 0xFFFE, ORV_E_CONV_FFFE, -1},
        {ascii, 0xFFFF, ORV_E_CONV_MALFORMED, -1},
        {ascii, 0xE9, ORV_E_CONV_SUBSTITUTED, 0x1A},
        {utf8, 0xE9, ORV_E_CONV_MULTI_UNIT, -1},       // two bytes in a type-4 set
        {dbcs, 0x3042, ORV_E_CONV_MULTI_UNIT, -1},     // two bytes in a double-byte set
        {dbcs, 0x41, ORV_OK, 0x41},
    };
    for (const auto& c : toC) {
        // 0x77 is not the result of any case, so finding it afterwards proves that a refused
        // character left the output alone.
        uint8_t b = 0x77;
        EXPECT_EQ(uniconv_unicodeToC(c.h, &b, c.ch), c.rc) << std::hex << c.ch;
        EXPECT_EQ(b, c.out < 0 ? 0x77 : c.out) << std::hex << c.ch;
    }
    // A type-1 handle whose engine reports "too small" keeps -1327: a custom one says so.
    unichar u = 0x7777;
    EXPECT_EQ(uniconv_unicodeFromC(ascii, &u, 0x1E9), ORV_OK);  // low 8 bits only
    EXPECT_EQ(u, 0xE9);
    // Zero is converted like any other character and does not count as empty input. As u held 0xE9
    // before, the 0 must come from this call.
    EXPECT_EQ(uniconv_unicodeFromC(ascii, &u, 0), ORV_OK);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(uniconv_unicodeFromC(dbcs, &u, 0x82), ORV_E_CONV_MALFORMED);  // a lead byte alone
    uniconv_HandleFree(ascii);
    uniconv_HandleFree(utf8);
    uniconv_HandleFree(dbcs);
}

struct CustomLog {
    int calls = 0;
    // The size the library offered on the latest call, recorded even when the routine then refuses
    // it.
    int32_t lastSize = 0;
};

// Writes the first unit as two bytes, high byte first, and a terminator: U+1234 becomes 12 34 00
// and the count is 3. Further units are ignored. The context must point to a CustomLog.
int32_t ORV_CALL CustomToS(uint8_t* dst, int32_t dstSize, const unichar* src, int32_t* written, void* ctx) {
    auto* log = static_cast<CustomLog*>(ctx);
    ++log->calls;
    log->lastSize = dstSize;
    // Needs two bytes per unit: reports "too small" for a one-unit buffer.
    if (dstSize < 3) return ORV_E_CONV_TOO_SMALL;
    dst[0] = uint8_t(src[0] >> 8);
    dst[1] = uint8_t(src[0]);
    dst[2] = 0;
    *written = 3;
    return ORV_OK;
}

// Returns the first byte plus one, so 'a' becomes 'b' and a result that was merely copied through
// would be noticed. The count of 2 includes the terminator.
int32_t ORV_CALL CustomFromS(unichar* dst, int32_t dstSize, const uint8_t* src, int32_t* written, void* ctx) {
    ++static_cast<CustomLog*>(ctx)->calls;
    dst[0] = unichar(src[0] + 1);
    dst[1] = 0;
    *written = 2;
    return dstSize > 0 ? ORV_OK : ORV_E_CONV_TOO_SMALL;
}

TEST_F(Ops, CustomHandles) {
    CustomLog log;
    UniconvHandle* h = reinterpret_cast<UniconvHandle*>(1);
    ASSERT_EQ(uniconv_HandleGetCustom(777, CustomToS, CustomFromS, &log, 2, &h), ORV_OK);
    int32_t v;
    EXPECT_EQ(uniconv_GetEncodingType(h, &v), ORV_OK);
    // Type -1 marks a custom handle. The expansion factor is the one passed in, while both
    // substitutes come from defaults.
    EXPECT_EQ(v, -1);
    EXPECT_EQ(uniconv_GetExpansionFactor(h, &v), ORV_OK);
    EXPECT_EQ(v, 2);
    EXPECT_EQ(h->charsetId, 777);
    EXPECT_EQ(h->substituteChar, 0x1A);
    EXPECT_EQ(h->dbcsSubstituteChar, 0xFCFC);
    uint8_t out[8];
    int32_t written = 0;
    const unichar* stop = nullptr;
    std::u16string s = u"\u1234";
    EXPECT_EQ(uniconv_unistreamToS(h, out, 8, U(s), &stop, &written), ORV_OK);
    EXPECT_EQ(stop, U(s));  // the stream forms hand back src for a custom routine
    EXPECT_EQ(out[0], 0x12);
    EXPECT_EQ(written, 3);
    uint8_t b;
    // The library offers two bytes for a single character and CustomToS wants three, so the
    // routine answers "too small". For a handle whose type is not 1, that answer is turned into
    // "more than one unit".
    EXPECT_EQ(uniconv_unicodeToC(h, &b, 0x41), ORV_E_CONV_MULTI_UNIT);  // -1327, type not 1
    EXPECT_EQ(log.lastSize, 2);
    // With the type set to 1 the same answer from the same routine is passed on unchanged.
    h->encodingType = 1;
    EXPECT_EQ(uniconv_unicodeToC(h, &b, 0x41), ORV_E_CONV_TOO_SMALL);
    unichar w[4];
    const uint8_t in[] = {'a', 0};
    const uint8_t* bstop = nullptr;
    EXPECT_EQ(uniconv_unistreamFromS(h, w, 4, in, &bstop, &written), ORV_OK);
    EXPECT_EQ(bstop, in);
    EXPECT_EQ(w[0], 'b');
    // One stream call and two single characters to bytes, and one stream call from bytes, make
    // four.
    EXPECT_EQ(log.calls, 4);
    const auto locks = orvtest::Counters().locks;
    EXPECT_EQ(uniconv_HandleFree(h), ORV_OK);
    EXPECT_EQ(orvtest::Counters().locks, locks);  // freeing a custom handle takes no lock
}

// Every conversion refuses a null handle, and a custom handle refuses the direction it was not
// given a routine for; neither reads past the refusal.
TEST_F(Ops, NullHandlesAndMissingRoutines) {
    // The first elements, and written below, start with values that no conversion here produces,
    // so the checks after the loops can tell that nothing was stored.
    uint8_t bytes[8] = {0x55};
    unichar units[8] = {0x55};
    const unichar* stop = nullptr;
    const uint8_t* bstop = nullptr;
    int32_t written = -7;
    const uint8_t in[] = {'a', 0};
    UniconvHandle* toOnly = nullptr;
    UniconvHandle* fromOnly = nullptr;
    CustomLog log;
    ASSERT_EQ(uniconv_HandleGetCustom(5, CustomToS, nullptr, &log, 1, &toOnly), ORV_OK);
    ASSERT_EQ(uniconv_HandleGetCustom(5, nullptr, CustomFromS, &log, 1, &fromOnly), ORV_OK);
    struct Case {
        UniconvHandle* h;
        int32_t rc;
    } cases[] = {{nullptr, ORV_E_CONV_NULL_HANDLE}, {fromOnly, ORV_E_CONV_NO_ENGINE}};
    for (const Case& c : cases) {
        EXPECT_EQ(uniconv_unistrToS(c.h, bytes, 8, U(u"ab"), &written), c.rc);
        EXPECT_EQ(uniconv_unistreamToS(c.h, bytes, 8, U(u"ab"), &stop, &written), c.rc);
        EXPECT_EQ(uniconv_unicodeToC(c.h, bytes, 'a'), c.rc);
    }
    // The second case now has an encoder only, which is the handle that must refuse the other
    // direction. The null case stays as it is.
    cases[1].h = toOnly;
    for (const Case& c : cases) {
        EXPECT_EQ(uniconv_unistrFromS(c.h, units, 8, in, &written), c.rc);
        EXPECT_EQ(uniconv_unistreamFromS(c.h, units, 8, in, &bstop, &written), c.rc);
        EXPECT_EQ(uniconv_unicodeFromC(c.h, units, 'a'), c.rc);
    }
    EXPECT_EQ(bytes[0], 0x55);
    EXPECT_EQ(units[0], 0x55);
    EXPECT_EQ(written, -7);
    // The one routine a handle does have must not be called in place of the missing one.
    EXPECT_EQ(log.calls, 0);
    // The direction that has a routine still converts.
    EXPECT_EQ(uniconv_unistrFromS(fromOnly, units, 4, in, &written), ORV_OK);
    EXPECT_EQ(units[0], 'b');
    EXPECT_EQ(uniconv_HandleFree(toOnly), ORV_OK);
    EXPECT_EQ(uniconv_HandleFree(fromOnly), ORV_OK);

    // Starts as a non-null value, so the check below proves that the refusal itself sets the
    // handle to null.
    UniconvHandle* none = reinterpret_cast<UniconvHandle*>(1);
    const auto live = orvtest::Counters().liveBlocks;
    EXPECT_EQ(uniconv_HandleGetCustom(5, nullptr, nullptr, &log, 1, &none), ORV_E_CONV_NO_ENGINE);
    EXPECT_EQ(none, nullptr);
    // A refused creation must not leave an allocated block behind.
    EXPECT_EQ(orvtest::Counters().liveBlocks, live);
}

TEST_F(Ops, OutOfMemoryForHandles) {
    UniconvHandle* h = reinterpret_cast<UniconvHandle*>(1);
    // Taken before the first forced failure. Both failing calls have to give back whatever they
    // had obtained, or the comparison at the end finds more blocks.
    const auto live = orvtest::Counters().liveBlocks;
    orvtest::FailAllocationAfter(1);
    // The null context does no harm, because creation fails and the routines are not called.
    EXPECT_EQ(uniconv_HandleGetCustom(1, CustomToS, CustomFromS, nullptr, 1, &h), ORV_E_CONV_NO_MEMORY);
    EXPECT_EQ(h, nullptr);
    orvtest::FailAllocationAfter(1);
    // The failure is set up anew for this call, which takes the path of a built-in character set
    // instead of a custom one.
    EXPECT_EQ(uniconv_HandleGet(1047, &h), ORV_E_CONV_NO_MEMORY);
    EXPECT_EQ(h, nullptr);
    orvtest::FailAllocationAfter(0);
    EXPECT_EQ(orvtest::Counters().liveBlocks, live);
}

TEST(Printable, RendersUnits) {
    struct Case {
        // UTF-16 text rather than a narrow literal. The surrogate case is built from two char16_t
        // values because a literal cannot name a lone half by its code point.
        std::u16string src;
        int32_t escape, dstSize, rc;
        const char* out;
    } cases[] = {
        {u"a\tb", 1, 32, ORV_OK, "a\\tb"},
        {u"\b\n\v\f\r", 1, 32, ORV_OK, "\\b\\n\\v\\f\\r"},
        {u"a\tb", 0, 32, ORV_OK, "a\tb"},
        {u"x\u2028y\u2029", 1, 32, ORV_OK, "x\\ny\\n"},
        {u"x\u2028", 0, 32, ORV_OK, "x\n"},
        {u"\u00E9\u007F\u0001", 1, 32, ORV_OK, "U+00E9U+007FU+0001"},
        {std::u16string({char16_t(0xD83D), char16_t(0xDE00)}), 0, 32, ORV_OK, "U+D83DU+DE00"},
        {u"abcdef", 1, 4, ORV_OK, "abc"},
        {u"\u00E9", 1, 4, ORV_E_CONV_TOO_SMALL, ""},
        {u"ab\t", 1, 4, ORV_E_CONV_TOO_SMALL, "ab"},
        {u"a\t", 1, 4, ORV_OK, "a\\t"},
        {u"\u00E9", 1, 7, ORV_OK, "U+00E9"},
        {u"", 1, 1, ORV_OK, ""},
        {u"a", 1, 1, ORV_OK, ""},
    };
    // Plain characters are cut without an error: "abcdef" in 4 bytes gives "abc" and the
    // terminator. A longer form is not split. The six characters for U+00E9 need 7 bytes and fail
    // in 4, and "ab\t" needs 5, so it fails in 4 but keeps the "ab" already written.
    for (const auto& c : cases) {
        uint8_t dst[40];
        // Filled with a non-zero value, so the terminator that ends the comparison below must have
        // been written by the call.
        std::memset(dst, 0xEE, sizeof dst);
        EXPECT_EQ(uniconv_ToPrintable(dst, c.dstSize, U(c.src), c.escape), c.rc) << c.out;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(dst)), c.out);
    }
    uint8_t d[4];
    // A size of zero and a null destination are refused with the same code, before any terminator
    // could be stored.
    EXPECT_EQ(uniconv_ToPrintable(d, 0, U(u"a"), 0), ORV_E_CONV_BAD_DEST);
    EXPECT_EQ(uniconv_ToPrintable(nullptr, 4, U(u"a"), 0), ORV_E_CONV_BAD_DEST);
}

TEST(Expansion, ClassesAndAdjustments) {
    // The answer depends on the direction: 9 to 7 gives 1, but 7 to 9 gives 2. Equal character
    // sets give 1, as in 932 to 932, while 932 to 936 gives 2.
    struct Case {
        int32_t from, to, rc, out;
    } cases[] = {
        {0, 0, ORV_OK, 1},
        {1, -4, ORV_OK, 2},      // small-range single-byte to UTF-8
        {0, -4, ORV_OK, 1},
        {437, -4, ORV_OK, 3},    // table-named, class 1
        {932, -4, ORV_OK, 3},
        {936, -4, ORV_OK, 2},
        {930, 939, ORV_OK, 1},
        {930, 933, ORV_OK, 4},
        {0, 300, ORV_OK, 2},     // pure host double-byte keeps 2
        {0, 932, ORV_OK, 1},
        {850, 932, ORV_OK, 2},
        {932, 932, ORV_OK, 1},
        {932, 936, ORV_OK, 2},
        {936, 949, ORV_OK, 1},
        {932, 7, ORV_OK, 2},
        {936, 9, ORV_OK, 2},
        {9, 7, ORV_OK, 1},
        {7, 9, ORV_OK, 2},
        {-4, 9, ORV_OK, 2},
        {-4, 48, ORV_OK, 2},
        {-4, 7, ORV_OK, 1},
        {0, -5, ORV_OK, 1},
        {850, -5, ORV_OK, 3},
        {-5, -1, ORV_OK, 1},
        {1259, 1, ORV_E_CONV_NO_CONVERTER, -1},
        {1, -2, ORV_E_CONV_NO_CONVERTER, -1},  // the generic record has type -1
        {-3, 1, ORV_E_CONV_NO_CONVERTER, -1},
    };
    for (const auto& c : cases) {
        int32_t out = -1;
        EXPECT_EQ(uniconv_GetExpansion(c.from, c.to, &out), c.rc) << c.from << "->" << c.to;
        // The factor is compared only on success; the -1 in the failing rows is a filler.
        if (c.rc == ORV_OK) EXPECT_EQ(out, c.out) << c.from << "->" << c.to;
    }
}

}  // namespace
