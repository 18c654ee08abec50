#pragma once

// Checks for a test body run in a fresh process of its own: a "threadsafe" death test starts the test
// program again for that one test, so nothing but the static initialisers has run before the body, both
// when the program runs all its tests in one process and when ctest runs one test per process:
//
//     GTEST_FLAG_SET(death_test_style, "threadsafe");
//     EXPECT_EXIT({ TVM_CHECK_IN_CHILD(...); std::exit(0); }, testing::ExitedWithCode(0), "");
//
// GoogleTest's own assertions inside the child never reach the parent; a failed check here ends the
// child with its text on the error output, which the parent's EXPECT_EXIT then shows.

#include <cstdio>
#include <cstdlib>

namespace tvmtest {

inline void checkInChild(bool holds, const char* what, const char* file, int line) {
    if (holds) return;
    std::fprintf(stderr, "%s:%d: failed in the fresh process: %s\n", file, line, what);
    std::fflush(stderr);
    std::_Exit(1);
}

}  // namespace tvmtest

#define TVM_CHECK_IN_CHILD(condition) ::tvmtest::checkInChild((condition), #condition, __FILE__, __LINE__)
