// Localization files shared by threads: readers and updaters attach through the registered
// locks; every attempt either attaches or is refused, and readers never see a half-made change.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lcu_fixture.h"

using namespace lcu;
using orvtest::U;

namespace {

class LocThreads : public LcuTest {};

TEST_F(LocThreads, ReadersAndUpdatersTakeTurns) {
    orvtest::WriteFileBytes(Path("t"), Build(Layout{{{0, u"k", u"v0"}, {0, u"n", u"0"}}, {}}));
    const std::u16string values[] = {u"v0", u"v1", u"v2", u"v3"};
    std::atomic<int> bad{0}, reads{0}, updates{0};
    auto worker = [&](int id) {
        uint32_t seed = uint32_t(id) * 7919u + 1;
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245u + 12345u;
            const bool update = (seed >> 16) % 4 == 0;
            I18nuniHandle* h = Get("t");
            const int32_t rc = i18nuni_FileOpen(h, update ? 1 : 0);
            if (rc == ORV_OK && update) {
                // Two changes that a reader must see together or not at all.
                const int v = int((seed >> 8) % 4);
                if (i18nuni_UpdateKey(h, U(u"k"), U(values[v])) != ORV_OK ||
                    i18nuni_UpdateKey(h, U(u"n"), U(std::u16string(1, char16_t(u'0' + v)))) != ORV_OK)
                    ++bad;
                ++updates;
            } else if (rc == ORV_OK) {
                const std::u16string k = Value(h, u"k"), n = Value(h, u"n");
                if (k.size() != 2 || n.size() != 1 || k[1] != n[0]) ++bad;
                ++reads;
            } else if (rc != ORV_E_NOT_OPEN) {
                ++bad;
            }
            if (i18nuni_HandleFree(h) != ORV_OK) ++bad;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) threads.emplace_back(worker, t);
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, bad.load());
    EXPECT_GT(reads.load(), 0);
    EXPECT_GT(updates.load(), 0);
    I18nuniHandle* h = Get("t");
    ASSERT_EQ(ORV_OK, i18nuni_FileOpen(h, 0));
    EXPECT_EQ(Value(h, u"k").substr(1), Value(h, u"n"));
    i18nuni_HandleFree(h);
}

}  // namespace
