// The generated normalization tables against the counts and the not-form-C list that the library
// fixes, and a differential check of the four forms against ICU on random mixed text.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ctype/norm_tables.h"
#include "ctype/normalize.h"
#include "orvunic.h"

#ifdef ORV_HAVE_ICU
#include <unicode/unorm2.h>
#endif

namespace {

// Takes 0x10000 off a supplementary character and splits the remaining 20 bits into two tens.
// U+1D15E leaves 0xD15E, whose upper ten bits 0x34 and lower ten 0x15E give D834 DD5E. A surrogate
// code point would come back as a lone unit, so the loops over all characters skip D800..DFFF.
std::u16string Utf16(uint32_t c) {
    if (c < 0x10000) return std::u16string(1, char16_t(c));
    c -= 0x10000;
    return {char16_t(0xD800 + (c >> 10)), char16_t(0xDC00 + (c & 0x3FF))};
}

// The pointer is into the string itself, so it is good only while that string lives and is
// unchanged. c_str() ends the data with a NUL, which the exports without a count depend on.
const unichar* P(const std::u16string& s) { return reinterpret_cast<const unichar*>(s.c_str()); }

// Room for 18 units per input unit matches the longest decomposition that the counts test pins, so
// no form can run out of space, and the extra 8 keep the size above 0 for empty text. A failure is
// recorded with EXPECT because ASSERT cannot be used in a function that returns a value.
std::u16string Norm(const std::u16string& s, int32_t form) {
    std::vector<unichar> out(s.size() * 18 + 8);
    int32_t len = 0;
    const unichar* stop = nullptr;
    EXPECT_EQ(unictfrm_DataNormalize(out.data(), int32_t(out.size()), P(s), int32_t(s.size()), &len, &stop, form), ORV_OK);
    return std::u16string(out.begin(), out.begin() + len);
}

// Hexadecimal code points and inclusive ranges, separated by single spaces. The literals are
// joined into one string, so each line but the last must end in a space, or its last entry would
// fuse with the first of the next line.
const char* const kNotFormC =
    "0300-034E 0360-0362 0374 037E 0387 0483-0486 0591-05A1 05A3-05B9 05BB-05BD 05BF 05C1-05C2 05C4 "
    "064B-0655 0670 06D6-06DC 06DF-06E4 06E7-06E8 06EA-06ED 0711 0730-074A 093C 094D 0951-0954 "
    "0958-095F 09BC 09BE 09CD 09D7 09DC-09DD 09DF 0A33 0A36 0A3C 0A4D 0A59-0A5B 0A5E 0ABC 0ACD 0B3C "
    "0B3E 0B4D 0B56-0B57 0B5C-0B5D 0BBE 0BCD 0BD7 0C46 0C4D 0C55-0C56 0CC2 0CCD 0CD5-0CD6 0D3E 0D4D "
    "0D57 0DCA 0DCF 0DDF 0E32 0E38-0E3A 0E48-0E4B 0E4D 0EB2 0EB8-0EB9 0EC8-0ECB 0ECD 0F18-0F19 0F35 0F37 "
    "0F39 0F43 0F4D 0F52 0F57 0F5C 0F69 0F71-0F76 0F78 0F7A-0F7D 0F80-0F84 0F86-0F87 0F93 0F9D 0FA2 "
    "0FA7 0FAC 0FB5 0FB7 0FB9 0FC6 102E 1037 1039 1161-1175 11A8-11C2 17B5 17D2 18A9 1F71 1F73 1F75 1F77 "
    "1F79 1F7B 1F7D 1FBB 1FBE 1FC9 1FCB 1FD3 1FDB 1FE3 1FEB 1FEE-1FEF 1FF9 1FFB 1FFD 2000-2001 "
    "20D0-20DC 20E1 2126 212A-212B 2329-232A 302A-302F 3099-309A F900-FA0D FA10 FA12 FA15-FA1E FA20 "
    "FA22 FA25-FA26 FA2A-FA2D FB1D-FB1F FB2A-FB36 FB38-FB3C FB3E FB40-FB41 FB43-FB44 FB46-FB4E "
    "FE20-FE23 1D15E-1D169 1D16D-1D172 1D17B-1D182 1D185-1D18B 1D1AA-1D1AD 1D1BB-1D1C0 2F800-2FA1D";

}  // namespace

TEST(NormalizeTables, CountsOfThe31Data) {
    int bmpClasses = 0, suppClasses = 0, canonical = 0, compat = 0, longest = 0;
    // Starts at 1 because the results are read back as NUL-terminated strings, where U+0000 would
    // look empty.
    for (uint32_t c = 1; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::u16string s = Utf16(c);
        if (unictfrm_GetCombiningClass(P(s)) != 0) ++(c < 0x10000 ? bmpClasses : suppClasses);
        // The longest result, 18 units, and its terminator.
        unichar canon[19], comp[19];
        orv::unictfrm_DecomposeCanonical(P(s), P(s) + s.size(), canon);
        orv::unictfrm_DecomposeCompat(P(s), P(s) + s.size(), comp);
        const bool hangul = c >= 0xAC00 && c <= 0xD7A3;
        // Hangul syllables also decompose canonically, but by arithmetic and not by table;
        // counting them would add 11172 to the total.
        if (!hangul && std::u16string(reinterpret_cast<char16_t*>(canon)) != s) ++canonical;
        // The comparison is with the canonical result, not with the character itself. U+00C5 gives
        // the same text both ways and counts only as canonical, while U+1E9B differs from its
        // canonical form in its base letter and counts in both totals.
        if (std::u16string(reinterpret_cast<char16_t*>(comp)) != std::u16string(reinterpret_cast<char16_t*>(canon))) {
            ++compat;
            longest = std::max<int>(longest, int(std::u16string(reinterpret_cast<char16_t*>(comp)).size()));
        }
    }
    EXPECT_EQ(bmpClasses, 276);
    EXPECT_EQ(suppClasses, 30);
    EXPECT_EQ(canonical, 1866);
    EXPECT_EQ(compat, 3181);
    EXPECT_EQ(longest, 18);  // U+FDFA
}

// Every pair of the table is a canonical pair: NFD(composite) = NFD(first) + second.
TEST(NormalizeTables, CompositionPairs) {
    int pairs = 0;
    // Collects the composites so that their number can be held against the number of pairs: equal
    // totals mean that no composite is reached from two different pairs.
    std::set<unichar> composites;
    for (uint32_t hi = 0; hi < 256; ++hi) {
        // Page numbers are stored plus one, so 0 means that no first character has this high byte.
        // Row numbers below follow the same scheme.
        if (!orv::kNormPairPageOf[hi]) continue;
        const orv::NormPairPage& pg = orv::kNormPairPages[orv::kNormPairPageOf[hi] - 1];
        for (int32_t lo = pg.first; lo <= pg.last; ++lo) {
            // A page covers only the low bytes first..last, and its entries begin at offset in the
            // shared row table. The loop must stay inside those bounds, or it would read the
            // entries of another page.
            uint16_t r = orv::kNormPairRowOf[pg.offset + lo - pg.first];
            if (!r) continue;
            const orv::NormPairRow& row = orv::kNormPairRows[r - 1];
            const unichar first = unichar((hi << 8) | lo);
            // The span of a row can have gaps, for which ComposePair gives 0. The counter is wider
            // than a unit, so it cannot wrap even if a span ended at 0xFFFF.
            for (uint32_t second = row.secondFirst; second <= row.secondLast; ++second) {
                unichar comp = orv::unictfrm_ComposePair(first, unichar(second));
                if (!comp) continue;
                ++pairs;
                composites.insert(comp);
                // The second character is appended as it is, so this also requires that it has no
                // decomposition and needs no reordering. For U+1E69, made of U+1E63 and U+0307,
                // the first gives s U+0323 and the whole is s U+0323 U+0307.
                EXPECT_EQ(Norm(Utf16(comp), UNICTFRM_NFD), Norm(Utf16(first), UNICTFRM_NFD) + char16_t(second))
                    << std::hex << comp;
                // The opposite direction, through the whole normalizer and not just the pair
                // lookup.
                EXPECT_EQ(Norm(Utf16(first) + char16_t(second), UNICTFRM_NFC), Utf16(comp)) << std::hex << comp;
            }
        }
    }
    EXPECT_EQ(pairs, 917);
    EXPECT_EQ(composites.size(), 917u);
    // These have canonical decompositions, but NFC leaves them decomposed or replaces them, so a
    // pair that produced one would break form C.
    for (unichar never : {0x0958, 0x2126, 0x0344, 0x0F73}) EXPECT_EQ(composites.count(never), 0u) << never;
    EXPECT_EQ(orv::unictfrm_ComposePair(u'A', 0x0300), 0x00C0);
    EXPECT_EQ(orv::unictfrm_ComposePair(u'<', 0x0338), 0x226E);
    EXPECT_EQ(orv::unictfrm_ComposePair(0x0DD9, 0x0DCF), 0x0DDC);
}

TEST(NormalizeTables, NotFormCSetIsTheFixedList) {
    // One flag per code point, indexed by its value; the ranges of the list are expanded into it,
    // both ends included.
    std::vector<bool> in(0x110000, false);
    std::string list = kNotFormC;
    for (size_t p = 0; p < list.size();) {
        size_t sp = list.find(' ', p);
        std::string r = list.substr(p, sp == std::string::npos ? std::string::npos : sp - p);
        size_t dash = r.find('-');
        uint32_t a = uint32_t(std::stoul(r.substr(0, dash), nullptr, 16));
        // An entry without a dash is a range of one character.
        uint32_t b = dash == std::string::npos ? a : uint32_t(std::stoul(r.substr(dash + 1), nullptr, 16));
        for (uint32_t c = a; c <= b; ++c) in[c] = true;
        // After the last entry there is no space to step over, so the position is set to the end
        // to finish the loop.
        p = sp == std::string::npos ? list.size() : sp + 1;
    }
    int wrong = 0;
    for (uint32_t c = 1; c < 0x110000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const std::u16string s = Utf16(c);
        // The counter goes up only on a mismatch, since the && skips it otherwise. It counts every
        // mismatch, but only the first nine are printed, so a badly wrong table does not flood the
        // log.
        if (unictfrm_IsFormCData(P(s), int32_t(s.size())) != (in[c] ? 0 : 1) && ++wrong < 10)
            ADD_FAILURE() << "U+" << std::hex << c;
        // and inside a longer text, at each place of a block of eight
        const std::u16string longer = std::u16string(c % 8 + 1, u'a') + s + std::u16string(16, u'b');
        // The prefix has c % 8 + 1 letters, so neighbouring characters take turns at the places:
        // U+0300 follows one letter and U+0307 follows eight. This goes through the terminated
        // export, the check above through the counted one.
        if (unictfrm_IsFormC(P(longer)) != (in[c] ? 0 : 1) && ++wrong < 10)
            ADD_FAILURE() << "U+" << std::hex << c << " in a longer text";
    }
    EXPECT_EQ(wrong, 0);
}

TEST(NormalizeTables, Hangul) {
    // Up to three jamo and the terminator that the string comparisons below need.
    unichar out[4];
    EXPECT_EQ(orv::unictfrm_DecomposeHangul(0xAC00, out), 2);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), u"\u1100\u1161");
    EXPECT_EQ(orv::unictfrm_DecomposeHangul(0xD7A3, out), 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), u"\u1112\u1175\u11C2");
    // every syllable recomposes from its jamo
    for (uint32_t s = 0xAC00; s <= 0xD7A3; ++s) {
        int n = orv::unictfrm_DecomposeHangul(unichar(s), out);
        unichar lv = orv::unictfrm_ComposeHangul(out[0], out[1]);
        // With two jamo the first composition must already be the syllable; with three, the
        // trailing one is joined to that result. U+AC01 goes from 1100 1161 to AC00, and with 11A8
        // to AC01.
        ASSERT_EQ(n == 2 ? lv : orv::unictfrm_ComposeHangul(lv, out[2]), s);
    }
    // The cases with result 0 are just outside each rule: 11A7 and 11C3 surround the trailing
    // jamo, 1113 and 1176 follow the last leading jamo and vowel, and AC01 already has a trailing
    // jamo. D7A4 lies a multiple of 28 after AC00, like a syllable without a trailing jamo, so
    // only the upper bound of the range rejects it.
    const struct {
        unichar a, b, r;
    } cases[] = {{0x1100, 0x1161, 0xAC00}, {0x1112, 0x1175, 0xD788}, {0xAC00, 0x11A8, 0xAC01},
                 {0xAC00, 0x11A7, 0}, {0xAC01, 0x11A8, 0}, {0x1113, 0x1161, 0}, {0x1100, 0x1176, 0},
                 {0xAC00, 0x11C3, 0}, {0x1161, 0x11A8, 0}, {0xD7A4, 0x11A8, 0}};
    for (const auto& c : cases) EXPECT_EQ(orv::unictfrm_ComposeHangul(c.a, c.b), c.r) << std::hex << c.a << " " << c.b;
}

#ifdef ORV_HAVE_ICU
// Random texts of 1..maxLength characters of a pool in the four forms against ICU, an
// independent peer; the count of texts that differ.
int DiffersFromIcu(const std::vector<uint32_t>& pool, int rounds, int maxLength, uint32_t seed) {
    const UNormalizer2* icu[5] = {nullptr};
    // ICU functions return at once when the code passed in already holds a failure, so one check
    // after the four calls covers them all.
    UErrorCode err = U_ZERO_ERROR;
    icu[UNICTFRM_NFC] = unorm2_getNFCInstance(&err);
    icu[UNICTFRM_NFD] = unorm2_getNFDInstance(&err);
    icu[UNICTFRM_NFKC] = unorm2_getNFKCInstance(&err);
    icu[UNICTFRM_NFKD] = unorm2_getNFKDInstance(&err);
    EXPECT_TRUE(U_SUCCESS(err));
    int wrong = 0;
    for (int round = 0; round < rounds; ++round) {
        std::u16string s;
        // Unsigned arithmetic wraps, which this generator relies on. The low bits of such a
        // sequence repeat quickly, so the draws use the higher ones.
        seed = seed * 1103515245u + 12345u;
        int len = 1 + int((seed >> 16) % uint32_t(maxLength));
        for (int k = 0; k < len; ++k) {
            seed = seed * 1103515245u + 12345u;
            s += Utf16(pool[(seed >> 12) % pool.size()]);
        }
        for (int32_t form = 1; form <= 4; ++form) {
            std::vector<UChar> ref(s.size() * 18 + 8);
            // Cleared for each call, or one failure would make ICU skip all later ones.
            err = U_ZERO_ERROR;
            int32_t n = unorm2_normalize(icu[form], reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()),
                                         ref.data(), int32_t(ref.size()), &err);
            EXPECT_TRUE(U_SUCCESS(err));
            std::u16string want(reinterpret_cast<const char16_t*>(ref.data()), size_t(n));
            // Counted per form, so one text can add up to four. Only the first ten are printed,
            // with their units in decimal: 769 is U+0301.
            if (Norm(s, form) != want && ++wrong <= 10) {
                std::string hex;
                for (char16_t u : s) hex += " " + std::to_string(unsigned(u));
                ADD_FAILURE() << "form " << form << " of" << hex;
            }
        }
    }
    return wrong;
}

// Random text drawn from starters, composites, marks of many classes, jamo and supplementary
// characters of the 3.1 repertoire, whose data has not changed since.
TEST(NormalizeTables, RandomTextAgainstIcu) {
    const std::vector<uint32_t> pool = {
        'a', 'e', 's', 'A', 'U', 'o', '<', ' ', 0x00C5, 0x00E9, 0x00E0, 0x01D5, 0x1E69, 0x1E9B, 0x1F80,
        0x0300, 0x0301, 0x0307, 0x0308, 0x0315, 0x0316, 0x031B, 0x0323, 0x0327, 0x0334, 0x0338, 0x0345,
        0x0344, 0x0958, 0x0915, 0x093C, 0x0B47, 0x0B3E, 0x0B57, 0x0DD9, 0x0DCF, 0x0DCA, 0x0CC6, 0x0CC2,
        0x0CD5, 0x05B0, 0x05BC, 0x064B, 0x0670, 0x0E38, 0x0E48, 0x0F71, 0x0F72, 0x0F73, 0x0F80, 0x302A,
        0x3099, 0x304B, 0x30AB, 0x1100, 0x1161, 0x11A8, 0xAC00, 0xAC01, 0x3131, 0x314F, 0xFB01, 0xFDFA,
        0x2474, 0x00BD, 0x2126, 0x212B, 0xFF21, 0x1D15E, 0x1D165, 0x1D16E, 0x1D185, 0x1D400, 0x2F800,
        0x03B1, 0x0313, 0x0342, 0x03A9, 0x1FBE, 0x0387, 0x2000, 0x00A8, 0x02DD, 0x0F77,
    };
    // Short texts keep marks close to the starters they may compose with, and the fixed seed makes
    // a failure repeatable.
    EXPECT_EQ(DiffersFromIcu(pool, 20000, 8, 2718281), 0);
}

// Runs of conjoining jamo (and the units next to the ends of their ranges) between spaces,
// letters, marks and syllables, and precomposed Latin letters of U+1E00..U+1EFF with marks, in
// longer texts, so that the jamo and the block copies meet every neighbour.
TEST(NormalizeTables, JamoAndLatinExtendedAgainstIcu) {
    // 1100, 1161 and 11A8 are listed twice to be drawn twice as often, which makes complete
    // syllables more frequent.
    const std::vector<uint32_t> pool = {
        0x1100, 0x1112, 0x1113, 0x1161, 0x1175, 0x1176, 0x11A7, 0x11A8, 0x11C2, 0x11C3, 0x1100, 0x1161,
        0x11A8, 0x1105, 0x1166, 0x11AF, ' ', 'a', 'e', 0x0301, 0x0323, 0x0302, 0x0306, 0x0309, 0xAC00,
        0xAC01, 0xD7A3, 0x4E00, 0x1E00, 0x1EA1, 0x1EA0, 0x1EB7, 0x1EF9, 0x1E9B, 0x1E9A, 0x1EFF, 0x01A1,
        0x01B0, 0x0103, 0x00E2, 0x00EA, 0x00F4,
    };
    EXPECT_EQ(DiffersFromIcu(pool, 20000, 40, 31415), 0);
}

// Long texts of words (Latin-1 with accents, the same in NFD, Greek with tonos, Hangul syllables
// and jamo, CJK, marks) so that the block copies, their ends and the slow path alternate.
TEST(NormalizeTables, LongTextsAgainstIcu) {
    const std::u16string alphabets[] = {
        u"abcdefghijklmnopqrstuvwxyz\u00E9\u00E8\u00E0\u00E7\u00F4\u00FC\u00DF\u00F1\u00C5\u00BD\u00A0",
        u"aeiouAEIOU\u0300\u0301\u0302\u0308\u0327\u0323\u0315",
        u"\u03B1\u03B2\u03B3\u03B5\u03B9\u03BF\u03C2\u03C3\u03C9\u03AC\u03AD\u03AF\u03CC\u0390\u1F80\u0345\u0313",
        u"\uAC00\uAC01\uB098\uD55C\uD7A3\u1100\u1161\u11A8\u3131\u314F",
        u"\u4E00\u4E2D\u6587\uF900\uFA10\u3042\u304B\u3099\u30AB\uFF76\uFF9E\U0001D15E\U0001D165\U0002F800\U0001D400\U00020000",
        u"\u0915\u093C\u0958\u0B47\u0B3E\u0627\u0644\u064B\uFEFB\uFB01\u2474\u2126\u212B",
        u"\u0430\u0431\u0438\u043A\u044F\u0439\u0451\u0419\u0418\u0306\u0308\u0400\u04D0\u03F4\u03D2",
        u"a\u1EA1\u1EA3\u1EBF\u01A1\u01B0\u0103\u1EF9\u1E9B\u1E9A\u0323\u0309\u1F71\u30AB\u3099",
    };
    const uint32_t kinds = uint32_t(std::size(alphabets));
    const UNormalizer2* icu[5] = {nullptr};
    UErrorCode err = U_ZERO_ERROR;
    icu[UNICTFRM_NFC] = unorm2_getNFCInstance(&err);
    icu[UNICTFRM_NFD] = unorm2_getNFDInstance(&err);
    icu[UNICTFRM_NFKC] = unorm2_getNFKCInstance(&err);
    icu[UNICTFRM_NFKD] = unorm2_getNFKDInstance(&err);
    ASSERT_TRUE(U_SUCCESS(err));
    uint32_t seed = 1618;
    // The seed is captured by reference, so each draw moves the one sequence on; the order of the
    // draws is part of what makes a text repeatable.
    auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 72; ++round) {
        std::u16string text;
        while (text.size() < 3000) {
            // With 8 alphabets, every ninth round (8, 17, 26 and so on) picks a new alphabet for
            // each word, and the others stay with one. As 72 is the least common multiple of 8 and
            // 9, each alphabet gets exactly 8 rounds to itself.
            const std::u16string& a = alphabets[round % (kinds + 1) == kinds ? next(kinds) : round % kinds];
            uint32_t len = 1 + next(12);
            for (uint32_t k = 0; k < len; ++k) {
                // Four draws in five come from the first half of the alphabet, so the order of its
                // characters sets how often they appear.
                uint32_t at = next(5) ? next(uint32_t(a.size() / 2)) : next(uint32_t(a.size()));
                if ((a[at] & 0xFC00) == 0xDC00) --at;  // a pair is taken whole
                text.push_back(a[at]);
                if ((a[at] & 0xFC00) == 0xD800) text.push_back(a[at + 1]);
            }
            // About one word in nine is followed by an accented letter with a cedilla, which has
            // to be decomposed and reordered: U+00E9 U+0327 becomes U+0229 U+0301 in NFC.
            text += next(9) ? u" " : u"  \u00E9\u0327 ";
        }
        for (int32_t form = 1; form <= 4; ++form) {
            std::vector<UChar> ref(text.size() * 18 + 8);
            err = U_ZERO_ERROR;
            int32_t n = unorm2_normalize(icu[form], reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                                         ref.data(), int32_t(ref.size()), &err);
            ASSERT_TRUE(U_SUCCESS(err));
            const std::u16string want(reinterpret_cast<const char16_t*>(ref.data()), size_t(n));
            const std::u16string got = Norm(text, form);
            // Finds the first differing unit for the message only, as texts of 3000 units are hard
            // to compare by eye; the assertion compares the whole strings, lengths included.
            size_t at = 0;
            while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
            ASSERT_EQ(got, want) << "round " << round << " form " << form << " differs at unit " << at;
        }
    }
}
#endif
