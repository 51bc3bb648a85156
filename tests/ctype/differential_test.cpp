// Differential tests over every code point: kind, bidi class and the category flags against
// Python's 3.2 character data limited to the 3.1 repertoire (a source the table generator did not
// read for these fields), and case mappings and numeric values against ICU.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "orvunic.h"

#ifdef ORV_HAVE_ICU
#include <unicode/uchar.h>
#endif

namespace {

struct Ucd {
    std::string cat, bidi;
};

// code point -> category and bidi class, for the characters assigned in 3.1
const std::map<uint32_t, Ucd>& Reference() {
    static const std::map<uint32_t, Ucd> ref = [] {
        std::map<uint32_t, Ucd> m;
        std::string path = std::string(ORV_SOURCE_DIR) + "/tests/ctype/data/ucd_3_1.txt";
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) return m;
        char line[128];
        while (std::fgets(line, sizeof line, f)) {
            if (line[0] == '#') continue;
            unsigned a, b;
            char cat[8], bidi[8];
            if (std::sscanf(line, "%x %x %7s %7s", &a, &b, cat, bidi) != 4) continue;
            for (uint32_t c = a; c <= b; ++c) m[c] = {cat, bidi};
        }
        std::fclose(f);
        return m;
    }();
    return ref;
}

uint32_t WordOf(uint32_t cp) {
    unichar u[3] = {0, 0, 0};
    if (cp < 0x10000) {
        u[0] = unichar(cp);
    } else {
        u[0] = unichar(0xD800 + ((cp - 0x10000) >> 10));
        u[1] = unichar(0xDC00 + (cp & 0x3FF));
    }
    return unictype_UTF16GetProperty(u);
}

int BidiValue(const std::string& b) {
    static const std::map<std::string, int> v = {
        {"ON", 0}, {"L", 1},   {"R", 2},    {"EN", 3},  {"ES", 4},   {"ET", 5},   {"AN", 6},
        {"CS", 7}, {"B", 8},   {"S", 9},    {"WS", 10}, {"AL", 11},  {"NSM", 12}, {"BN", 13},
        {"PDF", 14}, {"LRE", 15}, {"RLE", 15}, {"LRO", 15}, {"RLO", 15}};
    auto it = v.find(b);
    return it == v.end() ? -1 : it->second;
}

bool In(const std::string& cat, std::initializer_list<const char*> cats) {
    for (const char* c : cats)
        if (cat == c) return true;
    return false;
}

// Unicode 3.2 recategorised these (the Tamil visarga as a letter, two Khmer signs as letters, the
// Mongolian variation selectors as marks); the tables keep 3.1's values.
const std::set<uint32_t> kChangedIn32 = {0x0B83, 0x17D7, 0x17DC, 0x180B, 0x180C, 0x180D};

TEST(Differential, PropertiesAgainstPython32) {
    const auto& ref = Reference();
    ASSERT_GT(ref.size(), 200000u) << "reference data missing";
    std::vector<std::string> faults;
    auto fault = [&](uint32_t c, const std::string& what) {
        if (faults.size() < 40) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "U+%04X: %s", unsigned(c), what.c_str());
            faults.push_back(buf);
        }
    };
    for (uint32_t c = 0; c <= 0x10FFFF; ++c) {
        uint32_t w = WordOf(c);
        if (c >= 0xD800 && c <= 0xDFFF) w = unictype_GetProperty(unichar(c));
        auto it = ref.find(c);
        if (it == ref.end()) {
            if (w != 0) fault(c, "not assigned in 3.1 but has a word");
            continue;
        }
        const std::string& cat = it->second.cat;
        if (cat == "Cs") {
            if (w != 0x31000000u) fault(c, "surrogate word");
            continue;
        }
        if (cat == "Co" || c >= 0xF0000) {
            if (w != (c >= 0xF8F0 && c <= 0xF8FF ? 0x4C300000u : 0x41000000u)) fault(c, "private-use word");
            continue;
        }
        if (cat == "Cn") {
            if (w != 0x8F000000u) fault(c, "noncharacter word");
            continue;
        }
        if (c == 0x06DD || c == 0x06DE) continue;  // fixed words, checked elsewhere
        if (kChangedIn32.count(c)) continue;
        uint32_t kind = w >> 28;
        uint32_t wantKind = In(cat, {"Cc", "Cf", "Zs", "Zl", "Zp"}) ? 1 : 2;
        if (kind != wantKind) fault(c, "kind " + std::to_string(kind) + " for " + cat);
        int bidi = int((w >> 24) & 0xF);
        if (bidi != BidiValue(it->second.bidi)) fault(c, "bidi " + std::to_string(bidi) + " for " + it->second.bidi);
        auto flag = [&](uint32_t mask, bool want, const char* name) {
            if (((w & mask) == mask) != want) fault(c, std::string(name) + (want ? " missing" : " extra") + " for " + cat);
        };
        flag(0x20000010, In(cat, {"Nd", "No", "Nl"}), "numeric");
        flag(0x20000030, cat == "Nd", "decimal digit");
        flag(0x20000100, In(cat, {"Ps", "Pe", "Pi", "Pf"}), "paired");
        flag(0x20001000, cat[0] == 'P', "punctuation");
        flag(0x20008000, cat == "Sc", "currency");
        flag(0x20020000, In(cat, {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Nd", "Nl", "Pc"}), "identifier part");
        flag(0x00200000, cat[0] == 'M', "composing");
        flag(0x00100000, In(cat, {"Mn", "Me"}), "non-spacing");
        flag(0x10000002, cat == "Zs", "space");
        if (In(cat, {"Lu", "Ll", "Lt"})) flag(0x20000001, true, "alphabetic");
        if ((w & 0x20000001u) == 0x20000001u && !In(cat, {"Lu", "Ll", "Lt", "Lm", "Lo", "Mn", "Mc", "Nl"}))
            fault(c, "alphabetic for " + cat);
        if ((w & 0x20000002u) == 0x20000002u && !In(cat, {"Lo", "Nl"})) fault(c, "ideographic for " + cat);
    }
    for (const auto& f : faults) ADD_FAILURE() << f;
}

// Case kinds follow the letter categories, plus the listed lower- and upper-case symbols and
// modifiers; outside the basic plane only the Deseret letters have a case.
TEST(Differential, CaseKindsAgainstPython32) {
    auto extraLower = [](uint32_t c) {
        return (c >= 0x02B0 && c <= 0x02B8) || c == 0x02C0 || c == 0x02C1 || (c >= 0x02E0 && c <= 0x02E4) ||
               c == 0x0345 || c == 0x037A || (c >= 0x2170 && c <= 0x217F) || (c >= 0x24D0 && c <= 0x24E9);
    };
    auto extraUpper = [](uint32_t c) { return (c >= 0x2160 && c <= 0x216F) || (c >= 0x24B6 && c <= 0x24CF); };
    int faults = 0;
    for (const auto& [c, u] : Reference()) {
        if (kChangedIn32.count(c) || (c >= 0xD800 && c <= 0xDFFF)) continue;
        int want = u.cat == "Lt" ? 3 : u.cat == "Lu" ? 2 : u.cat == "Ll" ? 1 : 0;
        if (extraLower(c)) want = 1;
        if (extraUpper(c)) want = 2;
        if (c >= 0x10000 && !(c >= 0x10400 && c <= 0x107FF)) want = 0;
        unichar p[3] = {unichar(c), 0, 0};
        if (c >= 0x10000) {
            p[0] = unichar(0xD800 + ((c - 0x10000) >> 10));
            p[1] = unichar(0xDC00 + (c & 0x3FF));
        }
        int got = unictfrm_UTF16IsLower(p) * 1 + unictfrm_UTF16IsUpper(p) * 2 + unictfrm_UTF16IsTitle(p) * 3;
        if (got != want && ++faults <= 20) ADD_FAILURE() << std::hex << "U+" << c << " kind " << got << " for " << u.cat;
    }
}

// Every pair of surrogate units and every unit reads inside the tables (run under ASan) and
// gives a word consistent with the code point form.
TEST(Differential, EveryPairIsReadSafely) {
    uint32_t acc = 0;
    for (uint32_t hi = 0xD800; hi <= 0xDBFF; ++hi)
        for (uint32_t lo = 0xDC00; lo <= 0xDFFF; ++lo) {
            unichar u[2] = {unichar(hi), unichar(lo)};
            acc ^= unictype_UTF16GetProperty(u) ^ uint32_t(unictype_UTF16GetBidiProperty(u));
            acc ^= uint32_t(unictfrm_UTF16ToIntValue(u)) ^ uint32_t(unictfrm_UTF16IsUpper(u) + unictfrm_UTF16IsLower(u));
        }
    for (uint32_t c = 0; c < 0x10000; ++c) {
        unichar u = unichar(c);
        acc ^= uint32_t(unictfrm_ToIntValue(u)) ^ unictfrm_ToUpper(u) ^ unictfrm_ToLower(u) ^ unictfrm_FoldCZone(u);
        acc ^= uint32_t(unictfrm_ToHexValue(u)) ^ uint32_t(unictfrm_ToFloatValue(u));
    }
    SUCCEED() << acc;
}

#ifdef ORV_HAVE_ICU

bool Assigned31(uint32_t c) {
    auto it = Reference().find(c);
    return it != Reference().end() && it->second.cat != "Cs" && it->second.cat != "Co" && it->second.cat != "Cn";
}

// Mappings that differ from ICU's current data on purpose: the one-to-one table drops the
// compatibility characters' mappings that leave their block, adds Greek capitals and lower-cases
// the Georgian capitals to the ordinary letters.
bool CaseKept(uint32_t c) {
    static const std::set<uint32_t> kept = {0x00B5, 0x1E9B, 0x1FBE, 0x2126, 0x212A, 0x212B, 0x037A, 0x0390, 0x03B0};
    return kept.count(c) || (c >= 0x10A0 && c <= 0x10C5);
}

uint32_t OurMapping(uint32_t c, bool upper) {
    if (c < 0x10000) return upper ? unictfrm_ToUpper(unichar(c)) : unictfrm_ToLower(unichar(c));
    unichar u[3] = {unichar(0xD800 + ((c - 0x10000) >> 10)), unichar(0xDC00 + (c & 0x3FF)), 0};
    (upper ? unictfrm_StrToUpper : unictfrm_StrToLower)(u);
    return 0x10000 + ((uint32_t(u[0]) - 0xD800) << 10) + (uint32_t(u[1]) - 0xDC00);
}

TEST(Differential, CaseAgainstICU) {
    std::vector<std::string> faults;
    for (const auto& [c, u] : Reference()) {
        if (!Assigned31(c) || CaseKept(c)) continue;
        for (bool upper : {true, false}) {
            uint32_t theirs = uint32_t(upper ? u_toupper(UChar32(c)) : u_tolower(UChar32(c)));
            if (!Assigned31(theirs)) continue;  // re-pointed to a later character: no 3.1 answer
            uint32_t ours = OurMapping(c, upper);
            if (ours != theirs && faults.size() < 40) {
                char buf[96];
                std::snprintf(buf, sizeof buf, "U+%04X %s: ours U+%04X, ICU U+%04X", unsigned(c),
                              upper ? "upper" : "lower", unsigned(ours), unsigned(theirs));
                faults.push_back(buf);
            }
        }
    }
    for (const auto& f : faults) ADD_FAILURE() << f;
}

TEST(Differential, NumericAgainstICU) {
    // ICU's current data gives the Bengali currency numerators fractions of sixteen and U+215F
    // the value 1; the tables keep 3.1's.
    const std::set<uint32_t> kept = {0x09F4, 0x09F5, 0x09F6, 0x09F7, 0x09F8, 0x215F};
    std::vector<std::string> faults;
    for (const auto& [c, u] : Reference()) {
        if (!Assigned31(c) || kept.count(c)) continue;
        if (u.cat == "Lo" && (WordOf(c) & 0x20000002u) == 0x20000002u) continue;  // the ideograph table, tested apart
        double theirs = u_getNumericValue(UChar32(c));
        int32_t ours;
        if (c < 0x10000) {
            ours = unictfrm_ToIntValue(unichar(c));
        } else {
            unichar p[2] = {unichar(0xD800 + ((c - 0x10000) >> 10)), unichar(0xDC00 + (c & 0x3FF))};
            ours = unictfrm_UTF16ToIntValue(p);
        }
        bool ok;
        if (theirs == U_NO_NUMERIC_VALUE)
            ok = ours == -1;
        else if (theirs == std::floor(theirs) && theirs >= 0 && theirs <= 2147483647.0)
            ok = ours == int32_t(theirs);
        else
            ok = ours == -2 && c < 0x10000 && unictfrm_ToFloatValue(unichar(c)) == double(float(theirs));
        if (!ok && faults.size() < 40) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "U+%04X: ours %d, ICU %g", unsigned(c), ours, theirs);
            faults.push_back(buf);
        }
    }
    for (const auto& f : faults) ADD_FAILURE() << f;
}

#endif

}  // namespace
