// orvunic info: what the library knows of characters: property word, case, numeric value,
// combining class and decompositions.
#include <cstdlib>
#include <cstring>

#include "cli.h"

namespace cli {
namespace {

// Prints a block of properties for each character named on the command line. Info turns an
// argument into UTF-16, from a hexadecimal code point or from UTF-8 text, and walks it one
// character at a time; Describe asks the library about that character and prints the answers
// through stdio. CodePoints and Normalized supply the U+ notation and the decompositions. No state
// passes from one character to the next, and an unreadable argument ends the run after the blocks
// of the earlier ones.
const char kHelp[] =
    "usage: orvunic info U+XXXX|TEXT...\n"
    "\n"
    "Prints, for each character (given as U+XXXX or as UTF-8 text), its property word decoded\n"
    "into names, its case mappings, numeric value, combining class and decompositions.\n";

const char* const kSub = "info";

std::string CodePoints(const std::u16string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The
        // ++i consumes the low half; an unpaired surrogate is printed under its own number.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        out += (out.empty() ? "U+" : " U+") + Hex(c);
    }
    return out;
}

std::u16string Normalized(const std::u16string& s, int form) {
    unichar buf[64];
    int32_t len = 0;
    const unichar* stop = nullptr;
    // The result is cut by the reported length. On any other status the input comes back
    // unchanged.
    if (unictfrm_DataNormalize(buf, 64, U(s), int32_t(s.size()), &len, &stop, form) != ORV_OK) return s;
    return std::u16string(reinterpret_cast<const char16_t*>(buf), size_t(len));
}

void Describe(const std::u16string& ch) {
    const unichar* p = U(ch);
    uint32_t word = unictype_UTF16GetProperty(p);
    std::printf("%s  %s\n", CodePoints(ch).c_str(), Utf16ToUtf8(ch).c_str());
    static const char* const kinds[16] = {"unassigned", "control", "graphic", "surrogate", "private use", "?", "?",
                                          "?", "noncharacter", "?", "?", "?", "?", "?", "?", "?"};
    static const char* const bidi[16] = {"ON", "L", "R", "EN", "ES", "ET", "AN", "CS",
                                         "B", "S", "WS", "AL", "NSM", "BN", "PDF", "LRE/RLE/LRO/RLO"};
    // The top four bits pick the kind and the next four the bidi class, so 0x21000000 reads as
    // "graphic, bidi L". Four bits cannot index past the 16 entries of either table.
    std::printf("  property word  0x%08X: %s, bidi %s\n", word, kinds[word >> 28], bidi[(word >> 24) & 0xF]);
    struct Flag {
        const char* name;
        int32_t (*test)(unichar);
    } const flags[] = {
        {"zero-width", unictype_IsZeroWidth}, {"space", unictype_IsSpace}, {"white-space", unictype_IsWhiteSpace},
        {"iso-control", unictype_IsISOControl}, {"alphabetic", unictype_IsAlphabetic},
        {"ideographic", unictype_IsIdeographic}, {"composite", unictype_IsComposite},
        {"numeric", unictype_IsNumeric}, {"decimal-digit", unictype_IsDecimalDigit},
        {"extender", unictype_IsExtender}, {"hex-digit", unictype_IsHexDigit}, {"paired", unictype_IsPaired},
        {"left-of-pair", unictype_IsLeftOfPair}, {"dash", unictype_IsDash}, {"hyphen", unictype_IsHyphen},
        {"punctuation", unictype_IsPunctuation}, {"quote", unictype_IsQuote}, {"terminal", unictype_IsTerminal},
        {"currency", unictype_IsCurrency}, {"diacritic", unictype_IsDiacritic}, {"composing", unictype_IsComposing},
        {"non-break", unictype_IsNonBreak}, {"delimiter", unictype_IsDelimiter},
        {"sql-id-start", unictype_IsSQLIDStart}, {"sql-id-part", unictype_IsSQLIDPart},
    };
    std::string names;
    // The tests take a single unit, so a character stored as a surrogate pair shows "-" here and
    // gets no case line.
    if (ch.size() == 1)
        for (const auto& f : flags)
            if (f.test(p[0])) names += std::string(names.empty() ? "" : ", ") + f.name;
    std::printf("  flags          %s\n", names.empty() ? "-" : names.c_str());
    if (ch.size() == 1) {
        std::printf("  case           upper U+%s, lower U+%s%s%s%s\n", Hex(unictfrm_ToUpper(p[0])).c_str(),
                    Hex(unictfrm_ToLower(p[0])).c_str(), unictfrm_IsUpper(p[0]) ? ", is upper" : "",
                    unictfrm_IsLower(p[0]) ? ", is lower" : "", unictfrm_IsTitle(p[0]) ? ", is title" : "");
    }
    int32_t iv = unictfrm_UTF16ToIntValue(p);
    double fv = unictfrm_UTF16ToFloatValue(p);
    // A result of -2 hands over to the floating-point value; any other negative one prints as no
    // value.
    if (iv >= 0)
        std::printf("  numeric value  %d\n", iv);
    else if (iv == -2)
        std::printf("  numeric value  %g\n", fv);
    else
        std::printf("  numeric value  -\n");
    std::printf("  combining      %d\n", unictfrm_GetCombiningClass(p));
    // 2 and 4 are the numbers that FormOf in normalize.cpp gives to NFD and NFKD.
    std::u16string nfd = Normalized(ch, 2), nfkd = Normalized(ch, 4);
    std::printf("  canonical      %s\n", nfd == ch ? "-" : CodePoints(nfd).c_str());
    // Compared with the canonical form, not with ch, so a decomposition already shown on the line
    // above is not repeated.
    std::printf("  compatibility  %s\n", nfkd == nfd ? "-" : CodePoints(nfkd).c_str());
}

}  // namespace

int Info(int argc, char** argv) {
    if (WantsHelp(argc, argv) || argc < 2) {
        std::fputs(kHelp, argc < 2 ? stderr : stdout);
        return argc < 2 ? kExitUsage : kExitOk;
    }
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        std::u16string text;
        // A bare "U+" has no digits and is taken as text.
        if ((a.rfind("U+", 0) == 0 || a.rfind("u+", 0) == 0) && a.size() > 2) {
            char* end = nullptr;
            unsigned long cp = std::strtoul(a.c_str() + 2, &end, 16);
            if (*end != '\0' || cp > 0x10FFFF) return Fail(kExitUsage, kSub, "not a code point: " + a);
            if (cp >= 0x10000) {
                // U+1D11E becomes D834 DD1E: 0xD11E >> 10 is 0x34, and the low ten bits are 0x11E.
                // Those bits can come straight from cp because 0x10000 has none of them set.
                text.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
                text.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
            } else {
                text.push_back(char16_t(cp));
            }
        } else {
            size_t bad = 0;
            if (!Utf8ToUtf16(a, text, &bad))
                return Fail(kExitBadInput, kSub, "argument " + std::to_string(i) + ": byte offset " + std::to_string(bad) + ": malformed UTF-8");
        }
        for (size_t k = 0; k < text.size(); ++k) {
            size_t n = (text[k] >= 0xD800 && text[k] <= 0xDBFF && k + 1 < text.size() && text[k + 1] >= 0xDC00 &&
                        text[k + 1] <= 0xDFFF)
                           ? 2
                           : 1;
            Describe(text.substr(k, n));
            // Together with the loop's own ++k this steps over both halves of a pair.
            k += n - 1;
        }
    }
    return kExitOk;
}

}  // namespace cli
