// Both compressors against ICU's SCSU converter on multilingual text: speed of compression and
// expansion, with the compressed sizes as counters (bytes_ours, bytes_peer, size_ratio).
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <string>
#include <vector>

#include "orvunic.h"

namespace {

// Each Text lives in the static vector behind Texts() for the whole run, so the benchmarks can
// hold plain pointers to it.
struct Text {
    const char* name;
    std::u16string text;
};

// About 16 KB of UTF-16 per language: a few sentences repeated with a counter so that runs differ.
std::u16string Build(const std::u16string& sentences) {
    std::u16string s;
    // The size is tested before each round is added, so the result passes 8000 units by less than
    // one round. The digit is i % 10, so the eleventh round is again the same as the first.
    for (int i = 0; s.size() < 8000; ++i) {
        s += sentences;
        s += u' ';
        s += char16_t(u'0' + i % 10);
        s += u'\n';
    }
    return s;
}

// Built on the first call and const from then on. The vector must not grow later, because
// kRegistered hands the addresses of its elements to the benchmarks.
const std::vector<Text>& Texts() {
    static const std::vector<Text> texts = [] {
        std::vector<Text> t = {
            {"english", Build(u"The library converts text between character sets, compares strings "
                              u"in many languages and keeps messages for every user of the server. ")},
            {"french", Build(u"La bibliothèque convertit le texte entre les jeux de caractères, "
                             u"compare les chaînes à la manière de chaque langue et garde les messages. ")},
            {"russian", Build(u"Библиотека преобразует текст между кодировками, сравнивает строки "
                              u"на многих языках и хранит сообщения для каждого пользователя. ")},
            {"greek", Build(u"Η βιβλιοθήκη μετατρέπει το κείμενο ανάμεσα σε σύνολα χαρακτήρων και "
                            u"συγκρίνει συμβολοσειρές σε πολλές γλώσσες για κάθε χρήστη. ")},
            {"japanese", Build(u"このライブラリは文字コードの間でテキストを変換し、多くの言語で文字列を"
                               u"比較し、サーバーのすべての利用者のためにメッセージを保持します。")},
            {"korean", Build(u"이 라이브러리는 문자 집합 사이에서 텍스트를 변환하고 여러 언어로 문자열을 "
                             u"비교하며 서버의 모든 사용자를 위해 메시지를 보관합니다. ")},
            {"chinese", Build(u"这个程序库在字符集之间转换文本，按照多种语言比较字符串，并为服务器的每个"
                              u"用户保存消息。")},
            {"hindi", Build(u"यह पुस्तकालय वर्ण समुच्चयों के बीच पाठ को बदलता है, कई भाषाओं में "
                            u"शब्दों की तुलना करता है और हर उपयोगकर्ता के लिए संदेश रखता है। ")},
        };
        std::u16string mixed;
        // Takes the first 160 units of each language in turn. At this point t holds the eight
        // languages only, so 50 pieces make exactly 8000 units: six full turns, then English and
        // French once more.
        for (size_t i = 0; mixed.size() < 8000; ++i) {
            const std::u16string& s = t[i % t.size()].text;
            mixed += s.substr(0, 160);
        }
        t.push_back({"mixed", mixed});
        return t;
    }();
    return texts;
}

// Uses c_str() because unicmprs_strCompress gets no source length and has to find the end by the
// terminator.
const unichar* Units(const std::u16string& s) { return reinterpret_cast<const unichar*>(s.c_str()); }

// One converter is opened on first use and shared by compression and expansion, so opening it is
// not part of each conversion. An ICU converter carries state, so it must not be used from several
// threads at once.
UConverter* Scsu() {
    static UConverter* c = [] {
        UErrorCode e = U_ZERO_ERROR;
        return ucnv_open("SCSU", &e);
    }();
    return c;
}

// Returns the compressed length in bytes, without a terminator.
int32_t PeerCompress(const std::u16string& s, std::vector<char>& out) {
    UErrorCode e = U_ZERO_ERROR;
    return ucnv_fromUChars(Scsu(), out.data(), int32_t(out.size()), reinterpret_cast<const UChar*>(s.data()),
                           int32_t(s.size()), &e);
}

// Runs after the timed loop, so the extra ICU compression that supplies the peer size costs no
// measured time. Throughput counts the UTF-16 bytes of the text, not the compressed bytes, so both
// sides are measured against the same amount.
void SetSizes(benchmark::State& st, const Text& t, int32_t ours) {
    std::vector<char> peer(t.text.size() * 4 + 16);
    const int32_t p = PeerCompress(t.text, peer);
    st.counters["bytes_ours"] = ours;
    st.counters["bytes_peer"] = p;
    st.counters["size_ratio"] = double(ours) / double(p);
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t.text.size() * 2));
}

// n keeps the result of the last pass and becomes the size counter; each pass compresses the same
// text.
void RcsuCompressOurs(benchmark::State& st, const Text* t) {
    std::vector<uint8_t> out(t->text.size() * 4 + 16);
    int32_t n = 0;
    for (auto _ : st) {
        n = unircsu_dataCompress(out.data(), int32_t(out.size()), Units(t->text), int32_t(t->text.size()), nullptr);
        benchmark::DoNotOptimize(n);
    }
    SetSizes(st, *t, n);
}

void CmprsCompressOurs(benchmark::State& st, const Text* t) {
    std::vector<unichar> out(t->text.size() + 2);
    int32_t n = 0;
    for (auto _ : st) {
        n = unicmprs_strCompress(out.data(), int32_t(out.size()), Units(t->text), nullptr);
        benchmark::DoNotOptimize(n);
    }
    // The result counts 16-bit units. One unit is taken off and the rest doubled to get bytes: n =
    // 3001 is reported as 6000.
    SetSizes(st, *t, 2 * (n - 1));
}

void CompressPeer(benchmark::State& st, const Text* t) {
    std::vector<char> out(t->text.size() * 4 + 16);
    int32_t n = 0;
    for (auto _ : st) {
        n = PeerCompress(t->text, out);
        benchmark::DoNotOptimize(n);
    }
    // Here the size passed as ours is ICU's own, so the peer rows show equal sizes and a ratio of
    // 1.
    SetSizes(st, *t, n);
}

// Compresses once before the loop, so that only the expansion is timed. The speed refers to the
// expanded text, as in the compression cases.
void RcsuExpandOurs(benchmark::State& st, const Text* t) {
    std::vector<uint8_t> packed(t->text.size() * 4 + 16);
    const int32_t n = unircsu_dataCompress(packed.data(), int32_t(packed.size()), Units(t->text),
                                           int32_t(t->text.size()), nullptr);
    std::vector<unichar> out(t->text.size() + 1);
    for (auto _ : st)
        benchmark::DoNotOptimize(unircsu_dataExpand(out.data(), int32_t(out.size()), packed.data(), n, nullptr));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t->text.size() * 2));
}

void CmprsExpandOurs(benchmark::State& st, const Text* t) {
    std::vector<unichar> packed(t->text.size() + 2);
    unicmprs_strCompress(packed.data(), int32_t(packed.size()), Units(t->text), nullptr);
    std::vector<unichar> out(t->text.size() + 1);
    // The packed length is not passed: the expansion has to find the end in the data itself.
    for (auto _ : st)
        benchmark::DoNotOptimize(unicmprs_strExpand(out.data(), int32_t(out.size()), packed.data(), nullptr));
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t->text.size() * 2));
}

void ExpandPeer(benchmark::State& st, const Text* t) {
    std::vector<char> packed(t->text.size() * 4 + 16);
    const int32_t n = PeerCompress(t->text, packed);
    std::vector<UChar> out(t->text.size() + 1);
    for (auto _ : st) {
        // Reset in every pass, because ICU functions return at once when they are handed a failure
        // code.
        UErrorCode e = U_ZERO_ERROR;
        benchmark::DoNotOptimize(ucnv_toUChars(Scsu(), out.data(), int32_t(out.size()), packed.data(), n, &e));
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(t->text.size() * 2));
}

// The initializer runs before main, so the cases are registered by the time the library looks for
// them.
const bool kRegistered = [] {
    for (const Text& t : Texts()) {
        const std::string n = t.name;
        benchmark::RegisterBenchmark(("rcsu_compress/" + n + "/ours").c_str(), RcsuCompressOurs, &t);
        benchmark::RegisterBenchmark(("rcsu_compress/" + n + "/peer").c_str(), CompressPeer, &t);
        benchmark::RegisterBenchmark(("rcsu_expand/" + n + "/ours").c_str(), RcsuExpandOurs, &t);
        benchmark::RegisterBenchmark(("rcsu_expand/" + n + "/peer").c_str(), ExpandPeer, &t);
        benchmark::RegisterBenchmark(("cmprs_compress/" + n + "/ours").c_str(), CmprsCompressOurs, &t);
        // The same SCSU peer is registered again under this prefix, so that each "ours" has a
        // "peer" of the same name beside it.
        benchmark::RegisterBenchmark(("cmprs_compress/" + n + "/peer").c_str(), CompressPeer, &t);
        benchmark::RegisterBenchmark(("cmprs_expand/" + n + "/ours").c_str(), CmprsExpandOurs, &t);
        benchmark::RegisterBenchmark(("cmprs_expand/" + n + "/peer").c_str(), ExpandPeer, &t);
    }
    return true;
}();

}  // namespace
