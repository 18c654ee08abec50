// Start-up: a whole run (configuration, intercept definitions, mapping, evaluations started) against the
// in-process emulator, and what many evaluations that wait for the user cost while they wait.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <optional>
#include <string>

#include "PrivateSide/Core/StartupRunSupport.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "support/Wait.hpp"

namespace {

using namespace std::chrono_literals;
using startuptest::StartupRig;

// Every definition fetch holds a client and a server socket in this one process.
[[maybe_unused]] const bool kOpenFileLimitRaised = (startuptest::raiseOpenFileLimit(), true);

/// This process's resident memory in KiB (VmRSS), or nothing when it cannot be read.
std::optional<double> residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6));
    }
    return std::nullopt;
}

double milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

/// 100 intercepts; each definition answered after the argument's delay in milliseconds.
void BM_StartupRunHundredIntercepts(benchmark::State& state) {
    constexpr std::size_t kIntercepts = 100;
    const auto delay = std::chrono::milliseconds(state.range(0));
    double totalWall = 0;
    for (auto _ : state) {
        StartupRig rig(kIntercepts, delay);
        const auto wall = rig.runStartup();
        if (!wall) {
            state.SkipWithError("the start-up run did not start every evaluation");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*wall).count());
        totalWall += milliseconds(*wall);
        rig.stop();
    }
    if (state.iterations() == 0) return;
    const double wall = totalWall / static_cast<double>(state.iterations());
    state.counters["wall_ms"] = wall;
    if (delay > 0ms) {
        const auto slowest = static_cast<double>(delay.count());
        state.counters["slowest_fetch_ms"] = slowest;
        state.counters["wall_per_slowest"] = wall / slowest;
        state.counters["wall_per_serial_sum"] = wall / (slowest * kIntercepts);
    }
}
BENCHMARK(BM_StartupRunHundredIntercepts)
    ->Arg(0)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

/// 1,000 intercepts whose evaluations wait for an event that never comes. The time is the start-up run.
void BM_ThousandInterceptsWaiting(benchmark::State& state) {
    constexpr std::size_t kIntercepts = 1000;
    const auto poolSize = static_cast<double>(concurrency::GlobalExecutor::threadCount());
    for (auto _ : state) {
        const auto poolBefore = tvmtest::countThreadsNamed(concurrency::GlobalExecutor::threadName);
        const auto rssBefore = residentKiB();
        StartupRig rig(kIntercepts, 0ms);
        const auto wall = rig.runStartup();
        if (!wall || !rig.waitUntilAllWait()) {
            state.SkipWithError("the evaluations did not all start waiting");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*wall).count());
        const auto poolWhileWaiting = tvmtest::countThreadsNamed(concurrency::GlobalExecutor::threadName);
        const auto rssWhileWaiting = residentKiB();
        if (poolWhileWaiting > poolSize)
            state.SkipWithError("waiting evaluations took threads beyond the pool");
        state.counters["pool_size"] = poolSize;
        state.counters["pool_threads_before"] = poolBefore;
        state.counters["pool_threads_waiting"] = poolWhileWaiting;
        if (rssBefore && rssWhileWaiting) {
            state.counters["rss_before_MiB"] = *rssBefore / 1024;
            state.counters["rss_waiting_MiB"] = *rssWhileWaiting / 1024;
            state.counters["KiB_per_intercept"] = (*rssWhileWaiting - *rssBefore) / kIntercepts;
        }
        if (!rig.stop()) state.SkipWithError("the waiting evaluations did not stop");
    }
}
BENCHMARK(BM_ThousandInterceptsWaiting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
