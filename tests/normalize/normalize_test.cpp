// Normalization through the exports: forms on chosen cases, buffer sizes from 0 up, bad forms,
// NUL and unpaired surrogates, combining classes and the quick form-C test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvunic.h"
#include "unitext.h"

using orvtest::U;

namespace {

constexpr unichar kGuard = 0xBEEF;

std::u16string Norm(const std::u16string& s, int32_t form, int32_t* rcOut = nullptr) {
    std::vector<unichar> out(s.size() * 18 + 8, kGuard);
    int32_t len = -1;
    const unichar* stop = nullptr;
    int32_t rc = unictfrm_DataNormalize(out.data(), int32_t(out.size()), U(s), int32_t(s.size()), &len, &stop, form);
    if (rcOut) *rcOut = rc;
    EXPECT_EQ(rc, ORV_OK);
    EXPECT_EQ(stop, U(s) + s.size());
    return std::u16string(out.begin(), out.begin() + (len > 0 ? len : 0));
}

struct FormCase {
    int32_t form;
    std::u16string in, out;
};

}  // namespace

TEST(Normalize, FormsOnChosenCases) {
    const FormCase cases[] = {
        {UNICTFRM_NFD, u"\u00C5", u"A\u030A"},
        {UNICTFRM_NFC, u"A\u030A", u"\u00C5"},
        {UNICTFRM_NFC, u"\u212B", u"\u00C5"},
        {UNICTFRM_NFD, u"\u1E69", u"s\u0323\u0307"},
        {UNICTFRM_NFD, u"s\u0307\u0323", u"s\u0323\u0307"},
        {UNICTFRM_NFC, u"\u1E69", u"\u1E69"},
        {UNICTFRM_NFC, u"s\u0307\u0323", u"\u1E69"},
        {UNICTFRM_NFC, u"a\u0315\u0300", u"\u00E0\u0315"},
        {UNICTFRM_NFKD, u"\uFB01", u"fi"},
        {UNICTFRM_NFKC, u"\u1E9B", u"\u1E61"},
        {UNICTFRM_NFC, u"\u1E9B", u"\u1E9B"},
        {UNICTFRM_NFD, u"\uAC01", u"\u1100\u1161\u11A8"},
        {UNICTFRM_NFC, u"\u1100\u1161\u11A8", u"\uAC01"},
        {UNICTFRM_NFC, u"\uAC00\u11A7", u"\uAC00\u11A7"},
        {UNICTFRM_NFC, u"\uAC00\u11A8", u"\uAC01"},
        {UNICTFRM_NFC, u"\u0958", u"\u0915\u093C"},
        {UNICTFRM_NFC, u"\u0344", u"\u0308\u0301"},
        {UNICTFRM_NFC, u"\u0F73", u"\u0F71\u0F72"},
        {UNICTFRM_NFC, u"\u2126", u"\u03A9"},
        {UNICTFRM_NFD, u"\U0001D15E", u"\U0001D157\U0001D165"},
        {UNICTFRM_NFC, u"\U0001D15E", u"\U0001D157\U0001D165"},
        {UNICTFRM_NFKC, u"\U0001D400", u"A"},
        {UNICTFRM_NFKD, u"\u00BD", u"1\u20442"},
        {UNICTFRM_NFKD, u"\u2474", u"(1)"},
        {UNICTFRM_NFKD, u"\uFDFA", u"\u0635\u0644\u0649 \u0627\u0644\u0644\u0647 \u0639\u0644\u064A\u0647 \u0648\u0633\u0644\u0645"},
        {UNICTFRM_NFD, u"\u1F80", u"\u03B1\u0313\u0345"},
        {UNICTFRM_NFD, u"\u01D5", u"U\u0308\u0304"},
        // a mark of a lower class placed after a composite reorders into it
        {UNICTFRM_NFC, u"\u00E9\u0327", u"\u0229\u0301"},
        {UNICTFRM_NFC, u"e\u0301\u0327x", u"\u0229\u0301x"},
        {UNICTFRM_NFKC, u"e\u0301\u0327x", u"\u0229\u0301x"},
        {UNICTFRM_NFKC, u"xe\u0301\u0323", u"x\u1EB9\u0301"},
        // a letter and one mark before a plain letter, a space or the end compose into one
        {UNICTFRM_NFKC, u"e\u0301a\u0308 o\u0302", u"\u00E9\u00E4 \u00F4"},
        {UNICTFRM_NFC, u"e\u0301a\u0308 o\u0302", u"\u00E9\u00E4 \u00F4"},
        // a mark that decomposes, and one the letter does not take
        {UNICTFRM_NFC, u"a\u0340b", u"\u00E0b"},
        {UNICTFRM_NFKC, u"q\u0301b", u"q\u0301b"},
        // equal classes keep their order and block each other
        {UNICTFRM_NFC, u"a\u0301\u0300", u"\u00E1\u0300"},
        {UNICTFRM_NFD, u"a\u0301\u0300", u"a\u0301\u0300"},
        // a supplementary mark between a starter and a mark that composes
        {UNICTFRM_NFC, u"a\U0001D165\u0301", u"\u00E1\U0001D165"},
        {UNICTFRM_NFC, u"a\u0301\U0001D185b", u"\u00E1\U0001D185b"},
        // class-0 second characters compose with the starter before them
        {UNICTFRM_NFC, u"\u0B47\u0B3E", u"\u0B4B"},
        {UNICTFRM_NFC, u"\u0DD9\u0DCF\u0DCA", u"\u0DDD"},
        {UNICTFRM_NFC, u"\u0CC6\u0CC2\u0CD5", u"\u0CCB"},
        // the first unit is a mark: nothing composes with it
        {UNICTFRM_NFC, u"\u0301a", u"\u0301a"},
        {UNICTFRM_NFKC, u"\u3131\u314F", u"\uAC00"},
        {UNICTFRM_NFD, u"abc", u"abc"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Norm(c.in, c.form), c.out) << "form " << c.form << " case " << std::string(c.in.begin(), c.in.end());
    }
}

TEST(Normalize, NulAndUnpairedSurrogatesInCountedData) {
    const FormCase cases[] = {
        {UNICTFRM_NFC, std::u16string(u"a\0b", 3), u"ab"},
        {UNICTFRM_NFD, std::u16string(u"\0\0", 2), u""},
        {UNICTFRM_NFC, std::u16string(u"a\0\u0301", 3), u"\u00E1"},
        {UNICTFRM_NFC, u"a\xD800\u0301", u"a\xD800\u0301"},
        {UNICTFRM_NFD, u"\xDC00\u00E9", u"\xDC00\u0065\u0301"},
        {UNICTFRM_NFC, u"\xDC00\xD800", u"\xDC00\xD800"},
        {UNICTFRM_NFKD, u"x\xD834", u"x\xD834"},
    };
    for (const auto& c : cases) EXPECT_EQ(Norm(c.in, c.form), c.out) << "form " << c.form;
}

TEST(Normalize, BadFormAndEmptyInput) {
    unichar out[8] = {kGuard, kGuard};
    int32_t len = -1;
    const unichar* stop = nullptr;
    for (int32_t form : {0, 5, -1, 100}) {
        EXPECT_EQ(unictfrm_Normalize(out, 8, U(u"abc"), &len, &stop, form), ORV_E_BAD_VARIANT);
        EXPECT_EQ(unictfrm_DataNormalize(out, 8, U(u"abc"), 3, &len, &stop, form), ORV_E_BAD_VARIANT);
    }
    EXPECT_EQ(out[0], kGuard);
    for (int32_t n : {0, -5}) {
        len = -1;
        EXPECT_EQ(unictfrm_DataNormalize(out, 8, U(u"abc"), n, &len, &stop, UNICTFRM_NFC), ORV_OK);
        EXPECT_EQ(len, 0);
    }
    len = -1;
    EXPECT_EQ(unictfrm_Normalize(out, 1, U(u""), &len, &stop, UNICTFRM_NFKD), ORV_OK);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(out[0], 0);
    // a size of 0 or less is checked before the form
    for (int32_t size : {0, -1}) {
        len = -1;
        EXPECT_EQ(unictfrm_Normalize(out, size, U(u"abc"), &len, &stop, 9), ORV_E_BUFFER_TOO_SMALL);
        EXPECT_EQ(len, 0);
        len = -1;
        EXPECT_EQ(unictfrm_DataNormalize(out, size, U(u"abc"), 3, &len, &stop, 9), ORV_E_BUFFER_TOO_SMALL);
        EXPECT_EQ(len, 0);
    }
    EXPECT_EQ(out[1], kGuard);
}

TEST(Normalize, TerminatedFormWithSmallBuffers) {
    unichar out[8];
    int32_t len = -1;
    const unichar* stop = nullptr;
    const std::u16string abc = u"abc";
    EXPECT_EQ(unictfrm_Normalize(out, 3, U(abc), &len, &stop, UNICTFRM_NFC), ORV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(orvtest::FromUnits(out), u"ab");
    EXPECT_EQ(stop, U(abc) + 2);  // the first unit not stored
    EXPECT_EQ(unictfrm_Normalize(out, 4, U(abc), &len, &stop, UNICTFRM_NFC), ORV_OK);
    EXPECT_EQ(len, 3);
    EXPECT_EQ(orvtest::FromUnits(out), u"abc");
    // the core stops at the character that does not fit, and counts only whole characters
    const std::u16string s = u"\u00C5bc";
    EXPECT_EQ(unictfrm_DataNormalize(out, 2, U(s), 3, &len, &stop, UNICTFRM_NFD), ORV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(stop, U(s) + 1);
    EXPECT_EQ(unictfrm_DataNormalize(out, 1, U(s), 3, &len, &stop, UNICTFRM_NFD), ORV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(stop, U(s));
    // with room left for the terminator the terminated form keeps the core's stop position
    const std::u16string t = u"a\U0001D400";
    EXPECT_EQ(unictfrm_Normalize(out, 2, U(t), &len, &stop, UNICTFRM_NFD), ORV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(stop, U(t) + 1);
    EXPECT_EQ(orvtest::FromUnits(out), u"a");
    // a result that would fill the buffer leaves no room for the terminator: it stops before
    EXPECT_EQ(unictfrm_Normalize(out, 3, U(s), &len, &stop, UNICTFRM_NFD), ORV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(stop, U(s) + 1);
    EXPECT_EQ(orvtest::FromUnits(out), u"A\u030A");
}

// A stop is where the stored result ends: normalizing the source from there and appending gives
// the whole result, in both forms.
TEST(Normalize, ResumingAtTheStopGivesTheWholeResult) {
    struct {
        std::u16string in;
        int32_t form, size;
        std::u16string stored;
        size_t stop;
    } cases[] = {
        {u"abcdef", UNICTFRM_NFC, 4, u"abc", 3},
        {u"abcdef", UNICTFRM_NFD, 4, u"abc", 3},
        {u"a\u0301bc", UNICTFRM_NFD, 2, u"", 0},  // the mark could still reorder with a later one
        {u"xa\u0301\u0323", UNICTFRM_NFC, 2, u"x", 1},
        {u"\uAC00\uAC01", UNICTFRM_NFD, 4, u"\u1100\u1161", 1},
    };
    for (const auto& c : cases) {
        std::vector<unichar> out(size_t(c.size) + 1, kGuard);
        int32_t len = -1;
        const unichar* stop = nullptr;
        EXPECT_EQ(unictfrm_Normalize(out.data(), c.size, U(c.in), &len, &stop, c.form), ORV_E_BUFFER_TOO_SMALL);
        EXPECT_EQ(orvtest::FromUnits(out.data()), c.stored) << orvtest::FromUnits(U(c.in)).size();
        EXPECT_EQ(stop, U(c.in) + c.stop);
    }
}

// Whether a result fits depends on its length only: marks that compose with their starter, and
// jamo that compose into a syllable, need no room of their own.
TEST(Normalize, ComposedResultFitsItsLength) {
    struct {
        std::u16string in, out;
    } cases[] = {
        {u"A\u030A", u"\u00C5"},
        {u"\u1100\u1161\u11A8", u"\uAC01"},
        {u"a\u0323\u0302", u"\u1EAD"},
        {u"\u0061\u0315\u0300", u"\u00E0\u0315"},
        {u"\u00C5\u0301", u"\u01FA"},
    };
    for (const auto& c : cases) {
        const int32_t n = int32_t(c.out.size());
        std::vector<unichar> out(size_t(n) + 2, kGuard);
        int32_t len = -1;
        const unichar* stop = nullptr;
        ASSERT_EQ(unictfrm_DataNormalize(out.data(), n, U(c.in), int32_t(c.in.size()), &len, &stop, UNICTFRM_NFC),
                  ORV_OK)
            << n;
        EXPECT_EQ(std::u16string(out.begin(), out.begin() + len), c.out);
        EXPECT_EQ(out[size_t(n)], kGuard);
        ASSERT_EQ(unictfrm_Normalize(out.data(), n + 1, U(c.in), &len, &stop, UNICTFRM_NFC), ORV_OK);
        EXPECT_EQ(orvtest::FromUnits(out.data()), c.out);
    }
}

// Every buffer size from 0 up: never a write past dstSize, the full result once the buffer is
// large enough for it, and otherwise a stop from which the rest of the result follows.
TEST(Normalize, EveryBufferSize) {
    const std::u16string inputs[] = {
        u"Cr\u00E8me br\u00FBl\u00E9e, A\u030A e\u0301\u0327 x",
        u"\uD55C\uAD6D\uC5B4 \u1100\u1161\u11A8 \uAC00\u11A8",
        u"\uFDFA\uFB01\u2474 \U0001D15E\U0001D400 \u1E9B\u0323",
        u"\u03B1\u0313\u0345\u1F80 \u0958\u0344 \xD800\u0301 abc",
        // marks after a starter, among them supplementary ones and marks that decompose
        u"a\u0301\U0001D165\u0300\u0315\u0327\u0344\u0301\U0001D16D b",
        // letters with one mark each, in a row and at the end
        u"e\u0301e\u0301a\u0308\u0301 o\u0302x\u0301 na\u0131\u0308ve e\u0301",
    };
    for (const auto& in : inputs) {
        for (int32_t form = 1; form <= 4; ++form) {
            const std::u16string full = Norm(in, form);
            const int32_t n = int32_t(full.size());
            const int32_t decomposed = int32_t(Norm(in, form >= UNICTFRM_NFKC ? UNICTFRM_NFKD : UNICTFRM_NFD).size());
            bool okBefore = false, termOkBefore = false;
            for (int32_t size = 0; size <= decomposed + 2; ++size) {
                std::vector<unichar> buf(size + 4, kGuard);
                int32_t len = -1;
                const unichar* stop = nullptr;
                int32_t rc = unictfrm_DataNormalize(buf.data(), size, U(in), int32_t(in.size()), &len, &stop, form);
                ASSERT_TRUE(rc == ORV_OK || rc == ORV_E_BUFFER_TOO_SMALL);
                ASSERT_GE(len, 0);
                EXPECT_LE(len, size);
                for (size_t k = size_t(size); k < buf.size(); ++k) ASSERT_EQ(buf[k], kGuard) << "write past " << size;
                EXPECT_EQ(rc == ORV_OK, size >= n) << "form " << form << " size " << size;
                if (rc == ORV_OK) {
                    EXPECT_EQ(std::u16string(buf.begin(), buf.begin() + len), full);
                } else if (size > 0) {
                    ASSERT_TRUE(stop >= U(in) && stop < U(in) + in.size());
                    // what is stored and the rest from the stop make the whole result
                    const std::u16string rest = in.substr(size_t(stop - U(in)));
                    EXPECT_EQ(std::u16string(buf.begin(), buf.begin() + len) + Norm(rest, form), full)
                        << "form " << form << " size " << size;
                }
                okBefore = okBefore || rc == ORV_OK;

                std::fill(buf.begin(), buf.end(), kGuard);
                len = -1;
                rc = unictfrm_Normalize(buf.data(), size, U(in), &len, &stop, form);
                ASSERT_TRUE(rc == ORV_OK || rc == ORV_E_BUFFER_TOO_SMALL);
                for (size_t k = size_t(size); k < buf.size(); ++k) ASSERT_EQ(buf[k], kGuard) << "write past " << size;
                if (size > 0) EXPECT_EQ(buf[std::min(len, size - 1)], 0);  // always terminated
                EXPECT_EQ(rc == ORV_OK, size > n) << "form " << form << " size " << size;
                if (rc == ORV_OK) {
                    EXPECT_EQ(orvtest::FromUnits(buf.data()), full);
                } else if (size > 0) {
                    ASSERT_TRUE(stop >= U(in) && stop < U(in) + in.size());
                    EXPECT_EQ(orvtest::FromUnits(buf.data()) + Norm(in.substr(size_t(stop - U(in))), form), full)
                        << "form " << form << " size " << size;
                }
                termOkBefore = termOkBefore || rc == ORV_OK;
            }
            EXPECT_TRUE(okBefore && termOkBefore);
        }
    }
}

TEST(Normalize, CombiningClass) {
    struct {
        std::u16string s;
        int32_t ccc;
    } cases[] = {
        {u"\u0301", 230}, {u"a", 0}, {u"\u0300", 230}, {u"\u0316", 220}, {u"\u031B", 216},
        {u"\u0327", 202}, {u"\u0334", 1}, {u"\u0345", 240}, {u"\u05B0", 10}, {u"\u05BC", 21},
        {u"\u064B", 27}, {u"\u0670", 35}, {u"\u093C", 7}, {u"\u094D", 9}, {u"\u0E38", 103},
        {u"\u0E48", 107}, {u"\u0F71", 129}, {u"\u0F72", 130}, {u"\u302A", 218}, {u"\u3099", 8},
        {u"\u0363", 0}, {u"\u036F", 0}, {u"\u034F", 0}, {u"\U0001D165", 216}, {u"\U0001D167", 1},
        {u"\U0001D16D", 226}, {u"\U0001D17B", 220}, {u"\U0001D1AD", 230}, {u"\U0001D164", 0},
        {u"\xD834", 0}, {u"\xD834\u0301", 0}, {u"\xDD65", 0}, {u"\U0001D400", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(unictfrm_GetCombiningClass(U(c.s)), c.ccc) << int(c.s[0]);
}

TEST(Normalize, QuickFormCTest) {
    struct {
        std::u16string s;
        int32_t yes;
    } cases[] = {
        {u"abc", 1}, {u"e\u0301", 0}, {u"\u00E9", 1}, {u"\u0958", 0}, {u"", 1},
        {u"\uAC00\u1161", 0}, {u"\uAC00", 1}, {u"\U0001D15E", 0}, {u"\U0001D400", 1},
        {u"\U0002F800", 0}, {u"\xD834", 1}, {u"x\xDD65", 1}, {u"\u2126", 0}, {u"\uFB1D", 0},
        {u"\u0F40\u0FC6\u0EB9", 0}, {u"\u0EB9", 0}, {u"\u0FC6", 0},  // NFC reorders the two marks
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unictfrm_IsFormC(U(c.s)), c.yes);
        EXPECT_EQ(unictfrm_IsFormCData(U(c.s), int32_t(c.s.size())), c.yes);
    }
    // the count limits the test; 0 or less says yes
    EXPECT_EQ(unictfrm_IsFormCData(U(u"ae\u0301"), 2), 1);
    EXPECT_EQ(unictfrm_IsFormCData(U(u"\u0301"), 0), 1);
    EXPECT_EQ(unictfrm_IsFormCData(U(u"\u0301"), -1), 1);
    // a high surrogate at the end of the count is not paired with the unit after it
    EXPECT_EQ(unictfrm_IsFormCData(U(u"\U0001D15E"), 1), 1);
}

// Text that the quick test cannot step over by blocks (Greek), with one character of the set at
// each place: it is found wherever it stands, among pairs or not.
TEST(Normalize, QuickFormCTestFindsTheSetInLongText) {
    const std::u16string greek = u"\u03B1\u03B2\u03B3 \u03B4\u03B5\u03AC\u03B6";
    const std::u16string pair = u"\U0001D400";  // not in the set
    struct {
        std::u16string in;  // a character of the set
        std::u16string around;
    } cases[] = {
        {u"\u0374", greek}, {u"\u0301", greek}, {u"\U0001D15E", greek}, {u"\u0374", greek + pair},
        {u"\U0001D15E", greek + pair}, {u"\u0301", u"abc" + pair},
    };
    for (const auto& c : cases) {
        std::u16string text;
        while (text.size() < 200) text += c.around;
        ASSERT_EQ(unictfrm_IsFormCData(U(text), int32_t(text.size())), 1);
        for (size_t at = 0; at <= text.size(); ++at) {
            if (at > 0 && at < text.size() && (text[at] & 0xFC00) == 0xDC00) continue;  // inside a pair
            const std::u16string s = text.substr(0, at) + c.in + text.substr(at);
            ASSERT_EQ(unictfrm_IsFormCData(U(s), int32_t(s.size())), 0) << at;
        }
    }
}

// A yes of the quick test is never wrong: no character with a combining class passes it, and
// text it passes is what NFC gives back.
TEST(Normalize, QuickFormCYesIsNeverWrong) {
    for (uint32_t c = 1; c < 0x30000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::u16string s;
        if (c < 0x10000) {
            s.push_back(char16_t(c));
        } else {
            s.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            s.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        if (unictfrm_GetCombiningClass(U(s)) != 0) ASSERT_EQ(unictfrm_IsFormC(U(s)), 0) << std::hex << c;
        const std::u16string text = u"a" + s + u"b";
        if (unictfrm_IsFormC(U(text))) ASSERT_EQ(Norm(text, UNICTFRM_NFC), text) << std::hex << c;
    }
}
