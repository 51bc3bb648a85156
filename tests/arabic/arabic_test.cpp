// Arabic shaping through the exports: positional forms, transparent marks and join controls,
// base forms with the controls they need, buffer sizes from 0 up, a round trip on random words
// and a differential check of the positional forms against ICU.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctype/arabic.h"
#include "orvunic.h"
#include "unitext.h"

#ifdef ORV_HAVE_ICU
#include <unicode/ushape.h>
#endif

using orvtest::U;

namespace {

constexpr unichar kGuard = 0xBEEF;

using Fn = int32_t (*)(unichar*, int32_t, const unichar*, int32_t, int32_t*);

std::u16string Apply(Fn fn, const std::u16string& s, int32_t* rcOut = nullptr) {
    std::vector<unichar> out(s.size() * 3 + 4, kGuard);
    int32_t written = -1;
    int32_t rc = fn(out.data(), int32_t(out.size()), U(s), int32_t(s.size()), &written);
    if (rcOut) *rcOut = rc;
    EXPECT_EQ(rc, ORV_OK);
    return std::u16string(out.begin(), out.begin() + (written > 0 ? written : 0));
}

std::u16string Shape(const std::u16string& s) { return Apply(uniarbsn_DataToPosShape, s); }
std::u16string Base(const std::u16string& s) { return Apply(uniarbsn_DataToBaseForm, s); }

struct Case {
    const char* what;
    std::u16string in, out;
};

}  // namespace

TEST(Arabic, PositionalForms) {
    const Case cases[] = {
        {"beh alef lam: alef joins the beh only", u"\u0628\u0627\u0644", u"\uFE91\uFE8E\uFEDD"},
        {"joins across a transparent mark", u"\u0628\u064B\u0628", u"\uFE91\u064B\uFE90"},
        {"three dual-joining letters", u"\u0628\u0628\u0628", u"\uFE91\uFE92\uFE90"},
        {"yeh alone", u"\u064A", u"\uFEF1"},
        {"ZWJ before makes it join backward", u"\u200D\u0628", u"\uFE90"},
        {"ZWJ after makes it join forward", u"\u0628\u200D", u"\uFE91"},
        {"ZWNJ breaks the join", u"\u0628\u200C\u0628", u"\uFE8F\uFE8F"},
        {"tatweel causes joining", u"\u0640\u0628\u0640", u"\u0640\uFE92\u0640"},
        {"hamza joins neither way", u"\u0628\u0621\u0628", u"\uFE8F\uFE80\uFE8F"},
        {"right-joining alef before a letter", u"\u0627\u0628", u"\uFE8D\uFE8F"},
        {"a space separates words", u"\u0628 \u0628", u"\uFE8F \uFE8F"},
        {"farsi yeh is dual-joining", u"\u0628\u06CC\u0628\u06CC", u"\uFE91\uFBFF\uFE92\uFBFD"},
        {"farsi yeh alone and initial", u"\u06CC \u06CC\u0628", u"\uFBFC \uFBFE\uFE90"},
        {"alef between two letters is final", u"\u0643\u062A\u0627\u0628", u"\uFEDB\uFE98\uFE8E\uFE8F"},
        {"dal and waw between letters are final", u"\u0628\u062F\u0628\u0648\u0646",
         u"\uFE91\uFEAA\uFE91\uFEEE\uFEE5"},
        {"reh across a mark", u"\u0633\u0631\u064E\u0645", u"\uFEB3\uFEAE\u064E\uFEE1"},
        {"marks and letters without forms stay", u"\u064B\u06D4\u0660", u"\u064B\u06D4\u0660"},
        {"line separator is transparent", u"\u0628\u2028\u0628", u"\uFE91\u2028\uFE90"},
        {"a combining mark outside Arabic is transparent", u"\u0628\u0301\u0628", u"\uFE91\u0301\uFE90"},
        {"a zero unit ends the look ahead", std::u16string(u"\u0628\0\u0628", 3), std::u16string(u"\uFE8F\0\uFE8F", 3)},
        {"alef wasla", u"\u0628\u0671", u"\uFE91\uFB51"},
        {"latin passes", u"abc", u"abc"},
    };
    for (const auto& c : cases) EXPECT_EQ(Shape(c.in), c.out) << c.what;
}

TEST(Arabic, BaseForms) {
    const Case cases[] = {
        {"lam-alef before an isolated form", u"\uFEFB\uFE8F", u"\u0644\u0627\u200C\u0628"},
        {"lam-alef at the end", u"\uFEFB", u"\u0644\u0627"},
        {"beh initial at the end", u"\uFE91", u"\u0628\u200D"},
        {"initial then final", u"\uFE91\uFE90", u"\u0628\u0628"},
        {"initial then isolated", u"\uFE91\uFE8F", u"\u0628\u200D\u200C\u0628"},
        {"isolated then final", u"\uFE8F\uFE90", u"\u0628\u200C\u200D\u0628"},
        {"final then a letter", u"\uFE90a", u"\u0628a"},
        {"fathatan isolated", u"\uFE70", u"\u0020\u064B"},
        {"outside the ranges", u"\uFBEA\uFEFD\u0628", u"\uFBEA\uFEFD\u0628"},
        {"alef wasla final", u"\uFB51", u"\u0671"},
        {"farsi yeh forms", u"\uFBFE\uFBFF\uFBFD \uFBFC", u"\u06CC\u06CC\u06CC \u06CC"},
        {"forms without base characters stay", u"\uFE73\uFE75\uFBB2\uFBD2", u"\uFE73\uFE75\uFBB2\uFBD2"},
        {"no join control for a form without base characters", u"\uFE73\uFE90", u"\uFE73\u0628"},
        {"a mark on a tatweel goes back to the mark", u"\uFE92\uFE77\uFE8E", u"\u0628\u064E\u0627"},
        {"fathatan medial", u"\uFE71", u"\u064B\u200D"},
    };
    for (const auto& c : cases) EXPECT_EQ(Base(c.in), c.out) << c.what;
}

// Shaping the base forms of shaped text gives the same shapes back, for words of letters that
// have presentation forms, spaces and ZWNJ. (The controls go after a form, by the unit that
// follows it: a final form after a space, a mark between two forms or a ZWNJ after a unit that
// is not a form is not carried through.)
TEST(Arabic, RoundTripOnRandomWords) {
    const std::u16string pool = u"\u0621\u0622\u0623\u0624\u0625\u0626\u0627\u0628\u0629\u062A\u062C\u062F"
                                u"\u0633\u0641\u0644\u0645\u0646\u0647\u0648\u0649\u064A"
                                u"\u0671\u067E\u0686\u0698\u06A9\u06AF\u06C0\u06D2 \u200C";
    uint32_t seed = 77;
    for (int round = 0; round < 3000; ++round) {
        std::u16string s;
        seed = seed * 1103515245u + 12345u;
        int len = 1 + int((seed >> 16) % 10);
        for (int k = 0; k < len; ++k) {
            seed = seed * 1103515245u + 12345u;
            s.push_back(pool[(seed >> 10) % pool.size()]);
        }
        const std::u16string shaped = Shape(s);
        ASSERT_EQ(Shape(Base(shaped)), shaped) << "round " << round;
    }
}

TEST(Arabic, EveryBufferSize) {
    const std::u16string shapeIn = u"\u0628\u064B\u0627\u200D\u0644 \u0645\u200C\u0646";
    const std::u16string baseIn = u"\uFE91\uFEFB\uFE8F x\uFE70\uFE92";
    for (Fn fn : {Fn(uniarbsn_DataToPosShape), Fn(uniarbsn_DataToBaseForm)}) {
        const std::u16string& in = fn == uniarbsn_DataToPosShape ? shapeIn : baseIn;
        const std::u16string full = Apply(fn, in);
        const int32_t n = int32_t(full.size());
        for (int32_t size = -1; size <= n + 2; ++size) {
            std::vector<unichar> buf(size > 0 ? size + 4 : 4, kGuard);
            int32_t written = -1;
            int32_t rc = fn(buf.data(), size, U(in), int32_t(in.size()), &written);
            EXPECT_EQ(rc, size > n ? ORV_OK : ORV_E_BUFFER_TOO_SMALL) << size;
            ASSERT_GE(written, 0);
            ASSERT_LE(written, size > 0 ? size : 0);
            for (size_t k = size_t(size > 0 ? size : 0); k < buf.size(); ++k) ASSERT_EQ(buf[k], kGuard) << size;
            // what was stored is the start of the full result
            EXPECT_EQ(std::u16string(buf.begin(), buf.begin() + written), full.substr(0, size_t(written))) << size;
        }
    }
}

TEST(Arabic, TerminatedForms) {
    unichar out[8];
    int32_t written = -1;
    const std::u16string s = u"\u0628\u0627\u0644";
    EXPECT_EQ(uniarbsn_ToPosShape(out, 8, U(s), &written), ORV_OK);
    EXPECT_EQ(written, 3);
    EXPECT_EQ(orvtest::FromUnits(out), u"\uFE91\uFE8E\uFEDD");
    // the result fills the buffer: the last unit gives way to the terminator
    EXPECT_EQ(uniarbsn_ToPosShape(out, 3, U(s), &written), ORV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(orvtest::FromUnits(out), u"\uFE91\uFE8E");
    EXPECT_EQ(uniarbsn_ToPosShape(out, 0, U(s), &written), ORV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(uniarbsn_ToBaseForm(out, 8, U(u"\uFE91"), &written), ORV_OK);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(orvtest::FromUnits(out), u"\u0628\u200D");
    // the join control does not fit with the terminator
    EXPECT_EQ(uniarbsn_ToBaseForm(out, 2, U(u"\uFE91"), &written), ORV_E_BUFFER_TOO_SMALL);
    EXPECT_EQ(orvtest::FromUnits(out), u"\u0628");
    EXPECT_EQ(uniarbsn_ToBaseForm(out, 1, U(u""), &written), ORV_OK);
    EXPECT_EQ(written, 0);
    EXPECT_EQ(out[0], 0);
}

#ifdef ORV_HAVE_ICU
// Words of dual- and right-joining letters and spaces against ICU's shaping of logical text.
// (ICU leaves HAMZA unshaped and gives ALEF MAKSURA no initial or medial form, so both are left
// out.)
TEST(Arabic, PositionalFormsAgainstIcu) {
    std::u16string pool = u" ";
    for (char16_t c = 0x0626; c <= 0x064A; ++c) {
        bool dual = c == 0x0626 || c == 0x0628 || (c >= 0x062A && c <= 0x062E) || (c >= 0x0633 && c <= 0x063A) ||
                    (c >= 0x0641 && c <= 0x0647 && c != 0x0644) || c == 0x064A;
        if (dual) pool.push_back(c);  // LAM left out: ICU would ligate it with a following ALEF
    }
    pool += u"\u0622\u0623\u0624\u0625\u0627\u0629\u062F\u0630\u0631\u0632\u0648\u06CC";
    uint32_t seed = 99;
    for (int round = 0; round < 3000; ++round) {
        std::u16string s;
        seed = seed * 1103515245u + 12345u;
        int len = 1 + int((seed >> 16) % 12);
        for (int k = 0; k < len; ++k) {
            seed = seed * 1103515245u + 12345u;
            s.push_back(pool[(seed >> 10) % pool.size()]);
        }
        std::vector<UChar> ref(s.size() + 8);
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = u_shapeArabic(reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()), ref.data(),
                                  int32_t(ref.size()), U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL, &err);
        ASSERT_TRUE(U_SUCCESS(err));
        ASSERT_EQ(Shape(s), std::u16string(reinterpret_cast<const char16_t*>(ref.data()), size_t(n))) << round;
    }
}
#endif

// Every positional form of the table decomposes back to its letter at its position.
TEST(Arabic, FormsAndBasesAgree) {
    int forms = 0;
    for (int32_t row = 0; row < 141; ++row) {
        const unichar letter = unichar(row < 42 ? 0x0621 + row : 0x0671 + (row - 42));
        for (int p = 0; p < 4; ++p) {
            const unichar f = orv::kArabicForms[row][p];
            if (!f) continue;
            ++forms;
            const orv::ArabicBase& b = orv::kArabicBases[f <= 0xFBE9   ? f - 0xFB50
                                                         : f <= 0xFBFF ? 154 + (f - 0xFBFC)
                                                                       : 158 + (f - 0xFE70)];
            EXPECT_EQ(b.position, p) << std::hex << f;
            ASSERT_EQ(b.count, 1) << std::hex << f;
            EXPECT_EQ(0x0600 + b.chars[0], letter) << std::hex << f;
        }
    }
    EXPECT_EQ(orv::kArabicForms[0x06CC - 0x0671 + 42][0], 0xFBFC);  // FARSI YEH
    EXPECT_EQ(forms, 242);  // the single-letter presentation forms of the 3.1 data
}
