// orvunic sort: sort(1) for lines of UTF-8 text under a collation, by the library's sort keys.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cli.h"

namespace cli {
namespace {

const char kHelp[] =
    "usage: orvunic sort [-c COLLATION] [-r] [-u] [FILE...]\n"
    "\n"
    "Sorts the lines of the UTF-8 inputs under a collation and writes them to standard output.\n"
    "COLLATION is a collation identifier or one of: default, binary, codeunit, french, spanish,\n"
    "hungarian, russian, cyrillic, turkish, pinyin, nocase, noaccent (default: default).\n"
    "  -r   reverse the order\n"
    "  -u   output only the first of lines that collate equal\n";

const char* const kSub = "sort";

struct Named {
    const char* name;
    int32_t id;
} const kCollations[] = {
    {"default", 0},   {"binary", 260},    {"codeunit", 50},   {"french", 258},  {"spanish", 55},
    {"hungarian", 69}, {"russian", 58},   {"cyrillic", 63},  {"turkish", 72},  {"pinyin", 513},
    {"nocase", 46},   {"noaccent", 39},
};

// A name that is wholly a decimal number is taken as the identifier itself; anything else is
// looked up in the table. "258" leaves end at the terminator and gives 258, while "french" stops
// strtol at 'f' and gets 258 from its entry. On failure id is left untouched.
bool CollationOf(const std::string& name, int32_t& id) {
    char* end = nullptr;
    long n = std::strtol(name.c_str(), &end, 10);
    // strtol also leaves end at the terminator for an empty string, so without the empty test ""
    // would select collation 0.
    if (!name.empty() && *end == '\0') {
        id = int32_t(n);
        return true;
    }
    for (const auto& c : kCollations)
        if (name == c.name) {
            id = c.id;
            return true;
        }
    return false;
}

// The element key of a line; comparing two such keys orders lines as comparing the strings.
bool ElementKey(UnisortHandle* h, const std::u16string& line, std::vector<uint32_t>& key) {
    int32_t size = 0;
    if (unisort_SortkeySize(h, U(line), &size) != ORV_OK) return false;
    // The extra element keeps the buffer non-empty even when the reported size is 0.
    key.resize(size_t(size) + 1);
    int32_t len = 0;
    if (unisort_SortkeyConstruct(h, U(line), key.data(), int32_t(key.size()), &len) != ORV_OK) return false;
    // Trimmed to the length actually written, because Sort passes key.size() to the comparison as
    // the key's length.
    key.resize(size_t(len));
    return true;
}

}  // namespace

int Sort(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    int32_t id = 0;
    bool reverse = false, unique = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // A trailing -c with no value fails this test and ends up as an unknown option. If -c is
        // repeated, the last one wins.
        if (a == "-c" && i + 1 < argc) {
            if (!CollationOf(argv[++i], id)) return Fail(kExitUsage, kSub, std::string("unknown collation '") + argv[i] + "'");
        } else if (a == "-r") {
            reverse = true;
        } else if (a == "-u") {
            unique = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return UnknownOption(kSub, a, kHelp);
        } else {
            files.push_back(a);
        }
    }
    I18nRequest req;
    i18nuni_RequestSetDefaults(&req);
    UnisortHandle* h = nullptr;
    // From here on h is owned by this function, and each return after a successful open must free
    // it first.
    int32_t rc = unisort_HandleGetById(id, &req, nullptr, nullptr, &h);
    if (rc != ORV_OK) return Fail(kExitUsage, kSub, "collation " + std::to_string(id) + " is not available (status " + std::to_string(rc) + ")");
    if (files.empty()) files.push_back("-");
    struct Line {
        std::vector<uint32_t> key;
        std::u16string text;
        size_t order;
    };
    // Lines of all inputs are pooled here and sorted together. Nothing is printed until every
    // input has been read, so a bad later file yields no partial output.
    std::vector<Line> lines;
    for (const auto& f : files) {
        Input in;
        if (!OpenInput(f, in, kSub)) {
            unisort_HandleFree(h);
            return kExitBadInput;
        }
        std::vector<std::u16string> texts;
        bool ok = ReadUtf8Lines(in, texts, kSub);
        CloseInput(in);
        if (!ok) {
            unisort_HandleFree(h);
            return kExitBadInput;
        }
        for (auto& t : texts) {
            Line l{{}, std::move(t), lines.size()};
            // Zero units end the library's strings: keys see the text up to the first one.
            if (!ElementKey(h, l.text, l.key)) {
                unisort_HandleFree(h);
                return Fail(kExitBadInput, kSub, in.name + ": cannot build a sort key");
            }
            lines.push_back(std::move(l));
        }
    }
    auto compare = [&](const Line& a, const Line& b) {
        return unisort_SortkeyCompare(h, a.key.data(), int32_t(a.key.size()), b.key.data(), int32_t(b.key.size()));
    };
    // Reversal flips the sign test instead of the finished list. Lines with equal keys give c ==
    // 0, hence false either way, so the stable sort keeps them in input order even with -r.
    std::stable_sort(lines.begin(), lines.end(), [&](const Line& a, const Line& b) {
        int c = compare(a, b);
        return reverse ? c > 0 : c < 0;
    });
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (unique && i > 0 && compare(lines[i], lines[i - 1]) == 0) continue;
        out += Utf16ToUtf8(lines[i].text);
        out.push_back('\n');
    }
    // The handle has to outlive the loop above, since compare still uses it for -u.
    unisort_HandleFree(h);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

}  // namespace cli
