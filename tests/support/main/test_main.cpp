// Test entry point: the counting host is registered before the library does any work.
#include <gtest/gtest.h>

#include <cstdio>

#include "counting_host.h"

int main(int argc, char** argv) {
    if (!orvtest::InstallCountingHost()) {
        std::fprintf(stderr, "counting host was refused by the library\n");
        return 2;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
