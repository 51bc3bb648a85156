// Classification and case mapping of a mixed-script text against ICU: the property word against
// u_charType, unit upper-casing against u_toupper, and the string upper-casing against
// u_strToUpper (ours is one-to-one and in place; ICU's applies full mappings into a second buffer).
#include <benchmark/benchmark.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstring>
#include <string>
#include <vector>

#include "orvunic.h"

namespace {

// About 64K units: words of ASCII, Latin-1, Greek, Cyrillic, Arabic, CJK, Hangul and a few
// Deseret pairs, separated by spaces and punctuation.
const std::u16string& MixedText() {
    static const std::u16string text = [] {
        const struct {
            char16_t first, last;
        } scripts[] = {{u'a', u'z'}, {u'A', u'Z'}, {0x00C0, 0x00FF}, {0x03B1, 0x03C9}, {0x0410, 0x044F},
                       {0x0627, 0x064A}, {0x4E00, 0x4FFF}, {0xAC00, 0xAFFF}, {u'a', u'z'}, {u'0', u'9'}};
        std::u16string s;
        uint32_t seed = 2024;
        while (s.size() < 65536) {
            seed = seed * 1103515245u + 12345u;
            const auto& sc = scripts[(seed >> 16) % (sizeof scripts / sizeof scripts[0])];
            int len = 3 + int((seed >> 8) % 7);
            for (int i = 0; i < len; ++i) {
                seed = seed * 1103515245u + 12345u;
                s.push_back(char16_t(sc.first + (seed >> 16) % (sc.last - sc.first + 1)));
            }
            if ((seed & 0x3F) == 0) {
                s.push_back(char16_t(0xD801));
                s.push_back(char16_t(0xDC28 + (seed >> 20) % 38));
            }
            s.push_back((seed & 0x700) == 0 ? u',' : u' ');
        }
        return s;
    }();
    return text;
}

void GetProperty_Ours(benchmark::State& st) {
    const auto& t = MixedText();
    for (auto _ : st) {
        uint32_t acc = 0;
        for (char16_t c : t) acc += unictype_GetProperty(unichar(c));
        benchmark::DoNotOptimize(acc);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(t.size()));
}
void GetProperty_Peer(benchmark::State& st) {
    const auto& t = MixedText();
    for (auto _ : st) {
        uint32_t acc = 0;
        for (char16_t c : t) acc += uint32_t(u_charType(UChar32(c)));
        benchmark::DoNotOptimize(acc);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(t.size()));
}

void ToUpper_Ours(benchmark::State& st) {
    const auto& t = MixedText();
    for (auto _ : st) {
        uint32_t acc = 0;
        for (char16_t c : t) acc += unictfrm_ToUpper(unichar(c));
        benchmark::DoNotOptimize(acc);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(t.size()));
}
void ToUpper_Peer(benchmark::State& st) {
    const auto& t = MixedText();
    for (auto _ : st) {
        uint32_t acc = 0;
        for (char16_t c : t) acc += uint32_t(u_toupper(UChar32(c)));
        benchmark::DoNotOptimize(acc);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(t.size()));
}

// Both copy the text into a working buffer: ours then maps it in place, ICU maps into it.
void StrToUpper_Ours(benchmark::State& st) {
    const auto& t = MixedText();
    std::vector<unichar> buf(t.size() + 1);
    for (auto _ : st) {
        std::memcpy(buf.data(), t.c_str(), (t.size() + 1) * sizeof(unichar));
        unictfrm_StrToUpper(buf.data());
        benchmark::DoNotOptimize(buf.data());
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(t.size()));
}
void StrToUpper_Peer(benchmark::State& st) {
    const auto& t = MixedText();
    std::vector<UChar> buf(t.size() * 3 + 1);
    for (auto _ : st) {
        UErrorCode err = U_ZERO_ERROR;
        int32_t n = u_strToUpper(buf.data(), int32_t(buf.size()), reinterpret_cast<const UChar*>(t.c_str()),
                                 int32_t(t.size()), "", &err);
        benchmark::DoNotOptimize(n);
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * int64_t(t.size()));
}

}  // namespace

BENCHMARK(GetProperty_Ours)->Name("ctype_GetProperty/ours");
BENCHMARK(GetProperty_Peer)->Name("ctype_GetProperty/peer");
BENCHMARK(ToUpper_Ours)->Name("ctype_ToUpper/ours");
BENCHMARK(ToUpper_Peer)->Name("ctype_ToUpper/peer");
BENCHMARK(StrToUpper_Ours)->Name("ctype_StrToUpper/ours");
BENCHMARK(StrToUpper_Peer)->Name("ctype_StrToUpper/peer");
