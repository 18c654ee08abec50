#include <gtest/gtest.h>

#include "platform/concurrency/GlobalExecutor.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    // Work the tests left on the pool must not run while the tests' static objects are destroyed.
    concurrency::GlobalExecutor::shutdown();
    return status;
}
