// mkust: compiles a text list of collation weights into a sort table file (".ust").
// Input lines: "XXXX WWWWWWWW" (a UTF-16 unit and its 32-bit weight, hexadecimal); '#' starts a
// comment. Every high byte that has a weight gets one page running from its lowest to its highest
// listed low byte; the page index is consulted up to the highest such byte.
#include <stdio.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "orvunic.h"

namespace {

void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = uint8_t(v >> 24);
    out[at + 1] = uint8_t(v >> 16);
    out[at + 2] = uint8_t(v >> 8);
    out[at + 3] = uint8_t(v);
}

int Usage() {
    fprintf(stderr, "usage: mkust weights.txt out.ust\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    FILE* in = fopen(argv[1], "r");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    std::map<unsigned, uint32_t> weights;
    char line[512];
    int lineNo = 0;
    while (fgets(line, sizeof line, in)) {
        ++lineNo;
        char* hash = strchr(line, '#');
        if (hash) *hash = 0;
        unsigned code, weight;
        char extra;
        int n = sscanf(line, "%x %x %c", &code, &weight, &extra);
        if (n <= 0) continue;
        if (n != 2 || code > 0xFFFF) {
            fprintf(stderr, "%s:%d: expected a unit and a weight\n", argv[1], lineNo);
            return 1;
        }
        weights[code] = weight;
    }
    fclose(in);
    if (weights.empty()) {
        fprintf(stderr, "%s: no weights\n", argv[1]);
        return 1;
    }

    // Pages: first, last, weights (every word big-endian), placed one after the other.
    std::vector<uint32_t> index(256, 0xFFFFFFFFu);
    std::vector<uint32_t> data;
    int maxPage = 0;
    for (int h = 0; h < 256; ++h) {
        auto lo = weights.lower_bound(unsigned(h) << 8);
        if (lo == weights.end() || (lo->first >> 8) != unsigned(h)) continue;
        auto hi = weights.upper_bound((unsigned(h) << 8) | 0xFF);
        --hi;
        unsigned first = lo->first & 0xFF, last = hi->first & 0xFF;
        index[h] = uint32_t(data.size());
        data.push_back(first);
        data.push_back(last);
        for (unsigned l = first; l <= last; ++l) {
            auto it = weights.find((unsigned(h) << 8) | l);
            data.push_back(it == weights.end() ? 0 : it->second);
        }
        maxPage = h;
    }

    const uint32_t kDataOffset = 1152;
    std::vector<uint8_t> out(kDataOffset + data.size() * 4, 0);
    // Header in host order, then turned into file order by the library's own swap.
    uint8_t header[128] = {0};
    memcpy(header, "STBL", 4);
    uint16_t version = 1, mark = 0xFEFF;
    uint32_t count = uint32_t(weights.size()), pages = 0, end = kDataOffset + uint32_t(data.size() * 4);
    for (uint32_t v : index) pages += v != 0xFFFFFFFFu;
    memcpy(header + 4, &version, 2);
    memcpy(header + 6, &mark, 2);
    memcpy(header + 8, &count, 4);
    memcpy(header + 12, &pages, 4);
    snprintf(reinterpret_cast<char*>(header + 16), 64, "mkust");
    memcpy(header + 80, &kDataOffset, 4);
    memcpy(header + 84, &end, 4);
    header[88] = uint8_t(maxPage);
    uint16_t probe = 1;
    bool little = *reinterpret_cast<uint8_t*>(&probe) == 1;
    if (little) unisort_ByteSwapHeader(header);
    memcpy(out.data(), header, 128);
    for (int h = 0; h < 256; ++h) Put32(out, 128 + size_t(h) * 4, index[h]);
    for (size_t i = 0; i < data.size(); ++i) Put32(out, kDataOffset + i * 4, data[i]);

    FILE* f = fopen(argv[2], "wb");
    if (!f || fwrite(out.data(), 1, out.size(), f) != out.size() || fclose(f) != 0) {
        perror(argv[2]);
        return 1;
    }
    return 0;
}
