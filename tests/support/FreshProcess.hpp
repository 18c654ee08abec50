#pragma once

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <source_location>

#include "platform/concurrency/GlobalExecutor.hpp"

namespace tvmtest {

namespace detail {

/// The child's side of `inFreshProcess`: runs `body`, writes each failure it records to standard error
/// (which the parent shows) and ends the process as the test program ends, failing when `body` did.
template <typename Body>
[[noreturn]] void runBodyAndExit(Body& body) {
    testing::TestPartResultArray results;
    {
        const testing::ScopedFakeTestPartResultReporter recorder(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        body();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        const testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed()) continue;
        ++failures;
        std::fprintf(stderr, "%s:%d: Failure in the fresh process\n%s\n",
                     result.file_name() ? result.file_name() : "unknown file", result.line_number(),
                     result.message());
    }
    std::fflush(stderr);
    // As the test program's main does: no work left on the pool runs while static objects are destroyed.
    concurrency::GlobalExecutor::shutdown();
    std::exit(failures == 0 ? 0 : 1);
}

}  // namespace detail

/// Runs `body` in a fresh process, for a test that needs one where nothing has started yet and nothing has
/// been read (the process-wide SDK, the standard user defaults), and whose work may go on after it. The
/// child is this program run again for this test alone (GoogleTest's "threadsafe" death-test style, as
/// `EXPECT_EXIT` runs it): it repeats the test's set-up and whatever precedes this call, then runs `body`
/// and exits. The failures `body` records there fail the test here, each with its file and line; the
/// fixture's tear-down runs here only, so what the child makes for itself it removes in `body`. The
/// death-test style stays "threadsafe" for the rest of the test, so an `EXPECT_EXIT` beside it gets a
/// fresh process too.
template <typename Body>
void inFreshProcess(Body&& body, std::source_location where = std::source_location::current()) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(detail::runBodyAndExit(body), testing::ExitedWithCode(0), "")
        << where.file_name() << ":" << where.line()
        << ": the body run in a fresh process from here failed (the child's output is above)";
}

}  // namespace tvmtest
