// orvunic convert: text from one character set to another through UTF-16, streamed in bounded
// memory. Three pieces: the formats (a codec per kind of character set), the streaming loop, and
// the report of the first problem met.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "cli.h"

namespace cli {
namespace {

const char kHelp[] =
    "usage: orvunic convert -f FROM -t TO [-c] [-o OUTPUT] [FILE...]\n"
    "       orvunic convert -l\n"
    "\n"
    "Converts each FILE (or standard input) from FROM to TO and writes the result to standard\n"
    "output, or to OUTPUT. FROM and TO are registered names (shift_jis, euc-jp, cp1252, ibm037,\n"
    "windows-1251, iso-8859-1, ...), numeric character set identifiers, conversion table names\n"
    "(sjis, koi8, ...), or utf-8, utf-16, utf-16le, utf-16be, utf-32, utf-32le, utf-32be.\n"
    "Read as utf-16 or utf-32, a leading byte-order mark chooses the byte order and is dropped;\n"
    "without one the input is big-endian. Written as utf-16 or utf-32, the output is big-endian.\n"
    "\n"
    "  -f, --from-code FROM  the character set of the input\n"
    "  -t, --to-code TO      the character set of the output\n"
    "  -c                    substitute unconvertible characters and replace malformed input\n"
    "                        instead of stopping\n"
    "  -o, --output OUTPUT   write to OUTPUT; it appears only complete, when the conversion\n"
    "                        succeeded\n"
    "  -l, --list            list the character sets that the data tree supports\n"
    "\n"
    "Without -c, conversion stops at the first unconvertible or malformed input and reports its\n"
    "byte offset; the exit status is then 1.\n";

const char* const kSub = "convert";

// Bytes read at a time: large enough that the per-call costs vanish, small enough to stay in cache.
constexpr size_t kChunk = 1 << 18;

bool IsHigh(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// ==== formats: the UTF-16 side of each character set ===========================================

enum class Outcome { kDone, kUnconvertible, kMalformed };

struct Codec {
    bool substitute = false;
    virtual ~Codec() = default;
    // Called at the start of each input: a codec may take a byte-order mark (returns its length).
    virtual size_t Start(const uint8_t*, size_t) { return 0; }
    // Decodes in[0..n) (no zero characters; in[n] is writable scratch) and appends the units to
    // out. consumed receives the bytes used; at a problem the result names it and consumed points
    // at the bad byte. Unless eof, a character that the end of the piece may cut is left over.
    virtual Outcome Decode(uint8_t* in, size_t n, bool eof, std::u16string& out, size_t& consumed) = 0;
    // Encodes in (no zero units) and appends to out; at a problem consumed is the bad unit.
    virtual Outcome Encode(const std::u16string& in, std::string& out, size_t& consumed) = 0;
    // The length of the decodable piece in[0..n): codecs with a shift state cut it where decoding
    // may restart.
    virtual size_t Cut(const uint8_t*, size_t n, bool) { return n; }
    virtual size_t ZeroWidth() const { return 1; }                // bytes of a U+0000 in the input
    virtual void Zero(std::string& out) { out.push_back('\0'); }  // a U+0000 in the output
    virtual void Substitute(std::string& out) { out.push_back('?'); }
    // Appends what an encoder held back at the end of the last piece (before a zero, at the end).
    virtual void Flush(std::string&) {}
    // The input offset within in[0..n) of the byte that decoded to unit `index` of units.
    virtual size_t OffsetOfUnit(uint8_t* in, size_t n, const std::u16string& units, size_t index) = 0;
};

// A library conversion handle: decoding through fromS, encoding through toS.
struct HandleCodec : Codec {
    UniconvHandle* h = nullptr;
    bool hostMixed = false;
    // Host mixed streams: the shift state where the last piece was cut. Every decoding call starts
    // in single-byte mode, so a piece cut inside a double-byte run is resumed after a shift-out
    // written just before it (the byte before a piece is always free scratch).
    bool inDouble = false;
    bool pieceStart = false;  // the shift state where the last decoded piece began
    std::vector<unichar> ubuf = std::vector<unichar>(kChunk + 8);
    // Host mixed output: each encoding call closes its double-byte run with a shift-in. The last
    // one is held back, so that a run that goes on in the next piece is not shifted in and out.
    bool pendingShiftIn = false;
    std::vector<uint8_t> bbuf = std::vector<uint8_t>(1 << 16);

    ~HandleCodec() override {
        if (h) uniconv_HandleFree(h);
    }

    size_t Start(const uint8_t*, size_t) override {
        inDouble = false;
        return 0;
    }

    // Host mixed: the end of the last shift in in[0..n) decides. After a shift-in (or with no
    // shift since a single-byte start) any cut is good; inside a double-byte run, cut on a pair.
    size_t Cut(const uint8_t* in, size_t n, bool eof) override {
        if (!hostMixed || eof) return n;
        size_t k = n;
        while (k > 0 && in[k - 1] != 0x0E && in[k - 1] != 0x0F) --k;
        bool dbl = k > 0 ? in[k - 1] == 0x0E : inDouble;
        return dbl ? k + (n - k) / 2 * 2 : n;
    }

    // The shift state at the end of in[0..n), starting from `start`.
    static bool ShiftStateAfter(const uint8_t* in, size_t n, bool start) {
        for (size_t k = n; k > 0; --k)
            if (in[k - 1] == 0x0E || in[k - 1] == 0x0F) return in[k - 1] == 0x0E;
        return start;
    }

    int32_t FromS(uint8_t* in, size_t n, bool dbl, size_t pos, int32_t room, size_t& stopAt, int32_t& written) {
        // The piece ends where the caller cut it: a zero there ends the library's string.
        uint8_t saved = in[n];
        in[n] = 0;
        uint8_t* from = in + pos;
        uint8_t before = 0;
        if (dbl) {
            before = from[-1];
            *--from = 0x0E;
        }
        const uint8_t* stop = from;
        written = 0;
        int32_t rc = uniconv_unistreamFromS(h, ubuf.data(), room, from, &stop, &written);
        if (dbl) {
            *from++ = before;
            if (stop < from) stop = from;
        }
        in[n] = saved;
        stopAt = size_t(stop - in);
        return rc;
    }

    Outcome Decode(uint8_t* in, size_t n, bool eof, std::u16string& out, size_t& consumed) override {
        // A host mixed piece decodes in one call (each byte gives at most one unit), so that no
        // call starts inside a double-byte run except by the shift-out written before it.
        if (ubuf.size() < n + 8) ubuf.resize(n + 8);
        const bool start = pieceStart = inDouble;
        // The shift state at a position, found from the last one asked (positions only grow).
        size_t known = 0;
        bool knownState = start;
        auto stateAt = [&](size_t p) {
            knownState = ShiftStateAfter(in + known, p - known, knownState);
            known = p;
            return knownState;
        };
        size_t pos = 0;
        Outcome result = Outcome::kDone;
        while (pos < n) {
            bool dbl = hostMixed && stateAt(pos);
            size_t stop = pos;
            int32_t written = 0;
            int32_t rc = FromS(in, n, dbl, pos, int32_t(std::min<size_t>(ubuf.size(), INT32_MAX)), stop, written);
            out.append(reinterpret_cast<const char16_t*>(ubuf.data()), size_t(std::max(written - 1, 0)));
            pos = stop;
            if (rc == ORV_OK) break;
            if (rc == ORV_E_CONV_TOO_SMALL ||
                (substitute && (rc == ORV_E_CONV_SUBSTITUTED || rc == ORV_E_CONV_TOO_SMALL_UNCONV)))
                continue;
            if (rc == ORV_E_CONV_MALFORMED) {
                if (!eof && n - pos < 4) break;  // a character cut by the piece's end
                if (substitute) {
                    // A bad pair inside a double-byte run is skipped as a whole.
                    out.push_back(u'\uFFFD');
                    pos += hostMixed && stateAt(pos) && n - pos >= 2 ? 2 : 1;
                    continue;
                }
            }
            result = rc == ORV_E_CONV_MALFORMED ? Outcome::kMalformed : Outcome::kUnconvertible;
            break;
        }
        consumed = pos;
        if (hostMixed) inDouble = stateAt(pos);
        return result;
    }

    Outcome Encode(const std::u16string& in, std::string& out, size_t& consumed) override {
        size_t pos = 0;
        bool first = true;
        while (pos < in.size()) {
            const unichar* base = U(in) + pos;
            const unichar* stop = base;
            size_t at = out.size();
            int32_t written = 0, rc;
            if (first) {
                // Straight into the output, with room for the worst expansion of the piece.
                size_t room = std::min<size_t>(4 * in.size() + 8, INT32_MAX);
                out.resize(at + room);
                rc = uniconv_unistreamToS(h, reinterpret_cast<uint8_t*>(out.data() + at), int32_t(room), base, &stop,
                                          &written);
                out.resize(at + size_t(std::max(written - 1, 0)));
                first = false;
            } else {
                // After a stop: through a fixed buffer, so that each call costs what it converts.
                rc = uniconv_unistreamToS(h, bbuf.data(), int32_t(bbuf.size()), base, &stop, &written);
                out.append(reinterpret_cast<const char*>(bbuf.data()), size_t(std::max(written - 1, 0)));
            }
            if (hostMixed) JoinShifts(out, at);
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

    // out[at..] is new host mixed output: a held shift-in followed by a shift-out is dropped.
    void JoinShifts(std::string& out, size_t at) {
        if (out.size() == at) return;
        if (pendingShiftIn) {
            if (out[at] == 0x0E)
                out.erase(at, 1);
            else
                out.insert(out.begin() + long(at), char(0x0F));
            pendingShiftIn = false;
        }
        if (out.size() > at && out.back() == 0x0F) {
            out.pop_back();
            pendingShiftIn = true;
        }
    }

    void Flush(std::string& out) override {
        if (pendingShiftIn) out.push_back(char(0x0F));
        pendingShiftIn = false;
    }

    size_t OffsetOfUnit(uint8_t* in, size_t n, const std::u16string&, size_t index) override {
        // Decode again with room for exactly `index` units: decoding stops at the wanted byte.
        if (ubuf.size() < index + 1) ubuf.resize(index + 1);
        size_t stop = 0;
        int32_t written = 0;
        FromS(in, n, hostMixed && pieceStart, 0, int32_t(index + 1), stop, written);
        return stop;
    }
};

// UTF-8 through the library's transform; malformed and overlong input is bad input.
struct Utf8Codec : Codec {
    // Length of the UTF-8 sequence that a lead byte starts (1 for bytes that start none).
    static size_t SequenceLength(uint8_t lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

    // Room for the calls after a bad byte: each such call costs what it decodes, not what is left.
    std::vector<unichar> scratch = std::vector<unichar>(1 << 16);

    // Decodes in[0..n) onto out: the unit count, or a negative transform result with out
    // unchanged and bad at the first bad byte. Short runs go through the scratch buffer.
    int32_t DecodeRun(const uint8_t* in, size_t n, std::u16string& out, size_t& bad) {
        const uint8_t* stop = in;
        int32_t rc;
        if (n < scratch.size()) {
            rc = uniutf8_unistrNFromUTF8(scratch.data(), int32_t(n + 1), in, int32_t(n), &stop);
            if (rc > 0) out.append(reinterpret_cast<const char16_t*>(scratch.data()), size_t(rc));
        } else {
            size_t base = out.size();
            out.resize(base + n + 1);
            rc = uniutf8_unistrNFromUTF8(reinterpret_cast<unichar*>(out.data() + base), int32_t(n + 1), in,
                                         int32_t(n), &stop);
            out.resize(rc >= 0 ? base + size_t(rc) : base);
        }
        bad = size_t(stop - in);
        return rc;
    }

    Outcome Decode(uint8_t* in, size_t n, bool eof, std::u16string& out, size_t& consumed) override {
        size_t end = n;
        if (!eof) {
            // Leave a sequence that the piece's end cuts for the next piece.
            size_t back = 0;
            while (back < 3 && back < end && (in[end - 1 - back] & 0xC0) == 0x80) ++back;
            if (back < end) {
                uint8_t lead = in[end - 1 - back];
                if (lead >= 0xC0 && SequenceLength(lead) > back + 1) end -= back + 1;
            }
        }
        // Well-formed runs go in one call each; each bad byte is replaced or reported. The
        // transform stops at a malformed byte, so every byte is decoded at most twice and the
        // work stays linear however many bytes are bad.
        size_t pos = 0;
        bool failed = false;
        auto badByte = [&] {
            failed = !substitute;
            if (failed) return false;
            out.push_back(u'\uFFFD');
            ++pos;
            return true;
        };
        bool windowed = false;  // after the first bad byte, runs of at most the scratch buffer
        while (pos < end && !failed) {
            size_t len = std::min<size_t>(end - pos, windowed ? scratch.size() - 1 : INT32_MAX / 2);
            size_t bad = 0, ignored = 0;
            int32_t rc = DecodeRun(in + pos, len, out, bad);
            if (rc >= 0) {
                pos += len;
                continue;
            }
            windowed = true;
            if (rc == -1) {
                if (DecodeRun(in + pos, bad, out, ignored) >= 0) {
                    pos += bad;
                    if (!badByte()) break;
                    continue;
                }
                len = bad;  // the head before the malformed byte holds an overlong form
            }
            // in[pos .. pos+len) holds overlong forms and nothing malformed: one character at
            // a time, each overlong form a bad byte.
            for (size_t stop = pos + len; pos < stop;) {
                size_t l = std::min(SequenceLength(in[pos]), stop - pos);
                unichar one[4];
                const uint8_t* s1 = nullptr;
                int32_t r = uniutf8_unistrNFromUTF8(one, 4, in + pos, int32_t(l), &s1);
                if (r >= 0) {
                    out.append(reinterpret_cast<const char16_t*>(one), size_t(r));
                    pos += l;
                } else if (!badByte()) {
                    break;
                }
            }
        }
        if (failed) {
            consumed = pos;
            return Outcome::kMalformed;
        }
        consumed = end;
        return Outcome::kDone;
    }

    Outcome Encode(const std::u16string& in, std::string& out, size_t& consumed) override {
        size_t pos = 0;
        while (pos < in.size()) {
            // The longest stretch that the transform takes as it is: no U+FFFE/U+FFFF, and
            // surrogates only in pairs.
            size_t stop = pos;
            while (stop < in.size()) {
                char16_t c = in[stop];
                if (c < 0xD800) {
                    ++stop;
                } else if (IsHigh(c) && stop + 1 < in.size() && IsLow(in[stop + 1])) {
                    stop += 2;
                } else if (c >= 0xE000 && c < 0xFFFE) {
                    ++stop;
                } else {
                    break;
                }
            }
            AppendUtf8(in, pos, stop, out);
            pos = stop;
            if (pos == in.size()) break;
            char16_t c = in[pos];
            if (c >= 0xFFFE) {
                // U+FFFE/U+FFFF have no UTF-8 form in the library; written by the standard layout.
                out.push_back(char(0xEF));
                out.push_back(char(0xBF));
                out.push_back(char(c == 0xFFFE ? 0xBE : 0xBF));
            } else if (!substitute) {  // a surrogate outside a pair has no UTF-8 form
                consumed = pos;
                return Outcome::kUnconvertible;
            } else {
                out.append("\xEF\xBF\xBD");
            }
            ++pos;
        }
        consumed = in.size();
        return Outcome::kDone;
    }

    static void AppendUtf8(const std::u16string& in, size_t from, size_t to, std::string& out) {
        while (from < to) {
            // Pieces end before a zero unit the encoder would stop at: there is none (no zeros).
            size_t take = std::min<size_t>(to - from, INT32_MAX / 4);
            if (take < to - from && IsHigh(in[from + take - 1])) --take;
            size_t at = out.size();
            out.resize(at + 3 * take + 1);
            const unichar* stop = nullptr;
            // The encoder reads to a zero unit: give it a terminated copy only when the stretch
            // ends before the string does.
            int32_t rc;
            if (from + take == in.size()) {
                rc = uniutf8_unistrToUTF8(reinterpret_cast<uint8_t*>(out.data() + at), int32_t(3 * take + 1),
                                          U(in) + from, &stop);
            } else {
                rc = uniutf8_unistrNToUTF8(reinterpret_cast<uint8_t*>(out.data() + at), int32_t(3 * take + 1),
                                           U(in) + from, uint32_t(CountChars(in, from, from + take)), &stop);
            }
            out.resize(at + size_t(rc > 0 ? rc : 0));
            from += take;
        }
    }

    static size_t CountChars(const std::u16string& in, size_t from, size_t to) {
        size_t chars = 0;
        for (size_t i = from; i < to; ++i, ++chars)
            if (IsHigh(in[i]) && i + 1 < to && IsLow(in[i + 1])) ++i;
        return chars;
    }

    size_t OffsetOfUnit(uint8_t*, size_t, const std::u16string& units, size_t index) override {
        std::string head;
        AppendUtf8(units, 0, index, head);
        return head.size();
    }
};

// UTF-16 and UTF-32 framing in either byte order; the unmarked names read a byte-order mark.
struct UnitCodec : Codec {
    int width;  // 2 or 4 bytes
    bool bigEndian;
    bool marked;  // utf-16 / utf-32: the order comes from a byte-order mark when there is one
    UnitCodec(int w, bool be, bool m) : width(w), bigEndian(be), marked(m) {}
    size_t ZeroWidth() const override { return size_t(width); }
    void Zero(std::string& out) override { out.append(size_t(width), '\0'); }

    size_t Start(const uint8_t* in, size_t n) override {
        if (!marked) return 0;
        bigEndian = true;  // without a mark
        const size_t w = size_t(width);
        if (n < w) return 0;
        uint32_t be = 0, le = 0;
        for (size_t i = 0; i < w; ++i) {
            be = (be << 8) | in[i];
            le |= uint32_t(in[i]) << (8 * i);
        }
        if (be == 0xFEFF) return w;
        if (le == 0xFEFF) {
            bigEndian = false;
            return w;
        }
        return 0;
    }

    uint32_t Read(const uint8_t* p) const {
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) v = bigEndian ? (v << 8) | p[i] : v | (uint32_t(p[i]) << (8 * i));
        return v;
    }
    void Write(std::string& out, uint32_t v) const {
        for (int i = 0; i < width; ++i) out.push_back(char(bigEndian ? (v >> (8 * (width - 1 - i))) : (v >> (8 * i))));
    }

    Outcome Decode(uint8_t* in, size_t n, bool eof, std::u16string& out, size_t& consumed) override {
        size_t pos = 0;
        for (; pos + size_t(width) <= n; pos += size_t(width)) {
            uint32_t v = Read(in + pos);
            if (width == 2) {
                // A high surrogate at the piece's end waits for its partner.
                if (!eof && pos + 2 >= n && IsHigh(v)) break;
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
            if (width == 4 && IsHigh(v) && i + 1 < in.size() && IsLow(in[i + 1])) {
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

    size_t OffsetOfUnit(uint8_t*, size_t, const std::u16string& units, size_t index) override {
        if (width == 2) return 2 * index;
        size_t pairs = 0;
        for (size_t k = 0; k + 1 < index; ++k)
            if (IsHigh(units[k]) && IsLow(units[k + 1])) ++pairs, ++k;
        return 4 * (index - pairs);
    }
};

// Common names that the registered name table does not hold.
const struct Alias {
    const char* name;
    int32_t id;
} kAliases[] = {{"gb18030", 48},     {"gbk", 936},         {"big5", 950},        {"big5-hkscs", 47},
                {"big5hkscs", 47},   {"euc-kr", 36},       {"euc-tw", 9},        {"euc-cn", 10},
                {"eucjp", 7},        {"sjis", 6},          {"ms932", 932},       {"koi8-r", 32},
                {"tis-620", 33},     {"latin1", 1},        {"us-ascii", 0},      {"ascii", 0},
                {"iso-8859-2", 12},  {"iso-8859-3", 19},   {"iso-8859-4", 20},   {"iso-8859-5", 13},
                {"iso-8859-6", 14},  {"iso-8859-7", 15},   {"iso-8859-8", 16},   {"iso-8859-9", 17},
                {"iso-8859-10", 18}, {"iso-8859-13", 42},  {"iso-8859-14", 43},  {"iso-8859-15", 21},
                {"iso-8859-11", 51}, {"kz-1048", 54}};

// The name forms accepted for FROM and TO.
std::unique_ptr<Codec> OpenCodec(const std::string& spec, bool substitute, std::string& error) {
    std::string lower;
    for (char c : spec) lower.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    const struct Unit {
        const char* name;
        int width;
        bool be, marked;
    } units[] = {{"utf-16le", 2, false, false}, {"utf-16be", 2, true, false}, {"utf-16", 2, true, true},
                 {"utf-32le", 4, false, false}, {"utf-32be", 4, true, false}, {"utf-32", 4, true, true},
                 {"ucs-2le", 2, false, false},  {"ucs-2be", 2, true, false},  {"iso-10646-ucs-2", 2, true, false}};
    for (const auto& u : units)
        if (lower == u.name) {
            auto c = std::make_unique<UnitCodec>(u.width, u.be, u.marked);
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
        std::string problem = DataTreeProblem();
        if (!problem.empty()) error += ": " + problem;
        return nullptr;
    }
    int32_t type = 0;
    uniconv_GetEncodingType(codec->h, &type);
    codec->hostMixed = type == 5;
    // Stop at the first unconvertible character unless substituting.
    uniconv_SetProperties(codec->h, substitute ? 0 : 1);
    return codec;
}

// ==== the report of a problem ===================================================================

std::string Bytes(const uint8_t* p, size_t n) {
    std::string seq;
    for (size_t k = 0; k < n; ++k) seq += (k ? " " : "") + Hex(p[k], 2);
    return seq;
}

// The code point at units[i] (a pair counts as one).
uint32_t CodePointAt(const std::u16string& units, size_t i) {
    char16_t c = units[i];
    if (IsHigh(c) && i + 1 < units.size() && IsLow(units[i + 1]))
        return 0x10000 + ((c - 0xD800u) << 10) + (units[i + 1] - 0xDC00u);
    return c;
}

int ReportUnencodable(const Input& in, uint64_t offset, uint32_t cp) {
    return Fail(kExitBadInput, kSub,
                in.name + ": byte offset " + std::to_string(offset) + ": U+" + Hex(cp, 4) +
                    " cannot be represented in the target character set");
}

int ReportUndecodable(const Input& in, uint64_t offset, Outcome o, const uint8_t* at, size_t avail) {
    return Fail(kExitBadInput, kSub,
                in.name + ": byte offset " + std::to_string(offset) + ": " +
                    (o == Outcome::kMalformed ? "malformed input" : "unconvertible input") + " (bytes " +
                    Bytes(at, std::min<size_t>(4, avail)) + ")");
}

int ReportIncomplete(const Input& in, uint64_t offset, const uint8_t* at, size_t avail) {
    return Fail(kExitBadInput, kSub,
                in.name + ": byte offset " + std::to_string(offset) +
                    ": incomplete character at the end of the input (bytes " + Bytes(at, std::min<size_t>(4, avail)) +
                    ")");
}

// ==== the streaming loop =========================================================================

// Reusable buffers of one conversion: the input window and the two sides of each piece.
struct Pipe {
    // buf[0] is free scratch before the data (a host mixed piece may need a shift-out there),
    // the data is buf[1 .. 1+len), and one more byte after it is scratch for a terminator.
    std::vector<uint8_t> buf = std::vector<uint8_t>(kChunk + 16);
    size_t len = 0;
    std::u16string units;
    std::string bytes;
};

// The end of the zero-free run that starts at data[pos] (zeros aligned to width zw).
size_t RunEnd(const uint8_t* data, size_t pos, size_t n, size_t zw) {
    if (zw == 1) {
        const void* z = std::memchr(data + pos, 0, n - pos);
        return z ? size_t(static_cast<const uint8_t*>(z) - data) : n;
    }
    for (; pos + zw <= n; pos += zw) {
        bool zero = true;
        for (size_t k = 0; k < zw && zero; ++k) zero = data[pos + k] == 0;
        if (zero) return pos;
    }
    return n;
}

// Converts one input onto out; returns the exit status.
int ConvertStream(Input& in, Codec& from, Codec& to, bool substitute, Output& out, Pipe& pipe) {
    uint8_t* const data = pipe.buf.data() + 1;
    uint64_t base = 0;  // input offset of data[0]
    pipe.len = 0;
    bool eof = false, started = false;
    const size_t zw = from.ZeroWidth();
    while (!eof) {
        // Fill the window; what the last round left over has been moved to its start.
        while (pipe.len < kChunk && !eof) {
            size_t got = std::fread(data + pipe.len, 1, kChunk - pipe.len, in.fp);
            pipe.len += got;
            if (got == 0) {
                if (std::ferror(in.fp)) return Fail(kExitBadInput, kSub, in.name + ": read error");
                eof = true;
            }
        }
        size_t pos = 0;
        if (!started && (pipe.len >= 4 || eof)) {
            started = true;
            pos = from.Start(data, pipe.len);
        }
        const size_t n = pipe.len;
        pipe.bytes.clear();
        while (pos < n) {
            size_t end = RunEnd(data, pos, n, zw);
            if (end == pos && pos + zw <= n) {  // zeros end the library's strings: framed by hand
                to.Flush(pipe.bytes);
                to.Zero(pipe.bytes);
                pos += zw;
                continue;
            }
            const bool complete = eof || end < n;
            size_t cut = pos + from.Cut(data + pos, end - pos, complete);
            pipe.units.clear();
            size_t used = 0;
            Outcome o = from.Decode(data + pos, cut - pos, complete && cut == end, pipe.units, used);
            // Encode what was decoded before reporting a problem of the decoder.
            size_t encUsed = 0;
            Outcome e = to.Encode(pipe.units, pipe.bytes, encUsed);
            if (e != Outcome::kDone || o != Outcome::kDone) {
                to.Flush(pipe.bytes);
                Write(out, pipe.bytes);
                if (e != Outcome::kDone)
                    return ReportUnencodable(in, base + pos + from.OffsetOfUnit(data + pos, cut - pos, pipe.units, encUsed),
                                             CodePointAt(pipe.units, encUsed));
                return ReportUndecodable(in, base + pos + used, o, data + pos + used, n - pos - used);
            }
            pos += used;
            if (pos < end) break;  // an incomplete character waits for the next round
        }
        base += pos;
        pipe.len = n - pos;
        std::memmove(data, data + pos, pipe.len);
        if (eof) {
            if (pipe.len && !substitute) {
                to.Flush(pipe.bytes);
                Write(out, pipe.bytes);
                return ReportIncomplete(in, base, data, pipe.len);
            }
            to.Flush(pipe.bytes);
            if (pipe.len) to.Substitute(pipe.bytes);
        }
        if (!Write(out, pipe.bytes)) return kExitBadInput;  // reported when the output closes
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
    std::string problem = DataTreeProblem();
    if (!problem.empty()) Fail(kExitOk, kSub, "warning: " + problem + "; only the built-in character sets are listed");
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
    std::printf("%-8s %-20s %s\n", "-", "utf-16/le/be", "UTF-16");
    std::printf("%-8s %-20s %s\n", "-", "utf-32/le/be", "UTF-32");
    return kExitOk;
}

}  // namespace

int Convert(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    std::string from, to, output;
    bool substitute = false, list = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option's value follows it, or comes after '=' in the long forms.
        auto value = [&](const char* shortName, const char* longName, std::string& into) {
            std::string eq = std::string(longName) + "=";
            if ((a == shortName || a == longName) && i + 1 < argc) {
                into = argv[++i];
                return true;
            }
            if (a.rfind(eq, 0) == 0) {
                into = a.substr(eq.size());
                return true;
            }
            return false;
        };
        if (value("-f", "--from-code", from) || value("-t", "--to-code", to) || value("-o", "--output", output)) {
        } else if (a == "-c") {
            substitute = true;
        } else if (a == "-l" || a == "--list") {
            list = true;
        } else if (a.size() > 1 && a[0] == '-') {
            return UnknownOption(kSub, a, kHelp);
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
    Output out;
    if (!OpenOutput(output, out, kSub)) return kExitBadInput;
    Pipe pipe;
    int status = kExitOk;
    for (const auto& f : files) {
        Input in;
        if (!OpenInput(f, in, kSub)) {
            status = kExitBadInput;
            break;
        }
        status = ConvertStream(in, *src, *dst, substitute, out, pipe);
        CloseInput(in);
        if (status != kExitOk) break;
    }
    return CloseOutput(out, status, kSub);
}

}  // namespace cli
