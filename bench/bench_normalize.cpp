// The four normalization forms and the quick form-C test against ICU's unorm2 on the same texts:
// Latin-1 prose, accented Latin in NFD, precomposed Vietnamese, Greek, Russian, Japanese, Hangul
// syllables and conjoining jamo, and a mix with CJK.
// Names: "normalize/<form>/<text>/ours|peer", "isformc/<text>/ours|peer".
#include <benchmark/benchmark.h>
#include <unicode/unorm2.h>

#include <string>
#include <vector>

#include "orvunic.h"

namespace {

// A linear congruential generator modulo 2^32. The low 8 bits, which repeat with short periods,
// are dropped before the modulus, so n must be nonzero and well below 2^24 for an even spread.
// From s = 1 the state becomes 1103527590, shifted down 4310654, and next(8) gives 6.
struct Lcg {
    uint32_t s;
    uint32_t next(uint32_t n) {
        s = s * 1103515245u + 12345u;
        return (s >> 8) % n;
    }
};

// Words of 2..9 letters from an alphabet, separated by spaces and now and then punctuation.
std::u16string Words(const std::u16string& letters, const std::u16string& rare, size_t units, uint32_t seed) {
    // The same seed gives the same words. With seed 1 the first draw is 6, so the first word has 8
    // letters.
    Lcg g{seed};
    std::u16string s;
    while (s.size() < units) {
        uint32_t len = 2 + g.next(8);
        for (uint32_t k = 0; k < len; ++k) {
            // About one letter in twelve comes from the rare set. When that set is empty the test
            // stops before drawing, so no random number is used up. Letters are picked as single
            // UTF-16 units, so both alphabets must hold only characters without surrogates.
            if (!rare.empty() && g.next(12) == 0) {
                s.push_back(rare[g.next(uint32_t(rare.size()))]);
            } else {
                s.push_back(letters[g.next(uint32_t(letters.size()))]);
            }
        }
        s += g.next(10) == 0 ? u", " : u" ";
    }
    return s;
}

std::u16string IcuForm(const std::u16string& s, const UNormalizer2* n) {
    // Four units per input unit is ample for the texts passed here: an accented Latin letter
    // becomes two units and a Hangul syllable at most three.
    std::vector<UChar> out(s.size() * 4 + 16);
    UErrorCode err = U_ZERO_ERROR;
    int32_t len = unorm2_normalize(n, reinterpret_cast<const UChar*>(s.data()), int32_t(s.size()), out.data(),
                                   int32_t(out.size()), &err);
    return std::u16string(reinterpret_cast<const char16_t*>(out.data()), size_t(len));
}

// The benchmarks are handed pointers to these, so an entry must stay in place for as long as they
// run.
struct Text {
    const char* name;
    std::u16string units;
};

const std::vector<Text>& Texts() {
    // Built once on first use and constant afterwards, which keeps the addresses of the entries
    // valid until the program ends.
    static const std::vector<Text> texts = [] {
        UErrorCode err = U_ZERO_ERROR;
        const UNormalizer2* nfd = unorm2_getNFDInstance(&err);
        // The letters repeated after z raise their share of the draw: e stands three times among
        // the 42 entries, so it comes up about once in 14.
        const std::u16string latin = u"abcdefghijklmnopqrstuvwxyzeeaaiioonnrrsstt";
        const std::u16string accents = u"\u00E9\u00E8\u00EA\u00E0\u00E2\u00E7\u00F4\u00FB\u00FC\u00F6\u00E4\u00DF\u00F1\u00EF";
        std::u16string latin1 = Words(latin, accents, 16384, 1);
        // The base letters have no decomposition. The rare ones carry a tonos or dialytika and
        // decompose, so roughly one letter in twelve gives the normalizer real work.
        std::u16string greek = Words(u"\u03B1\u03B2\u03B3\u03B4\u03B5\u03B6\u03B7\u03B8\u03B9\u03BA\u03BB\u03BC\u03BD"
                                     u"\u03BE\u03BF\u03C0\u03C1\u03C3\u03C2\u03C4\u03C5\u03C6\u03C7\u03C8\u03C9",
                                     u"\u03AC\u03AD\u03AE\u03AF\u03CC\u03CD\u03CE\u03CA\u03CB", 16384, 2);
        // Russian: the lower-case letters, with the two that decompose (U+0439, U+0451) and some capitals
        // among the rare ones
        std::u16string russian = Words(u"\u0430\u0431\u0432\u0433\u0434\u0435\u0436\u0437\u0438\u043A\u043B\u043C\u043D"
                                       u"\u043E\u043F\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449"
                                       u"\u044A\u044B\u044C\u044D\u044E\u044F\u043E\u0435\u0430",
                                       u"\u0439\u0451\u0410\u041C\u041F\u0421", 16384, 7);
        // Japanese: hiragana (with the voiced ones) and kanji, katakana among the rare ones
        std::u16string japanese = Words(u"\u3042\u3044\u3046\u3048\u304A\u304B\u304C\u304D\u3057\u3058\u3059\u305F"
                                        u"\u3060\u3063\u3066\u3067\u3068\u306A\u306B\u306E\u306F\u307E\u3082\u3089"
                                        u"\u308B\u3092\u3093\u65E5\u672C\u8A9E\u4EBA\u5927\u5B66\u6642\u9593",
                                        u"\u30A2\u30AB\u30B3\u30C8\u30D0\u30FC\u30F3\u30EB", 16384, 8);
        std::u16string hangul;
        {
            Lcg g{3};
            while (hangul.size() < 16384) {
                uint32_t len = 1 + g.next(4);
                // Draws from all 11172 precomposed syllables, U+AC00 to U+D7A3. Each decomposes by
                // arithmetic into two or three jamo, so the NFD text made from this one is over
                // twice as long.
                for (uint32_t k = 0; k < len; ++k) hangul.push_back(char16_t(0xAC00 + g.next(11172)));
                hangul += u" ";
            }
        }
        // Vietnamese: base letters, Latin-1 and Latin Extended letters and the U+1Exx block
        std::u16string vietnamese = Words(
            u"abcdeghiklmnopqrstuvxy\u00E0\u00E1\u00E2\u00E3\u00E8\u00E9\u00EA\u00EC\u00ED\u00F2\u00F3\u00F4"
            u"\u00F5\u00F9\u00FA\u00FD\u0103\u0111\u01A1\u01B0",
            u"\u1EA1\u1EA3\u1EA5\u1EA7\u1EA9\u1EAB\u1EAD\u1EAF\u1EB1\u1EB3\u1EB5\u1EB7\u1EB9\u1EBB\u1EBD"
            u"\u1EBF\u1EC1\u1EC3\u1EC5\u1EC7\u1EC9\u1ECB\u1ECD\u1ECF\u1ED1\u1ED3\u1ED5\u1ED7\u1ED9\u1EDB"
            u"\u1EDD\u1EDF\u1EE1\u1EE3\u1EE5\u1EE7\u1EE9\u1EEB\u1EED\u1EEF\u1EF1\u1EF3\u1EF5\u1EF7\u1EF9",
            16384, 6);
        // one Vietnamese letter in four from the U+1Exx block, as in running text
        for (size_t k = 0; k < vietnamese.size(); k += 4)
            if (vietnamese[k] >= u'a' && vietnamese[k] <= u'z') vietnamese[k] = char16_t(0x1EA1 + 2 * (k % 45));
        std::u16string mixed;
        {
            Lcg g{4};
            std::u16string cjk = Words(u"\u4E00\u4E2D\u6587\u5B57\u65E5\u672C\u8A9E\u6F22\u5B57\u4EBA", u"", 4096, 5);
            // Each part has at least 4096 units, which the subtraction of 64 below relies on.
            std::u16string parts[] = {latin1.substr(0, 4096), greek.substr(0, 4096), hangul.substr(0, 4096), cjk};
            while (mixed.size() < 16384) {
                const std::u16string& p = parts[g.next(4)];
                // The slice takes 16 to 63 units and starts at size - 65 at the latest, so it
                // never runs into the end of its part and is never cut short. It may begin or end
                // inside a word, but no part holds surrogates that could be split.
                size_t at = g.next(uint32_t(p.size() - 64));
                mixed += p.substr(at, 16 + g.next(48));
            }
        }
        // The two NFD entries are made by ICU from texts in this same list, so latin1 and
        // latin-nfd, or hangul and jamo, show the same content in composed and decomposed form.
        // Both sides of a comparison read the same entry.
        return std::vector<Text>{
            {"latin1", latin1},
            {"latin-nfd", IcuForm(latin1, nfd)},
            {"vietnamese", vietnamese},
            {"greek", greek},
            {"russian", russian},
            {"japanese", japanese},
            {"hangul", hangul},
            {"jamo", IcuForm(hangul, nfd)},
            {"mixed", mixed},
        };
    }();
    return texts;
}

// Indexed by the form numbers 1 to 4 that the registration loops over, with slot 0 as filler. The
// order has to agree with the UNICTFRM_ constants, because IcuOf picks the peer by those and a
// mismatch would put the wrong form in the name.
const char* const kFormName[] = {"", "NFC", "NFD", "NFKC", "NFKD"};

// The instances belong to ICU and must not be closed. Whatever is not one of the three named forms
// gets NFKD.
const UNormalizer2* IcuOf(int32_t form) {
    UErrorCode err = U_ZERO_ERROR;
    switch (form) {
        case UNICTFRM_NFC: return unorm2_getNFCInstance(&err);
        case UNICTFRM_NFD: return unorm2_getNFDInstance(&err);
        case UNICTFRM_NFKC: return unorm2_getNFKCInstance(&err);
        default: return unorm2_getNFKDInstance(&err);
    }
}

void Ours(benchmark::State& st, const Text* t, int32_t form) {
    // Allocated once outside the loop, so the timing covers normalization and not memory
    // management. Peer uses a buffer of the same size.
    std::vector<unichar> out(t->units.size() * 4 + 16);
    const unichar* src = reinterpret_cast<const unichar*>(t->units.data());
    for (auto _ : st) {
        int32_t len = 0;
        const unichar* stop = nullptr;
        int32_t rc = unictfrm_DataNormalize(out.data(), int32_t(out.size()), src, int32_t(t->units.size()), &len,
                                            &stop, form);
        // Result and buffer are both passed on, so the compiler cannot treat the output as unused
        // and drop the work.
        benchmark::DoNotOptimize(rc);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts source bytes, not output, so the rates of a text that grows and one that does not are
    // on the same footing.
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t->units.size() * 2));
}

void Peer(benchmark::State& st, const Text* t, int32_t form) {
    // Looked up before the loop, so fetching the instance is not part of the peer's time.
    const UNormalizer2* n = IcuOf(form);
    std::vector<UChar> out(t->units.size() * 4 + 16);
    const UChar* src = reinterpret_cast<const UChar*>(t->units.data());
    for (auto _ : st) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t len = unorm2_normalize(n, src, int32_t(t->units.size()), out.data(), int32_t(out.size()), &err);
        benchmark::DoNotOptimize(len);
        benchmark::DoNotOptimize(out.data());
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t->units.size() * 2));
}

// The terminated forms on both sides: the length is found in the same call.
void QuickOurs(benchmark::State& st, const Text* t) {
    // c_str is needed here for the terminator, as no length is passed. No byte count is set, so
    // the quick tests report time per pass only.
    const unichar* src = reinterpret_cast<const unichar*>(t->units.c_str());
    for (auto _ : st) benchmark::DoNotOptimize(unictfrm_IsFormC(src));
}

void QuickPeer(benchmark::State& st, const Text* t) {
    const UNormalizer2* n = IcuOf(UNICTFRM_NFC);
    const UChar* src = reinterpret_cast<const UChar*>(t->units.c_str());
    for (auto _ : st) {
        UErrorCode err = U_ZERO_ERROR;
        // The length -1 tells ICU that the text ends at its terminator, the same condition our
        // function works under.
        benchmark::DoNotOptimize(unorm2_quickCheck(n, src, -1, &err));
    }
}

// Initialising this constant registers the cases before main starts. Because Texts builds its list
// on demand, no order between the globals matters, but the whole list is built even when a filter
// selects a single case.
const bool kRegistered = [] {
    for (const Text& t : Texts()) {
        // The nine texts in four forms give 72 cases, and the loop below adds 18. Ours and peer
        // are registered one after the other so that they stand together in the report.
        for (int32_t form = 1; form <= 4; ++form) {
            std::string base = std::string("normalize/") + kFormName[form] + "/" + t.name;
            benchmark::RegisterBenchmark((base + "/ours").c_str(), Ours, &t, form);
            benchmark::RegisterBenchmark((base + "/peer").c_str(), Peer, &t, form);
        }
    }
    for (const Text& t : Texts()) {
        std::string base = std::string("isformc/") + t.name;
        benchmark::RegisterBenchmark((base + "/ours").c_str(), QuickOurs, &t);
        benchmark::RegisterBenchmark((base + "/peer").c_str(), QuickPeer, &t);
    }
    return true;
}();

}  // namespace
