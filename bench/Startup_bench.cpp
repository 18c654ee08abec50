// Start-up: a whole run (configuration, intercept definitions, mapping, evaluations started) against the
// in-process emulator, and what many evaluations that wait for the user cost while they wait.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Definitions/InterceptApiClient.hpp"
#include "bench/BenchSupport.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "support/StartupRunSupport.hpp"
#include "support/Wait.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' runtime answers for its own allocator (its header is not always installed).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace std::chrono_literals;
using startuptest::StartupRig;

// Every definition fetch holds a client and a server socket in this one process.
[[maybe_unused]] const bool kOpenFileLimitRaised = (startuptest::raiseOpenFileLimit(), true);

using benchsupport::statusKiB;

/// This process's resident memory in KiB, or nothing when it cannot be read.
std::optional<double> residentKiB() {
    return statusKiB("VmRSS");
}

/// Starts the peak resident memory over from what is resident now.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// Bytes the allocator has handed out and not had back: what the process holds, without the free memory
/// the allocator keeps. The sanitizers' allocator answers for itself.
double liveHeapKiB() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<double>(__sanitizer_get_current_allocated_bytes()) / 1024;
#else
    const auto info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1024;
#endif
}

using benchsupport::milliseconds;

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

/// 100 intercepts, each definition answered after the argument's delay in milliseconds. The delayed run
/// alternates with an undelayed one in every iteration, so both see the same load on the machine and
/// their medians compare: the undelayed run is the start-up's own work, and the delayed one should take
/// about the slowest fetch plus what of that work cannot overlap the fetches.
void BM_StartupRunHundredIntercepts(benchmark::State& state) {
    constexpr std::size_t kIntercepts = 100;
    const auto delay = std::chrono::milliseconds(state.range(0));
    std::vector<double> walls;
    std::vector<double> allWaitingWalls;
    std::vector<double> undelayedWalls;
    for (auto _ : state) {
        std::optional<std::chrono::steady_clock::duration> undelayed;
        if (delay > 0ms) {
            StartupRig rig(kIntercepts, 0ms);
            undelayed = rig.runStartup();
            rig.stop();
        }
        StartupRig rig(kIntercepts, delay);
        const auto wall = rig.runStartup();
        const auto allWaiting = wall ? rig.timeUntilAllWait() : std::nullopt;
        if (!wall || !allWaiting || (delay > 0ms && !undelayed)) {
            state.SkipWithError("the start-up run did not start every evaluation");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*wall).count());
        walls.push_back(milliseconds(*wall));
        allWaitingWalls.push_back(milliseconds(*allWaiting));
        if (undelayed) undelayedWalls.push_back(milliseconds(*undelayed));
        rig.stop();
    }
    if (walls.empty()) return;
    const double wall = median(walls);
    state.counters["wall_ms_median"] = wall;
    // The run ends once every evaluation is started; this is until each one waits for its event.
    state.counters["all_waiting_ms_median"] = median(allWaitingWalls);
    if (delay > 0ms) {
        const auto slowest = static_cast<double>(delay.count());
        const double ownWork = median(undelayedWalls);
        state.counters["slowest_fetch_ms"] = slowest;
        state.counters["undelayed_ms_median"] = ownWork;
        state.counters["wall_per_slowest"] = wall / slowest;
        state.counters["beyond_slowest_ms"] = wall - slowest;
        state.counters["wall_per_serial_sum"] = wall / (slowest * kIntercepts);
    }
}
BENCHMARK(BM_StartupRunHundredIntercepts)
    ->Arg(0)
    ->Arg(50)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

/// A start-up where definitions cannot be had, served by the emulator as fast as the client reads: 100
/// replies that never end (argument 0), or 40 replies of 60 MB with their length declared (1) or not (2),
/// among 20 well-formed definitions. The time is until the run ends having started the 20; the main loop
/// is watched by a timer due every millisecond: how late it ran at worst, and the most processor time the
/// main thread spent between two of its runs (a slice of the main loop's own work).
void BM_StartupWithDefinitionsThatCannotBeHad(benchmark::State& state) {
    constexpr std::size_t kWellFormed = 20;
    const auto kind = state.range(0);
    const std::size_t endless = kind == 0 ? 100 : 0;
    const std::size_t declared = kind == 1 ? 40 : 0;
    const std::size_t undeclared = kind == 2 ? 40 : 0;
    const std::size_t bad = endless + declared + undeclared;
    std::vector<double> walls;
    std::vector<double> stalls;
    std::vector<double> busy;
    for (auto _ : state) {
        StartupRig rig(bad + kWellFormed, 0ms);
        rig.serveHostileDefinitions(endless, declared, undeclared);
        startuptest::MainLoopStallProbe probe;
        const auto wall = rig.runStartupToItsEnd(120s);
        if (!wall || rig.orchestrator->activeEvaluationTaskCount() != kWellFormed) {
            state.SkipWithError("the start-up run did not end with the well-formed definitions started");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*wall).count());
        walls.push_back(milliseconds(*wall));
        stalls.push_back(milliseconds(probe.longest()));
        busy.push_back(milliseconds(probe.longestBusy()));
        rig.stop();
    }
    if (walls.empty()) return;
    state.counters["wall_ms_median"] = median(walls);
    state.counters["main_timer_late_ms_max"] = *std::ranges::max_element(stalls);
    state.counters["longest_main_slice_cpu_ms_max"] = *std::ranges::max_element(busy);
    state.counters["definitions_that_fail"] = static_cast<double>(bad);
}
BENCHMARK(BM_StartupWithDefinitionsThatCannotBeHad)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// 500 https posts to one host at once, as a burst of remote-log forwards: the connections the session
/// opens, the TLS contexts it makes (each a full read of the CA bundle) and the processor time of the
/// whole process (client, and the emulator's side of the handshakes) per post.
void BM_HttpsPostBurstToOneHost(benchmark::State& state) {
    constexpr std::size_t kPosts = 500;
    auto certificate = emulator::generateSelfSignedCertificate();
    if (!certificate) {
        state.SkipWithError("no certificate");
        return;
    }
    const std::string caPath = "/tmp/tovenmark-bench-ca-" + std::to_string(::getpid()) + ".pem";
    std::ofstream(caPath) << certificate->certificatePem;
    for (auto _ : state) {
        emulator::Emulator emu(emulator::Emulator::Options{.tls = true,
                                                           .certificatePem = certificate->certificatePem,
                                                           .privateKeyPem = certificate->privateKeyPem});
        if (!emu.start()) {
            state.SkipWithError("the emulator did not start");
            break;
        }
        emu.script("POST", "/VistrelEngine/Ajax.php", emulator::Reply{.body = "{}"});
        auto session = std::make_shared<foundation::URLSessionImpl>(
            foundation::URLSessionConfiguration{.caFile = caPath});
        const auto countersBefore = foundation::urlSessionCounters();
        const auto cpuBefore = std::clock();
        const auto begin = std::chrono::steady_clock::now();
        std::vector<concurrency::TaskHandle<bool>> posts;
        for (std::size_t i = 0; i < kPosts; ++i) {
            posts.push_back(concurrency::spawn(
                concurrency::GlobalExecutor::executor(),
                [session, url = emu.baseUrl() + "/VistrelEngine/Ajax.php"]() -> concurrency::Task<bool> {
                    foundation::URLRequest request(*foundation::URL::make(url));
                    request.setHTTPMethod("POST");
                    request.setHTTPBody(std::vector<std::uint8_t>(512, 'a'));
                    auto result = co_await session->data(request);
                    co_return result && result->second.statusCode() == 200;
                }));
        }
        std::size_t succeeded = 0;
        for (const auto& post : posts) {
            if (tvmtest::waitUntil([&] { return post.isFinished(); }, 60s) && post.result().value_or(false))
                ++succeeded;
        }
        const auto wall = std::chrono::steady_clock::now() - begin;
        const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        const auto countersAfter = foundation::urlSessionCounters();
        if (succeeded != kPosts) {
            state.SkipWithError("not every post succeeded");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(wall).count());
        state.counters["connections_accepted"] = static_cast<double>(emu.acceptedConnections());
        state.counters["connections_opened"] =
            static_cast<double>(countersAfter.connectionsOpened - countersBefore.connectionsOpened);
        state.counters["tls_contexts_made"] =
            static_cast<double>(countersAfter.tlsContextsMade - countersBefore.tlsContextsMade);
        state.counters["cpu_ms_per_post"] = cpuMs / kPosts;
    }
    std::remove(caPath.c_str());
}
BENCHMARK(BM_HttpsPostBurstToOneHost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

/// 1,000 intercepts whose evaluations wait for an event that never comes. The time is the start-up run.
/// The memory is what the waiting evaluations hold: measured, after a warm-up run of the same size that
/// was stopped (as when the application comes back to the foreground), from the rig as it stands before
/// the run (emulator and fixtures ready) to the waiting state, once the run's initiation reports are sent,
/// with what the rig itself keeps of the run (its recorded log lines and requests) dropped, and the
/// allocator's free memory handed back to the system at both points, so that buffers the run used and
/// freed are not counted as held. The resident growth is what the second run needed beyond the first.
void BM_ThousandInterceptsWaiting(benchmark::State& state) {
    constexpr std::size_t kIntercepts = 1000;
    const auto poolSize = static_cast<double>(concurrency::GlobalExecutor::threadCount());
    {
        // What a process sets up once (the pool's threads, curl and its TLS library) and what its pools
        // keep after a burst of that many fetches (the reactor's socket states) is not the waiting.
        StartupRig warmUp(kIntercepts, 0ms);
        if (!warmUp.runStartup() || !warmUp.waitUntilAllWait() || !warmUp.waitUntilReportsSettle() ||
            !warmUp.stop())
            state.SkipWithError("the warm-up run failed");
    }
    for (auto _ : state) {
        const auto poolBefore = tvmtest::countThreadsNamed(concurrency::GlobalExecutor::threadName);
        StartupRig rig(kIntercepts, 0ms);
        ::malloc_trim(0);
        const auto rssBefore = residentKiB();
        const double heapBefore = liveHeapKiB();
        const auto wall = rig.runStartup();
        if (!wall || !rig.waitUntilAllWait()) {
            state.SkipWithError("the evaluations did not all start waiting");
            break;
        }
        // The run's initiation reports are sent behind it; what they hold until sent is not the waiting.
        if (!rig.waitUntilReportsSettle()) {
            state.SkipWithError("the initiation reports did not settle");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(*wall).count());
        rig.log->clear();
        rig.emu.clearRequests();
        ::malloc_trim(0);
        const auto poolWhileWaiting = tvmtest::countThreadsNamed(concurrency::GlobalExecutor::threadName);
        const auto rssWhileWaiting = residentKiB();
        state.counters["heap_KiB_per_intercept"] = (liveHeapKiB() - heapBefore) / kIntercepts;
        if (poolWhileWaiting > poolSize)
            state.SkipWithError("waiting evaluations took threads beyond the pool");
        state.counters["pool_size"] = poolSize;
        // Kept-alive connections count here too: the emulator's side of them lives in this process.
        state.counters["open_connections"] = static_cast<double>(rig.emu.openConnections());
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
/// A start-up of many intercepts, each definition answered after 50 ms: every initiation report must
/// reach the service (none dropped), and the run should take little beyond its floor, the slowest fetch
/// when the fetches go through at the limit of fetches at once (ceil(intercepts / limit) x 50 ms).
void BM_StartupInterceptsDelayed(benchmark::State& state) {
    const auto intercepts = static_cast<std::size_t>(state.range(0));
    constexpr auto kDelay = 50ms;
    // The emulator speaks HTTP/1.1, one request per connection at a time: the connections to its host
    // bound the fetches on the wire.
    const auto limit = std::min({tvm::InterceptApiClient::maximumFetchesInFlight,
                                 foundation::URLSessionConfiguration{}.maximumTransfersInFlight,
                                 foundation::maximumConnectionsPerHost});
    const double floor =
        static_cast<double>((intercepts + limit - 1) / limit) * static_cast<double>(kDelay.count());
    for (auto _ : state) {
        StartupRig rig(intercepts, kDelay);
        resetPeakResident();
        const auto before = foundation::urlSessionCounters();
        const auto wall = rig.runStartup(std::chrono::milliseconds(static_cast<long>(floor * 2)) + 60s);
        if (!wall) {
            state.SkipWithError("the start-up run did not start every evaluation");
            break;
        }
        const bool settled = rig.waitUntilReportsSettle(120s);
        const auto reported = std::chrono::steady_clock::now() - rig.startedAt();
        state.SetIterationTime(std::chrono::duration<double>(*wall).count());
        state.counters["reports_delivered"] = static_cast<double>(rig.reportsReceived->load());
        state.counters["reports_dropped"] = static_cast<double>(rig.reporter->droppedReports());
        state.counters["floor_ms"] = floor;
        state.counters["wall_ms"] = milliseconds(*wall);
        state.counters["wall_per_floor"] = milliseconds(*wall) / floor;
        state.counters["all_reported_ms"] = milliseconds(reported);
        if (auto peak = statusKiB("VmHWM")) state.counters["peak_rss_MiB"] = *peak / 1024;
        const auto after = foundation::urlSessionCounters();
        state.counters["connections_opened"] =
            static_cast<double>(after.connectionsOpened - before.connectionsOpened);
        state.counters["tls_contexts"] = static_cast<double>(after.tlsContextsMade - before.tlsContextsMade);
        if (!settled || rig.reportsReceived->load() != intercepts)
            state.SkipWithError("not every initiation report reached the service");
        rig.stop();
    }
}
BENCHMARK(BM_StartupInterceptsDelayed)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(BM_ThousandInterceptsWaiting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
