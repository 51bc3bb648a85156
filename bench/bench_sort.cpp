// Collation: string comparison, sort key building and sorting 100,000 words, against ICU's root
// collator at tertiary strength with alternate shifted (punctuation ignored, as ours does).
// Words: Debian's American English, French and German word lists, plus generated Greek,
// Cyrillic, CJK and Hangul words, shuffled.
#include <benchmark/benchmark.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "orvunic.h"

namespace {

// Decodes one line of UTF-8, taken to be well formed, and appends it to out as UTF-16 without
// clearing what is there. The top bits of the lead byte give the length of the sequence.
void AppendUtf8(const std::string& line, std::u16string& out) {
    for (size_t i = 0; i < line.size();) {
        unsigned char c = line[i];
        uint32_t cp;
        int n;
        if (c < 0x80) cp = c, n = 1;
        else if ((c >> 5) == 6) cp = c & 0x1F, n = 2;
        else if ((c >> 4) == 14) cp = c & 0x0F, n = 3;
        else cp = c & 0x07, n = 4;
        // Each following byte adds six bits. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 is
        // 0xE9. The size test stops the reading at the end of the line if a sequence is cut short.
        for (int k = 1; k < n && i + k < line.size(); ++k) cp = (cp << 6) | (line[i + k] & 0x3F);
        i += n;
        if (cp >= 0x10000) {
            // Characters beyond U+FFFF become a surrogate pair. U+1F600 leaves 0xF600, whose upper
            // part 0x3D gives 0xD83D and whose lower ten bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
}

const std::vector<std::u16string>& Words() {
    static const std::vector<std::u16string> words = [] {
        std::vector<std::u16string> v;
        for (const char* file : {"/usr/share/dict/american-english", "/usr/share/dict/french",
                                 "/usr/share/dict/ngerman"}) {
            // A list that is not installed fails to open, and getline then ends the loop at once.
            // The run goes on with fewer words, so results compare only between machines with the
            // same lists.
            std::ifstream in(file);
            std::string line;
            while (std::getline(in, line)) {
                std::u16string w;
                AppendUtf8(line, w);
                if (!w.empty()) v.push_back(w);
            }
        }
        // The fixed seed makes the list repeatable with a given standard library. The
        // distributions and the shuffle may differ between libraries even for the same seed.
        std::mt19937 rng(7);
        const std::pair<char16_t, char16_t> scripts[] = {
            {0x03B1, 0x03C9}, {0x0430, 0x044F}, {0x4E00, 0x4FFF}, {0xAC00, 0xAFFF}};
        // The scripts take turns, so each of the four ranges supplies 5000 words of 2 to 8
        // characters. Both ends of a range are included.
        for (int i = 0; i < 20000; ++i) {
            auto [lo, hi] = scripts[i % 4];
            std::uniform_int_distribution<int> len(2, 8), ch(lo, hi);
            std::u16string w;
            for (int k = len(rng); k > 0; --k) w.push_back(char16_t(ch(rng)));
            v.push_back(w);
        }
        // Shuffling comes before the cut to 100,000. The other way round, the generated words at
        // the end of the vector would be the first to be lost.
        std::shuffle(v.begin(), v.end(), rng);
        if (v.size() > 100000) v.resize(100000);
        return v;
    }();
    return words;
}

// One collator for each side, opened once and shared by all cases in the file. There is no
// destructor, so both stay open until the process ends.
struct Collators {
    UnisortHandle* ours = nullptr;
    UCollator* peer = nullptr;
    Collators() {
        unisort_HandleGetById(0, nullptr, nullptr, nullptr, &ours);
        UErrorCode status = U_ZERO_ERROR;
        peer = ucol_open("", &status);
        // At tertiary strength with shifted handling, spaces and punctuation carry no weight in
        // ICU, so "co-op" and "coop" compare equal.
        ucol_setStrength(peer, UCOL_TERTIARY);
        ucol_setAttribute(peer, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &status);
    }
};

Collators& C() {
    // The benchmarks call this ahead of their timed loops, so opening the collators is not
    // measured.
    static Collators c;
    return c;
}

// Both helpers only change the pointer type. The result ends with a terminator and is valid only
// while the string lives unchanged.
inline const unichar* P(const std::u16string& s) { return reinterpret_cast<const unichar*>(s.c_str()); }
inline const UChar* Q(const std::u16string& s) { return reinterpret_cast<const UChar*>(s.c_str()); }

void Compare_Ours(benchmark::State& st) {
    // One pass compares the pairs (0,1), (8,9), (16,17) and so on, which is 12,500 pairs for a
    // full list. The reported time is per pass, not per comparison. In shuffled order most pairs
    // differ early.
    const auto& w = Words();
    auto* h = C().ours;
    for (auto _ : st)
        for (size_t i = 0; i + 1 < w.size(); i += 8)
            benchmark::DoNotOptimize(unisort_StringCompare(h, P(w[i]), P(w[i + 1])));
}
void Compare_Peer(benchmark::State& st) {
    const auto& w = Words();
    auto* c = C().peer;
    // The lengths of -1 make ICU look for the terminators, as our function must too.
    for (auto _ : st)
        for (size_t i = 0; i + 1 < w.size(); i += 8)
            benchmark::DoNotOptimize(ucol_strcoll(c, Q(w[i]), -1, Q(w[i + 1]), -1));
}

// Neighbours in sorted order: long common prefixes, the costly case.
const std::vector<std::u16string>& SortedWords() {
    static const std::vector<std::u16string> s = [] {
        // A copy is sorted, since Words returns the list shared by the other cases. Our collator
        // sets the order for the peer's case as well, so both compare identical pairs.
        auto v = Words();
        auto* h = C().ours;
        std::sort(v.begin(), v.end(), [h](const std::u16string& a, const std::u16string& b) {
            return unisort_StringCompare(h, P(a), P(b)) < 0;
        });
        return v;
    }();
    return s;
}
void CompareNeighbours_Ours(benchmark::State& st) {
    // The first call does the full sort, and it happens before the timed loop.
    const auto& w = SortedWords();
    auto* h = C().ours;
    for (auto _ : st)
        for (size_t i = 0; i + 1 < w.size(); i += 8)
            benchmark::DoNotOptimize(unisort_StringCompare(h, P(w[i]), P(w[i + 1])));
}
void CompareNeighbours_Peer(benchmark::State& st) {
    const auto& w = SortedWords();
    auto* c = C().peer;
    for (auto _ : st)
        for (size_t i = 0; i + 1 < w.size(); i += 8)
            benchmark::DoNotOptimize(ucol_strcoll(c, Q(w[i]), -1, Q(w[i + 1]), -1));
}

// Counted strings: the same pairs with their lengths given.
template <const std::vector<std::u16string>& (*List)()>
void DataCompare_Ours(benchmark::State& st) {
    // The list function is a template argument, so one body serves both the shuffled and the
    // sorted words.
    const auto& w = List();
    auto* h = C().ours;
    for (auto _ : st)
        for (size_t i = 0; i + 1 < w.size(); i += 8)
            benchmark::DoNotOptimize(unisort_DataCompare(h, P(w[i]), int32_t(w[i].size()),
                                                         P(w[i + 1]), int32_t(w[i + 1].size())));
}
template <const std::vector<std::u16string>& (*List)()>
void DataCompare_Peer(benchmark::State& st) {
    const auto& w = List();
    auto* c = C().peer;
    for (auto _ : st)
        for (size_t i = 0; i + 1 < w.size(); i += 8)
            benchmark::DoNotOptimize(ucol_strcoll(c, Q(w[i]), int32_t(w[i].size()), Q(w[i + 1]),
                                                  int32_t(w[i + 1].size())));
}

void GroupKey_Ours(benchmark::State& st) {
    const auto& w = Words();
    auto* h = C().ours;
    // One buffer on the stack is overwritten by each key, so no allocation by the benchmark itself
    // enters the time.
    uint16_t key[1024];
    for (auto _ : st)
        for (size_t i = 0; i < w.size(); i += 8) {
            int32_t len = 0;
            unisort_GroupSortkeyConstruct(h, P(w[i]), key, 1024, &len);
            benchmark::DoNotOptimize(len);
        }
}
void ElementKey_Ours(benchmark::State& st) {
    const auto& w = Words();
    auto* h = C().ours;
    // Element keys have 32-bit entries, where the group key above has 16-bit ones. Both cases are
    // set against the same ICU sort key, so Key_Peer serves as the peer twice.
    uint32_t key[512];
    for (auto _ : st)
        for (size_t i = 0; i < w.size(); i += 8) {
            int32_t len = 0;
            unisort_SortkeyConstruct(h, P(w[i]), key, 512, &len);
            benchmark::DoNotOptimize(len);
        }
}
void Key_Peer(benchmark::State& st) {
    const auto& w = Words();
    auto* c = C().peer;
    uint8_t key[2048];
    for (auto _ : st)
        for (size_t i = 0; i < w.size(); i += 8)
            benchmark::DoNotOptimize(ucol_getSortKey(c, Q(w[i]), -1, key, sizeof key));
}

// Long texts of 400 units (words with spaces between), whose element keys pass the 256 entries
// a group key keeps on the stack.
const std::vector<std::u16string>& LongTexts() {
    static const std::vector<std::u16string> texts = [] {
        std::vector<std::u16string> v;
        const auto& w = Words();
        // Runs on from one text to the next and wraps round at the end of the list, so successive
        // texts start at different words.
        size_t next = 0;
        for (int i = 0; i < 2000; ++i) {
            std::u16string t;
            while (t.size() < 400) {
                t += w[next++ % w.size()];
                t += u' ';
            }
            // The loop above leaves at least 400 units, so this only ever cuts, possibly in the
            // middle of the last word, and never pads.
            t.resize(400);
            v.push_back(t);
        }
        return v;
    }();
    return texts;
}
void LongGroupKey_Ours(benchmark::State& st) {
    const auto& t = LongTexts();
    auto* h = C().ours;
    // 4096 entries of 16 bits take the same 8192 bytes that the peer's buffer has.
    std::vector<uint16_t> key(4096);
    for (auto _ : st)
        for (size_t i = 0; i < t.size(); i += 8) {
            int32_t len = 0;
            unisort_GroupSortkeyConstruct(h, P(t[i]), key.data(), int32_t(key.size()), &len);
            benchmark::DoNotOptimize(len);
        }
}
void LongKey_Peer(benchmark::State& st) {
    const auto& t = LongTexts();
    auto* c = C().peer;
    std::vector<uint8_t> key(8192);
    for (auto _ : st)
        for (size_t i = 0; i < t.size(); i += 8)
            benchmark::DoNotOptimize(ucol_getSortKey(c, Q(t[i]), -1, key.data(), int32_t(key.size())));
}

// Both sorts start from the same shuffled copy, made and freed outside the timed part.
void Sort_Ours(benchmark::State& st) {
    auto* h = C().ours;
    std::vector<std::u16string> v;
    for (auto _ : st) {
        st.PauseTiming();
        // Swapping with an empty vector really frees the old strings. A plain assignment would
        // copy into the memory left by the previous sort, and later passes would then start from
        // another memory layout than the first.
        std::vector<std::u16string>().swap(v);
        v = Words();
        st.ResumeTiming();
        // Strings are moved as well as compared, so the result covers the complete sort, not the
        // collator alone.
        std::sort(v.begin(), v.end(), [h](const std::u16string& a, const std::u16string& b) {
            return unisort_StringCompare(h, P(a), P(b)) < 0;
        });
        benchmark::DoNotOptimize(v.data());
    }
}
void Sort_Peer(benchmark::State& st) {
    auto* c = C().peer;
    std::vector<std::u16string> v;
    for (auto _ : st) {
        st.PauseTiming();
        std::vector<std::u16string>().swap(v);
        v = Words();
        st.ResumeTiming();
        std::sort(v.begin(), v.end(), [c](const std::u16string& a, const std::u16string& b) {
            // Only UCOL_LESS counts as less. Equal words must give false, as std::sort requires,
            // and the same holds for the "< 0" test on our side.
            return ucol_strcoll(c, Q(a), -1, Q(b), -1) == UCOL_LESS;
        });
        benchmark::DoNotOptimize(v.data());
    }
}

}  // namespace

BENCHMARK(Compare_Ours)->Name("sort_strcoll/ours");
BENCHMARK(Compare_Peer)->Name("sort_strcoll/peer");
BENCHMARK(CompareNeighbours_Ours)->Name("sort_strcoll_neighbours/ours");
BENCHMARK(CompareNeighbours_Peer)->Name("sort_strcoll_neighbours/peer");
// The same template runs over the shuffled and the sorted list, and the name tells which. The
// pairs are those of the sort_strcoll cases, so the difference shows the effect of passing
// lengths.
BENCHMARK(DataCompare_Ours<Words>)->Name("sort_datacompare/ours");
BENCHMARK(DataCompare_Peer<Words>)->Name("sort_datacompare/peer");
BENCHMARK(DataCompare_Ours<SortedWords>)->Name("sort_datacompare_neighbours/ours");
BENCHMARK(DataCompare_Peer<SortedWords>)->Name("sort_datacompare_neighbours/peer");
BENCHMARK(GroupKey_Ours)->Name("sort_groupkey/ours");
BENCHMARK(Key_Peer)->Name("sort_groupkey/peer");
BENCHMARK(ElementKey_Ours)->Name("sort_elementkey/ours");
// The same function as the peer of sort_groupkey, registered again under this name to complete the
// pair.
BENCHMARK(Key_Peer)->Name("sort_elementkey/peer");
BENCHMARK(LongGroupKey_Ours)->Name("sort_groupkey_long/ours");
BENCHMARK(LongKey_Peer)->Name("sort_groupkey_long/peer");
// A pass sorts the whole list, far longer than the other cases take, hence milliseconds as the
// unit.
BENCHMARK(Sort_Ours)->Name("sort_100k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Sort_Peer)->Name("sort_100k/peer")->Unit(benchmark::kMillisecond);
