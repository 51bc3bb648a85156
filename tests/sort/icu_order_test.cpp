// The default order against ICU's root collator (tertiary strength): words of letters of several
// scripts, with case and accents, must be ordered the same way in nearly every pair. The default
// table is DUCET mapped onto 16-bit weights, so the orders differ only where ranges share values.
#include <gtest/gtest.h>

#ifdef ORV_HAVE_ICU
#include <unicode/ucol.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "orvunic.h"
#include "unitext.h"

using orvtest::U;

namespace {

// Identifier 65 (the default table, nothing tailored) and ICU's root collator.
struct Collators {
    explicit Collators(UCollationStrength strength) {
        EXPECT_EQ(unisort_HandleGetById(65, nullptr, nullptr, nullptr, &ours), ORV_OK);
        UErrorCode status = U_ZERO_ERROR;
        icu = ucol_open("", &status);
        EXPECT_TRUE(U_SUCCESS(status));
        ucol_setStrength(icu, strength);
    }
    ~Collators() {
        ucol_close(icu);
        unisort_HandleFree(ours);
    }
    UnisortHandle* ours = nullptr;
    UCollator* icu = nullptr;
};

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
    Collators both(UCOL_TERTIARY);
    UnisortHandle* h = both.ours;
    UCollator* icu = both.icu;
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
}

// Within each script, two characters that ICU's root order tells apart at the first level have
// primaries of their own in the default table, pair by pair, but for the few rare signs that the
// table lets share the primary of the letter before them (where a script's range is too short),
// and the capitals that differ from their small letters at the third level only.
TEST(DefaultOrder, LettersOfAScriptHaveTheirOwnPrimaries) {
    struct Script {
        const char* name;
        uint32_t first, last;
    };
    const Script scripts[] = {
        {"Greek", 0x0370, 0x03FF},      {"Cyrillic", 0x0400, 0x04FF},  {"Armenian", 0x0530, 0x058F},
        {"Hebrew", 0x0590, 0x05FF},     {"Arabic", 0x0600, 0x06FF},    {"Devanagari", 0x0900, 0x097F},
        {"Bengali", 0x0980, 0x09FF},    {"Gurmukhi", 0x0A00, 0x0A7F},  {"Gujarati", 0x0A80, 0x0AFF},
        {"Oriya", 0x0B00, 0x0B7F},      {"Tamil", 0x0B80, 0x0BFF},     {"Telugu", 0x0C00, 0x0C7F},
        {"Kannada", 0x0C80, 0x0CFF},    {"Malayalam", 0x0D00, 0x0D7F}, {"Sinhala", 0x0D80, 0x0DFF},
        {"Thai", 0x0E00, 0x0E7F},       {"Lao", 0x0E80, 0x0EFF},       {"Tibetan", 0x0F00, 0x0FFF},
        {"Myanmar", 0x1000, 0x109F},    {"Georgian", 0x10A0, 0x10FF},  {"Ethiopic", 0x1200, 0x137F},
        {"Cherokee", 0x13A0, 0x13FF},   {"Khmer", 0x1780, 0x17FF},     {"Mongolian", 0x1800, 0x18AF},
        {"Bopomofo", 0x3100, 0x31BF}};
    const uint32_t rare[] = {0x093D, 0x0A72, 0x0A73, 0x0A19, 0x0A1E, 0x0ABD, 0x0B83, 0x0E03,
                             0x189B, 0x189E, 0x1898, 0x1899, 0x18A1, 0x18A3, 0x18A6, 0x18A8};
    Collators both(UCOL_PRIMARY);
    UnisortHandle* h = both.ours;
    UCollator* icu = both.icu;
    for (const Script& s : scripts) {
        // the characters of one plain element with a primary of the script's own (not a digit)
        std::vector<std::pair<char16_t, uint32_t>> letters;  // with their elements
        for (uint32_t c = s.first; c <= s.last; ++c) {
            if (std::find(std::begin(rare), std::end(rare), c) != std::end(rare)) continue;
            char16_t u = char16_t(c);
            uint32_t key[4];
            int32_t len = 0;
            const unichar str[2] = {unichar(c), 0};
            if (unisort_SortkeyConstruct(h, str, key, 4, &len) != ORV_OK || len != 1) continue;
            uint32_t p = key[0] >> 16;
            if (p <= 0x0860 || p >= 0xFB40) continue;
            letters.push_back({u, key[0]});
        }
        int pairs = 0, shared = 0;
        for (size_t i = 0; i < letters.size(); ++i)
            for (size_t j = i + 1; j < letters.size(); ++j) {
                uint32_t e1 = letters[i].second, e2 = letters[j].second;
                if ((e1 >> 16) != (e2 >> 16)) continue;
                // upper and lower case of one letter (the Georgian capitals are made so)
                if ((e1 & 0xFFE0) == (e2 & 0xFFE0) && (e1 & 0x1F) != (e2 & 0x1F)) continue;
                UChar a = letters[i].first, b = letters[j].first;
                if (ucol_strcoll(icu, &a, 1, &b, 1) == UCOL_EQUAL) continue;
                ++pairs;
                if (++shared <= 5)
                    ADD_FAILURE() << s.name << std::hex << ": U+" << unsigned(a) << " and U+"
                                  << unsigned(b) << " share primary " << (e1 >> 16);
            }
        EXPECT_EQ(shared, 0) << s.name << " " << pairs;
        EXPECT_GT(letters.size(), 10u) << s.name;
    }
}

}  // namespace
#endif
