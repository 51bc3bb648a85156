// Test side of the localization file format: an independent writer of .lcu bytes from a list of
// keys and sections, header field readers, and a base fixture that checks for leaks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "counting_host.h"
#include "orvunic.h"
#include "unitext.h"

namespace lcu {

using Bytes = std::vector<unsigned char>;

// A string literal as a unistr (U() of unitext.h makes a temporary that must not be kept).
inline const unichar* L(const char16_t* s) { return reinterpret_cast<const unichar*>(s); }

inline void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}
inline uint16_t Get16(const Bytes& b, size_t at) { return uint16_t((b[at] << 8) | b[at + 1]); }
inline uint32_t Get32(const Bytes& b, size_t at) {
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}
inline void Append16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

struct Key {
    uint16_t section;  // 0: no section
    std::u16string name;
    std::u16string value;
};
struct Section {
    uint16_t number;
    std::u16string name;  // written in the order given (the file keeps them sorted by name)
};

// The layout that the library reads: header, entry blocks, section table, string area.
// Keys take slots 0, 1, ... in order; `holes` leaves that many free entries before the keys.
struct Layout {
    std::vector<Key> keys;
    std::vector<Section> sections;
    uint32_t holes = 0;
    uint16_t scanStart = 0;
};

inline Bytes Build(const Layout& l) {
    const uint32_t used = l.holes + uint32_t(l.keys.size());
    const uint32_t blocks = (used + 63) / 64;
    Bytes strings;
    std::vector<uint32_t> positions;
    for (const Key& k : l.keys) {
        positions.push_back(uint32_t(strings.size()));
        for (char16_t c : k.name) Append16(strings, c);
        Append16(strings, 0);
        for (char16_t c : k.value) Append16(strings, c);
        Append16(strings, 0);
    }
    Bytes table;
    for (const Section& s : l.sections) {
        Append16(table, s.number);
        Append16(table, uint16_t(s.name.size()));
        for (char16_t c : s.name) Append16(table, c);
        Append16(table, 0);
    }
    Bytes f(128, 0);
    std::copy_n("LOCF", 4, f.begin());
    Put16(f, 4, 1);
    f[6] = 0xFE;
    f[7] = 0xFF;
    Put16(f, 96, uint16_t(l.keys.size()));
    Put16(f, 98, uint16_t(blocks));
    const uint32_t blocksEnd = blocks * 768;
    const uint32_t sectionsEnd = blocksEnd + uint32_t(table.size());
    Put32(f, 100, blocksEnd);
    Put32(f, 104, sectionsEnd);
    Put32(f, 108, strings.empty() ? sectionsEnd : sectionsEnd + uint32_t(strings.size()) - 1);
    Put16(f, 112, u',');
    Put16(f, 114, u'\\');
    Put16(f, 118, l.scanStart);
    for (uint32_t n = 0; n < blocks * 64; ++n) {
        const size_t at = f.size();
        f.resize(at + 12);
        const bool inUse = n >= l.holes && n < used;
        const Key* k = inUse ? &l.keys[n - l.holes] : nullptr;
        Put32(f, at, k ? positions[n - l.holes] : 0xF1F2F3F4u);
        Put16(f, at + 4, k ? uint16_t(k->name.size()) : 0xFFFF);
        Put16(f, at + 6, k ? uint16_t(k->value.size()) : 0xFFFF);
        Put16(f, at + 8, k ? k->section : 0);
        f[at + 10] = uint8_t(n & 63);
        f[at + 11] = inUse ? 1 : 0;
    }
    f.insert(f.end(), table.begin(), table.end());
    f.insert(f.end(), strings.begin(), strings.end());
    return f;
}

// Byte position in the file of entry n's field at `offset` (0 position, 4 key length, ...).
inline size_t EntryAt(uint32_t n, size_t offset) { return 128 + 12 * size_t(n) + offset; }

// Every test of localization files starts and ends with no block held by the library
// (beyond what it held before) once every handle is freed and the cache cleared.
class LcuTest : public ::testing::Test {
protected:
    void SetUp() override { baseline_ = orvtest::Counters().liveBlocks; }
    void TearDown() override {
        orvtest::FailAllocationAfter(0);
        orvtest::FailLocks(false);
        EXPECT_EQ(ORV_OK, i18nuni_MsgCacheClear());
        EXPECT_EQ(baseline_, orvtest::Counters().liveBlocks);
    }

    // A handle on dir/name.lcu (store type 2); requestKey1 as given.
    I18nuniHandle* Get(const std::string& name, int32_t key1 = 1) {
        I18nRequest req;
        i18nuni_RequestSetDefaults(&req);
        req.requestKey1 = key1;
        req.storeType = 2;
        I18nuniHandle* h = nullptr;
        const std::u16string dir = orvtest::Widen(dir_.path()), file = orvtest::Widen(name);
        EXPECT_EQ(ORV_OK, i18nuni_HandleGet(orvtest::U(u"en"), orvtest::U(dir), orvtest::U(file), &req, &h));
        return h;
    }
    std::string Path(const std::string& name) const { return dir_.file(name + ".lcu"); }

    orvtest::TempDir dir_;
    int64_t baseline_ = 0;
};

inline std::u16string Value(I18nuniHandle* h, const std::u16string& key) {
    unichar buf[9000];
    if (i18nuni_LookupByKey(h, orvtest::U(key), buf, 9000) != ORV_OK) return u"<none>";
    return orvtest::FromUnits(buf);
}

inline std::u16string ValueIn(I18nuniHandle* h, const std::u16string& section, const std::u16string& key) {
    unichar buf[9000];
    if (i18nuni_LookupBySection(h, orvtest::U(section), orvtest::U(key), buf, 9000) != ORV_OK)
        return u"<none>";
    return orvtest::FromUnits(buf);
}

// Every key name in iteration order (all keys, or those of section when given).
inline std::vector<std::u16string> Keys(I18nuniHandle* h, const char16_t* section = nullptr) {
    std::vector<std::u16string> out;
    unichar key[600], value[9000];
    KeyIterRecord rec{};
    rec.section = reinterpret_cast<const unichar*>(section);
    rec.bySection = section ? 1 : 0;
    rec.keyBuf = key;
    rec.valueBuf = value;
    rec.keyBufLen = 600;
    rec.valueBufLen = 9000;
    for (int32_t rc = i18nuni_GetFirstKey(h, &rec); rc == ORV_OK; rc = i18nuni_GetNextKey(h, &rec))
        out.push_back(orvtest::FromUnits(key));
    return out;
}

}  // namespace lcu
