// Resource paths: root selection and checks, the directory parts, length rules, unsafe names,
// plain 8-bit conversion, and making the directories of a new localization file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "resource/resource.h"
#include "unitext.h"

using namespace orv;
using orvtest::FromUnits;
using orvtest::ScopedEnv;
using orvtest::U;
using orvtest::Widen;

namespace {

struct PathResult {
    int32_t rc;
    std::u16string path;
};

PathResult Build(int32_t store, int32_t kind, const char16_t* name, const char16_t* dir = nullptr,
                 const char16_t* first = nullptr, int32_t maxUnits = kPathUnits) {
    unichar buf[kPathUnits] = {0};
    int32_t rc = i18nuni_BuildResourcePath(buf, maxUnits, store, kind, reinterpret_cast<const unichar*>(name),
                                           reinterpret_cast<const unichar*>(dir),
                                           reinterpret_cast<const unichar*>(first));
    return {rc, rc == ORV_OK ? FromUnits(buf) : u""};
}

TEST(ResourcePath, RootSelection) {
    {
        ScopedEnv t("ORVTEST", nullptr), a("ORVANE", nullptr);
        auto r = Build(0, 1, u"sjis");
        EXPECT_EQ(ORV_OK, r.rc);
        EXPECT_EQ(u".//charsets/unicode/sjis.uct", r.path);
    }
    {
        ScopedEnv t("ORVTEST", nullptr), a("ORVANE", "c:/base");
        EXPECT_EQ(u"c:/base/charsets/unicode/cp437.uct", Build(0, 1, u"cp437").path);
        EXPECT_EQ(u"c:/base/collate/unicode/binary.ust", Build(0, 2, u"binary").path);
    }
    {
        // ORVTEST wins, even when it is then rejected.
        ScopedEnv t("ORVTEST", "base/x"), a("ORVANE", "/opt/orv");
        EXPECT_EQ(ORV_E_BAD_DIRECTORY, Build(0, 1, u"x").rc);
    }
    struct {
        const char* root;
        int32_t rc;
    } roots[] = {{"/opt/orv", ORV_OK}, {"./data", ORV_OK}, {"../data", ORV_OK}, {"D:x", ORV_OK},
                 {"base/x", ORV_E_BAD_DIRECTORY}, {"1:/x", ORV_E_BAD_DIRECTORY}, {"", ORV_E_BAD_DIRECTORY}};
    for (const auto& c : roots) {
        ScopedEnv t("ORVTEST", c.root);
        EXPECT_EQ(c.rc, Build(0, 2, u"x").rc) << c.root;
    }
}

TEST(ResourcePath, StoreTypesAndKinds) {
    ScopedEnv t("ORVTEST", "/r"), a("ORVANE", nullptr);
    EXPECT_EQ(u"./x.ust", Build(1, 2, u"x").path);
    EXPECT_EQ(u"d:/tmp/x.ust", Build(2, 2, u"x", u"d:/tmp").path);
    EXPECT_EQ(u"/r/locales/unicode/en/app/msgs.lcu", Build(0, 0, u"msgs", u"app", u"en").path);
    // The name is used as passed: the extension is appended even if it has one.
    EXPECT_EQ(u"./a.uct.uct", Build(1, 1, u"a.uct").path);

    struct {
        int32_t store, kind;
        const char16_t *name, *dir, *first;
        int32_t rc;
    } errors[] = {
        {0, 1, nullptr, nullptr, nullptr, ORV_E_BAD_RESOURCE_NAME},
        {2, 2, u"x", nullptr, nullptr, ORV_E_BAD_DIRECTORY},
        {3, 1, u"x", nullptr, nullptr, ORV_E_BAD_DIRECTORY},
        {0, 3, u"x", nullptr, nullptr, ORV_E_BAD_ARGUMENT},
        {0, 0, u"x", u"app", nullptr, ORV_E_BAD_DIRECTORY},
        {0, 0, u"x", nullptr, u"en", ORV_E_BAD_DIRECTORY},
        // Names must not reach outside the tree.
        {0, 1, u"../../etc/passwd", nullptr, nullptr, ORV_E_BAD_RESOURCE_NAME},
        {1, 1, u"sub/x", nullptr, nullptr, ORV_E_BAD_RESOURCE_NAME},
        {0, 1, u"..", nullptr, nullptr, ORV_E_BAD_RESOURCE_NAME},
        {0, 0, u"x", u"..", u"en", ORV_E_BAD_DIRECTORY},
        {0, 0, u"x", u"app", u"../..", ORV_E_BAD_DIRECTORY},
        {0, 0, u"x", u"a/b", u"en", ORV_E_BAD_DIRECTORY},
    };
    for (const auto& e : errors) EXPECT_EQ(e.rc, Build(e.store, e.kind, e.name, e.dir, e.first).rc);
    // Store type 2 takes the caller's directory as it is, relative climbs included.
    EXPECT_EQ(u"../up/x.lcu", Build(2, 0, u"x", u"../up").path);

    unichar buf[4];
    EXPECT_EQ(ORV_E_BAD_ARGUMENT, i18nuni_BuildResourcePath(nullptr, 256, 0, 1, U(u"x"), nullptr, nullptr));
    EXPECT_EQ(ORV_E_BAD_ARGUMENT, i18nuni_BuildResourcePath(buf, 0, 0, 1, U(u"x"), nullptr, nullptr));
}

TEST(ResourcePath, LengthRules) {
    // 239 + 17 = 256 units: the directory part no longer fits.
    std::string root239 = "/" + std::string(238, 'r');
    {
        ScopedEnv t("ORVTEST", root239.c_str());
        EXPECT_EQ(ORV_E_BAD_DIRECTORY, Build(0, 1, u"x").rc);
    }
    std::string root238 = "/" + std::string(237, 'r');
    {
        ScopedEnv t("ORVTEST", root238.c_str());
        EXPECT_EQ(ORV_E_BAD_RESOURCE_NAME, Build(0, 1, u"x").rc);
    }
    // A root of 256 bytes or more is refused outright.
    std::string rootLong = "/" + std::string(300, 'r');
    ScopedEnv t("ORVTEST", rootLong.c_str());
    EXPECT_EQ(ORV_E_BAD_DIRECTORY, Build(0, 2, u"x").rc);
    // The longest path that fits holds maxUnits - 1 units.
    std::u16string name(250, u'n');  // "." + "/" + name + ".ust" would be 256 units
    auto r = Build(1, 2, name.c_str());
    EXPECT_EQ(ORV_E_BAD_RESOURCE_NAME, r.rc);
    name.pop_back();
    r = Build(1, 2, name.c_str());
    ASSERT_EQ(ORV_OK, r.rc);
    EXPECT_EQ(255u, r.path.size());
    std::u16string dir(256, u'd');
    EXPECT_EQ(ORV_E_BAD_DIRECTORY, Build(2, 2, u"x", dir.c_str()).rc);
}

// A destination smaller than what would be written is checked before anything goes into it:
// the units past maxUnits keep their guard value.
TEST(ResourcePath, SmallDestinationsAreCheckedBeforeWriting) {
    constexpr unichar kGuard = 0xBEEF;
    struct Case {
        const char* root;  // ORVTEST, or null for the default root
        int32_t store, kind, maxUnits, rc;
    } cases[] = {
        {nullptr, 0, 1, 1, ORV_E_BAD_DIRECTORY},  // the default root needs three units
        {nullptr, 0, 1, 2, ORV_E_BAD_DIRECTORY},
        {nullptr, 0, 0, 2, ORV_E_BAD_DIRECTORY},
        {"/r", 0, 2, 2, ORV_E_BAD_DIRECTORY},
        {nullptr, 1, 2, 1, ORV_E_BAD_RESOURCE_NAME},  // "." and its terminator need two
        {nullptr, 1, 2, 2, ORV_E_BAD_RESOURCE_NAME},
        {nullptr, 2, 2, 1, ORV_E_BAD_DIRECTORY},
    };
    for (const Case& c : cases) {
        ScopedEnv t("ORVTEST", c.root), a("ORVANE", nullptr);
        std::vector<unichar> buf(16, kGuard);
        EXPECT_EQ(c.rc, i18nuni_BuildResourcePath(buf.data(), c.maxUnits, c.store, c.kind, U(u"x"), U(u"d"),
                                                  U(u"f")))
            << c.store << " " << c.kind << " " << c.maxUnits;
        for (size_t i = size_t(c.maxUnits); i < buf.size(); ++i)
            EXPECT_EQ(kGuard, buf[i]) << c.store << " " << c.kind << " " << c.maxUnits << " at " << i;
    }
    // The root alone, into buffers of one and two units (and none, for an empty value).
    for (const char* root : {static_cast<const char*>(nullptr), "", "/"}) {
        ScopedEnv t("ORVTEST", root), a("ORVANE", nullptr);
        for (int32_t maxUnits : {0, 1, 2}) {
            std::vector<unichar> buf(8, kGuard);
            const int32_t rc = i18nuni_GetRoot(buf.data(), maxUnits);
            if (rc == ORV_OK) EXPECT_LT(int32_t(FromUnits(buf.data()).size()), maxUnits);
            for (size_t i = size_t(maxUnits); i < buf.size(); ++i)
                EXPECT_EQ(kGuard, buf[i]) << (root ? root : "default") << " " << maxUnits << " at " << i;
        }
    }
}

TEST(ResourcePath, RequestDefaults) {
    I18nRequest r{7, 7, 7};
    EXPECT_EQ(ORV_OK, i18nuni_RequestSetDefaults(&r));
    EXPECT_EQ(1, r.requestKey1);
    EXPECT_EQ(0, r.requestKey2);
    EXPECT_EQ(0, r.storeType);
    EXPECT_EQ(ORV_E_NULL_REQUEST, i18nuni_RequestSetDefaults(nullptr));
}

TEST(PlainEightBit, NarrowAndWiden) {
    uint8_t out[16];
    EXPECT_EQ(ORV_E_CONV_TOO_SMALL, uniconv_ToASCII(out, 3, U(u"abcd")));
    EXPECT_EQ(std::string("abc"), std::string(reinterpret_cast<char*>(out)));
    EXPECT_EQ(ORV_OK, uniconv_ToASCII(out, 3, U(u"abc")));
    EXPECT_EQ(ORV_E_CONV_SUBSTITUTED, uniconv_ToASCII(out, 10, U(u"ab\u0100")));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 0x1A, 0}), std::vector<uint8_t>(out, out + 4));
    out[0] = 'z';
    EXPECT_EQ(ORV_E_CONV_TOO_SMALL, uniconv_ToASCII(out, 0, U(u"a")));
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(ORV_OK, uniconv_ToASCII(out, 0, U(u"")));
    unichar w[8];
    const uint8_t latin[] = {0x41, 0xE9, 0};
    EXPECT_EQ(ORV_OK, uniconv_FromASCII(w, 5, latin));
    EXPECT_EQ(u"A\u00e9", FromUnits(w));
    EXPECT_EQ(ORV_E_CONV_TOO_SMALL, uniconv_FromASCII(w, 1, latin));
    EXPECT_EQ(u"A", FromUnits(w));
}

TEST(LocaleDirs, CreatesMissingLevelsOnce) {
    orvtest::TempDir tmp;
    ScopedEnv t("ORVTEST", tmp.path().c_str());
    EXPECT_EQ(ORV_OK, i18nuni_MakeLocaleDirs(U(u"en"), U(u"app")));
    struct stat st;
    EXPECT_EQ(0, stat((tmp.path() + "/locales/unicode/en/app").c_str(), &st));
    EXPECT_EQ(ORV_OK, i18nuni_MakeLocaleDirs(U(u"en"), U(u"app")));   // exists already
    EXPECT_EQ(ORV_OK, i18nuni_MakeLocaleDirs(U(u"en"), U(u"other")));  // parent exists
    EXPECT_EQ(ORV_E_BAD_DIRECTORY, i18nuni_MakeLocaleDirs(U(u".."), U(u"x")));
    EXPECT_EQ(ORV_E_BAD_DIRECTORY, i18nuni_MakeLocaleDirs(U(u"\u0100"), U(u"x")));
    // A root that is a file cannot hold directories.
    orvtest::WriteFileBytes(tmp.file("plain"), {'x'});
    ScopedEnv t2("ORVTEST", tmp.file("plain").c_str());
    EXPECT_EQ(ORV_E_CANNOT_MAKE_DIR, i18nuni_MakeLocaleDirs(U(u"en"), U(u"app")));
}

// ROOT/locales/unicode needs the root's length + 16 units, as in every localization path: with a
// root of 239 units both levels are made before FIRST no longer fits.
TEST(LocaleDirs, LevelsFollowTheResourcePathRule) {
    orvtest::TempDir tmp;
    std::string root = tmp.path() + "/";
    root += std::string(size_t(239) - root.size(), 'r');
    ASSERT_EQ(0, mkdir(root.c_str(), 0700));
    ScopedEnv t("ORVTEST", root.c_str());
    EXPECT_EQ(ORV_E_BAD_DIRECTORY, Build(0, 0, u"x", u"s", u"f").rc);
    EXPECT_EQ(ORV_E_BAD_DIRECTORY, i18nuni_MakeLocaleDirs(U(u"f"), U(u"s")));
    struct stat st;
    EXPECT_EQ(0, stat((root + "/locales/unicode").c_str(), &st));
}

// Callers that create the same directories at once all succeed: one that finds a directory made
// by another meanwhile has what it asked for.
TEST(LocaleDirs, ConcurrentCreationSucceedsForAll) {
    orvtest::TempDir tmp;
    ScopedEnv t("ORVTEST", tmp.path().c_str());
    for (int round = 0; round < 20; ++round) {
        const std::u16string first = u"lang" + Widen(std::to_string(round));
        std::atomic<int> ready{0}, failures{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i)
            threads.emplace_back([&] {
                ++ready;
                while (ready.load() < 8) {
                }
                if (i18nuni_MakeLocaleDirs(U(first), U(u"app")) != ORV_OK) ++failures;
            });
        for (auto& th : threads) th.join();
        EXPECT_EQ(0, failures.load()) << "round " << round;
    }
}

}  // namespace
