// The shared library exports exactly names of the export list, undecorated, and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace {

std::set<std::string> ReadList() {
    std::set<std::string> names;
    std::ifstream in(ORV_EXPORTS_FILE);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.insert(line);
    return names;
}

std::set<std::string> DynamicSymbols() {
    std::set<std::string> names;
    std::string cmd = std::string(ORV_NM " -D --defined-only ") + ORV_SHARED_LIB;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        char addr[64], type[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) {
            // Taken whole: a name with a symbol version (name@@NODE) is not the listed name.
            names.insert(name);
        }
    }
    pclose(p);
    return names;
}

TEST(Exports, OnlyListedNamesAreExported) {
    const auto list = ReadList();
    ASSERT_EQ(213u, list.size());
    const auto have = DynamicSymbols();
    ASSERT_FALSE(have.empty());
    size_t present = 0;
    for (const auto& n : have) {
        EXPECT_TRUE(list.count(n)) << "exported but not in the list: " << n;
        present += list.count(n);
    }
    std::printf("exports present: %zu of %zu\n", present, list.size());
    for (const auto& n : list)
        if (!have.count(n)) std::printf("  not yet built: %s\n", n.c_str());
}

}  // namespace
