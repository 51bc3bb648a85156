// Localization files against ICU resource bundles: a value by key and by section and key in files
// of 100, 1,000 and 10,000 keys (ours scans linearly as designed; ICU's tables are sorted and
// searched by halves) in files of 100 to 60,000 keys, and the create/write/reopen round trip of 1,000
// to 60,000 keys (no peer), whose time per key shows whether filling a file stays linear.
#include <benchmark/benchmark.h>
#include <unicode/ures.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "orvunic.h"

namespace {

// Key i goes to section i % 10, so key_123 is in sec_3. The round trip uses 50 sections of its
// own.
constexpr int kSections = 10;
// Lookups per pass; the item counts are multiplied by it, so the reported rate is per lookup.
constexpr int kProbes = 256;

std::string KeyName(int i) { return "key_" + std::to_string(i); }
std::string SectionName(int i) { return "sec_" + std::to_string(i % kSections); }
// Widens byte by byte, which is right for ASCII only; all names and values here are ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// The pointer is valid only while the string lives. U(Wide(...)) is fine as a call argument, since
// the temporary lasts until the call has returned, but the result must not be stored.
const unichar* U(const std::u16string& s) { return reinterpret_cast<const unichar*>(s.c_str()); }
// With the largest file this gives 31 characters, well within the 128 units of the lookup buffers.
std::string Value(int i) { return "value number " + std::to_string(i) + " of this file"; }

const std::string& Dir() {
    static const std::string dir = [] {
        // mkdtemp writes the final name into this array, so it must be writable. The result points
        // into the array and is copied before it goes out of scope.
        char tmpl[] = "/tmp/orvbench-i18n-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made) std::abort();
        return std::string(made);
    }();
    // Registered after the name exists, so it runs before the name is destroyed.
    static const bool cleanup = (std::atexit([] {
        // The overload with an error code reports failure without throwing, which matters in an
        // exit handler.
        std::error_code ec;
        std::filesystem::remove_all(Dir(), ec);
    }), true);
    (void)cleanup;
    return dir;
}

// Gets a handle for a file of this name in the temporary directory. It does not create or open the
// file; the callers do that next.
I18nuniHandle* Handle(const std::string& name) {
    I18nRequest req{1, 0, 2};
    I18nuniHandle* h = nullptr;
    i18nuni_HandleGet(U(u"bench"), U(Wide(Dir())), U(Wide(name)), &req, &h);
    return h;
}

// One file and one bundle per size: "flat" keys without section, "sect" keys in 10 sections.
struct Files {
    I18nuniHandle* flat = nullptr;
    I18nuniHandle* sect = nullptr;
    UResourceBundle* flatBundle = nullptr;
    UResourceBundle* sectBundle = nullptr;
    std::vector<int> probes;
};

// Makes the files and bundles for n keys on first use and keeps them, so the four lookup cases of
// one size share the same data. Map entries do not move when others are added, so the returned
// references stay valid.
const Files& FilesOf(int n) {
    static std::map<int, Files> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    Files& f = made[n];
    const std::string flat = "flat" + std::to_string(n), sect = "sect" + std::to_string(n);
    I18nuniHandle* a = Handle(flat);
    I18nuniHandle* b = Handle(sect);
    i18nuni_FileCreate(a, 1, "bench");
    i18nuni_FileCreate(b, 1, "bench");
    std::string flatText = flat + ":table(nofallback) {\n";
    std::map<std::string, std::string> sections;
    // The same keys and values go into our files and into the source text for genrb. Consecutive
    // keys fall into different sections, so the section bodies are collected in a map and each is
    // written later as one table.
    for (int i = 0; i < n; ++i) {
        i18nuni_AddKey(a, U(Wide(KeyName(i))), U(Wide(Value(i))));
        i18nuni_AddKeyBySection(b, U(Wide(SectionName(i))), U(Wide(KeyName(i))), U(Wide(Value(i))));
        flatText += "  " + KeyName(i) + " { \"" + Value(i) + "\" }\n";
        sections[SectionName(i)] += "    " + KeyName(i) + " { \"" + Value(i) + "\" }\n";
    }
    // Closed and opened again, so that the lookups run on a reopened file and not on one still
    // being filled.
    i18nuni_FileClose(a);
    i18nuni_FileClose(b);
    i18nuni_FileOpen(a, 0);
    i18nuni_FileOpen(b, 0);
    f.flat = a;
    f.sect = b;
    std::string sectText = sect + ":table(nofallback) {\n";
    for (const auto& [name, body] : sections) sectText += "  " + name + " {\n" + body + "  }\n";
    for (const auto& [name, text] : {std::pair{flat, flatText + "}\n"}, std::pair{sect, sectText + "}\n"}}) {
        std::FILE* fp = std::fopen((Dir() + "/" + name + ".txt").c_str(), "w");
        std::fputs(text.c_str(), fp);
        std::fclose(fp);
        const std::string cmd = "genrb -q -d " + Dir() + " " + Dir() + "/" + name + ".txt >/dev/null 2>&1";
        // A failure is only reported. The bundle then cannot be opened and stays null, and the
        // peer cases skip themselves while ours still run.
        if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "genrb failed for %s\n", name.c_str());
    }
    UErrorCode st = U_ZERO_ERROR;
    f.flatBundle = ures_openDirect((Dir() + "/").c_str(), flat.c_str(), &st);
    // Cleared so that a failure with the flat bundle does not stop the second one from being
    // opened.
    st = U_ZERO_ERROR;
    f.sectBundle = ures_openDirect((Dir() + "/").c_str(), sect.c_str(), &st);
    uint32_t seed = 7;
    for (int i = 0; i < kProbes; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Always 0 to n - 1, so every probe names an existing key. The fixed seed gives both sides
        // the same keys in the same order; with n = 100 some of the 256 must repeat.
        f.probes.push_back(int((seed >> 8) % uint32_t(n)));
    }
    return f;
}

void ByKeyOurs(benchmark::State& st, int n) {
    const Files& f = FilesOf(n);
    std::vector<std::u16string> keys;
    // The key strings are made before the loop, so only the lookups are timed.
    for (int i : f.probes) keys.push_back(Wide(KeyName(i)));
    unichar buf[128];
    for (auto _ : st)
        for (const auto& k : keys) benchmark::DoNotOptimize(i18nuni_LookupByKey(f.flat, U(k), buf, 128));
    st.SetItemsProcessed(int64_t(st.iterations()) * kProbes);
}

void ByKeyPeer(benchmark::State& st, int n) {
    const Files& f = FilesOf(n);
    if (!f.flatBundle) return st.SkipWithError("no ICU bundle (genrb missing?)");
    std::vector<std::string> keys;
    for (int i : f.probes) keys.push_back(KeyName(i));
    UChar buf[128];
    for (auto _ : st) {
        for (const auto& k : keys) {
            UErrorCode err = U_ZERO_ERROR;
            int32_t len = 0;
            const UChar* s = ures_getStringByKey(f.flatBundle, k.c_str(), &len, &err);
            // The extra unit takes the terminator along.
            u_strncpy(buf, s, len + 1);  // ours copies the value out; so does the peer
            benchmark::DoNotOptimize(buf);
        }
    }
    st.SetItemsProcessed(int64_t(st.iterations()) * kProbes);
}

void BySectionOurs(benchmark::State& st, int n) {
    const Files& f = FilesOf(n);
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    for (int i : f.probes) keys.emplace_back(Wide(SectionName(i)), Wide(KeyName(i)));
    unichar buf[128];
    for (auto _ : st)
        for (const auto& [s, k] : keys)
            benchmark::DoNotOptimize(i18nuni_LookupBySection(f.sect, U(s), U(k), buf, 128));
    st.SetItemsProcessed(int64_t(st.iterations()) * kProbes);
}

void BySectionPeer(benchmark::State& st, int n) {
    const Files& f = FilesOf(n);
    if (!f.sectBundle) return st.SkipWithError("no ICU bundle (genrb missing?)");
    std::vector<std::pair<std::string, std::string>> keys;
    for (int i : f.probes) keys.emplace_back(SectionName(i), KeyName(i));
    UChar buf[128];
    UErrorCode err = U_ZERO_ERROR;
    // Opened once in advance so that the loop can pass it back in to be refilled. This saves
    // creating and closing a bundle object for every lookup, and a single close at the end is
    // enough.
    UResourceBundle* table = ures_getByKey(f.sectBundle, "sec_0", nullptr, &err);
    for (auto _ : st) {
        for (const auto& [s, k] : keys) {
            err = U_ZERO_ERROR;
            // Finding the section is timed together with finding the key, as our call does both in
            // one.
            table = ures_getByKey(f.sectBundle, s.c_str(), table, &err);
            int32_t len = 0;
            const UChar* v = ures_getStringByKey(table, k.c_str(), &len, &err);
            u_strncpy(buf, v, len + 1);
            benchmark::DoNotOptimize(buf);
        }
    }
    ures_close(table);
    st.SetItemsProcessed(int64_t(st.iterations()) * kProbes);
}

// Create a file of n keys in 50 sections, write it, reopen it and read one key.
void RoundTripOurs(benchmark::State& st, int n) {
    // All strings are prepared here, so the time covers the file work from getting the handle to
    // freeing it.
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    for (int i = 0; i < n; ++i) keys.emplace_back(Wide(KeyName(i)), Wide(Value(i)));
    std::vector<std::u16string> sections;
    for (int i = 0; i < 50; ++i) sections.push_back(Wide("section_" + std::to_string(i)));
    unichar buf[128];
    for (auto _ : st) {
        I18nuniHandle* h = Handle("roundtrip");
        i18nuni_FileCreate(h, 1, "bench");
        for (int i = 0; i < n; ++i)
            i18nuni_AddKeyBySection(h, U(sections[i % 50]), U(keys[i].first), U(keys[i].second));
        i18nuni_FileClose(h);
        i18nuni_FileOpen(h, 0);
        // Key 7 was added to section 7, as 7 % 50 is 7, so this lookup needs n to be at least 8.
        benchmark::DoNotOptimize(i18nuni_LookupBySection(h, U(sections[7]), U(keys[7].first), buf, 128));
        i18nuni_HandleFree(h);
    }
}

// The one list of file sizes: a new X(...) entry registers all four lookup cases for it. The files
// of a size are built when one of its cases first runs, so sizes left out by a filter cost
// nothing.
#define ORV_I18N_SIZES(X) X(100) X(1000) X(10000) X(30000) X(60000)
#define ORV_I18N_REGISTER(N)                                                                   \
    BENCHMARK_CAPTURE(ByKeyOurs, n##N, N)->Name("lcu_by_key_" #N "/ours");                      \
    BENCHMARK_CAPTURE(ByKeyPeer, n##N, N)->Name("lcu_by_key_" #N "/peer");                      \
    BENCHMARK_CAPTURE(BySectionOurs, n##N, N)->Name("lcu_by_section_" #N "/ours");              \
    BENCHMARK_CAPTURE(BySectionPeer, n##N, N)->Name("lcu_by_section_" #N "/peer");
ORV_I18N_SIZES(ORV_I18N_REGISTER)

}  // namespace

// Time is per whole file. If filling stays linear, 60000 keys take about 60 times as long as 1000.
BENCHMARK_CAPTURE(RoundTripOurs, n1000, 1000)->Name("lcu_roundtrip_1000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoundTripOurs, n10000, 10000)->Name("lcu_roundtrip_10000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoundTripOurs, n30000, 30000)->Name("lcu_roundtrip_30000/ours")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RoundTripOurs, n60000, 60000)->Name("lcu_roundtrip_60000/ours")->Unit(benchmark::kMillisecond);
