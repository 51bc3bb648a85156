// orvunic normalize: UTF-8 text into NFC, NFD, NFKC or NFKD, line by line; --check tests form C.
#include <algorithm>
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

// Normalizes in[0..n), which holds no U+0000, onto out; buf is reused between calls.
bool NormalizeRun(const char16_t* in, size_t n, int form, std::vector<unichar>& buf, std::string& out) {
    // Normalized text can grow (NFKD of some ligatures by 18x): retry with more room.
    if (buf.size() < n * 4 + 16) buf.resize(n * 4 + 16);
    for (;;) {
        int32_t len = 0;
        const unichar* stop = nullptr;
        int32_t rc = unictfrm_DataNormalize(buf.data(), int32_t(std::min<size_t>(buf.size(), INT32_MAX)),
                                            reinterpret_cast<const unichar*>(in), int32_t(n), &len, &stop, form);
        if (rc == ORV_OK) {
            out += Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buf.data()), size_t(len)));
            return true;
        }
        if (rc != ORV_E_BUFFER_TOO_SMALL) return false;
        buf.resize(buf.size() * 2);
    }
}

// Normalizes in[0..n) onto out. The library drops U+0000, which is a starter that nothing
// combines with: the runs between zeros are normalized alone and the zeros kept.
bool NormalizePiece(const char16_t* in, size_t n, int form, std::vector<unichar>& buf, std::string& out) {
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && in[i] != 0) continue;
        if (i > start && !NormalizeRun(in + start, i - start, form, buf, out)) return false;
        if (i < n) out.push_back('\0');
        start = i + 1;
    }
    return true;
}

// Where text may be cut so that each side normalizes alone: before a character c of combining
// class 0 whose normalized form starts with a starter and, for the composing forms, is certainly
// in form C (so that nothing before c combines with it or with what follows). Answers are kept
// per unit; surrogates are never a cut.
class Boundaries {
public:
    explicit Boundaries(int form) : form_(form), known_(65536, 0) {}
    bool Before(char16_t c) {
        uint8_t& k = known_[c];
        if (!k) k = Compute(c) ? 1 : 2;
        return k == 1;
    }
    // The last cut in text[1..n), or 0 when there is none. text[from..) is what is new since the
    // last call found none, so a text without cuts is looked at once, however long it grows.
    size_t Last(const std::u16string& text, size_t from) {
        for (size_t i = text.size(); i > std::max<size_t>(from, 1); --i)
            if (Before(text[i - 1])) return i - 1;
        return 0;
    }

private:
    bool Compute(char16_t c) {
        if (c >= 0xD800 && c <= 0xDFFF) return false;
        unichar one[2] = {unichar(c), 0};
        if (unictfrm_GetCombiningClass(one) != 0) return false;
        unichar out[32];
        int32_t len = 0;
        const unichar* stop = nullptr;
        if (unictfrm_DataNormalize(out, 32, one, 1, &len, &stop, form_) != ORV_OK || len < 1) return false;
        out[len] = 0;
        if (unictfrm_GetCombiningClass(out) != 0) return false;
        bool composing = form_ == UNICTFRM_NFC || form_ == UNICTFRM_NFKC;
        return !composing || (unictfrm_IsFormCData(one, 1) == 1 && unictfrm_IsFormCData(out, len) == 1);
    }
    int form_;
    std::vector<uint8_t> known_;
};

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
            return UnknownOption(kSub, a, kHelp);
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
    Output out;
    OpenOutput("-", out, kSub);
    Boundaries boundaries(form ? form : UNICTFRM_NFC);
    std::vector<unichar> buf;
    for (const auto& f : files) {
        Input in;
        if (!OpenInput(f, in, kSub)) return kExitBadInput;
        // The input is read and written piece by piece, each piece ending at a cut where no
        // character combines across, so memory stays bounded and the work linear.
        Utf8Reader reader(in, kSub);
        std::u16string pending;
        std::string text;
        size_t scanned = 0;  // units of pending already looked at for a cut
        bool yes = true;
        while (reader.Next(pending)) {
            size_t cut = reader.done() ? pending.size() : 0;
            if (check) {
                // The quick test looks at each character alone: any cut outside a pair does.
                cut = pending.size();
                if (!reader.done() && cut && pending[cut - 1] >= 0xD800 && pending[cut - 1] <= 0xDBFF) --cut;
                if (yes && unictfrm_IsFormCData(U(pending), int32_t(cut)) != 1) yes = false;
            } else {
                if (!reader.done()) cut = boundaries.Last(pending, scanned);
                scanned = pending.size();
                if (cut == 0 && !reader.done()) continue;  // no cut yet: the piece grows
                scanned = 0;
                text.clear();
                if (!NormalizePiece(pending.data(), cut, form, buf, text)) {
                    CloseInput(in);
                    return Fail(kExitBadInput, kSub, in.name + ": normalization failed");
                }
                if (!Write(out, text)) break;
            }
            pending.erase(0, cut);
        }
        CloseInput(in);
        if (reader.failed()) {
            status = kExitBadInput;
            break;
        }
        if (out.failed) break;
        if (check) {
            std::string line = in.name + ": " + (yes ? "yes" : "maybe") + "\n";
            Write(out, line);
            if (!yes) status = kExitBadInput;
        }
    }
    return CloseOutput(out, status, kSub);
}

}  // namespace cli
