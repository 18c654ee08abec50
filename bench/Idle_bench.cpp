// An idle host: the SDK started through its facade against the demo project (the services emulator and
// the remote error log over TLS, both in this process on threads of their own), left until its start-up
// has settled, then 20 s in which nothing happens, twice. First the user is not on the premium plan, so
// the purchase intercept's property condition fails and its evaluation ends and waits for a property
// write; every other evaluation waits for the user. Then the host sets the plan, as the demo host does,
// and every evaluation waits for the user. On a phone every wake-up of a thread costs battery: this counts
// how often the SDK's threads woke in each 20 s (each voluntary context switch is a wait that ended). The
// host's main thread runs its main loop meanwhile, as a host does; its wake-ups are counted apart.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "TovenmarkExperience/Tovenmark.hpp"
#include "bench/DemoServices.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/Wait.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kIdleTime = 20s;
// Settled: neither a log line nor a request for this long after the start-up run or the plan's write.
constexpr auto kQuietBeforeCounting = 3s;
// The emulators' threads are the services', not the SDK's.
constexpr std::string_view kEmulatorThreadName = "tvm-emulator";

/// Notes the SDK's lines (how many, and whether the start-up run succeeded); writes nothing.
class NotingLogSink final : public oslog::LogSink {
public:
    void write(const oslog::LogEntry& entry) noexcept override {
        ++lines;
        if (entry.message.find("SDK successfully initialized.") != std::string::npos) started = true;
    }
    std::atomic<std::size_t> lines{0};
    std::atomic<bool> started{false};
};

void BM_IdleWakeUps(benchmark::State& state) {
    for (auto _ : state) {
        const auto scratch = benchsupport::makeScratchHome("tvm-idle");
        if (!scratch) {
            state.SkipWithError("no scratch folder");
            return;
        }
        const fs::path& home = *scratch;

        std::atomic<std::size_t> requests{0};
        benchsupport::DemoServices demo;
        if (auto started = demo.start(home, [&requests](const emulator::RecordedRequest&) { ++requests; });
            !started) {
            state.SkipWithError(started.error().c_str());
            return;
        }
        auto sink = std::make_shared<NotingLogSink>();
        oslog::LogSystem::setSink(sink);

        const auto window = benchsupport::launchWithKeyWindow();

        auto& loop = concurrency::MainLoop::shared();
        Tovenmark::setLogLevel(LogLevel::info);
        Tovenmark::initialize("idle-key", window, TovenmarkConfiguration(true, false, true));
        if (!loop.runUntil([&] { return sink->started.load(); }, 30s)) {
            state.SkipWithError("the SDK did not start");
            return;
        }
        // Counting starts once all is quiet: no log line and no request for a while.
        const auto settle = [&](std::chrono::seconds quiet) {
            auto lastActivity = Clock::now();
            auto lastCounts = std::make_pair(sink->lines.load(), requests.load());
            return loop.runUntil(
                [&] {
                    const auto counts = std::make_pair(sink->lines.load(), requests.load());
                    if (counts != lastCounts) {
                        lastCounts = counts;
                        lastActivity = Clock::now();
                    }
                    return Clock::now() - lastActivity >= quiet;
                },
                60s);
        };
        // Runs the main loop as a host runs it for the idle time, stopped by a timer of its own, and
        // records the wake-ups under the counters' names ending in `suffix`.
        const auto measure = [&](const std::string& suffix) {
            const auto before = tvmtest::threadWakeUps();
            const auto linesBefore = sink->lines.load();
            const auto requestsBefore = requests.load();
            boost::asio::steady_timer end(loop.executor(), kIdleTime);
            end.async_wait([&loop](const boost::system::error_code&) { loop.stop(); });
            const auto begin = Clock::now();
            loop.run();
            const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
            const auto after = tvmtest::threadWakeUps();
            if (!before || !after)
                return std::string("the threads' wake-ups cannot be read from /proc/self/task");
            const bool poolFound = std::ranges::any_of(*after, [](const auto& entry) {
                return entry.second.name == concurrency::GlobalExecutor::threadName;
            });
            if (!poolFound) return std::string("no pool thread was found");
            const long main = tvmtest::wakeUpsBetween(
                *before, *after, [](int id, const std::string&) { return id == ::getpid(); });
            const long pool = tvmtest::wakeUpsBetween(*before, *after, [](int, const std::string& name) {
                return name == concurrency::GlobalExecutor::threadName;
            });
            const long others = tvmtest::wakeUpsBetween(*before, *after, [](int id, const std::string& name) {
                return id != ::getpid() && name != concurrency::GlobalExecutor::threadName &&
                       name != kEmulatorThreadName;
            });
            state.counters["wakeups_per_s" + suffix] = static_cast<double>(pool + others) / seconds;
            state.counters["pool_wakeups" + suffix] = static_cast<double>(pool);
            state.counters["other_sdk_thread_wakeups" + suffix] = static_cast<double>(others);
            state.counters["main_wakeups_per_s" + suffix] = static_cast<double>(main) / seconds;
            state.counters["log_lines_while_idle" + suffix] =
                static_cast<double>(sink->lines.load() - linesBefore);
            state.counters["requests_while_idle" + suffix] =
                static_cast<double>(requests.load() - requestsBefore);
            return std::string();
        };

        const auto idleStart = Clock::now();
        for (const bool planSet : {false, true}) {
            if (planSet) Tovenmark::setStringProperty("plan", "premium");
            if (!settle(kQuietBeforeCounting)) {
                state.SkipWithError("the SDK did not settle");
                return;
            }
            if (const auto failed = measure(planSet ? "" : "_one_waiting_for_a_write"); !failed.empty()) {
                state.SkipWithError(failed.c_str());
                return;
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - idleStart).count());

        oslog::LogSystem::setSink(nullptr);
        demo.stop();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
}
BENCHMARK(BM_IdleWakeUps)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
