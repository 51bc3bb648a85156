// The committed normalization and Arabic tables are what their generators write today (the
// generators need python3, node and Debian unicode-data, like the build's other checks).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "unitext.h"

namespace {

void ExpectRegenerates(const std::string& generator, const std::string& output) {
    orvtest::TempDir tmp;
    const std::string out = tmp.file("out.cpp");
    const std::string cmd = "python3 " + std::string(ORV_SOURCE_DIR) + "/tools/gen/" + generator + " " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    EXPECT_TRUE(orvtest::ReadFileBytes(out) == orvtest::ReadFileBytes(std::string(ORV_SOURCE_DIR) + "/" + output))
        << output << " differs from what " << generator << " writes";
}

}  // namespace

TEST(NormalizeGenerated, TablesAreReproducible) {
    // The pinned npm data is installed by `npm ci` in tools/gen (CI does it).
    struct stat st;
    if (stat((std::string(ORV_SOURCE_DIR) + "/tools/gen/node_modules/@unicode/unicode-3.1.0").c_str(), &st) != 0)
        GTEST_SKIP() << "tools/gen/node_modules missing: run npm ci in tools/gen";
    ExpectRegenerates("gen_norm.py", "src/ctype/generated/norm_tables.cpp");
    ExpectRegenerates("gen_arabic.py", "src/ctype/generated/arabic_tables.cpp");
}
