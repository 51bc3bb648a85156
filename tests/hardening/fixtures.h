// Fixtures of the hardening tests: a small sort table file, localization files made through the
// library, and a clear of all three caches.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "counting_host.h"
#include "orvunic.h"
#include "unitext.h"

namespace hard {

using Bytes = std::vector<unsigned char>;

inline void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (24 - 8 * i));
}

// A sort table with one page for U+0000..U+00FF: a..z and A..Z on ascending primaries (upper case
// tertiary 0x08), the space variable, everything else unlisted.
inline Bytes SortTableFile() {
    std::vector<uint32_t> page(256, 0);
    for (int i = 0; i < 26; ++i) {
        page[size_t(0x61 + i)] = (uint32_t(0x0861 + 4 * i) << 16) | (0x20u << 5) | 0x02;
        page[size_t(0x41 + i)] = (uint32_t(0x0861 + 4 * i) << 16) | (0x20u << 5) | 0x08;
    }
    page[0x20] = (0x0209u << 16) | (3u << 13) | (0x20u << 5) | 0x02;
    const uint32_t dataWords = 2 + 256;
    Bytes f(1152 + 4 * dataWords, 0);
    f[0] = 'S', f[1] = 'T', f[2] = 'B', f[3] = 'L';
    f[6] = 0xFE, f[7] = 0xFF;
    Put32(f, 80, 1152);
    Put32(f, 84, 1152 + 4 * dataWords);
    f[88] = 0;  // maxPage
    for (int i = 0; i < 256; ++i) Put32(f, 128 + 4 * size_t(i), i == 0 ? 0 : 0xFFFFFFFFu);
    Put32(f, 1152, 0);
    Put32(f, 1156, 255);
    for (int i = 0; i < 256; ++i) Put32(f, 1160 + 4 * size_t(i), page[size_t(i)]);
    return f;
}

inline I18nRequest UserDirRequest(int32_t key1 = 1) {
    I18nRequest r;
    i18nuni_RequestSetDefaults(&r);
    r.requestKey1 = key1;
    r.storeType = 2;
    return r;
}

// Writes the localization file dir/name.lcu through the library: the keys with their values, and
// key "s" in section "sec" with the value "in section".
inline void MakeLocFile(const std::string& dir, const std::u16string& name,
                        const std::vector<std::pair<std::u16string, std::u16string>>& keys) {
    using orvtest::U;
    I18nRequest req = UserDirRequest();
    const std::u16string udir = orvtest::Widen(dir);
    I18nuniHandle* h = nullptr;
    ASSERT_EQ(ORV_OK, i18nuni_HandleGet(U(u"hard"), U(udir), U(name), &req, &h));
    ASSERT_EQ(ORV_OK, i18nuni_FileCreate(h, 1, "hardening"));
    for (const auto& kv : keys) ASSERT_EQ(ORV_OK, i18nuni_AddKey(h, U(kv.first), U(kv.second)));
    ASSERT_EQ(ORV_OK, i18nuni_AddKeyBySection(h, U(u"sec"), U(u"s"), U(u"in section")));
    ASSERT_EQ(ORV_OK, i18nuni_FileClose(h));
    ASSERT_EQ(ORV_OK, i18nuni_HandleFree(h));
}

// Clears the three caches; each must end empty (nothing may still be in use).
inline void ClearAllCaches() {
    EXPECT_EQ(ORV_OK, uniconv_CvtCacheClear());
    EXPECT_EQ(ORV_OK, unisort_SrtCacheClear());
    EXPECT_EQ(ORV_OK, i18nuni_MsgCacheClear());
}

// Table-driven character sets read the shipped tables of the source tree.
inline void UseDataTree() { setenv("ORVTEST", ORV_DATA_DIR, 1); }

inline int64_t Live() { return orvtest::Counters().liveBlocks; }

// Allocation calls so far (allocFn and reallocFn), what failure injection counts down.
inline int64_t AllocCalls() {
    orvtest::HostCounters c = orvtest::Counters();
    return c.allocs + c.reallocs;
}

}  // namespace hard
