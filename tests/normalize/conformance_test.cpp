// Unicode's NormalizationTest.txt, limited to the lines whose code points are all assigned in
// Unicode 3.1 (carried in data/norm31.txt), for the four forms; and every other 3.1 character,
// which the file implies is left unchanged by all forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orvunic.h"

namespace {

using CodePoints = std::vector<uint32_t>;

std::u16string ToUtf16(const CodePoints& cps) {
    std::u16string s;
    for (uint32_t c : cps) {
        if (c < 0x10000) {
            s.push_back(char16_t(c));
        } else {
            c -= 0x10000;
            s.push_back(char16_t(0xD800 + (c >> 10)));
            s.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
    }
    return s;
}

std::string Hex(const std::u16string& s) {
    std::string r;
    char buf[8];
    for (char16_t u : s) {
        std::snprintf(buf, sizeof buf, "%s%04X", r.empty() ? "" : " ", unsigned(u));
        r += buf;
    }
    return r;
}

CodePoints ParseField(const std::string& f) {
    CodePoints cps;
    std::istringstream in(f);
    std::string h;
    while (in >> h) cps.push_back(uint32_t(std::stoul(h, nullptr, 16)));
    return cps;
}

// The reference data (tests/normalize/data/make_norm31.py writes it): the 3.1 repertoire, the
// 3.1 characters whose own line was left out, and the test lines by section.
struct Reference {
    std::vector<bool> rep = std::vector<bool>(0x110000, false);
    std::set<uint32_t> ownLine;  // characters with a line of their own in section 1
    struct Line {
        int number;  // in the data file
        std::vector<CodePoints> col;
    };
    std::vector<Line> lines;
};

Reference ReadReference() {
    Reference r;
    std::ifstream f(std::string(ORV_SOURCE_DIR) + "/tests/normalize/data/norm31.txt");
    std::string line;
    int number = 0, section = -1;
    while (std::getline(f, line)) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string tag, w;
        if (line.rfind("@Age31 ", 0) == 0) {
            words >> tag;
            while (words >> w) {
                size_t dots = w.find("..");
                uint32_t first = uint32_t(std::stoul(w.substr(0, dots), nullptr, 16));
                uint32_t last = dots == std::string::npos ? first : uint32_t(std::stoul(w.substr(dots + 2), nullptr, 16));
                for (uint32_t c = first; c <= last; ++c) r.rep[c] = true;
            }
        } else if (line.rfind("@Own ", 0) == 0) {
            words >> tag;
            while (words >> w) r.ownLine.insert(uint32_t(std::stoul(w, nullptr, 16)));
        } else if (line.rfind("@Part", 0) == 0) {
            section = line[5] - '0';
        } else {
            // five columns; an empty one repeats the column before it
            Reference::Line l{number, {}};
            size_t start = 0;
            for (int k = 0; k < 5; ++k) {
                size_t semi = line.find(';', start);
                CodePoints c = ParseField(line.substr(start, semi - start));
                l.col.push_back(c.empty() && k > 0 ? l.col[k - 1] : c);
                start = semi == std::string::npos ? line.size() : semi + 1;
            }
            if (section == 1 && l.col[0].size() == 1) r.ownLine.insert(l.col[0][0]);
            r.lines.push_back(std::move(l));
        }
    }
    return r;
}

std::u16string Normalize(const std::u16string& s, int32_t form) {
    std::vector<unichar> out(s.size() * 18 + 8);
    int32_t len = -1;
    const unichar* stop = nullptr;
    int32_t rc = unictfrm_DataNormalize(out.data(), int32_t(out.size()), reinterpret_cast<const unichar*>(s.data()),
                                        int32_t(s.size()), &len, &stop, form);
    if (rc != ORV_OK) return u"<error " + std::u16string(1, char16_t('0' - rc % 10)) + u">";
    return std::u16string(out.begin(), out.begin() + len);
}

const char* const kFormName[] = {"", "NFC", "NFD", "NFKC", "NFKD"};

// Lines where the 3.1 data, which the library follows, and the later data of the test file
// disagree: the six characters whose mappings were corrected after 3.1 keep their 3.1 mapping.
const std::map<uint32_t, uint32_t> kMappingOf31 = {
    {0xF951, 0x96FB}, {0x2F868, 0x2136A}, {0x2F874, 0x5F33},
    {0x2F91F, 0x43AB}, {0x2F95F, 0x7AAE}, {0x2F9BF, 0x4D57},
};

struct Check {
    int line;
    std::u16string source;
    int32_t form;
    std::u16string expected;
};

}  // namespace

TEST(NormalizeConformance, TestFileLinesOfThe31Repertoire) {
    const Reference ref = ReadReference();
    const std::vector<bool>& rep = ref.rep;
    ASSERT_TRUE(rep[0x0041] && rep[0x1D165] && rep[0x2F800] && !rep[0x0220] && !rep[0x2ADC])
        << "repertoire missing from tests/normalize/data/norm31.txt";
    ASSERT_GT(ref.lines.size(), 10000u) << "tests/normalize/data/norm31.txt not readable";

    const std::set<uint32_t>& ownLine = ref.ownLine;
    std::vector<Check> checks;
    int used = 0;
    for (const Reference::Line& l : ref.lines) {
        const std::vector<CodePoints>& col = l.col;
        for (const auto& c : col)
            for (uint32_t cp : c) ASSERT_TRUE(rep[cp]) << "line " << l.number << " holds a later character";
        if (col[0].size() == 1 && kMappingOf31.count(col[0][0])) continue;  // checked below
        ++used;
        std::u16string c[5];
        for (int k = 0; k < 5; ++k) c[k] = ToUtf16(col[k]);
        const int ln = l.number;
        // NFC: c2 == toNFC(c1..c3), c4 == toNFC(c4, c5); NFD: c3 == toNFD(c1..c3), c5 == toNFD(c4, c5);
        // NFKC: c4 == toNFKC(c1..c5); NFKD: c5 == toNFKD(c1..c5)
        for (int k : {0, 1, 2}) {
            checks.push_back({ln, c[k], UNICTFRM_NFC, c[1]});
            checks.push_back({ln, c[k], UNICTFRM_NFD, c[2]});
        }
        for (int k : {3, 4}) {
            checks.push_back({ln, c[k], UNICTFRM_NFC, c[3]});
            checks.push_back({ln, c[k], UNICTFRM_NFD, c[4]});
        }
        for (int k = 0; k < 5; ++k) {
            checks.push_back({ln, c[k], UNICTFRM_NFKC, c[3]});
            checks.push_back({ln, c[k], UNICTFRM_NFKD, c[4]});
        }
    }
    EXPECT_GT(used, 15000);

    // The character-by-character section of the file leaves out what every form keeps as it is.
    for (uint32_t cp = 1; cp < 0x110000; ++cp) {
        if (!rep[cp] || ownLine.count(cp) || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
        std::u16string s = ToUtf16({cp});
        for (int32_t form = 1; form <= 4; ++form) checks.push_back({0, s, form, s});
    }

    int failures = 0;
    for (const Check& ch : checks) {
        std::u16string got = Normalize(ch.source, ch.form);
        if (got != ch.expected && ++failures <= 40)
            ADD_FAILURE() << "line " << ch.line << " " << kFormName[ch.form] << "(" << Hex(ch.source)
                          << ") = " << Hex(got) << ", expected " << Hex(ch.expected);
    }
    EXPECT_EQ(failures, 0);

    // The same cases joined into long texts, so that the block copies meet them at every offset:
    // ASCII letters and a space between two cases neither compose nor reorder with them.
    for (int32_t form = 1; form <= 4; ++form) {
        std::u16string text, expected;
        size_t joined = 0;
        for (size_t k = 0; k < checks.size(); ++k) {
            const Check& ch = checks[k];
            if (ch.form != form) continue;
            const std::u16string gap = std::u16string(u"abcdefghijklmnopqrstuvw").substr(0, k % 23) + u" ";
            text += gap + ch.source;
            expected += gap + ch.expected;
            if (++joined % 500 == 0 || k + 4 >= checks.size()) {
                std::u16string got = Normalize(text, form);
                if (got != expected) {
                    size_t at = 0;
                    while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
                    ADD_FAILURE() << kFormName[form] << " of a long text differs at unit " << at << ": "
                                  << Hex(got.substr(at > 8 ? at - 8 : 0, 24)) << " vs "
                                  << Hex(expected.substr(at > 8 ? at - 8 : 0, 24));
                    break;
                }
                text.clear();
                expected.clear();
            }
        }
    }
}

TEST(NormalizeConformance, MappingsCorrectedAfter31KeepThe31Form) {
    for (const auto& [cp, mapped] : kMappingOf31) {
        std::u16string s = ToUtf16({cp}), m = ToUtf16({mapped});
        for (int32_t form = 1; form <= 4; ++form)
            EXPECT_EQ(Hex(Normalize(s, form)), Hex(m)) << kFormName[form] << " of U+" << std::hex << cp;
    }
}
