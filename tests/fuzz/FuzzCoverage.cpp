// Edge coverage for the fuzzing engine from g++'s own instrumentation (-fsanitize-coverage=trace-pc):
// every basic block calls this hook, which counts the edge from the previous block in the engine's
// shared coverage map, as the engine's compiler plugins do. Built only into the fuzzing build.
#include <cstdint>

extern "C" {
extern std::uint8_t* __afl_area_ptr;  // the engine's map: 64 KiB (or a private buffer before it attaches)

__attribute__((no_sanitize_coverage, no_sanitize("address", "undefined", "thread"))) void
__sanitizer_cov_trace_pc() {
    thread_local std::uintptr_t previous = 0;
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    // Spread the block's address over the map; shifting the previous one keeps A->B apart from B->A.
    const std::uintptr_t here = ((pc ^ (pc >> 17)) * 0x9E3779B97F4A7C15ull) >> 48;
    __afl_area_ptr[(here ^ previous) & 0xFFFF]++;
    previous = here >> 1;
}
}
