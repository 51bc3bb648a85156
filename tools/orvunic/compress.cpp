// orvunic compress / expand: UTF-8 text to the compact form (UTF-16LE units) or to RCSU bytes,
// and back.
#include <cstring>

#include "cli.h"

namespace cli {
namespace {

const char kHelp[] =
    "usage: orvunic compress --format compact|rcsu [FILE...]\n"
    "       orvunic expand --format compact|rcsu [FILE...]\n"
    "\n"
    "compress reads UTF-8 text and writes its compressed form to standard output: the compact\n"
    "form as 16-bit units in little-endian byte order, the RCSU form as its bytes. expand does\n"
    "the reverse. The compact form cannot hold the character U+FFFF, and neither form U+0000.\n";

bool ReadInputs(const std::vector<std::string>& files, std::string& bytes, const char* sub) {
    for (const auto& f : files) {
        Input in;
        if (!OpenInput(f, in, sub)) return false;
        bool ok = ReadAll(in, bytes);
        CloseInput(in);
        if (!ok) {
            Fail(kExitBadInput, sub, in.name + ": read error");
            return false;
        }
    }
    return true;
}

}  // namespace

int Compress(int argc, char** argv, bool expand) {
    const char* sub = expand ? "expand" : "compress";
    if (WantsHelp(argc, argv)) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    std::string format;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--format" && i + 1 < argc) {
            format = argv[++i];
        } else if (a.rfind("--format=", 0) == 0) {
            format = a.substr(9);
        } else if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "orvunic %s: unknown option '%s'\n%s", sub, a.c_str(), kHelp);
            return kExitUsage;
        } else {
            files.push_back(a);
        }
    }
    if (format != "compact" && format != "rcsu") {
        std::fprintf(stderr, "orvunic %s: --format compact or rcsu is needed\n%s", sub, kHelp);
        return kExitUsage;
    }
    if (files.empty()) files.push_back("-");
    std::string bytes;
    if (!ReadInputs(files, bytes, sub)) return kExitBadInput;
    const std::string name = files.size() == 1 ? (files[0] == "-" ? "<stdin>" : files[0]) : "input";

    if (!expand) {
        std::u16string text;
        size_t bad = 0;
        if (!Utf8ToUtf16(bytes, text, &bad))
            return Fail(kExitBadInput, sub, name + ": byte offset " + std::to_string(bad) + ": malformed UTF-8");
        size_t zero = text.find(u'\0');
        if (zero != std::u16string::npos)
            return Fail(kExitBadInput, sub, name + ": U+0000 cannot be compressed (character " + std::to_string(zero) + ")");
        std::string out;
        if (format == "compact") {
            std::vector<unichar> dst(text.size() + 1);
            const unichar* err = nullptr;
            int32_t n = unicmprs_strCompress(dst.data(), int32_t(dst.size()), U(text), &err);
            if (n < 0)
                return Fail(kExitBadInput, sub, name + ": U+FFFF cannot be compressed (character " +
                                                    std::to_string(err - U(text)) + ")");
            for (int32_t i = 0; i + 1 < n; ++i) {
                out.push_back(char(dst[size_t(i)] & 0xFF));
                out.push_back(char(dst[size_t(i)] >> 8));
            }
        } else {
            std::vector<uint8_t> dst(text.size() * 3 + 16);
            const unichar* err = nullptr;
            int32_t n = unircsu_dataCompress(dst.data(), int32_t(dst.size()), U(text), int32_t(text.size()), &err);
            if (n < 0)
                return Fail(kExitBadInput, sub, name + ": U+FFFE and U+FFFF cannot be compressed (character " +
                                                    std::to_string(err - U(text)) + ")");
            out.assign(reinterpret_cast<const char*>(dst.data()), size_t(n));
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return kExitOk;
    }

    std::u16string text;
    if (format == "compact") {
        if (bytes.size() % 2)
            return Fail(kExitBadInput, sub, name + ": byte offset " + std::to_string(bytes.size() - 1) + ": odd number of bytes");
        std::u16string units;
        for (size_t i = 0; i < bytes.size(); i += 2) units.push_back(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8)));
        if (units.find(u'\0') != std::u16string::npos)
            return Fail(kExitBadInput, sub, name + ": byte offset " + std::to_string(2 * units.find(u'\0')) + ": zero unit");
        int32_t need = unicmprs_strLength(U(units));
        std::vector<unichar> dst(size_t(need > 0 ? need : 1));
        const unichar* err = nullptr;
        int32_t n = unicmprs_strExpand(dst.data(), int32_t(dst.size()), U(units), &err);
        if (n < 0)
            return Fail(kExitBadInput, sub, name + ": byte offset " + std::to_string(2 * (err - U(units))) + ": invalid compact data");
        text.assign(reinterpret_cast<const char16_t*>(dst.data()), size_t(n - 1));
    } else {
        // Every byte gives at most one unit, and a pair of bytes at most one: bytes + 1 suffice.
        std::vector<unichar> dst(bytes.size() + 1);
        const uint8_t* err = nullptr;
        const auto* src = reinterpret_cast<const uint8_t*>(bytes.data());
        int32_t n = unircsu_dataExpand(dst.data(), int32_t(dst.size()), src, int32_t(bytes.size()), &err);
        if (n < 0) {
            static const char* const why[] = {"", "output full", "invalid unit", "input ends inside a quote or a pair", "invalid byte"};
            size_t at = err ? size_t(err - src) : bytes.size();
            return Fail(kExitBadInput, sub, name + ": byte offset " + std::to_string(at) + ": " + why[-n <= 4 ? -n : 0]);
        }
        text.assign(reinterpret_cast<const char16_t*>(dst.data()), size_t(n));
    }
    std::string out = Utf16ToUtf8(text);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

}  // namespace cli
