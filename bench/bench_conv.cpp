// Character set conversion: UTF-8 both ways against ICU's u_strToUTF8/u_strFromUTF8 and glibc
// iconv, table-driven single-byte handles (cp1252, cp1251, cp037) against ICU ucnv and iconv, and
// the fallback conversion against iconv's transliteration.
// Naming: every pair is "<case>/ours" and "<case>/peer"; bench/run prints their ratio.
#include <benchmark/benchmark.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "orvunic.h"

namespace {

// About 64K units of words from one script, separated by spaces and the odd punctuation.
std::u16string MakeText(char16_t lo, char16_t hi, int asciiPercent, uint32_t seed) {
    std::u16string s;
    // The fixed seed gives the same text in every run. The size is tested between words, so the
    // text may pass 65536 units by a few; callers use size() and not the constant.
    while (s.size() < 65536) {
        seed = seed * 1103515245u + 12345u;
        // Word length is 2 to 10 units.
        int len = 2 + (seed >> 16) % 9;
        for (int i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Draws 0 to 99, so asciiPercent 0 gives no ASCII letters and 100 gives nothing else,
            // in which case lo and hi have no effect. The separators are ASCII in both cases.
            bool ascii = int((seed >> 8) % 100) < asciiPercent;
            // Both ends of the range are included: 0x430 to 0x44F gives a remainder of 0 to 31,
            // that is 32 letters.
            s.push_back(ascii ? char16_t(u'a' + (seed >> 16) % 26) : char16_t(lo + (seed >> 16) % (hi - lo + 1)));
        }
        s.push_back((seed >> 20) % 11 == 0 ? u'.' : u' ');
    }
    return s;
}

// Ideographs in sentences ended by CJK punctuation, with the odd ASCII digit: no spaces, as
// Chinese and Japanese are written.
std::u16string MakeCjk() {
    std::u16string s;
    uint32_t seed = 4;
    while (s.size() < 65536) {
        seed = seed * 1103515245u + 12345u;
        // Sentences have 6 to 25 characters before their punctuation mark.
        int len = 6 + (seed >> 16) % 20;
        for (int i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            // About one character in 50 is a digit. The others run from 0x4E00 to 0x9FA4, as the
            // remainder never reaches the upper bound. Each of these takes three bytes in UTF-8,
            // which is the worst case the output buffers allow for.
            s.push_back((seed >> 8) % 50 == 0 ? char16_t(u'0' + (seed >> 16) % 10)
                                               : char16_t(0x4E00 + (seed >> 16) % (0x9FA5 - 0x4E00)));
        }
        s.push_back((seed >> 20) % 2 ? u'\u3002' : u'\uFF0C');
    }
    return s;
}

// All five texts are built on the first call, which the benchmarks make before their timed loop.
// The index is not checked and must be below kTextCount.
const std::u16string& Text(int which) {
    static const std::u16string texts[] = {
        MakeText(0xE0, 0xFF, 97, 1),      // ASCII-heavy (English with a few accents)
        MakeText(0xC0, 0xFF, 80, 2),      // Latin-1 (French/German-like)
        MakeText(0x430, 0x44F, 0, 3),     // Cyrillic
        MakeCjk(),                        // CJK (no spaces between words)
        MakeText(0x61, 0x7A, 100, 5),     // ASCII only
    };
    return texts[which];
}

// The order must match the array in Text(), since registration uses one index for both the name
// and the text.
const char* const kTextNames[] = {"Ascii", "Latin1", "Cyrillic", "Cjk", "PlainAscii"};
// Also sizes the UTF-8 caches below, so a new text needs changes here, in the names and in Text().
constexpr int kTextCount = 5;

// ICU makes the UTF-8 input for all three decoders, so they read the same bytes. A UTF-16 unit
// needs at most three bytes (a surrogate pair needs four for two units), hence size * 3, plus one
// for the terminator.
std::string Utf8Of(int which) {
    const auto& t = Text(which);
    std::string out(t.size() * 3 + 1, '\0');
    int32_t n = 0;
    UErrorCode ec = U_ZERO_ERROR;
    u_strToUTF8(out.data(), int32_t(out.size()), &n, reinterpret_cast<const UChar*>(t.c_str()), -1, &ec);
    // n excludes the terminator, so the string's size is the exact byte count that iconv is given
    // later.
    out.resize(n);
    return out;
}

// Counts the UTF-16 side, two bytes per unit, in both directions. Cases on the same text can thus
// be compared even though its UTF-8 form has another length.
void SetBytes(benchmark::State& st, size_t units) {
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(units) * 2);
}

// ---- UTF-16 -> UTF-8 ----
void ToUtf8_Ours(benchmark::State& st, int which) {
    const auto& t = Text(which);
    std::vector<uint8_t> out(t.size() * 3 + 1);
    const unichar* stop;
    // No source length is passed, so finding the terminator is part of the measured work. The ICU
    // peer gets -1 as its length and has to do the same.
    for (auto _ : st)
        benchmark::DoNotOptimize(uniutf8_unistrToUTF8(out.data(), int32_t(out.size()),
                                                      reinterpret_cast<const unichar*>(t.c_str()), &stop));
    SetBytes(st, t.size());
}
void ToUtf8_Icu(benchmark::State& st, int which) {
    const auto& t = Text(which);
    std::vector<char> out(t.size() * 3 + 1);
    for (auto _ : st) {
        int32_t n;
        UErrorCode ec = U_ZERO_ERROR;
        u_strToUTF8(out.data(), int32_t(out.size()), &n, reinterpret_cast<const UChar*>(t.c_str()), -1, &ec);
        benchmark::DoNotOptimize(n);
    }
    SetBytes(st, t.size());
}
void ToUtf8_Iconv(benchmark::State& st, int which) {
    const auto& t = Text(which);
    std::vector<char> out(t.size() * 3 + 1);
    // The explicit LE form keeps iconv from looking for a byte order mark, and it matches the
    // units in memory only on a little-endian machine. The descriptor is opened once, outside the
    // timing.
    iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
    for (auto _ : st) {
        // iconv moves both pointers and lowers both counts, so all four are set afresh in each
        // pass; otherwise the second pass would find no input left. The cast is needed because
        // iconv takes a non-const pointer, though it does not write to the input.
        char* in = const_cast<char*>(reinterpret_cast<const char*>(t.data()));
        size_t inLeft = t.size() * 2, outLeft = out.size();
        char* o = out.data();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    SetBytes(st, t.size());
}

// ---- UTF-8 -> UTF-16 ----
void FromUtf8_Ours(benchmark::State& st, int which) {
    static std::string u8[kTextCount];
    // The library may call this function several times with growing iteration counts; the cache
    // converts each text only once.
    if (u8[which].empty()) u8[which] = Utf8Of(which);
    // UTF-8 never has fewer bytes than the UTF-16 form has units, so one unit per byte and a
    // terminator is enough.
    std::vector<unichar> out(u8[which].size() + 1);
    const uint8_t* stop;
    for (auto _ : st)
        benchmark::DoNotOptimize(uniutf8_unistrFromUTF8(out.data(), int32_t(out.size()),
                                                        reinterpret_cast<const uint8_t*>(u8[which].c_str()), &stop));
    SetBytes(st, Text(which).size());
}
void FromUtf8_Icu(benchmark::State& st, int which) {
    static std::string u8[kTextCount];
    if (u8[which].empty()) u8[which] = Utf8Of(which);
    std::vector<UChar> out(u8[which].size() + 1);
    for (auto _ : st) {
        int32_t n;
        UErrorCode ec = U_ZERO_ERROR;
        u_strFromUTF8(out.data(), int32_t(out.size()), &n, u8[which].c_str(), -1, &ec);
        benchmark::DoNotOptimize(n);
    }
    SetBytes(st, Text(which).size());
}
void FromUtf8_Iconv(benchmark::State& st, int which) {
    static std::string u8[kTextCount];
    if (u8[which].empty()) u8[which] = Utf8Of(which);
    // The same bound in bytes: two for each input byte, and two spare.
    std::vector<char> out(u8[which].size() * 2 + 2);
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    for (auto _ : st) {
        char* in = u8[which].data();
        // The length comes from the string, so the terminator is not converted.
        size_t inLeft = u8[which].size(), outLeft = out.size();
        char* o = out.data();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    SetBytes(st, Text(which).size());
}

// ---- single-byte tables ----
// Text that the code page maps completely: letters, digits and the page's accented letters
// (cp1251: Cyrillic words with spaces and the odd punctuation).
std::u16string SbcsText(int id) {
    // Cyrillic words with about 5 percent ASCII letters.
    if (id == 1251) return MakeText(0x430, 0x44F, 5, 6);
    std::u16string s;
    const char16_t extra[] = {u'\u00E9', u'\u00E8', u'\u00FC', u'\u00E4', u'\u00F6', u'\u00E7'};
    uint32_t seed = 99;
    while (s.size() < 65536) {
        seed = seed * 1103515245u + 12345u;
        int r = (seed >> 16) % 100;
        // r is 0 to 99: below 8 gives an accented letter, 8 to 21 a space, and the other 78 values
        // a plain letter. As r % 6 maps 6 and 7 back to 0 and 1, the first two accented letters
        // come up twice as often as the others.
        if (r < 8) s.push_back(extra[r % 6]);
        else if (r < 22) s.push_back(u' ');
        else s.push_back(char16_t(u'a' + (seed >> 8) % 26));
    }
    return s;
}

// The constructor makes the text only; handle and bytes are filled by Sbcs() on first use.
struct SbcsFixture {
    explicit SbcsFixture(int id) : text(SbcsText(id)) {}
    std::u16string text;
    UniconvHandle* handle = nullptr;
    std::vector<uint8_t> bytes;  // the text in the code page
};

// The three texts are made together on the first call, but a handle is opened only for the code
// page asked for. It stays open for later benchmarks. Any id other than 1252 and 1251 gets the
// cp037 fixture.
SbcsFixture& Sbcs(int id) {
    static SbcsFixture f1252(1252), f037(37), f1251(1251);
    SbcsFixture& f = id == 1252 ? f1252 : id == 1251 ? f1251 : f037;
    if (!f.handle) {
        // The final 0 leaves an ORVTEST already in the environment as it is. ORV_DATA_DIR must be
        // a string literal, because it is joined with "/" at compile time.
        setenv("ORVTEST", ORV_DATA_DIR "/", 0);
        // Without a handle none of the single-byte cases can run, so the program stops here.
        if (uniconv_HandleGet(id, &f.handle) != ORV_OK) std::abort();
        f.bytes.resize(f.text.size() + 1);
        int32_t written;
        uniconv_unistrToS(f.handle, f.bytes.data(), int32_t(f.bytes.size()),
                          reinterpret_cast<const unichar*>(f.text.c_str()), &written);
        // The ICU decoder relies on this terminator to find the end, and the iconv one takes it
        // off the length.
        f.bytes.resize(written);  // keeps the terminator
    }
    return f;
}

void SbcsToS_Ours(benchmark::State& st, int id) {
    auto& f = Sbcs(id);
    // One byte per unit and one for the terminator.
    std::vector<uint8_t> out(f.text.size() + 1);
    for (auto _ : st) {
        int32_t written;
        benchmark::DoNotOptimize(uniconv_unistrToS(f.handle, out.data(), int32_t(out.size()),
                                                   reinterpret_cast<const unichar*>(f.text.c_str()), &written));
    }
    SetBytes(st, f.text.size());
}
void SbcsFromS_Ours(benchmark::State& st, int id) {
    auto& f = Sbcs(id);
    // One unit per byte; bytes already includes the terminator, so no extra room is added.
    std::vector<unichar> out(f.bytes.size());
    for (auto _ : st) {
        int32_t written;
        benchmark::DoNotOptimize(uniconv_unistrFromS(f.handle, out.data(), int32_t(out.size()), f.bytes.data(), &written));
    }
    SetBytes(st, f.text.size());
}
// These two names and the choice in Sbcs() must agree on each id, or the peer would convert with a
// different table.
const char* IcuName(int id) { return id == 1252 ? "windows-1252" : id == 1251 ? "windows-1251" : "ibm-37"; }
const char* IconvName(int id) { return id == 1252 ? "CP1252" : id == 1251 ? "CP1251" : "IBM037"; }
void SbcsToS_Icu(benchmark::State& st, int id) {
    auto& f = Sbcs(id);
    UErrorCode ec = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(IcuName(id), &ec);
    std::vector<char> out(f.text.size() + 1);
    for (auto _ : st) {
        // An error left over from one pass would make ICU return at once in all later ones, and
        // the loop would time nothing.
        ec = U_ZERO_ERROR;
        benchmark::DoNotOptimize(ucnv_fromUChars(cnv, out.data(), int32_t(out.size()),
                                                 reinterpret_cast<const UChar*>(f.text.c_str()), -1, &ec));
    }
    ucnv_close(cnv);
    SetBytes(st, f.text.size());
}
void SbcsFromS_Icu(benchmark::State& st, int id) {
    auto& f = Sbcs(id);
    UErrorCode ec = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(IcuName(id), &ec);
    std::vector<UChar> out(f.bytes.size());
    for (auto _ : st) {
        ec = U_ZERO_ERROR;
        benchmark::DoNotOptimize(ucnv_toUChars(cnv, out.data(), int32_t(out.size()),
                                               reinterpret_cast<const char*>(f.bytes.data()), -1, &ec));
    }
    ucnv_close(cnv);
    SetBytes(st, f.text.size());
}
void SbcsToS_Iconv(benchmark::State& st, int id) {
    auto& f = Sbcs(id);
    iconv_t cd = iconv_open(IconvName(id), "UTF-16LE");
    // Room for one byte per unit; the input length below leaves out the terminator.
    std::vector<char> out(f.text.size() + 1);
    for (auto _ : st) {
        char* in = const_cast<char*>(reinterpret_cast<const char*>(f.text.data()));
        size_t inLeft = f.text.size() * 2, outLeft = out.size();
        char* o = out.data();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    SetBytes(st, f.text.size());
}
void SbcsFromS_Iconv(benchmark::State& st, int id) {
    auto& f = Sbcs(id);
    iconv_t cd = iconv_open("UTF-16LE", IconvName(id));
    // Each byte becomes one 16-bit unit, so the output needs twice the input size.
    std::vector<char> out(f.bytes.size() * 2);
    for (auto _ : st) {
        char* in = reinterpret_cast<char*>(f.bytes.data());
        // The last byte is the terminator and is left out of the conversion.
        size_t inLeft = f.bytes.size() - 1, outLeft = out.size();
        char* o = out.data();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    SetBytes(st, f.text.size());
}

// ---- fallback (readable ASCII) ----
// The mostly-ASCII text with accents, narrowed to ASCII; the peer is iconv's transliteration.
void Fallback_Ours(benchmark::State& st) {
    const auto& t = Text(0);
    // Eight bytes per unit leave room for replacements longer than one character. The peer gets
    // the same space.
    std::vector<uint8_t> out(t.size() * 8 + 1);
    for (auto _ : st)
        benchmark::DoNotOptimize(uniflbak_DataConvert(out.data(), int32_t(out.size()),
                                                      reinterpret_cast<const unichar*>(t.data()), uint32_t(t.size()), 0));
    SetBytes(st, t.size());
}
void Fallback_Iconv(benchmark::State& st) {
    const auto& t = Text(0);
    std::vector<char> out(t.size() * 8 + 1);
    // The TRANSLIT suffix makes iconv substitute characters that ASCII lacks instead of stopping
    // at the first one. In glibc the substitutes depend on the current locale.
    iconv_t cd = iconv_open("ASCII//TRANSLIT", "UTF-16LE");
    for (auto _ : st) {
        char* in = const_cast<char*>(reinterpret_cast<const char*>(t.data()));
        size_t inLeft = t.size() * 2, outLeft = out.size();
        char* o = out.data();
        iconv(cd, &in, &inLeft, &o, &outLeft);
        benchmark::DoNotOptimize(o);
    }
    iconv_close(cd);
    SetBytes(st, t.size());
}

// Registers "<case>/ours" beside "<case>/peer" for each peer.
struct Register {
    // Runs before main, as registerAll is a static object. It passes only indexes and ids, so no
    // text is built and no handle opened until a case really runs.
    Register() {
        for (int w = 0; w < kTextCount; ++w) {
            std::string n = kTextNames[w];
            benchmark::RegisterBenchmark(("Conv_ToUtf8_" + n + "_vsIcu/ours").c_str(), ToUtf8_Ours, w);
            benchmark::RegisterBenchmark(("Conv_ToUtf8_" + n + "_vsIcu/peer").c_str(), ToUtf8_Icu, w);
            // Our function is registered once for each peer and so measured twice, which gives
            // every "peer" name its own "ours".
            benchmark::RegisterBenchmark(("Conv_ToUtf8_" + n + "_vsIconv/ours").c_str(), ToUtf8_Ours, w);
            benchmark::RegisterBenchmark(("Conv_ToUtf8_" + n + "_vsIconv/peer").c_str(), ToUtf8_Iconv, w);
            benchmark::RegisterBenchmark(("Conv_FromUtf8_" + n + "_vsIcu/ours").c_str(), FromUtf8_Ours, w);
            benchmark::RegisterBenchmark(("Conv_FromUtf8_" + n + "_vsIcu/peer").c_str(), FromUtf8_Icu, w);
            benchmark::RegisterBenchmark(("Conv_FromUtf8_" + n + "_vsIconv/ours").c_str(), FromUtf8_Ours, w);
            benchmark::RegisterBenchmark(("Conv_FromUtf8_" + n + "_vsIconv/peer").c_str(), FromUtf8_Iconv, w);
        }
        for (int id : {1252, 1251, 37}) {
            // Code page 37 is named by hand to keep its leading zero; to_string would give "cp37".
            std::string n = id == 37 ? "cp037" : "cp" + std::to_string(id);
            benchmark::RegisterBenchmark(("Conv_SbcsToS_" + n + "_vsIcu/ours").c_str(), SbcsToS_Ours, id);
            benchmark::RegisterBenchmark(("Conv_SbcsToS_" + n + "_vsIcu/peer").c_str(), SbcsToS_Icu, id);
            benchmark::RegisterBenchmark(("Conv_SbcsToS_" + n + "_vsIconv/ours").c_str(), SbcsToS_Ours, id);
            benchmark::RegisterBenchmark(("Conv_SbcsToS_" + n + "_vsIconv/peer").c_str(), SbcsToS_Iconv, id);
            benchmark::RegisterBenchmark(("Conv_SbcsFromS_" + n + "_vsIcu/ours").c_str(), SbcsFromS_Ours, id);
            benchmark::RegisterBenchmark(("Conv_SbcsFromS_" + n + "_vsIcu/peer").c_str(), SbcsFromS_Icu, id);
            benchmark::RegisterBenchmark(("Conv_SbcsFromS_" + n + "_vsIconv/ours").c_str(), SbcsFromS_Ours, id);
            benchmark::RegisterBenchmark(("Conv_SbcsFromS_" + n + "_vsIconv/peer").c_str(), SbcsFromS_Iconv, id);
        }
        benchmark::RegisterBenchmark("Conv_Fallback_Ascii_vsIconv/ours", Fallback_Ours);
        benchmark::RegisterBenchmark("Conv_Fallback_Ascii_vsIconv/peer", Fallback_Iconv);
    }
} registerAll;

}  // namespace
