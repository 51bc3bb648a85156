// mkuct: compiles a plain mapping text into a conversion table file (.uct).
//
// Usage: mkuct INPUT.txt OUTPUT.uct
//
// Input format, one item a line; '#' starts a comment that runs to the end of the line:
//
//   Settings (any order, before or between mappings; each at most once):
//     name TEXT             free text stored in header bytes 16..79 (at most 64 bytes, no blanks)
//     encodingType N        header offset 96 (1 sbcs, 2 dbcs, 3 multibyte, 4 UTF-8, 5 host mixed)
//     expansionFactor N     header offset 104: most bytes one UTF-16 unit can become
//     substitute 0xHH       single-byte substitute (header byte 108)
//     substitute 0xHHLL     double-byte substitute: 108 gets HH, 109 gets LL
//     toSForm N             2 (default): ToS pool of 16-bit segments; 1: of 8-bit segments
//                           (the generic single-byte engines read form 1)
//     fromSForm N           2 (default) or 1, the same for the FromS pool
//
//   Mappings:
//     0xBYTES 0xUNICODE [fromS|toS]
//       BYTES is a code of the character set written with 2 hex digits (one byte) or 4 (two
//       bytes, lead byte first); UNICODE a UTF-16 unit 0x0001..0xFFFF. Without a flag the pair
//       maps both ways; "fromS" maps only BYTES -> UNICODE (decode only), "toS" only
//       UNICODE -> BYTES (encode only). A code decoded twice or a unit encoded twice is an error.
//       Code 0 and unit 0 cannot be mapped (a value 0 means "not mapped" in the table).
//
// Output: the header (magic "UTBL", mark FE FF, pool offsets and forms, the settings above),
// the FromS and ToS indexes (256 u32 each, by high byte) and the two pools; each present row is
// one segment {first, last, values} covering its first to last mapped low byte. Big-endian.
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "orvunic.h"

namespace {

struct Settings {
    std::string name;
    int32_t encodingType = 1;
    int32_t expansionFactor = 1;
    uint8_t sub0 = 0x1A, sub1 = 0;
    uint16_t toSForm = 2, fromSForm = 2;
};

[[noreturn]] void Fail(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "%s:%d: %s\n", file, line, what.c_str());
    std::exit(1);
}

bool ParseHex(const std::string& t, uint32_t* v, int* digits) {
    if (t.size() < 3 || t[0] != '0' || (t[1] != 'x' && t[1] != 'X')) return false;
    uint32_t r = 0;
    for (size_t i = 2; i < t.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
        r = r * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(t[i])) ? t[i] - '0'
                                                                             : (std::tolower(t[i]) - 'a' + 10));
        if (r > 0xFFFFFF) return false;
    }
    *v = r;
    *digits = int(t.size() - 2);
    return true;
}

// Builds a pool from code -> value maps: one segment per present row.
void BuildPool(const std::map<uint32_t, uint32_t>& m, uint16_t form, uint32_t index[256],
               std::vector<uint8_t>& pool) {
    for (int i = 0; i < 256; ++i) index[i] = 0xFFFFFFFFu;
    std::map<uint32_t, std::map<uint32_t, uint32_t>> rows;
    for (auto& [code, value] : m) rows[code >> 8][code & 0xFF] = value;
    for (auto& [row, cells] : rows) {
        uint32_t first = cells.begin()->first, last = cells.rbegin()->first;
        index[row] = uint32_t(pool.size());
        auto put = [&](uint32_t v) {
            if (form == 2) {
                pool.push_back(uint8_t(v >> 8));
                pool.push_back(uint8_t(v));
            } else {
                pool.push_back(uint8_t(v));
            }
        };
        put(first);
        put(last);
        for (uint32_t lo = first; lo <= last; ++lo) {
            auto it = cells.find(lo);
            put(it == cells.end() ? 0 : it->second);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkuct INPUT.txt OUTPUT.uct\n");
        return 2;
    }
    const char* inName = argv[1];
    FILE* in = std::fopen(inName, "r");
    if (!in) {
        std::perror(inName);
        return 1;
    }
    Settings s;
    std::map<uint32_t, uint32_t> fromS, toS;  // code -> unit, unit -> code
    std::map<std::string, bool> seen;
    char buf[4096];
    int lineNo = 0;
    while (std::fgets(buf, sizeof buf, in)) {
        ++lineNo;
        std::string line(buf);
        if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
        std::vector<std::string> tok;
        size_t p = 0;
        while (p < line.size()) {
            while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p]))) ++p;
            size_t q = p;
            while (q < line.size() && !std::isspace(static_cast<unsigned char>(line[q]))) ++q;
            if (q > p) tok.push_back(line.substr(p, q - p));
            p = q;
        }
        if (tok.empty()) continue;
        uint32_t a, b;
        int da, db;
        if (ParseHex(tok[0], &a, &da)) {
            if (tok.size() < 2 || tok.size() > 3 || !ParseHex(tok[1], &b, &db))
                Fail(inName, lineNo, "expected: 0xBYTES 0xUNICODE [fromS|toS]");
            if ((da != 2 && da != 4) || a == 0) Fail(inName, lineNo, "code must be 2 or 4 hex digits, not 0");
            if (b == 0 || b > 0xFFFF) Fail(inName, lineNo, "unicode must be 0x0001..0xFFFF");
            bool dec = true, enc = true;
            if (tok.size() == 3) {
                if (tok[2] == "fromS") enc = false;
                else if (tok[2] == "toS") dec = false;
                else Fail(inName, lineNo, "flag must be fromS or toS");
            }
            if (dec && !fromS.emplace(a, b).second) Fail(inName, lineNo, "code decoded twice");
            if (enc && !toS.emplace(b, a).second) Fail(inName, lineNo, "unit encoded twice");
            continue;
        }
        if (tok.size() != 2) Fail(inName, lineNo, "expected: setting value");
        if (seen[tok[0]]) Fail(inName, lineNo, "setting given twice");
        seen[tok[0]] = true;
        const std::string& k = tok[0];
        const std::string& v = tok[1];
        if (k == "name") {
            if (v.size() > 64) Fail(inName, lineNo, "name longer than 64 bytes");
            s.name = v;
        } else if (k == "encodingType") {
            s.encodingType = std::atoi(v.c_str());
        } else if (k == "expansionFactor") {
            s.expansionFactor = std::atoi(v.c_str());
        } else if (k == "substitute") {
            if (!ParseHex(v, &a, &da) || (da != 2 && da != 4)) Fail(inName, lineNo, "substitute: 0xHH or 0xHHLL");
            if (da == 2) {
                s.sub0 = uint8_t(a);
                s.sub1 = 0;
            } else {
                s.sub0 = uint8_t(a >> 8);
                s.sub1 = uint8_t(a);
            }
        } else if (k == "toSForm" || k == "fromSForm") {
            int f = std::atoi(v.c_str());
            if (f != 1 && f != 2) Fail(inName, lineNo, "form must be 1 or 2");
            (k == "toSForm" ? s.toSForm : s.fromSForm) = uint16_t(f);
        } else {
            Fail(inName, lineNo, "unknown setting " + k);
        }
    }
    std::fclose(in);
    if (s.toSForm == 1)
        for (auto& [unit, code] : toS)
            if (code > 0xFF) Fail(inName, lineNo, "toSForm 1 holds only one-byte codes");
    if (s.fromSForm == 1)
        for (auto& [code, unit] : fromS)
            if (unit > 0xFF) Fail(inName, lineNo, "fromSForm 1 holds only values up to 0xFF");

    uint32_t fromIndex[256], toIndex[256];
    std::vector<uint8_t> fromPool, toPool;
    BuildPool(fromS, s.fromSForm, fromIndex, fromPool);
    BuildPool(toS, s.toSForm, toIndex, toPool);
    // Pools may not be empty (the loader refuses a zero-size pool): pad with one unused segment.
    if (fromPool.empty()) fromPool = {0, 0, 0, 0, 0, 0};
    if (toPool.empty()) toPool = {0, 0, 0, 0, 0, 0};

    // Header in host order, then turned into file order by the library's own swap where the
    // host is little-endian; a big-endian host already holds it in file order.
    uint8_t header[128] = {};
    std::memcpy(header, "UTBL", 4);
    auto put16 = [&](int off, uint16_t v) { std::memcpy(header + off, &v, 2); };
    auto put32 = [&](int off, uint32_t v) { std::memcpy(header + off, &v, 4); };
    put16(4, 1);  // format version
    put16(6, 0xFEFF);
    put32(8, uint32_t(fromS.size()));
    put32(12, uint32_t(toS.size()));
    std::memcpy(header + 16, s.name.data(), s.name.size());
    uint32_t toOff = 2176 + uint32_t(fromPool.size());
    put32(80, 2176);
    put32(84, toOff);
    put32(88, toOff + uint32_t(toPool.size()));
    put16(92, s.fromSForm);
    put16(94, s.toSForm);
    put32(96, uint32_t(s.encodingType));
    put32(104, uint32_t(s.expansionFactor));
    header[108] = s.sub0;
    header[109] = s.sub1;
    if constexpr (std::endian::native == std::endian::little) uniconv_ByteSwapHeader(header);

    std::vector<uint8_t> out(header, header + 128);
    for (uint32_t v : fromIndex)
        for (int sh = 24; sh >= 0; sh -= 8) out.push_back(uint8_t(v >> sh));
    for (uint32_t v : toIndex)
        for (int sh = 24; sh >= 0; sh -= 8) out.push_back(uint8_t(v >> sh));
    out.insert(out.end(), fromPool.begin(), fromPool.end());
    out.insert(out.end(), toPool.begin(), toPool.end());

    FILE* o = std::fopen(argv[2], "wb");
    if (!o || std::fwrite(out.data(), 1, out.size(), o) != out.size() || std::fclose(o) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
