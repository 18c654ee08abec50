// Decoding of service replies: a definition whose node map is wide, and a configuration that lists many
// intercepts. Each row decodes 10,000 and 100,000 entries; the ratio of the two times (processor time
// of the decoding thread, the fastest of the runs) is about 10 when decoding is linear, somewhat more as the
// larger document outgrows the caches; it was far above with a cost that grows with the square of the
// entries.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/Definitions/ApiInterceptDefinition.hpp"
#include "PrivateSide/Definitions/ApiSdkConfigResponse.hpp"
#include "support/DefinitionsTestSupport.hpp"

namespace {

constexpr std::size_t kSmall = 10'000;
constexpr std::size_t kLarge = 100'000;

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// The calling thread's processor time in seconds: on a shared, loaded machine the wall time of one
// decode says more about the neighbours than about the decode.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Decodes `bytes` as `T` once; answers the processor seconds taken, or a negative value when it did not
// decode.
template <typename T>
double decodeSeconds(const tvm::JSONCodec& codec, const std::vector<std::uint8_t>& bytes) {
    const double begin = threadSeconds();
    const auto decoded = codec.decodeResponse<T>(bytes);
    const double seconds = threadSeconds() - begin;
    benchmark::DoNotOptimize(decoded);
    return decoded ? seconds : -1;
}

template <typename T>
void decodeBoth(benchmark::State& state, const std::string& small, const std::string& large) {
    const tvm::JSONCodec codec;
    const auto smallBytes = bytesOf(small);
    const auto largeBytes = bytesOf(large);
    // Both sizes decode on a heap that already holds what they need: otherwise only the larger one
    // pays for fresh pages from the kernel each run (the smaller fits in what the heap keeps), which
    // says nothing about the decoding.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    decodeSeconds<T>(codec, largeBytes);
    // The fastest of the runs: what the decode costs, without the first touch of fresh memory or a
    // neighbour's burst.
    double smallBest = 0;
    double largeBest = 0;
    for (auto _ : state) {
        const double smallSeconds = decodeSeconds<T>(codec, smallBytes);
        const double largeSeconds = decodeSeconds<T>(codec, largeBytes);
        if (smallSeconds < 0 || largeSeconds < 0) {
            state.SkipWithError("a document did not decode");
            break;
        }
        state.SetIterationTime(largeSeconds);
        smallBest = smallBest == 0 ? smallSeconds : std::min(smallBest, smallSeconds);
        largeBest = largeBest == 0 ? largeSeconds : std::min(largeBest, largeSeconds);
    }
    if (smallBest <= 0) return;
    state.counters["best_ms_10k"] = smallBest * 1000;
    state.counters["best_ms_100k"] = largeBest * 1000;
    state.counters["ratio_100k_per_10k"] = largeBest / smallBest;
    state.counters["MB_100k"] = static_cast<double>(largeBytes.size()) / 1e6;
}

/// One definition of 10,000 and one of 100,000 nodes in one node map. The time is the larger one's.
void BM_DecodeDefinitionOfManyNodes(benchmark::State& state) {
    decodeBoth<tvm::ApiInterceptDefinition>(state, definitionstest::definitionOfManyNodes(kSmall),
                                            definitionstest::definitionOfManyNodes(kLarge));
}
BENCHMARK(BM_DecodeDefinitionOfManyNodes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

/// One configuration listing 10,000 and one listing 100,000 intercepts. The time is the larger one's.
void BM_DecodeConfigurationOfManyIntercepts(benchmark::State& state) {
    decodeBoth<tvm::ApiSdkConfigResponse>(state, definitionstest::configurationOfManyIntercepts(kSmall),
                                          definitionstest::configurationOfManyIntercepts(kLarge));
}
BENCHMARK(BM_DecodeConfigurationOfManyIntercepts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
