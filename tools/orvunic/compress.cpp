// orvunic compress / expand: UTF-8 text to the compact form (UTF-16LE units) or to RCSU bytes,
// and back, streamed piece by piece in bounded memory.
#include <algorithm>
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
    "the reverse. The compact form cannot hold the character U+FFFF, and neither form U+0000.\n"
    "Several FILEs are read as one text.\n";

constexpr size_t kPiece = 1 << 18;  // bytes read at a time when expanding

// ---- compact form ------------------------------------------------------------------------------

// Where UTF-16 text may be cut so that compressing the pieces one by one gives the units of
// compressing it whole. The compressor decides at the start of each stretch of units sharing a
// high byte and every 255 units into one; six units that end the source are left as literals, so
// a cut must not fall right after a stretch whose last decision sees exactly six units. text[0]
// is always such a decision point (the previous cut was one). Returns 0 when there is no cut yet.
size_t CompactCut(const std::u16string& text) {
    size_t best = 0, start = 0;
    const size_t n = text.size();
    for (size_t i = 1; i <= n; ++i) {
        if (i < n && (text[i] >> 8) == (text[i - 1] >> 8)) continue;
        size_t len = i - start;
        if (len >= 255) best = start + len / 255 * 255;  // inside a long stretch, on a full run
        if (i < n && len % 255 != 6) best = i;
        start = i;
    }
    return best;
}

int CompressCompact(const std::u16string& text, std::string& out, std::vector<unichar>& dst, uint64_t base,
                    const std::string& name, const char* sub) {
    dst.resize(text.size() + 1);
    const unichar* err = nullptr;
    int32_t n = unicmprs_strCompress(dst.data(), int32_t(dst.size()), U(text), &err);
    if (n < 0)
        return Fail(kExitBadInput, sub,
                    name + ": U+FFFF cannot be compressed (character " + std::to_string(base + size_t(err - U(text))) + ")");
    for (int32_t i = 0; i + 1 < n; ++i) {
        out.push_back(char(dst[size_t(i)] & 0xFF));
        out.push_back(char(dst[size_t(i)] >> 8));
    }
    return kExitOk;
}

// The length in units of the longest run of whole items (literals, or a marker with its header
// and packed units) at the start of units[0..n); a zero literal (which would end the string) is
// reported through zeroAt.
size_t CompactItems(const std::u16string& units, size_t& zeroAt) {
    size_t i = 0;
    zeroAt = std::u16string::npos;
    while (i < units.size()) {
        if (units[i] == 0) {
            zeroAt = i;
            break;
        }
        if (units[i] != 0xFFFF) {
            ++i;
            continue;
        }
        if (i + 1 >= units.size()) break;
        size_t len = 2 + ((units[i + 1] & 0xFF) + 1) / 2;
        if (i + len > units.size()) break;
        i += len;
    }
    return i;
}

// ---- RCSU ----------------------------------------------------------------------------------

// The state of an RCSU stream between items: its mode and window. Every compressing and
// expanding call starts at the default (single-byte mode, window 0x0080), so a piece is ended
// in, or started from, the state of the stream as a whole by a few bytes that set it.
struct RcsuState {
    bool unicode = false;
    uint16_t window = 0x0080;
    bool IsDefault() const { return !unicode && window == 0x0080; }
};

// Walks whole items of p[0..n) from s; returns the bytes they take and leaves s after them.
size_t RcsuWalk(const uint8_t* p, size_t n, RcsuState& s) {
    size_t i = 0;
    auto isWindow = [](uint8_t hi) { return hi >= 0xE0 && hi <= 0xEF; };
    auto windowOf = [](uint8_t hi, uint8_t lo) { return uint16_t((hi & 0x0F) * 4096 + lo * 16); };
    while (i < n) {
        if (s.unicode) {
            if (i + 2 > n) break;
            if (isWindow(p[i])) {
                s.window = windowOf(p[i], p[i + 1]);
                s.unicode = false;
            }
            i += 2;
        } else if (p[i] == 0x0E) {
            if (i + 3 > n) break;
            if (isWindow(p[i + 1])) s.window = windowOf(p[i + 1], p[i + 2]);
            i += 3;
        } else {
            if (p[i] == 0x0F) s.unicode = true;
            ++i;
        }
    }
    return i;
}

// The bytes that bring a stream from the default state to s.
size_t RcsuSetState(const RcsuState& s, uint8_t* out) {
    size_t k = 0;
    if (s.window != 0x0080) {
        out[k++] = 0x0E;
        out[k++] = uint8_t(0xE0 | (s.window >> 12));
        out[k++] = uint8_t((s.window >> 4) & 0xFF);
    }
    if (s.unicode) out[k++] = 0x0F;
    return k;
}

int CompressRcsu(const std::u16string& text, std::string& out, std::vector<uint8_t>& dst, uint64_t base,
                 const std::string& name, const char* sub) {
    dst.resize(text.size() * 3 + 16);
    const unichar* err = nullptr;
    int32_t n = unircsu_dataCompress(dst.data(), int32_t(dst.size()), U(text), int32_t(text.size()), &err);
    if (n < 0)
        return Fail(kExitBadInput, sub,
                    name + ": U+FFFE and U+FFFF cannot be compressed (character " +
                        std::to_string(base + size_t(err - U(text))) + ")");
    // Back to the default state, where the next piece starts.
    RcsuState s;
    RcsuWalk(dst.data(), size_t(n), s);
    if (s.unicode) {
        dst[size_t(n++)] = 0xE0;  // a window definition leaves Unicode mode
        dst[size_t(n++)] = 0x08;
    } else if (s.window != 0x0080) {
        dst[size_t(n++)] = 0x0E;
        dst[size_t(n++)] = 0xE0;
        dst[size_t(n++)] = 0x08;
    }
    out.append(reinterpret_cast<const char*>(dst.data()), size_t(n));
    return kExitOk;
}

// ---- the two commands ----------------------------------------------------------------------

int CompressStream(const std::vector<std::string>& files, bool compact, Output& out, const std::string& name,
                   const char* sub) {
    std::u16string pending;
    std::string bytes;
    std::vector<unichar> udst;
    std::vector<uint8_t> bdst;
    uint64_t base = 0;  // characters before pending[0]
    for (size_t f = 0; f < files.size(); ++f) {
        Input in;
        if (!OpenInput(files[f], in, sub)) return kExitBadInput;
        Utf8Reader reader(in, sub);
        while (reader.Next(pending)) {
            const bool last = reader.done() && f + 1 == files.size();
            size_t zero = pending.find(u'\0');
            if (zero != std::u16string::npos) {
                CloseInput(in);
                return Fail(kExitBadInput, sub, name + ": U+0000 cannot be compressed (character " +
                                                    std::to_string(base + zero) + ")");
            }
            size_t cut = pending.size();
            if (!last) {
                if (compact) {
                    cut = CompactCut(pending);
                } else if (cut && pending[cut - 1] >= 0xD800 && pending[cut - 1] <= 0xDBFF) {
                    --cut;  // keep a pair together
                }
            }
            if (cut == 0 && !last) continue;
            std::u16string piece = pending.substr(0, cut);
            bytes.clear();
            int rc = compact ? CompressCompact(piece, bytes, udst, base, name, sub)
                             : CompressRcsu(piece, bytes, bdst, base, name, sub);
            if (rc != kExitOk) {
                CloseInput(in);
                return rc;
            }
            if (!Write(out, bytes)) break;
            pending.erase(0, cut);
            base += cut;
        }
        CloseInput(in);
        if (reader.failed() || out.failed) return kExitBadInput;
    }
    return kExitOk;
}

// Expands the input (all files as one stream) piece by piece, each piece ending on an item.
int ExpandStream(const std::vector<std::string>& files, bool compact, Output& out, const std::string& name,
                 const char* sub) {
    // Four bytes of scratch before the data: the bytes that set an RCSU piece's starting state.
    constexpr size_t kHead = 4;
    std::vector<uint8_t> buf(kHead + kPiece + 8);
    uint8_t* const data = buf.data() + kHead;
    size_t len = 0;
    uint64_t base = 0;  // input offset of data[0]
    RcsuState state;
    std::u16string units, text;
    std::vector<unichar> dst;
    std::string utf8;
    size_t f = 0;
    Input in;
    bool open = false, eof = false;
    while (!eof || len) {
        // Fill the window from the inputs in turn.
        while (len < kPiece && !eof) {
            if (!open) {
                if (f == files.size()) {
                    eof = true;
                    break;
                }
                if (!OpenInput(files[f++], in, sub)) return kExitBadInput;
                open = true;
            }
            size_t got = std::fread(data + len, 1, kPiece - len, in.fp);
            len += got;
            if (got == 0) {
                bool bad = std::ferror(in.fp);
                CloseInput(in);
                open = false;
                if (bad) return Fail(kExitBadInput, sub, name + ": read error");
            }
        }
        size_t used = 0;
        text.clear();
        if (compact) {
            size_t whole = eof ? len : len / 2 * 2;
            if (eof && len % 2)
                return Fail(kExitBadInput, sub, name + ": byte offset " + std::to_string(base + len - 1) + ": odd number of bytes");
            units.resize(whole / 2);
            for (size_t i = 0; i < units.size(); ++i) units[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
            size_t zeroAt = 0;
            size_t items = CompactItems(units, zeroAt);
            if (zeroAt != std::u16string::npos && items == zeroAt)
                return Fail(kExitBadInput, sub, name + ": byte offset " + std::to_string(base + 2 * zeroAt) + ": zero unit");
            if (eof && items < units.size())
                return Fail(kExitBadInput, sub,
                            name + ": byte offset " + std::to_string(base + 2 * items) + ": invalid compact data");
            units.resize(items);
            int32_t need = unicmprs_strLength(U(units));
            dst.resize(size_t(need > 0 ? need : 1));
            const unichar* err = nullptr;
            int32_t n = unicmprs_strExpand(dst.data(), int32_t(dst.size()), U(units), &err);
            if (n < 0)
                return Fail(kExitBadInput, sub,
                            name + ": byte offset " + std::to_string(base + 2 * size_t(err - U(units))) +
                                ": invalid compact data");
            text.assign(reinterpret_cast<const char16_t*>(dst.data()), size_t(n - 1));
            used = 2 * items;
        } else {
            RcsuState end = state;
            size_t whole = eof ? len : RcsuWalk(data, len, end);
            if (eof) RcsuWalk(data, len, end);
            // Start the library where the stream is: the state bytes written just before the piece.
            uint8_t setup[kHead];
            size_t k = RcsuSetState(state, setup);
            uint8_t* src = data - k;
            std::memcpy(src, setup, k);
            // Every byte gives at most one unit, and a pair of bytes at most one: bytes + 1 suffice.
            dst.resize(whole + k + 1);
            const uint8_t* err = nullptr;
            int32_t n = unircsu_dataExpand(dst.data(), int32_t(dst.size()), src, int32_t(whole + k), &err);
            if (n < 0) {
                static const char* const why[] = {"", "output full", "invalid unit", "input ends inside a quote or a pair",
                                                  "invalid byte"};
                size_t at = err && err >= data ? size_t(err - data) : 0;
                return Fail(kExitBadInput, sub,
                            name + ": byte offset " + std::to_string(base + at) + ": " + why[-n <= 4 ? -n : 0]);
            }
            text.assign(reinterpret_cast<const char16_t*>(dst.data()), size_t(n));
            state = end;
            used = whole;
        }
        utf8.clear();
        utf8 = Utf16ToUtf8(text);
        if (!Write(out, utf8)) break;
        base += used;
        len -= used;
        std::memmove(data, data + used, len);
        if (eof) break;
    }
    if (open) CloseInput(in);
    return out.failed ? kExitBadInput : kExitOk;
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
            return UnknownOption(sub, a, kHelp);
        } else {
            files.push_back(a);
        }
    }
    if (format != "compact" && format != "rcsu") {
        std::fprintf(stderr, "orvunic %s: --format compact or rcsu is needed\n%s", sub, kHelp);
        return kExitUsage;
    }
    if (files.empty()) files.push_back("-");
    const std::string name = files.size() == 1 ? (files[0] == "-" ? "<stdin>" : files[0]) : "input";
    Output out;
    OpenOutput("-", out, sub);
    const bool compact = format == "compact";
    int status = expand ? ExpandStream(files, compact, out, name, sub) : CompressStream(files, compact, out, name, sub);
    return CloseOutput(out, status, sub);
}

}  // namespace cli
