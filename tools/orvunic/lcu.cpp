// orvunic lcu: create, read, edit, import and export localization files. The plain text form
// is UTF-8: keys without a section first, then one "[section]" header per section, with
// "key=value" lines; backslash escapes \n \r \t \\ and, in keys, \= and \[.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "cli.h"

namespace cli {
namespace {

// Creates, queries, edits and converts localization files through the library's i18nuni calls. Lcu
// parses the options, gets a handle through LcuFile and branches by operation: create and import
// make the file anew, the others open an existing one. Export combines the section table, read
// straight from the file's bytes, with the keys the library enumerates; Import feeds the text form
// back line by line. Operations that change the file end with an explicit Close, whose status
// decides the exit code.
const char kHelp[] =
    "usage: orvunic lcu create FILE [--creator NAME] [--force]\n"
    "       orvunic lcu get FILE KEY [--section S]\n"
    "       orvunic lcu set FILE KEY VALUE [--section S]\n"
    "       orvunic lcu delete FILE KEY [--section S]\n"
    "       orvunic lcu list FILE\n"
    "       orvunic lcu export FILE\n"
    "       orvunic lcu import FILE [TEXTFILE] [--creator NAME]\n"
    "\n"
    "FILE is a localization file (NAME.lcu). Keys, values and sections are UTF-8. export writes\n"
    "the plain text form to standard output; import replaces FILE with the keys of the text form\n"
    "(standard input without TEXTFILE): keys before any \"[section]\" line belong to no section,\n"
    "\"key=value\" lines, \\n \\r \\t \\\\ escapes (and \\= \\[ in keys), '#' starts a comment line.\n";

const char* const kSub = "lcu";
// One unit more than the longest value, for the terminating zero: the buffers are read back as
// zero-terminated strings. The key limit below follows the same rule.
constexpr int32_t kValueUnits = 8192 + 1;
constexpr int32_t kKeyUnits = 512 + 1;

std::string StatusText(int32_t rc) {
    switch (rc) {
        case ORV_E_NO_SUCH_KEY: return "no such key";
        case ORV_E_NO_SUCH_SECTION: return "no such section";
        case ORV_E_KEY_EXISTS: return "key exists already";
        case ORV_E_FILE_EXISTS: return "file exists already (use --force)";
        case ORV_E_CANNOT_OPEN: return "cannot open the file";
        case ORV_E_INVALID_FILE: return "not a valid localization file";
        case ORV_E_FILE_TOO_SHORT: return "file shorter than its header says";
        case ORV_E_CANNOT_CREATE: return "cannot create the file";
        case ORV_E_WRITE_FAILED: return "writing the file failed";
        case ORV_E_BAD_KEY_NAME: return "key name empty or longer than 512 units";
        case ORV_E_BAD_SECTION_NAME: return "section name longer than 512 units";
        case ORV_E_BAD_VALUE: return "value longer than 8192 units";
        case ORV_E_BAD_RESOURCE_NAME: return "file name not usable";
        default: return "status " + std::to_string(rc);
    }
}

// An open localization file named by a path: directory and base name without ".lcu".
struct LcuFile {
    // A handle can exist without an open file, so the two are tracked apart: h is set by Get, open
    // by Open or by whoever creates the file.
    I18nuniHandle* h = nullptr;
    bool open = false;
    // Cleans up on early returns but drops the status. Code that has written must call Close
    // itself to learn whether that succeeded.
    ~LcuFile() { Close(); }
    // Splits the path the way the library wants it: "res/app.lcu" becomes directory "res" and base
    // "app", "app" alone gets directory ".", and "/app" gets "/".
    int32_t Get(const std::string& path) {
        std::string dir = ".", base = path;
        size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            dir = slash == 0 ? "/" : path.substr(0, slash);
            base = path.substr(slash + 1);
        }
        // The size test keeps a file named just ".lcu" from ending up with an empty base name.
        if (base.size() > 4 && base.compare(base.size() - 4, 4, ".lcu") == 0) base.resize(base.size() - 4);
        // Copies byte for unit, which is right for ASCII only; the loop below refuses other paths
        // before these strings are used.
        std::u16string d(dir.begin(), dir.end()), b(base.begin(), base.end());
        for (char c : path)
            if (static_cast<unsigned char>(c) >= 0x80) return ORV_E_BAD_RESOURCE_NAME;
        I18nRequest req;
        i18nuni_RequestSetDefaults(&req);
        req.storeType = 2;
        return i18nuni_HandleGet(nullptr, U(d), U(b), &req, &h);
    }
    int32_t Open(int32_t mode) {
        int32_t rc = i18nuni_FileOpen(h, mode);
        open = rc == ORV_OK;
        return rc;
    }
    // Closes the file before freeing its handle, then clears both fields, so a second call, such
    // as the destructor's after an explicit Close, does nothing and returns ORV_OK.
    int32_t Close() {
        int32_t rc = ORV_OK;
        if (open) rc = i18nuni_FileClose(h);
        open = false;
        if (h) i18nuni_HandleFree(h);
        h = nullptr;
        return rc;
    }
};

// Each call overwrites ok, so a caller converting two strings must test it in between or lose the
// first failure.
std::u16string FromUtf8(const std::string& s, bool& ok) {
    std::u16string u;
    ok = Utf8ToUtf16(s, u, nullptr);
    return u;
}

// Keys need more escaping than values: '=' anywhere would end the key, and a leading '[' or '#'
// would make the line a header or a comment. The key "#a=b" is written as "\#a\=b".
std::string Escape(const std::string& s, bool key) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c == '\\') out += "\\\\";
        else if (key && c == '=') out += "\\=";
        else if (key && i == 0 && (c == '[' || c == '#')) out += std::string("\\") + c;
        else out.push_back(c);
    }
    return out;
}

// Undoes Escape; for a key, stops at the first unescaped '=' and reports where.
bool Unescape(const std::string& s, bool key, std::string& out, size_t& end) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            // A character other than n, r or t stands for itself, which covers "\\", "\=", "\["
            // and "\#". A backslash at the very end has nothing to escape and is kept.
            out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n);
            continue;
        }
        if (key && c == '=') {
            end = i;
            return true;
        }
        out.push_back(c);
    }
    end = s.size();
    return !key;
}

// Reads the section names from the file's section table (header fields 100 and 104).
bool SectionNames(const std::string& path, std::vector<std::u16string>& names) {
    Input in;
    if (!OpenInput(path, in, kSub)) return false;
    std::string bytes;
    bool ok = ReadAll(in, bytes);
    CloseInput(in);
    // With at least 128 bytes present, the header reads at 100 and 104 stay in bounds.
    if (!ok || bytes.size() < 128) return false;
    // Numbers are stored big-endian. The casts to uint8_t keep bytes of 0x80 and above from being
    // sign-extended where char is signed.
    auto be32 = [&](size_t p) {
        return (uint32_t(uint8_t(bytes[p])) << 24) | (uint32_t(uint8_t(bytes[p + 1])) << 16) |
               (uint32_t(uint8_t(bytes[p + 2])) << 8) | uint8_t(bytes[p + 3]);
    };
    auto be16 = [&](size_t p) { return uint16_t((uint8_t(bytes[p]) << 8) | uint8_t(bytes[p + 1])); };
    // Both offsets count from the end of the 128-byte header; 64-bit sums cannot wrap for large
    // header values.
    uint64_t start = 128 + uint64_t(be32(100)), end = 128 + uint64_t(be32(104));
    if (end > bytes.size() || start > end) return false;
    // An entry is two bytes that are skipped, a 16-bit unit count, the units and two closing
    // bytes, so a three-unit name takes 4 + 6 + 2 = 12 bytes.
    for (uint64_t p = start; p + 4 <= end;) {
        uint16_t n = be16(size_t(p + 2));
        // Checked before the units are read, so a count that runs past the table fails instead of
        // reading beyond it.
        if (p + 4 + 2 * uint64_t(n) + 2 > end) return false;
        std::u16string name;
        for (uint16_t k = 0; k < n; ++k) name.push_back(char16_t(be16(size_t(p + 4 + 2 * k))));
        names.push_back(name);
        p += 4 + 2 * uint64_t(n) + 2;
    }
    return true;
}

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Appends key and value pairs to out, from one section, or with a null section from an enumeration
// not limited to one.
int32_t Keys(LcuFile& f, const std::u16string* section, Pairs& out) {
    std::vector<unichar> key(kKeyUnits), value(kValueUnits);
    KeyIterRecord rec{};
    rec.section = section ? U(*section) : nullptr;
    rec.bySection = section ? 1 : 0;
    rec.keyBuf = key.data();
    rec.valueBuf = value.data();
    rec.keyBufLen = kKeyUnits;
    rec.valueBufLen = kValueUnits;
    int32_t rc = i18nuni_GetFirstKey(f.h, &rec);
    while (rc == ORV_OK) {
        // The buffers are reused by the next call, so each pair is copied out first.
        out.emplace_back(reinterpret_cast<const char16_t*>(key.data()), reinterpret_cast<const char16_t*>(value.data()));
        rc = i18nuni_GetNextKey(f.h, &rec);
    }
    // Running out of keys is the normal end, and a file or section with no key at all gives an
    // empty list rather than an error.
    return rc == ORV_E_NO_MORE_KEYS || rc == ORV_E_NO_SUCH_KEY ? ORV_OK : rc;
}

int Export(const std::string& path, LcuFile& f, bool listOnly) {
    std::vector<std::u16string> sections;
    if (!SectionNames(path, sections)) return Fail(kExitBadInput, kSub, path + ": cannot read the section table");
    Pairs all;
    int32_t rc = Keys(f, nullptr, all);
    if (rc != ORV_OK) return Fail(kExitBadInput, kSub, path + ": " + StatusText(rc));
    std::vector<Pairs> bySection(sections.size());
    // Counts the pairs that belong to sections, to subtract them from the full enumeration. A
    // multiset is needed because equal pairs may occur more than once: if all holds a=1 twice and
    // one section holds it once, one copy is removed and the other is printed without a section.
    std::multiset<std::pair<std::u16string, std::u16string>> inSections;
    for (size_t i = 0; i < sections.size(); ++i) {
        rc = Keys(f, &sections[i], bySection[i]);
        if (rc != ORV_OK) return Fail(kExitBadInput, kSub, path + ": " + StatusText(rc));
        inSections.insert(bySection[i].begin(), bySection[i].end());
    }
    std::string out;
    // Keys without a section must come first, since the text form has no way to leave a section
    // once a header has been written.
    for (const auto& kv : all) {
        auto it = inSections.find(kv);
        if (it != inSections.end()) {
            inSections.erase(it);
            continue;
        }
        out += Escape(Utf16ToUtf8(kv.first), true);
        if (!listOnly) out += "=" + Escape(Utf16ToUtf8(kv.second), false);
        out += "\n";
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        out += "[" + Escape(Utf16ToUtf8(sections[i]), false) + "]\n";
        for (const auto& kv : bySection[i]) {
            out += Escape(Utf16ToUtf8(kv.first), true);
            if (!listOnly) out += "=" + Escape(Utf16ToUtf8(kv.second), false);
            out += "\n";
        }
    }
    // Nothing is printed until every read has succeeded. A failed write is noticed by main at its
    // final flush.
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kExitOk;
}

int Import(const std::string& path, LcuFile& f, const std::string& textFile, const std::string& creator) {
    Input in;
    if (!OpenInput(textFile, in, kSub)) return kExitBadInput;
    std::string bytes;
    bool ok = ReadAll(in, bytes);
    CloseInput(in);
    if (!ok) return Fail(kExitBadInput, kSub, in.name + ": read error");
    // The text is read completely before this call replaces the file, so an unreadable text input
    // leaves an existing file as it was.
    int32_t rc = i18nuni_FileCreate(f.h, 1, creator.c_str());
    if (rc != ORV_OK) return Fail(kExitBadInput, kSub, path + ": " + StatusText(rc));
    // Creating also leaves the file open, but it bypasses LcuFile::Open, so the flag is set by
    // hand for Close to act on.
    f.open = true;
    std::u16string section;
    bool inSection = false;
    size_t start = 0, lineNo = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        size_t end = nl == std::string::npos ? bytes.size() : nl;
        std::string line = bytes.substr(start, end - start);
        size_t lineStart = start;
        start = end + 1;
        ++lineNo;
        // Accepts CRLF text. A carriage return that belongs to a value is written as \r by Escape
        // and so survives.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // Lines count from 1 and byte offsets from 0; skipped lines are counted too.
        std::string where = in.name + ": line " + std::to_string(lineNo) + " (byte offset " + std::to_string(lineStart) + ")";
        bool u8ok = true;
        if (line[0] == '[') {
            // This also rejects a lone "[", so the line has at least two characters when size() -
            // 2 is taken below.
            if (line.back() != ']') return Fail(kExitBadInput, kSub, where + ": unterminated section header");
            std::string name;
            size_t e = 0;
            Unescape(line.substr(1, line.size() - 2), false, name, e);
            section = FromUtf8(name, u8ok);
            // A flag of its own, because "[]" sets an empty section name, which is not the same as
            // having seen no header.
            inSection = true;
            if (!u8ok) return Fail(kExitBadInput, kSub, where + ": malformed UTF-8");
            continue;
        }
        std::string key, value;
        size_t eq = 0;
        if (!Unescape(line, true, key, eq)) return Fail(kExitBadInput, kSub, where + ": expected key=value");
        // Only the first unescaped '=' separates, so "a=b=c" has the value "b=c". The substring is
        // built before eq is overwritten; its new content is not used.
        Unescape(line.substr(eq + 1), false, value, eq);
        std::u16string k = FromUtf8(key, u8ok), v;
        if (u8ok) v = FromUtf8(value, u8ok);
        if (!u8ok) return Fail(kExitBadInput, kSub, where + ": malformed UTF-8");
        rc = inSection ? i18nuni_AddKeyBySection(f.h, U(section), U(k), U(v)) : i18nuni_AddKey(f.h, U(k), U(v));
        if (rc != ORV_OK) return Fail(kExitBadInput, kSub, where + ": " + StatusText(rc));
    }
    rc = f.Close();
    if (rc != ORV_OK) return Fail(kExitBadInput, kSub, path + ": " + StatusText(rc));
    return kExitOk;
}

}  // namespace

int Lcu(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    std::vector<std::string> args;
    std::string sectionArg, creator = "orvunic";
    bool haveSection = false, force = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option given last, without its value, fails this test and is reported as unknown
        // further down.
        if (a == "--section" && i + 1 < argc) {
            sectionArg = argv[++i];
            haveSection = true;
        } else if (a == "--creator" && i + 1 < argc) {
            creator = argv[++i];
        } else if (a == "--force") {
            force = true;
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            return UnknownOption(kSub, a, kHelp);
        } else {
            args.push_back(a);
        }
    }
    auto usage = [&]() {
        std::fputs(kHelp, stderr);
        return kExitUsage;
    };
    if (args.size() < 2) return usage();
    const std::string op = args[0], path = args[1];
    // The counts include the operation and FILE: get and delete add a key, set adds a key and a
    // value. The 0 for import is not used, as its text file is optional and the next line tests a
    // maximum instead.
    const size_t want = op == "get" || op == "delete" ? 3 : op == "set" ? 4 : op == "import" ? 0 : 2;
    if (op == "import" ? args.size() > 3 : args.size() != want) return usage();
    if (op != "create" && op != "get" && op != "set" && op != "delete" && op != "list" && op != "export" && op != "import")
        return usage();
    if (creator.size() > 15) return Fail(kExitUsage, kSub, "creator name longer than 15 bytes");

    LcuFile f;
    int32_t rc = f.Get(path);
    if (rc != ORV_OK) return Fail(kExitBadInput, kSub, path + ": " + StatusText(rc));
    if (op == "create") {
        rc = i18nuni_FileCreate(f.h, force ? 1 : 0, creator.c_str());
        if (rc != ORV_OK) return Fail(kExitBadInput, kSub, path + ": " + StatusText(rc));
        f.open = true;
        rc = f.Close();
        return rc == ORV_OK ? kExitOk : Fail(kExitBadInput, kSub, path + ": " + StatusText(rc));
    }
    // Handled before Open, because import creates its own file and FILE need not exist yet.
    if (op == "import") return Import(path, f, args.size() == 3 ? args[2] : "-", creator);

    const bool update = op == "set" || op == "delete";
    rc = f.Open(update ? 1 : 0);
    if (rc != ORV_OK) return Fail(kExitBadInput, kSub, path + ": " + StatusText(rc));
    bool ok = true;
    std::u16string section = FromUtf8(sectionArg, ok), key;
    if (args.size() > 2 && ok) key = FromUtf8(args[2], ok);
    if (!ok) return Fail(kExitUsage, kSub, "arguments must be UTF-8");
    if (op == "list" || op == "export") return Export(path, f, op == "list");
    if (op == "get") {
        std::vector<unichar> value(kValueUnits);
        // haveSection, not an empty sectionArg, decides the call, so --section "" still looks in a
        // section.
        rc = haveSection ? i18nuni_LookupBySection(f.h, U(section), U(key), value.data(), kValueUnits)
                         : i18nuni_LookupByKey(f.h, U(key), value.data(), kValueUnits);
        if (rc != ORV_OK) return Fail(kExitBadInput, kSub, path + ": " + args[2] + ": " + StatusText(rc));
        std::string out = Utf16ToUtf8(reinterpret_cast<const char16_t*>(value.data())) + "\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        return kExitOk;
    }
    if (op == "set") {
        std::u16string value = FromUtf8(args[3], ok);
        if (!ok) return Fail(kExitUsage, kSub, "arguments must be UTF-8");
        if (haveSection) {
            // Set means update or add: the add is tried only when the key or section is missing,
            // and any other status goes on to the common check below.
            rc = i18nuni_UpdateKeyBySection(f.h, U(section), U(key), U(value));
            if (rc == ORV_E_NO_SUCH_KEY || rc == ORV_E_NO_SUCH_SECTION)
                rc = i18nuni_AddKeyBySection(f.h, U(section), U(key), U(value));
        } else {
            rc = i18nuni_UpdateKey(f.h, U(key), U(value));
            if (rc == ORV_E_NO_SUCH_KEY) rc = i18nuni_AddKey(f.h, U(key), U(value));
        }
    } else {
        rc = haveSection ? i18nuni_DeleteKeyBySection(f.h, U(section), U(key)) : i18nuni_DeleteKey(f.h, U(key));
    }
    if (rc != ORV_OK) return Fail(kExitBadInput, kSub, path + ": " + args[2] + ": " + StatusText(rc));
    // Closed here rather than by the destructor so that a failure on closing reaches the exit
    // status.
    rc = f.Close();
    return rc == ORV_OK ? kExitOk : Fail(kExitBadInput, kSub, path + ": " + StatusText(rc));
}

}  // namespace cli
