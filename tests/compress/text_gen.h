// Generated test text: runs of many scripts mixed the way real text mixes them, from a seed.
#pragma once

#include <cstdint>
#include <vector>

#include "orvunic.h"

namespace compresstest {

struct Rng {
    uint64_t s;
    uint32_t Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return uint32_t(s >> 33);
    }
    uint32_t Below(uint32_t n) { return Next() % n; }
};

// Script ranges: ASCII words, Latin-1, Latin Extended, Greek, Cyrillic, Armenian (straddles two
// blocks), Hebrew, Devanagari, Tibetan, Hiragana/Katakana, Hangul letters and syllables, CJK,
// private use (a window-only range), half-width forms, surrogates, controls, and any unit at all.
struct Range {
    uint32_t first, last;
};
inline const std::vector<Range>& Scripts() {
    static const std::vector<Range> r = {
        {0x61, 0x7A},     {0x20, 0x7E},     {0xC0, 0xFF},     {0x100, 0x17F},   {0x391, 0x3C9},
        {0x410, 0x44F},   {0x531, 0x587},   {0x5D0, 0x5EA},   {0x905, 0x939},   {0xF40, 0xFB0},
        {0x3041, 0x30FF}, {0x3131, 0x318E}, {0xAC00, 0xD7A3}, {0x4E00, 0x9FA5}, {0xE000, 0xEFFF},
        {0xFF61, 0xFF9F}, {0xD800, 0xDFFF}, {0x01, 0x1F},     {0x01, 0xFFFD},   {0xFF00, 0xFFFD},
    };
    return r;
}

// A text of about `len` units, avoiding the units in `banned` (0xFFFF for the compact form,
// 0xFFFE/0xFFFF for RCSU) and U+0000 unless allowZero.
inline std::vector<unichar> MakeText(uint32_t seed, uint32_t len, bool allowZero, bool allowFFFE) {
    Rng rng{seed * 0x9E3779B97F4A7C15ull + 1};
    std::vector<unichar> t;
    const auto& scripts = Scripts();
    while (t.size() < len) {
        const Range& r = scripts[rng.Below(uint32_t(scripts.size()))];
        uint32_t run = 1 + rng.Below(rng.Below(4) == 0 ? 40 : 8);
        for (uint32_t i = 0; i < run && t.size() < len; ++i) {
            uint32_t u = r.first + rng.Below(r.last - r.first + 1);
            if (u == 0 && !allowZero) u = 0x20;
            if (u == 0xFFFF || (u == 0xFFFE && !allowFFFE)) u = 0xFFFD;
            t.push_back(unichar(u));
            if (rng.Below(6) == 0) t.push_back(' ');
        }
    }
    t.resize(len);
    return t;
}

}  // namespace compresstest
