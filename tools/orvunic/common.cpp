// Shared helpers of the orvunic subcommands: messages, inputs, the data tree, UTF-8 text.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "cli.h"

namespace cli {

int Fail(int code, const char* sub, const std::string& message) {
    std::fprintf(stderr, "orvunic %s: %s\n", sub, message.c_str());
    return code;
}

int UnknownOption(const char* sub, const std::string& option, const char* help) {
    std::fprintf(stderr, "orvunic %s: unknown option '%s'\n%s", sub, option.c_str(), help);
    return kExitUsage;
}

std::string Hex(uint32_t v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

bool WantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return true;
    return false;
}

namespace {
bool IsDir(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

namespace {
// The places searched for the data tree, for the message when none was found.
std::string gLookedIn;

// The directory of the running executable, or "" when the system cannot say.
std::string ExeDir() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    std::string p(path, size_t(n));
    return p.substr(0, p.rfind('/'));
}
}  // namespace

void FindDataTree() {
    if (std::getenv("ORVTEST") || std::getenv("ORVANE")) return;
    // An installed tool reads the data installed beside it; the tool of the build tree reads the
    // source tree's data/.
    std::string dir = ExeDir();
    std::vector<std::string> candidates;
    if (!dir.empty()) candidates.push_back(dir + "/" ORVUNIC_DATA_FROM_BIN);
    if (dir == ORVUNIC_BUILD_BIN) candidates.push_back(ORVUNIC_SOURCE_DATA);
    gLookedIn = "ORVTEST and ORVANE are not set";
    for (const auto& c : candidates) {
        if (IsDir(c + "/charsets")) {
            setenv("ORVTEST", (c + "/").c_str(), 1);
            gLookedIn.clear();
            return;
        }
        gLookedIn += ", no " + c + "/charsets";
    }
}

std::string DataTree() {
    const char* root = std::getenv("ORVTEST");
    if (!root) root = std::getenv("ORVANE");
    return root ? root : "./";
}

std::string DataTreeProblem() {
    if (!gLookedIn.empty()) return "no data tree found (" + gLookedIn + ")";
    const char* var = std::getenv("ORVTEST") ? "ORVTEST" : "ORVANE";
    std::string root = DataTree();
    if (!IsDir(root + "/charsets"))
        return std::string("the data tree ") + var + "=" + root + " has no charsets/ directory";
    return "";
}

bool OpenInput(const std::string& path, Input& in, const char* sub) {
    if (path.empty() || path == "-") {
        in = Input{"<stdin>", stdin, false};
        return true;
    }
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) {
        Fail(kExitBadInput, sub, path + ": cannot open: " + std::strerror(errno));
        return false;
    }
    in = Input{path, fp, true};
    return true;
}

void CloseInput(Input& in) {
    if (in.owned && in.fp) std::fclose(in.fp);
    in.fp = nullptr;
}

bool ReadAll(Input& in, std::string& bytes) {
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in.fp)) > 0) bytes.append(buf, n);
    return !std::ferror(in.fp);
}

namespace {
// Length of the UTF-8 sequence that a lead byte starts (1 for bytes that start none).
size_t SequenceLength(uint8_t lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}
}  // namespace

bool Utf8ToUtf16(const std::string& in, std::u16string& out, size_t* errOffset) {
    out.clear();
    const auto* bytes = reinterpret_cast<const uint8_t*>(in.data());
    // Room for the whole text, up to a bound: short texts (a line, a key) allocate little.
    std::vector<unichar> buf(std::min<size_t>(in.size() + 1, 1 << 16));
    size_t pos = 0, end = 0;
    while (pos < in.size()) {
        // The decoder ends at a zero byte: zeros are carried over by hand.
        if (bytes[pos] == 0) {
            out.push_back(u'\0');
            ++pos;
            continue;
        }
        // The end of this zero-free run, looked up once per run (not once per buffer).
        if (end <= pos) {
            end = in.find('\0', pos);
            if (end == std::string::npos) end = in.size();
        }
        const uint8_t* stop = nullptr;
        int32_t rc = uniutf8_unistrNFromUTF8(buf.data(), int32_t(buf.size()), bytes + pos,
                                             int32_t(std::min<size_t>(end - pos, INT32_MAX)), &stop);
        if (rc == -1) {
            if (errOffset) *errOffset = size_t(stop - bytes);
            return false;
        }
        if (rc == -5) {
            // An overlong form somewhere in this run: find it one character at a time.
            for (size_t p = pos; p < end; p += SequenceLength(bytes[p])) {
                unichar one[4];
                const uint8_t* s1 = nullptr;
                size_t len = std::min(SequenceLength(bytes[p]), end - p);
                if (uniutf8_unistrNFromUTF8(one, 4, bytes + p, int32_t(len), &s1) == -5) {
                    if (errOffset) *errOffset = p;
                    break;
                }
            }
            return false;
        }
        out.append(reinterpret_cast<const char16_t*>(buf.data()), size_t(rc >= 0 ? rc : 0));
        if (rc == -2) {
            // The buffer was full: the units before the terminator it left, from where it stopped.
            out.append(reinterpret_cast<const char16_t*>(buf.data()));
        }
        pos = size_t(stop - bytes);
    }
    return true;
}

std::string Utf16ToUtf8(const std::u16string& in) {
    std::string out;
    out.reserve(out.size() + in.size());
    std::vector<uint8_t> buf(3 * 4096 + 4);
    std::u16string piece;
    size_t pos = 0, end = 0;
    while (pos < in.size()) {
        if (in[pos] == u'\0') {
            out.push_back('\0');
            ++pos;
            continue;
        }
        if (end <= pos) {  // once per zero-free run
            end = in.find(u'\0', pos);
            if (end == std::u16string::npos) end = in.size();
        }
        size_t take = std::min<size_t>(end - pos, 4096);
        // Never cut a surrogate pair between two pieces.
        if (take < end - pos && in[pos + take - 1] >= 0xD800 && in[pos + take - 1] <= 0xDBFF) --take;
        piece.assign(in, pos, take);
        const unichar* stop = nullptr;
        int32_t rc = uniutf8_unistrToUTF8(buf.data(), int32_t(buf.size()), U(piece), &stop);
        size_t used = size_t(stop - U(piece));
        out.append(reinterpret_cast<const char*>(buf.data()), std::strlen(reinterpret_cast<const char*>(buf.data())));
        if (rc == -1) {
            // U+FFFE/U+FFFF have no UTF-8 form in this library; write them by the standard layout.
            char16_t c = piece[used];
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
            ++used;
        }
        pos += used;
    }
    return out;
}

bool Utf8Reader::Next(std::u16string& text) {
    if (failed_ || done_) return false;
    // Fill the window behind what the last piece left (at most the bytes of one cut character).
    bytes_.resize(kPiece);
    size_t have = leftover_;
    bool eof = false;
    while (have < kPiece && !eof) {
        size_t got = std::fread(bytes_.data() + have, 1, kPiece - have, in_.fp);
        have += got;
        if (got == 0) {
            if (std::ferror(in_.fp)) {
                failed_ = true;
                Fail(kExitBadInput, sub_, in_.name + ": read error");
                return false;
            }
            eof = true;
        }
    }
    bytes_.resize(have);
    size_t end = have;
    if (!eof) {
        // Leave a sequence that the window's end cuts for the next piece.
        size_t back = 0;
        while (back < 3 && back < end && (uint8_t(bytes_[end - 1 - back]) & 0xC0) == 0x80) ++back;
        if (back < end) {
            uint8_t lead = uint8_t(bytes_[end - 1 - back]);
            if (lead >= 0xC0 && SequenceLength(lead) > back + 1) end -= back + 1;
        }
    }
    leftover_ = have - end;
    std::string head = bytes_.substr(0, end);
    std::u16string units;
    size_t bad = 0;
    if (!Utf8ToUtf16(head, units, &bad)) {
        failed_ = true;
        Fail(kExitBadInput, sub_, in_.name + ": byte offset " + std::to_string(offset_ + bad) + ": malformed UTF-8");
        return false;
    }
    text += units;
    offset_ += end;
    std::memmove(bytes_.data(), bytes_.data() + end, leftover_);
    if (eof) {
        done_ = true;
        if (leftover_) {
            failed_ = true;
            Fail(kExitBadInput, sub_,
                 in_.name + ": byte offset " + std::to_string(offset_) + ": malformed UTF-8 (cut at the end)");
            return false;
        }
    }
    return true;
}

bool ReadUtf8Lines(Input& in, std::vector<std::u16string>& lines, const char* sub) {
    std::string bytes;
    if (!ReadAll(in, bytes)) {
        Fail(kExitBadInput, sub, in.name + ": read error");
        return false;
    }
    size_t start = 0;
    while (start < bytes.size()) {
        size_t nl = bytes.find('\n', start);
        size_t end = nl == std::string::npos ? bytes.size() : nl;
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::u16string u;
        size_t bad = 0;
        if (!Utf8ToUtf16(line, u, &bad)) {
            Fail(kExitBadInput, sub, in.name + ": byte offset " + std::to_string(start + bad) + ": malformed UTF-8");
            return false;
        }
        lines.push_back(std::move(u));
        start = end + 1;
    }
    return true;
}

}  // namespace cli
