#pragma once

// What a fuzz target checks besides not crashing (a round trip, a fast path agreeing with the general
// one). A failed check aborts, which the fuzzing engine and the corpus replay both count as a fault.

#include <cstdio>
#include <cstdlib>

namespace tvmfuzz {

[[noreturn]] inline void checkFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, condition);
    std::abort();
}

}  // namespace tvmfuzz

#define TVM_FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::tvmfuzz::checkFailed(#condition, __FILE__, __LINE__))
