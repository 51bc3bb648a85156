// orvunic normalize: UTF-8 text into NFC, NFD, NFKC or NFKD, line by line; --check tests form C.
#include <cstring>

#include "cli.h"

namespace cli {
namespace {

const char kHelp[] =
    "usage: orvunic normalize -F NFC|NFD|NFKC|NFKD [FILE...]\n"
    "       orvunic normalize --check [FILE...]\n"
    "\n"
    "Normalizes UTF-8 text (each FILE, or standard input) and writes UTF-8 to standard output.\n"
    "--check prints, per input, whether the quick test finds it certainly in NFC ('yes') or\n"
    "not ('maybe'), and exits with 1 when any input is not certainly NFC.\n";

const char* const kSub = "normalize";

int FormOf(const std::string& name) {
    static const char* const forms[] = {"nfc", "nfd", "nfkc", "nfkd"};
    std::string lower;
    for (char c : name) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    for (int i = 0; i < 4; ++i)
        if (lower == forms[i]) return i + 1;
    return 0;
}

bool NormalizeLine(const std::u16string& line, int form, std::u16string& out) {
    // Normalized text can grow (NFKD of some ligatures by 18x): retry with more room.
    std::vector<unichar> buf(line.size() * 4 + 16);
    for (;;) {
        int32_t len = 0;
        const unichar* stop = nullptr;
        int32_t rc = unictfrm_DataNormalize(buf.data(), int32_t(buf.size()), U(line), int32_t(line.size()), &len,
                                            &stop, form);
        if (rc == ORV_OK) {
            out.assign(reinterpret_cast<const char16_t*>(buf.data()), size_t(len));
            return true;
        }
        if (rc != ORV_E_BUFFER_TOO_SMALL) return false;
        buf.resize(buf.size() * 2);
    }
}

}  // namespace

int Normalize(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    int form = 0;
    bool check = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-F" && i + 1 < argc) {
            form = FormOf(argv[++i]);
            if (!form) return Fail(kExitUsage, kSub, std::string("unknown form '") + argv[i] + "' (NFC, NFD, NFKC, NFKD)");
        } else if (a == "--check") {
            check = true;
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "orvunic normalize: unknown option '%s'\n%s", a.c_str(), kHelp);
            return kExitUsage;
        } else {
            files.push_back(a);
        }
    }
    if (!form && !check) {
        std::fprintf(stderr, "orvunic normalize: give -F FORM or --check\n%s", kHelp);
        return kExitUsage;
    }
    if (files.empty()) files.push_back("-");
    int status = kExitOk;
    for (const auto& f : files) {
        Input in;
        if (!OpenInput(f, in, kSub)) return kExitBadInput;
        std::string bytes;
        if (!ReadAll(in, bytes)) {
            CloseInput(in);
            return Fail(kExitBadInput, kSub, in.name + ": read error");
        }
        CloseInput(in);
        std::u16string text;
        size_t bad = 0;
        if (!Utf8ToUtf16(bytes, text, &bad))
            return Fail(kExitBadInput, kSub, in.name + ": byte offset " + std::to_string(bad) + ": malformed UTF-8");
        if (check) {
            bool yes = unictfrm_IsFormCData(U(text), int32_t(text.size())) == 1;
            std::printf("%s: %s\n", in.name.c_str(), yes ? "yes" : "maybe");
            if (!yes) status = kExitBadInput;
            continue;
        }
        // Line ends are starters that nothing composes with, so lines normalize independently.
        size_t start = 0;
        std::string out;
        while (start <= text.size()) {
            size_t nl = text.find(u'\n', start);
            size_t end = nl == std::u16string::npos ? text.size() : nl;
            std::u16string norm;
            if (!NormalizeLine(text.substr(start, end - start), form, norm))
                return Fail(kExitBadInput, kSub, in.name + ": normalization failed");
            out += Utf16ToUtf8(norm);
            if (nl == std::u16string::npos) break;
            out.push_back('\n');
            start = nl + 1;
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
    return status;
}

}  // namespace cli
