// Multibyte conversions both ways against ICU ucnv and glibc iconv on the same text: Shift-JIS,
// CP932, EUC-JP, GB18030 (with four-byte and supplementary characters), Big5 (a spread of the
// table and running text) and IBM930.
// Cases "<charset>-<direction>/ours|peer" compare with ICU, "...-iconv/ours|peer" with iconv.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "orvunic.h"

namespace {

// Characters decoded from a run of codes of a legacy character set (ICU), U+FFFD and SUB dropped.
std::u16string DecodeRun(const char* charset, uint32_t first, uint32_t last) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(charset, &err);
    std::u16string out;
    // The run is walked as plain 16-bit codes, lead byte high and trail byte low, so a range over
    // several lead bytes also meets trail values that are no trail bytes. Those below 0x40, 0x7F
    // itself and those above 0xFC are skipped: from 0x889F to 0x9872, codes 0x88FD to 0x893F are
    // never sent to ICU.
    for (uint32_t code = first; code <= last; ++code) {
        uint32_t t = code & 0xFF;
        if (t < 0x40 || t == 0x7F || t > 0xFC) continue;
        char b[2] = {char(code >> 8), char(code)};
        UChar u[4];
        // ICU functions return at once when the error code already holds a failure, so it is
        // cleared for each code. Otherwise one unmapped code would end the decoding of the rest of
        // the run.
        err = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(c, u, 4, b, 2, &err);
        // Only codes that give exactly one unit are kept. A pair of bytes read as two separate
        // characters, or a character needing a surrogate pair, gives n == 2 and is dropped. The
        // floor of 0x3000 keeps the pool to CJK symbols, kana, ideographs and what lies above
        // them.
        if (U_SUCCESS(err) && n == 1 && u[0] != 0xFFFD && u[0] != 0x1A && u[0] >= 0x3000) out += char16_t(u[0]);
    }
    ucnv_close(c);
    return out;
}

// A repeatable stream of pseudo-random numbers.
struct XorShift {
    // The whole state, which must not start at zero: each shift and xor maps zero to zero, so the
    // stream would stay there. A nonzero seed never reaches zero. Seed 1 becomes 8193, is
    // unchanged by the right shift, and returns 270369.
    uint32_t seed;
    uint32_t operator()() {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        return seed;
    }
};

// About 64K units: words of 2..6 characters from the pool, separated by ASCII runs.
std::u16string MakeText(const std::u16string& pool, const std::u16string& extra, int extraEvery) {
    static const char16_t* ascii[] = {u" ", u", ", u"ABC ", u" 2024 ", u". ", u" ID-77 ", u"\r\n"};
    std::u16string s;
    // The fixed seed makes the text the same on each run, so timings from separate runs measure
    // the same input.
    XorShift next{2463534242u};
    int word = 0;
    // The size is tested only between words, so the text can pass 65536 units by a few. The pool
    // must not be empty, because its size is the divisor when a character is picked.
    while (s.size() < 65536) {
        size_t len = 2 + next() % 5;
        for (size_t i = 0; i < len; ++i) s += pool[next() % pool.size()];
        // The word counter moves only when there are extra characters. With extraEvery 3, one
        // extra character follows words 3, 6, 9 and so on.
        if (!extra.empty() && ++word % extraEvery == 0) {
            // Dividing by 2 and multiplying again gives an even index, the start of a slot. For
            // the 384 units built by ChineseText there are 192 slots and k runs from 0 to 382.
            size_t k = next() % (extra.size() / 2) * 2;  // extra is in whole characters of 2 units max
            s += extra[k];
            // A zero second unit marks a character of one unit. It must not be copied: our encoder
            // is given the text without a length, so a zero inside would end it early.
            if (extra[k + 1]) s += extra[k + 1];
        }
        // The modulus must equal the number of entries in the ascii array.
        s += ascii[next() % 7];
    }
    return s;
}

const std::u16string& JapaneseText() {
    static const std::u16string t = [] {
        // Three runs are joined: hiragana, katakana and the first block of kanji. The kanji run is
        // by far the longest, so a uniform draw from the pool gives mostly kanji.
        std::u16string pool = DecodeRun("Shift_JIS", 0x829F, 0x82F1) + DecodeRun("Shift_JIS", 0x8340, 0x8396) +
                              DecodeRun("Shift_JIS", 0x889F, 0x9872);
        return MakeText(pool, u"", 1);
    }();
    return t;
}

// GB18030: GB2312 hanzi, CJK extension A (four bytes) and extension B (four bytes, pairs).
const std::u16string& ChineseText() {
    static const std::u16string t = [] {
        // The run also covers trail bytes 0x40 to 0xA0, so the pool holds two-byte hanzi beyond
        // those of GB2312.
        std::u16string pool = DecodeRun("gb18030", 0xB0A1, 0xD7F9);
        std::u16string extra;
        // Each character fills a slot of two units, as MakeText expects, here with zero as the
        // filler. The 128 slots made here and the 64 pairs below mean two extras in three come
        // from extension A.
        for (char16_t c = 0x3400; c < 0x3480; ++c) extra += c, extra += char16_t(0);
        // The high surrogate 0xD840 with low surrogates from 0xDC00 gives U+20000 to U+2003F.
        for (uint32_t i = 0; i < 64; ++i) extra += char16_t(0xD840), extra += char16_t(0xDC00 + i);
        return MakeText(pool, extra, 3);
    }();
    return t;
}

const std::u16string& Big5Text() {
    static const std::u16string t = [] { return MakeText(DecodeRun("windows-950", 0xA440, 0xC67E), u"", 1); }();
    return t;
}

// Running Traditional Chinese: the most frequent hanzi of ordinary text, most frequent first, drawn
// by their rank (Zipf) into clauses and sentences with full-width punctuation, as a Big5 document
// has it (about 64K units, almost no ASCII).
const std::u16string& Big5RealText() {
    static const std::u16string t = [] {
        const std::u16string common =
            u"的一是不了在人有我他這個們中來上大為和國地到以說時要就出會可也你對生能而子那得於著下自之年過發後作裡"
            u"用道行所然家種事成方多經麼去法學如都同現當沒動面起看定天分還進好小部其些主樣理心她本前開但因只從想實"
            u"日軍者意無力它與長把機十民第公此已工使情明性知全三又關點正業外將兩高間由問很最重並物手應戰向頭文體政"
            u"美相見被利什二等產或新己制身果加西斯月話合回特代內信表化老給世位次度門任常先海通教兒原東聲提立及比員"
            u"解水名真論處走義各入幾口認條平系氣題活爾更別打女變四神總何電數安少報才結反受目太量再感建務做接必場件"
            u"計管期市直德資命山金指克許統區保至隊形社便空決治展馬科司五基眼書非則聽白卻界達光放強即像難且權思王象"
            u"完設式色路記南品住告類求據程北邊死張該交規萬取拉格望覺術領共確傳師觀清今切院讓識候帶導爭運笑飛風步改"
            u"收根幹造言聯持組每濟車親極林服快辦議往元英士證近失轉夫令準布始怎呢存未遠叫台單影具羅字愛擊流備兵連調"
            u"深商算質團集百需價花黨華城石級整府離況亞請技際約示復病息究線似官火斷精滿支視消越器容照須九增研寫稱企"
            u"八功嗎包片史委乎查輕易早曾除農找裝廣顯吧阿李標談吃圖念六引歷首醫局突專費號盡另周較注語仍險效演";
        std::u16string s;
        XorShift next{88172645u};
        // Rank r is drawn with weight 1 / (r + 1).
        std::vector<double> cumulative;
        double sum = 0;
        // Each entry is the sum of the weights up to that rank: 1, 1.5, 1.833 and so on. The last
        // entry equals sum, the upper limit for the draw in hanzi.
        for (size_t r = 0; r < common.size(); ++r) cumulative.push_back(sum += 1.0 / double(r + 1));
        auto hanzi = [&] {
            // x lies in [0, sum), so lower_bound always finds an entry and the index stays inside
            // common. For example, x = 1.2 is above 1 and not above 1.5, which picks rank 1, the
            // second character.
            double x = double(next() % 1000000) / 1000000.0 * sum;
            return common[size_t(std::lower_bound(cumulative.begin(), cumulative.end(), x) - cumulative.begin())];
        };
        int sentence = 0;
        while (s.size() < 65536) {
            bool quoted = next() % 8 == 0;
            if (quoted) s += u'\u300C';
            // Counts down through 1 to 3 clauses of 4 to 12 hanzi. The clause numbered 1 is the
            // last and gets the full stop; the ones before it get a full-width comma three times
            // in four, otherwise U+3001.
            for (int clause = 1 + int(next() % 3); clause > 0; --clause) {
                for (uint32_t n = 4 + next() % 9; n > 0; --n) s += hanzi();
                s += clause > 1 ? (next() % 4 ? u'\uFF0C' : u'\u3001') : u'\u3002';
            }
            if (quoted) s += u'\u300D';
            // The line break after each sixth sentence is the only ASCII in the text.
            if (++sentence % 6 == 0) s += u"\r\n";
        }
        return s;
    }();
    return t;
}

// Ties one character set to its three names: the number for uniconv_HandleGet, the ICU converter
// name and the iconv name. The text is a function rather than a string, so it is built only when a
// case first asks for it.
struct Charset {
    int32_t id;
    const char* icu;
    const char* iconv;
    const std::u16string& (*text)();
};

const Charset kSjis{6, "Shift_JIS", "SHIFT_JIS", JapaneseText};
const Charset kCp932{932, "windows-31j", "CP932", JapaneseText};
const Charset kEucJp{7, "EUC-JP", "EUC-JP", JapaneseText};
const Charset kGb18030{48, "gb18030", "GB18030", ChineseText};
const Charset kBig5{950, "windows-950", "CP950", Big5Text};
const Charset kIbm930{930, "ibm-930_P120-1999", "IBM930", JapaneseText};
// Same converters as kBig5 and only the text differs, which is why Bytes tells the entries apart
// by address and not by id.
const Charset kBig5Real{950, "windows-950", "CP950", Big5RealText};

UniconvHandle* Handle(const Charset& cs) {
    // The static initialiser runs once, before the first handle is requested. The final 0 tells
    // setenv not to overwrite, so an ORVTEST already in the environment wins over the built-in
    // directory.
    static bool rootSet = [] { return setenv("ORVTEST", ORV_DATA_DIR "/", 0) == 0; }();
    (void)rootSet;
    // The caller owns the handle and gives it back with uniconv_HandleFree. A failure aborts the
    // whole run rather than timing a converter that does not exist.
    UniconvHandle* h = nullptr;
    if (uniconv_HandleGet(cs.id, &h) != ORV_OK) std::abort();
    return h;
}

// The encoded form of the text, made by our encoder (every peer reads the same bytes).
const std::string& Bytes(const Charset& cs) {
    static std::string cache[7];
    // The search below compares addresses and has no end test, so cs must be one of these very
    // objects, not a copy. A new Charset needs an entry here and one more place in cache.
    const Charset* all[] = {&kSjis, &kCp932, &kEucJp, &kGb18030, &kBig5, &kIbm930, &kBig5Real};
    int i = 0;
    while (all[i] != &cs) ++i;
    if (cache[i].empty()) {
        UniconvHandle* h = Handle(cs);
        const std::u16string& t = cs.text();
        // Room for four bytes per UTF-16 unit, the longest GB18030 form, plus a small reserve for
        // the terminator.
        std::string out(t.size() * 4 + 16, '\0');
        int32_t written = 0;
        if (uniconv_unistrToS(h, reinterpret_cast<uint8_t*>(out.data()), int32_t(out.size()),
                              reinterpret_cast<const unichar*>(t.c_str()), &written) != ORV_OK)
            std::abort();
        // The count takes in the terminator, so one is taken off to leave only the encoded text.
        out.resize(size_t(written - 1));
        uniconv_HandleFree(h);
        cache[i] = out;
    }
    return cache[i];
}

void ToS_Ours(benchmark::State& st, const Charset& cs) {
    // Handle, text and output buffer are made before the loop, so neither opening the converter
    // nor building the text is timed.
    UniconvHandle* h = Handle(cs);
    const std::u16string& t = cs.text();
    std::vector<uint8_t> out(t.size() * 4 + 16);
    for (auto _ : st) {
        int32_t written = 0;
        benchmark::DoNotOptimize(uniconv_unistrToS(h, out.data(), int32_t(out.size()),
                                                   reinterpret_cast<const unichar*>(t.c_str()), &written));
    }
    // Throughput is counted on the source, two bytes per UTF-16 unit. The ICU and iconv cases use
    // the same formula, which makes their rates comparable.
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.size() * 2));
    uniconv_HandleFree(h);
}
void FromS_Ours(benchmark::State& st, const Charset& cs) {
    UniconvHandle* h = Handle(cs);
    const std::string& b = Bytes(cs);
    // One unit per encoded byte is enough, as no character here decodes to more units than it has
    // bytes: a four-byte GB18030 code gives at most two.
    std::vector<unichar> out(b.size() + 16);
    for (auto _ : st) {
        int32_t written = 0;
        benchmark::DoNotOptimize(uniconv_unistrFromS(h, out.data(), int32_t(out.size()),
                                                     reinterpret_cast<const uint8_t*>(b.c_str()), &written));
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(b.size()));
    uniconv_HandleFree(h);
}

void ToS_Icu(benchmark::State& st, const Charset& cs) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(cs.icu, &err);
    const std::u16string& t = cs.text();
    std::vector<char> out(t.size() * 4 + 16);
    for (auto _ : st) {
        // Cleared on each pass, since a failure left in err would make ICU return without
        // converting and the later passes would time nothing.
        err = U_ZERO_ERROR;
        benchmark::DoNotOptimize(ucnv_fromUChars(c, out.data(), int32_t(out.size()),
                                                 reinterpret_cast<const UChar*>(t.c_str()), int32_t(t.size()), &err));
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.size() * 2));
    ucnv_close(c);
}
void FromS_Icu(benchmark::State& st, const Charset& cs) {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(cs.icu, &err);
    // The bytes come from our encoder on the first request, before the timed loop, and are then
    // shared by the three decoding cases.
    const std::string& b = Bytes(cs);
    std::vector<UChar> out(b.size() + 16);
    for (auto _ : st) {
        err = U_ZERO_ERROR;
        benchmark::DoNotOptimize(ucnv_toUChars(c, out.data(), int32_t(out.size()), b.data(), int32_t(b.size()), &err));
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(b.size()));
    ucnv_close(c);
}

void Run(iconv_t cd, const char* in, size_t inLen, char* out, size_t outLen) {
    // Puts the descriptor back into its initial shift state. It is reused across passes, and a
    // stateful set such as IBM930 could otherwise start in the mode where the last pass stopped.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The iconv signature wants a non-const pointer, though the input is only read. The pointers
    // and both lengths are local copies which iconv advances, so the next pass starts again from
    // the full buffers.
    char* ip = const_cast<char*>(in);
    char* op = out;
    iconv(cd, &ip, &inLen, &op, &outLen);
    // A null input with an output buffer writes whatever returns the encoding to its initial
    // state, for instance the closing shift byte of IBM930.
    iconv(cd, nullptr, nullptr, &op, &outLen);
    benchmark::DoNotOptimize(op);
}
void ToS_Iconv(benchmark::State& st, const Charset& cs) {
    // Naming the byte order keeps a byte order mark out of the conversion and matches char16_t in
    // memory on a little-endian machine.
    iconv_t cd = iconv_open(cs.iconv, "UTF-16LE");
    const std::u16string& t = cs.text();
    std::vector<char> out(t.size() * 4 + 16);
    for (auto _ : st) Run(cd, reinterpret_cast<const char*>(t.data()), t.size() * 2, out.data(), out.size());
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.size() * 2));
    iconv_close(cd);
}
void FromS_Iconv(benchmark::State& st, const Charset& cs) {
    iconv_t cd = iconv_open("UTF-16LE", cs.iconv);
    const std::string& b = Bytes(cs);
    // Sized in bytes here, so the one unit per input byte of the other decoders becomes two.
    std::vector<char> out(b.size() * 2 + 16);
    for (auto _ : st) Run(cd, b.data(), b.size(), out.data(), out.size());
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(b.size()));
    iconv_close(cd);
}

// Makes eight cases for one character set. Our converter is registered twice in each direction so
// that the ICU pair and the iconv pair each have their own "ours" entry to compare with. The label
// must be a string literal, as it is joined to the suffix by the preprocessor.
#define ORV_MB_BENCH(cs, label)                                                   \
    BENCHMARK_CAPTURE(ToS_Ours, cs, cs)->Name(label "-toS/ours");                \
    BENCHMARK_CAPTURE(ToS_Icu, cs, cs)->Name(label "-toS/peer");                 \
    BENCHMARK_CAPTURE(ToS_Ours, cs, cs)->Name(label "-toS-iconv/ours");          \
    BENCHMARK_CAPTURE(ToS_Iconv, cs, cs)->Name(label "-toS-iconv/peer");         \
    BENCHMARK_CAPTURE(FromS_Ours, cs, cs)->Name(label "-fromS/ours");            \
    BENCHMARK_CAPTURE(FromS_Icu, cs, cs)->Name(label "-fromS/peer");             \
    BENCHMARK_CAPTURE(FromS_Ours, cs, cs)->Name(label "-fromS-iconv/ours");      \
    BENCHMARK_CAPTURE(FromS_Iconv, cs, cs)->Name(label "-fromS-iconv/peer");

ORV_MB_BENCH(kSjis, "sjis")
ORV_MB_BENCH(kCp932, "cp932")
ORV_MB_BENCH(kEucJp, "eucjp")
ORV_MB_BENCH(kGb18030, "gb18030")
ORV_MB_BENCH(kBig5, "big5")
ORV_MB_BENCH(kIbm930, "ibm930")
ORV_MB_BENCH(kBig5Real, "big5-text")

}  // namespace
