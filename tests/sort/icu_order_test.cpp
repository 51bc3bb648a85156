// The default order against ICU's root collator (tertiary strength): words of letters of several
// scripts, with case and accents, must be ordered the same way in nearly every pair. The default
// table is DUCET mapped onto 16-bit weights, so the orders differ only where ranges share values.
#include <gtest/gtest.h>

#ifdef ORV_HAVE_ICU
#include <unicode/ucol.h>

#include <random>
#include <string>
#include <vector>

#include "orvunic.h"
#include "unitext.h"

using orvtest::U;

namespace {

TEST(DefaultOrder, AgreesWithIcuRoot) {
    struct Script {
        const char* name;
        std::u16string letters;
        double minAgreement;
    };
    const Script scripts[] = {
        {"Latin", u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\u00E9\u00E8\u00EA\u00E0"
                  u"\u00E7\u00F6\u00FC\u00E4\u00F1\u00C9\u00D6\u0107\u010D\u0161\u017E\u0142", 0.995},
        {"Greek", u"\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\u03B7\u03B8\u03B9\u03BA\u03BB\u03BC\u03BD"
                  u"\u03BE\u03BF\u03C0\u03C1\u03C3\u03C4\u03C5\u03C6\u03C7\u03C8\u03C9\u0391\u03A9"
                  u"\u03AC\u03AD", 0.995},
        {"Cyrillic", u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u0439\u043A\u043B"
                     u"\u043C\u043D\u043E\u043F\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447"
                     u"\u0448\u0449\u044A\u044B\u044C\u044D\u044E\u044F\u0410\u042F\u0451", 0.995},
        {"Hebrew", u"\u05D0\u05D1\u05D2\u05D3\u05D4\u05D5\u05D6\u05D7\u05D8\u05D9\u05DB\u05DC"
                   u"\u05DE\u05E0\u05E1\u05E2\u05E4\u05E6\u05E7\u05E8\u05E9\u05EA", 0.995},
        {"Kana", u"\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F\u3051\u3053\u30A2\u30AB\u30B5"
                 u"\u30BF\u30CA\u30CF\u30DE\u30E4\u30E9\u30EF\u30F3", 0.99},
        {"Hangul", u"\uAC00\uAC01\uB098\uB2E4\uB77C\uB9C8\uBC14\uC0AC\uC544\uC790\uCC28\uCE74"
                   u"\uD0C0\uD30C\uD558\uD7A3", 0.995},
        // unified ideographs of the main block only: the library puts extension A after them,
        // while ICU's root orders all ideographs by radical and stroke
        {"Han", u"\u4E00\u4E01\u4E03\u4E07\u4E09\u4E8C\u4EBA\u5927\u5C0F\u5C71\u6C34\u706B\u9FA5",
         0.995},
    };
    UnisortHandle* h = nullptr;
    ASSERT_EQ(unisort_HandleGetById(65, nullptr, nullptr, nullptr, &h), ORV_OK);
    UErrorCode status = U_ZERO_ERROR;
    UCollator* icu = ucol_open("", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    ucol_setStrength(icu, UCOL_TERTIARY);
    std::mt19937 rng(2024);
    for (const Script& s : scripts) {
        std::uniform_int_distribution<size_t> len(1, 5), pick(0, s.letters.size() - 1);
        std::vector<std::u16string> words;
        for (int i = 0; i < 300; ++i) {
            std::u16string w;
            for (size_t k = len(rng); k > 0; --k) w.push_back(s.letters[pick(rng)]);
            words.push_back(w);
        }
        int agree = 0, total = 0;
        for (size_t i = 0; i < words.size(); ++i)
            for (size_t j = i + 1; j < words.size(); j += 3) {
                int32_t ours = unisort_StringCompare(h, U(words[i]), U(words[j]));
                UCollationResult r = ucol_strcoll(icu, reinterpret_cast<const UChar*>(words[i].c_str()), -1,
                                                  reinterpret_cast<const UChar*>(words[j].c_str()), -1);
                int32_t peer = r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
                ++total;
                agree += ours == peer;
            }
        EXPECT_GE(double(agree) / total, s.minAgreement) << s.name << ": " << agree << "/" << total;
    }
    ucol_close(icu);
    unisort_HandleFree(h);
}

}  // namespace
#endif
