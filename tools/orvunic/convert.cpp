// orvunic convert: text from one character set to another through UTF-16, streamed in bounded
// memory, with the library's handles (or its UTF-8 transform, or plain UTF-16/UTF-32 framing).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli.h"

namespace cli {
namespace {

const char kHelp[] =
    "usage: orvunic convert -f FROM -t TO [-c] [FILE...]\n"
    "       orvunic convert -l\n"
    "\n"
    "Converts each FILE (or standard input) from FROM to TO and writes the result to standard\n"
    "output. FROM and TO are registered names (shift_jis, euc-jp, cp1252, ibm037, windows-1251,\n"
    "iso-8859-1, ...), numeric character set identifiers, conversion table names (sjis, koi8,\n"
    "...), or utf-8, utf-16le, utf-16be, utf-32le, utf-32be (utf-16 and utf-32: big-endian).\n"
    "\n"
    "  -c   substitute unconvertible characters and skip malformed input instead of stopping\n"
    "  -l   list the character sets that the installed data supports\n"
    "\n"
    "Without -c, conversion stops at the first unconvertible or malformed input and reports its\n"
    "byte offset; the exit status is then 1.\n";

constexpr size_t kChunk = 1 << 16;  // bytes read at a time
const char* const kSub = "convert";

// ---- the UTF-16 side of each character set ------------------------------------------------

enum class Outcome { kDone, kUnconvertible, kMalformed };

struct Codec {
    virtual ~Codec() = default;
    // Decodes in[0..n) (no zero bytes) into out. Sets consumed to the bytes used; at a problem
    // returns its kind with consumed at the bad byte. With eof false, an incomplete character at
    // the end is left unconsumed.
    virtual Outcome Decode(const uint8_t* in, size_t n, bool eof, std::u16string& out,
                           size_t& consumed) = 0;
    // Encodes in (no zero units) into out; at a problem returns its kind with consumed at the
    // unit that could not be converted.
    virtual Outcome Encode(const std::u16string& in, std::string& out, size_t& consumed) = 0;
    virtual void Zero(std::string& out) { out.push_back('\0'); }  // a U+0000 in the output
    virtual size_t ZeroWidth() const { return 1; }                // bytes of a zero in the input
    virtual void Substitute(std::string& out) { out.push_back('?'); }
};

// A library conversion handle: decoding through fromS, encoding through toS.
struct HandleCodec : Codec {
    UniconvHandle* h = nullptr;
    bool substitute = false;
    std::vector<unichar> ubuf = std::vector<unichar>(kChunk + 8);
    std::vector<uint8_t> bbuf = std::vector<uint8_t>(4 * kChunk + 8);
    std::vector<uint8_t> src;

    ~HandleCodec() override {
        if (h) uniconv_HandleFree(h);
    }

    Outcome Decode(const uint8_t* in, size_t n, bool eof, std::u16string& out, size_t& consumed) override {
        src.assign(in, in + n);
        src.push_back(0);
        size_t pos = 0;
        while (pos < n) {
            const uint8_t* stop = src.data() + pos;
            int32_t written = 0;
            int32_t rc = uniconv_unistreamFromS(h, ubuf.data(), int32_t(ubuf.size()), src.data() + pos,
                                                &stop, &written);
            out.append(reinterpret_cast<const char16_t*>(ubuf.data()), size_t(std::max(written - 1, 0)));
            pos = size_t(stop - src.data());
            if (rc == ORV_OK) break;
            if (rc == ORV_E_CONV_TOO_SMALL ||
                (substitute && (rc == ORV_E_CONV_SUBSTITUTED || rc == ORV_E_CONV_TOO_SMALL_UNCONV)))
                continue;
            if (rc == ORV_E_CONV_MALFORMED) {
                if (!eof && n - pos < 4) break;  // a character cut by the chunk's end
                if (substitute) {
                    out.push_back(u'\uFFFD');
                    ++pos;
                    continue;
                }
            }
            consumed = pos;
            return rc == ORV_E_CONV_MALFORMED ? Outcome::kMalformed : Outcome::kUnconvertible;
        }
        consumed = pos;
        return Outcome::kDone;
    }

    Outcome Encode(const std::u16string& in, std::string& out, size_t& consumed) override {
        size_t pos = 0;
        while (pos < in.size()) {
            const unichar* base = U(in) + pos;
            const unichar* stop = base;
            int32_t written = 0;
            int32_t rc = uniconv_unistreamToS(h, bbuf.data(), int32_t(bbuf.size()), base, &stop, &written);
            out.append(reinterpret_cast<const char*>(bbuf.data()), size_t(std::max(written - 1, 0)));
            pos += size_t(stop - base);
            if (rc == ORV_OK) break;
            if (rc == ORV_E_CONV_TOO_SMALL ||
                (substitute && (rc == ORV_E_CONV_SUBSTITUTED || rc == ORV_E_CONV_TOO_SMALL_UNCONV)))
                continue;
            if (substitute && rc == ORV_E_CONV_MALFORMED) {
                Substitute(out);
                ++pos;
                continue;
            }
            consumed = pos;
            return rc == ORV_E_CONV_MALFORMED ? Outcome::kMalformed : Outcome::kUnconvertible;
        }
        consumed = in.size();
        return Outcome::kDone;
    }
    // The offset, in in[0..n), of the byte that decodes to unit number `units`.
    size_t OffsetOfUnit(const uint8_t* in, size_t n, size_t units) {
        std::vector<unichar> tmp(units + 1);
        src.assign(in, in + n);
        src.push_back(0);
        const uint8_t* stop = src.data();
        int32_t written = 0;
        uniconv_unistreamFromS(h, tmp.data(), int32_t(tmp.size()), src.data(), &stop, &written);
        return size_t(stop - src.data());
    }
};

// UTF-8 through the library's transform; malformed and overlong input is bad input.
struct Utf8Codec : Codec {
    Outcome Decode(const uint8_t* in, size_t n, bool eof, std::u16string& out, size_t& consumed) override {
        size_t end = n;
        if (!eof) {
            // Leave a sequence that the chunk cuts for the next chunk.
            size_t back = 0;
            while (back < 3 && back < end && (in[end - 1 - back] & 0xC0) == 0x80) ++back;
            if (back < end) {
                uint8_t lead = in[end - 1 - back];
                size_t need = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                if (lead >= 0xC0 && need > back + 1) end -= back + 1;
            }
        }
        // The common case in one call: well-formed text decoded straight into the output.
        if (end > 0 && end < size_t(INT32_MAX)) {
            size_t base = out.size();
            out.resize(base + end + 1);
            const uint8_t* stop = nullptr;
            int32_t rc = uniutf8_unistrNFromUTF8(reinterpret_cast<unichar*>(out.data() + base), int32_t(end + 1), in,
                                                 int32_t(end), &stop);
            if (rc >= 0) {
                out.resize(base + size_t(rc));
                consumed = end;
                return Outcome::kDone;
            }
            out.resize(base);
        }
        std::string piece(reinterpret_cast<const char*>(in), end);
        size_t offset = 0, bad = 0;
        std::u16string u;
        while (!Utf8ToUtf16(piece.substr(offset), u, &bad)) {
            std::u16string good;
            Utf8ToUtf16(piece.substr(offset, bad), good, nullptr);
            out += good;
            if (!substitute) {
                consumed = offset + bad;
                return Outcome::kMalformed;
            }
            out.push_back(u'\uFFFD');
            offset += bad + 1;
        }
        out += u;
        consumed = end;
        return Outcome::kDone;
    }
    Outcome Encode(const std::u16string& in, std::string& out, size_t& consumed) override {
        // Text without surrogates, U+FFFE and U+FFFF goes out in one call.
        if (std::none_of(in.begin(), in.end(), [](char16_t c) { return (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE; }) &&
            in.size() < size_t(INT32_MAX) / 3) {
            size_t base = out.size();
            out.resize(base + 3 * in.size() + 1);
            const unichar* stop = nullptr;
            int32_t rc = uniutf8_unistrToUTF8(reinterpret_cast<uint8_t*>(out.data() + base), int32_t(3 * in.size() + 1),
                                              U(in), &stop);
            out.resize(base + size_t(rc > 0 ? rc : 0));
            consumed = in.size();
            return Outcome::kDone;
        }
        // A surrogate outside a pair has no UTF-8 form.
        std::u16string clean;
        for (size_t i = 0; i < in.size(); ++i) {
            char16_t c = in[i];
            bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
            if (high && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
                clean.push_back(c);
                clean.push_back(in[++i]);
            } else if (high || low) {
                if (!substitute) {
                    out += Utf16ToUtf8(clean);
                    consumed = i;
                    return Outcome::kUnconvertible;
                }
                clean.push_back(u'\uFFFD');
            } else {
                clean.push_back(c);
            }
        }
        out += Utf16ToUtf8(clean);
        consumed = in.size();
        return Outcome::kDone;
    }
    bool substitute = false;
};

// UTF-16 and UTF-32 framing in either byte order.
struct UnitCodec : Codec {
    int width;       // 2 or 4 bytes
    bool bigEndian;
    UnitCodec(int w, bool be) : width(w), bigEndian(be) {}
    size_t ZeroWidth() const override { return size_t(width); }
    void Zero(std::string& out) override { out.append(size_t(width), '\0'); }
    uint32_t Read(const uint8_t* p) const {
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) v = bigEndian ? (v << 8) | p[i] : v | (uint32_t(p[i]) << (8 * i));
        return v;
    }
    void Write(std::string& out, uint32_t v) const {
        for (int i = 0; i < width; ++i)
            out.push_back(char(bigEndian ? (v >> (8 * (width - 1 - i))) : (v >> (8 * i))));
    }
    Outcome Decode(const uint8_t* in, size_t n, bool eof, std::u16string& out, size_t& consumed) override {
        size_t pos = 0;
        for (; pos + size_t(width) <= n; pos += size_t(width)) {
            uint32_t v = Read(in + pos);
            if (width == 2) {
                // A high surrogate at the chunk's end waits for its partner.
                if (!eof && pos + 2 >= n && v >= 0xD800 && v <= 0xDBFF) break;
                out.push_back(char16_t(v));
                continue;
            }
            if (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
                if (!substitute) {
                    consumed = pos;
                    return Outcome::kMalformed;
                }
                v = 0xFFFD;
            }
            if (v >= 0x10000) {
                out.push_back(char16_t(0xD800 + ((v - 0x10000) >> 10)));
                out.push_back(char16_t(0xDC00 + (v & 0x3FF)));
            } else {
                out.push_back(char16_t(v));
            }
        }
        if (eof && pos < n && !substitute) {
            consumed = pos;
            return Outcome::kMalformed;
        }
        consumed = eof ? n : pos;
        return Outcome::kDone;
    }
    Outcome Encode(const std::u16string& in, std::string& out, size_t& consumed) override {
        for (size_t i = 0; i < in.size(); ++i) {
            uint32_t v = in[i];
            if (width == 4 && v >= 0xD800 && v <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
                in[i + 1] <= 0xDFFF) {
                v = 0x10000 + ((v - 0xD800) << 10) + (in[i + 1] - 0xDC00);
                ++i;
            } else if (width == 4 && v >= 0xD800 && v <= 0xDFFF) {
                if (!substitute) {
                    consumed = i;
                    return Outcome::kUnconvertible;
                }
                v = 0xFFFD;
            }
            Write(out, v);
        }
        consumed = in.size();
        return Outcome::kDone;
    }
    bool substitute = false;
};

// Common names that the registered name table does not hold.
const struct Alias {
    const char* name;
    int32_t id;
} kAliases[] = {{"gb18030", 48},   {"gbk", 936},        {"big5", 950},       {"big5-hkscs", 47},
                  {"big5hkscs", 47}, {"euc-kr", 36},      {"euc-tw", 9},       {"euc-cn", 10},
                  {"eucjp", 7},      {"sjis", 6},         {"ms932", 932},      {"koi8-r", 32},
                  {"tis-620", 33},   {"latin1", 1},       {"us-ascii", 0},     {"ascii", 0},
                  {"iso-8859-2", 12}, {"iso-8859-3", 19}, {"iso-8859-4", 20}, {"iso-8859-5", 13},
                  {"iso-8859-6", 14}, {"iso-8859-7", 15}, {"iso-8859-8", 16}, {"iso-8859-9", 17},
                  {"iso-8859-10", 18}, {"iso-8859-13", 42}, {"iso-8859-14", 43}, {"iso-8859-15", 21},
                  {"iso-8859-11", 51}, {"kz-1048", 54}};

// The name forms accepted for FROM and TO.
std::unique_ptr<Codec> OpenCodec(const std::string& spec, bool substitute, std::string& error) {
    std::string lower;
    for (char c : spec) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    struct Unit {
        const char* name;
        int width;
        bool be;
    } units[] = {{"utf-16le", 2, false}, {"utf-16be", 2, true}, {"utf-16", 2, true},
                 {"utf-32le", 4, false}, {"utf-32be", 4, true}, {"utf-32", 4, true},
                 {"ucs-2le", 2, false},  {"ucs-2be", 2, true}, {"iso-10646-ucs-2", 2, true}};
    for (const auto& u : units)
        if (lower == u.name) {
            auto c = std::make_unique<UnitCodec>(u.width, u.be);
            c->substitute = substitute;
            return c;
        }
    if (lower == "utf-8" || lower == "utf8") {
        auto c = std::make_unique<Utf8Codec>();
        c->substitute = substitute;
        return c;
    }
    int32_t id = 0;
    bool haveId = false;
    for (const auto& a : kAliases)
        if (lower == a.name) {
            id = a.id;
            haveId = true;
        }
    char* end = nullptr;
    long n = std::strtol(spec.c_str(), &end, 10);
    if (haveId) {
    } else if (!spec.empty() && *end == '\0') {
        id = int32_t(n);
        haveId = true;
    } else {
        int32_t cls = 0;
        if (unicset_GetIdFromName(spec.c_str(), &id, &cls) == ORV_OK && id != -1 && id != -3) haveId = true;
    }
    auto codec = std::make_unique<HandleCodec>();
    codec->substitute = substitute;
    int32_t rc = ORV_E_CONV_NO_CONVERTER;
    if (haveId) rc = uniconv_HandleGet(id, &codec->h);
    if (rc != ORV_OK && !haveId && spec.size() <= 31) {
        // A conversion table of the data tree, named directly.
        std::u16string table(spec.begin(), spec.end());
        I18nRequest req;
        i18nuni_RequestSetDefaults(&req);
        codec->h = nullptr;
        int32_t rt = uniconv_HandleGetU(-2, &req, nullptr, U(table), &codec->h);
        if (rt == ORV_OK) rc = rt;
    }
    if (rc != ORV_OK) {
        error = "unknown or unsupported character set '" + spec + "' (status " + std::to_string(rc) + ")";
        return nullptr;
    }
    // Stop at the first unconvertible character unless substituting.
    uniconv_SetProperties(codec->h, substitute ? 0 : 1);
    return codec;
}

std::string Bytes(const uint8_t* p, size_t n) {
    std::string seq;
    for (size_t k = 0; k < n; ++k) seq += (k ? " " : "") + Hex(p[k], 2);
    return seq;
}

// Is there a zero character (zw zero bytes, aligned for UTF-16/32 input) at buf[pos]?
bool ZeroAt(const std::vector<uint8_t>& buf, size_t pos, size_t zw) {
    if (pos + zw > buf.size()) return false;
    for (size_t k = 0; k < zw; ++k)
        if (buf[pos + k] != 0) return false;
    return true;
}

// The input offset of units[index] within the decoded piece that began at `piece`.
size_t OffsetOf(Codec& from, const uint8_t* piece, size_t n, const std::u16string& units, size_t index) {
    if (auto* hc = dynamic_cast<HandleCodec*>(&from)) return hc->OffsetOfUnit(piece, n, index);
    std::u16string head = units.substr(0, index);
    if (auto* uc = dynamic_cast<UnitCodec*>(&from)) {
        if (uc->width == 2) return 2 * head.size();
        size_t pairs = 0;
        for (size_t k = 0; k + 1 < head.size(); ++k)
            if (head[k] >= 0xD800 && head[k] <= 0xDBFF && head[k + 1] >= 0xDC00 && head[k + 1] <= 0xDFFF) ++pairs, ++k;
        return 4 * (head.size() - pairs);
    }
    return Utf16ToUtf8(head).size();
}

// Converts one input; returns the exit status.
int ConvertStream(Input& in, Codec& from, Codec& to, bool substitute, FILE* out) {
    std::vector<uint8_t> buf;
    uint64_t base = 0;  // input offset of buf[0]
    bool eof = false;
    std::u16string units;
    std::string bytes;
    const size_t zw = from.ZeroWidth();
    while (!eof) {
        size_t old = buf.size();
        buf.resize(old + kChunk);
        size_t got = std::fread(buf.data() + old, 1, kChunk, in.fp);
        buf.resize(old + got);
        if (got == 0) {
            if (std::ferror(in.fp)) return Fail(kExitBadInput, kSub, in.name + ": read error");
            eof = true;
        }
        size_t pos = 0;
        while (pos < buf.size()) {
            if (ZeroAt(buf, pos, zw)) {  // zeros end the library's strings: framed by hand
                bytes.clear();
                to.Zero(bytes);
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                pos += zw;
                continue;
            }
            size_t end = pos + zw;
            while (end < buf.size() && !ZeroAt(buf, end, zw)) end += zw;
            end = std::min(end, buf.size());
            const bool complete = eof || end < buf.size();
            units.clear();
            size_t used = 0;
            Outcome o = from.Decode(buf.data() + pos, end - pos, complete, units, used);
            // Encode what was decoded before reporting a problem of the decoder.
            bytes.clear();
            size_t encUsed = 0;
            Outcome e = to.Encode(units, bytes, encUsed);
            std::fwrite(bytes.data(), 1, bytes.size(), out);
            if (e != Outcome::kDone) {
                char16_t c = units[encUsed];
                uint32_t cp = c;
                if (c >= 0xD800 && c <= 0xDBFF && encUsed + 1 < units.size() && units[encUsed + 1] >= 0xDC00 &&
                    units[encUsed + 1] <= 0xDFFF)
                    cp = 0x10000 + ((c - 0xD800u) << 10) + (units[encUsed + 1] - 0xDC00u);
                size_t at = OffsetOf(from, buf.data() + pos, end - pos, units, encUsed);
                return Fail(kExitBadInput, kSub,
                            in.name + ": byte offset " + std::to_string(base + pos + at) + ": U+" + Hex(cp, 4) +
                                " cannot be represented in the target character set");
            }
            if (o != Outcome::kDone) {
                size_t at = pos + used;
                return Fail(kExitBadInput, kSub,
                            in.name + ": byte offset " + std::to_string(base + at) + ": " +
                                (o == Outcome::kMalformed ? "malformed input" : "unconvertible input") + " (bytes " +
                                Bytes(buf.data() + at, std::min<size_t>(4, buf.size() - at)) + ")");
            }
            pos += used;
            if (pos < end) break;  // an incomplete character waits for the next chunk
        }
        buf.erase(buf.begin(), buf.begin() + long(pos));
        base += pos;
        if (eof && !buf.empty()) {
            if (substitute) {
                bytes.clear();
                to.Substitute(bytes);
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                break;
            }
            return Fail(kExitBadInput, kSub,
                        in.name + ": byte offset " + std::to_string(base) +
                            ": incomplete character at the end of the input (bytes " +
                            Bytes(buf.data(), std::min<size_t>(4, buf.size())) + ")");
        }
    }
    return kExitOk;
}

int List() {
    // Every identifier that a record or a table name may serve; shown when a handle opens.
    std::vector<int32_t> ids = {-4, 0, 1};
    for (int32_t i = 2; i <= 55; ++i) ids.push_back(i);
    for (int32_t i : {37, 273, 277, 278, 280, 284, 285, 290, 297, 300, 420, 424, 437, 500, 737, 775, 819, 833, 834, 835,
                      836, 837, 850, 852, 855, 856, 857, 858, 860, 861, 862, 863, 864, 865, 866, 869, 870, 871, 874,
                      875, 921, 923, 930, 932, 933, 935, 936, 937, 939, 949, 950, 954, 1006, 1026, 1027, 1047, 3000,
                      3001, 3002, 3003, 4396, 5026, 5035})
        ids.push_back(i);
    for (int32_t i = 1140; i <= 1149; ++i) ids.push_back(i);
    for (int32_t i = 1250; i <= 1258; ++i) ids.push_back(i);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::printf("%-8s %-20s %s\n", "id", "name", "kind");
    static const char* const kinds[] = {"?", "single-byte", "double-byte", "multibyte", "UTF-8", "host mixed"};
    for (int32_t id : ids) {
        UniconvHandle* h = nullptr;
        if (uniconv_HandleGet(id, &h) != ORV_OK) continue;
        int32_t type = 0;
        uniconv_GetEncodingType(h, &type);
        uniconv_HandleFree(h);
        // A registered name that leads back to this identifier, else a common alias.
        char name[40] = "";
        int32_t back = 0, cls = 0;
        if (unicset_GetNameFromId(id, name, sizeof name) != ORV_OK || unicset_GetIdFromName(name, &back, &cls) != ORV_OK ||
            back != id) {
            std::snprintf(name, sizeof name, "-");
            for (const auto& a : kAliases)
                if (a.id == id) {
                    std::snprintf(name, sizeof name, "%s", a.name);
                    break;
                }
        }
        std::printf("%-8d %-20s %s\n", id, name, type >= 1 && type <= 5 ? kinds[type] : "table");
    }
    std::printf("%-8s %-20s %s\n", "-", "utf-8", "UTF-8");
    std::printf("%-8s %-20s %s\n", "-", "utf-16le/utf-16be", "UTF-16");
    std::printf("%-8s %-20s %s\n", "-", "utf-32le/utf-32be", "UTF-32");
    return kExitOk;
}

}  // namespace

int Convert(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    std::string from, to;
    bool substitute = false, list = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "-f" || a == "-t") && i + 1 < argc) {
            (a == "-f" ? from : to) = argv[++i];
        } else if (a.rfind("--from-code=", 0) == 0) {
            from = a.substr(12);
        } else if (a.rfind("--to-code=", 0) == 0) {
            to = a.substr(10);
        } else if (a == "-c") {
            substitute = true;
        } else if (a == "-l" || a == "--list") {
            list = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "orvunic convert: unknown option '%s'\n%s", a.c_str(), kHelp);
            return kExitUsage;
        } else {
            files.push_back(a);
        }
    }
    if (list) return List();
    if (from.empty() || to.empty()) {
        std::fprintf(stderr, "orvunic convert: both -f FROM and -t TO are needed\n%s", kHelp);
        return kExitUsage;
    }
    std::string error;
    auto src = OpenCodec(from, substitute, error);
    if (!src) return Fail(kExitUsage, kSub, error);
    auto dst = OpenCodec(to, substitute, error);
    if (!dst) return Fail(kExitUsage, kSub, error);
    if (files.empty()) files.push_back("-");
    int status = kExitOk;
    for (const auto& f : files) {
        Input in;
        if (!OpenInput(f, in, kSub)) return kExitBadInput;
        int rc = ConvertStream(in, *src, *dst, substitute, stdout);
        CloseInput(in);
        if (rc != kExitOk) {
            status = rc;
            break;
        }
    }
    std::fflush(stdout);
    return status;
}

}  // namespace cli
