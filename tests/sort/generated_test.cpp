// The committed default weight tables are what their generator writes today from DUCET (the
// generator needs python3 and Debian's unicode-data; without them the check is skipped).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "unitext.h"

namespace {

TEST(SortGenerated, DefaultWeightsAreReproducible) {
    struct stat st;
    if (stat("/usr/share/unicode/allkeys.txt", &st) != 0)
        GTEST_SKIP() << "/usr/share/unicode/allkeys.txt missing (Debian package unicode-data)";
    orvtest::TempDir tmp;
    const std::string cmd =
        "python3 " + std::string(ORV_SOURCE_DIR) + "/tools/gen/gen_ducet.py " + tmp.path() + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const char* file : {"default_weights.cpp", "default_pages01.h"}) {
        const std::string committed = std::string(ORV_SOURCE_DIR) + "/src/sort/generated/" + file;
        EXPECT_TRUE(orvtest::ReadFileBytes(tmp.file(file)) == orvtest::ReadFileBytes(committed))
            << file << " differs from what gen_ducet.py writes";
    }
}

}  // namespace
