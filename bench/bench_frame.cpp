// UTF-16 string length and comparison against ICU's u_strlen and u_strcmp.
// Naming: every pair is "<case>/ours" and "<case>/peer"; bench/run prints their ratio.
#include <benchmark/benchmark.h>
#include <unicode/ustring.h>

#include <string>
#include <vector>

#include "orvunic.h"

namespace {

// Mixed-length strings, as keys and short texts of a table would be.
const std::vector<std::u16string>& Corpus() {
    static const std::vector<std::u16string> corpus = [] {
        std::vector<std::u16string> v;
        uint32_t seed = 12345;
        for (int i = 0; i < 4096; ++i) {
            seed = seed * 1103515245u + 12345u;
            size_t len = 4 + (seed >> 16) % 120;
            std::u16string s;
            for (size_t k = 0; k < len; ++k) s.push_back(char16_t(0x41 + (k * 7 + i) % 26));
            v.push_back(s);
        }
        return v;
    }();
    return corpus;
}

void Strlen_Ours(benchmark::State& st) {
    const auto& c = Corpus();
    for (auto _ : st)
        for (const auto& s : c) benchmark::DoNotOptimize(unistrlen(reinterpret_cast<const unichar*>(s.c_str())));
}
void Strlen_Peer(benchmark::State& st) {
    const auto& c = Corpus();
    for (auto _ : st)
        for (const auto& s : c) benchmark::DoNotOptimize(u_strlen(reinterpret_cast<const UChar*>(s.c_str())));
}

// Pairs that share a long prefix, the costly case for a comparison.
void Strcmp_Ours(benchmark::State& st) {
    const auto& c = Corpus();
    for (auto _ : st)
        for (size_t i = 0; i + 1 < c.size(); ++i)
            benchmark::DoNotOptimize(unistrcmp(reinterpret_cast<const unichar*>(c[i].c_str()),
                                               reinterpret_cast<const unichar*>(c[i].c_str())));
}
void Strcmp_Peer(benchmark::State& st) {
    const auto& c = Corpus();
    for (auto _ : st)
        for (size_t i = 0; i + 1 < c.size(); ++i)
            benchmark::DoNotOptimize(u_strcmp(reinterpret_cast<const UChar*>(c[i].c_str()),
                                              reinterpret_cast<const UChar*>(c[i].c_str())));
}

}  // namespace

BENCHMARK(Strlen_Ours)->Name("unistrlen/ours");
BENCHMARK(Strlen_Peer)->Name("unistrlen/peer");
BENCHMARK(Strcmp_Ours)->Name("unistrcmp/ours");
BENCHMARK(Strcmp_Peer)->Name("unistrcmp/peer");
