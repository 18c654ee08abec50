// What the host pays on its own thread for the facade's calls, each beside a baseline timed in blocks
// alternating with the calls: a mutex-guarded std::map insert, the cheapest thing a host would do with a
// property itself.
// The calls are timed as a host has them: the SDK started against the in-process emulator serving the
// demo project, as the demo host starts it, with that project's evaluations waiting on the event stream.
// The start and the first call are timed in fresh processes (this program run again as a child), since
// the object graph and the start happen once per process.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TovenmarkExperience/TovenmarkExperience.hpp"
#include "bench/DemoServices.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "tools/emulator/Emulator.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kChildModeVariable = "TVM_HOSTCALLS_CHILD";
constexpr const char* kChildResultVariable = "TVM_HOSTCALLS_RESULT";

double nanosecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::ranges::sort(values);
    return values.empty() ? 0 : values[values.size() / 2];
}

/// A folder of this run's own, so that nothing lands in the user's configuration.
const fs::path& scratchFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "tvm-hostcalls-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

/// Points the configuration folder and the standard defaults of this process into the scratch folder;
/// before the SDK's first use.
void isolateThisProcess() {
    static const bool done = [] {
        const auto home = scratchFolder() / "parent";
        fs::create_directories(home);
        ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        foundation::UserDefaults::setStandardFilePath(home / "defaults.plist");
        return true;
    }();
    (void)done;
}

/// A host's own property map: a mutex-guarded std::map<std::string, std::string> whose inserts replace
/// one of a few keys. Timed in blocks that alternate with the blocks of calls, so each ratio compares two
/// figures taken under the same load of the machine.
class BaselineMap {
public:
    /// Nanoseconds per insert over a block of `count` inserts.
    double block(int count) {
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            std::lock_guard lock(mutex_);
            map_.insert_or_assign(keys_[next_++ % keys_.size()], value_);
        }
        benchmark::DoNotOptimize(map_);
        return nanosecondsSince(start) / count;
    }

private:
    const std::array<std::string, 8> keys_{"plan",   "tier",  "city",  "cohort",
                                           "locale", "seats", "trial", "team"};
    const std::string value_ = "gold";
    std::mutex mutex_;
    std::map<std::string, std::string> map_;
    std::size_t next_ = 0;
};

/// Keeps the SDK's messages, so the start can wait for the lines it expects. Bounded: the start writes a
/// few hundred.
class RecordingLogSink final : public oslog::LogSink {
public:
    void write(const oslog::LogEntry& entry) noexcept override {
        try {
            std::lock_guard lock(mutex_);
            if (messages_.size() < 10'000) messages_.push_back(entry.message);
        } catch (...) {
        }
    }

    bool contains(std::string_view part) const {
        std::lock_guard lock(mutex_);
        return std::ranges::any_of(
            messages_, [part](const std::string& m) { return m.find(part) != std::string::npos; });
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

/// The demo project's evaluation nodes that wait for an event once the SDK has started as the demo host
/// starts it (the "plan" property set to "premium" first): two screens and three custom events. None of
/// them is reached by the events the benchmarks report.
constexpr std::array<std::string_view, 5> kWaitingNodes{"checkoutScreen", "receiptScreen", "purchaseEvent",
                                                        "deliveredEvent", "chatEnded"};

/// Starts the SDK once per process as the demo host does, against an in-process emulator serving the
/// demo project, and answers once every waiting node has started its wait and the start's requests have
/// stopped. False when that did not happen in time. The emulator lives as long as the process.
bool startAsTheDemoHost() {
    static const bool started = [] {
        isolateThisProcess();
        const auto fixtures = benchsupport::demoFixtures();
        if (!fixtures) return false;
        auto lastRequest = std::make_shared<std::atomic<Clock::rep>>(Clock::now().time_since_epoch().count());
        static auto* services = new emulator::Emulator(emulator::Emulator::Options{
            .fixturesDir = fixtures->string(),
            .onRequest =
                [lastRequest](const emulator::RecordedRequest&) {
                    lastRequest->store(Clock::now().time_since_epoch().count());
                },
        });
        if (!services->start()) return false;
        benchsupport::nameInTheFrameworkBundle(*services, "localhost:" + std::to_string(services->port()));
        static const auto window = benchsupport::launchWithKeyWindow();

        // The nodes say when they start at the debug level; the host's own level is set back after.
        auto sink = std::make_shared<RecordingLogSink>();
        oslog::ScopedLogSink scopedSink(sink);
        Tovenmark::setLogLevel(LogLevel::debug);
        Tovenmark::setStringProperty("plan", "premium");
        Tovenmark::initialize("bench-key", window, TovenmarkConfiguration(true, false, true));
        auto& loop = concurrency::MainLoop::shared();
        const bool waiting = loop.runUntil(
            [&sink] {
                return sink->contains("SDK successfully initialized.") &&
                       std::ranges::all_of(kWaitingNodes, [&sink](std::string_view node) {
                           return sink->contains("Processing of evaluation node " + std::string(node) +
                                                 " started");
                       });
            },
            30s);
        Tovenmark::setLogLevel(LogLevel::info);
        if (!waiting) return false;
        // A node subscribes right after its line, on the same thread; the start's reports and the
        // actions' prefetches go on behind it. Measured once nothing has reached the emulator for 300 ms.
        const bool quiet = loop.runUntil(
            [&lastRequest] {
                return Clock::now() - Clock::time_point(Clock::duration(lastRequest->load())) > 300ms;
            },
            30s);
        return quiet;
    }();
    return started;
}

constexpr int kBlock = 2000;

// ---- the baseline ----

void BM_HostBaselineMutexMapInsert(benchmark::State& state) {
    BaselineMap baseline;
    std::vector<double> blocks;
    while (state.KeepRunningBatch(kBlock)) {
        blocks.push_back(baseline.block(kBlock));
        state.SetIterationTime(blocks.back() * kBlock / 1e9);
    }
    state.counters["baseline_ns"] = median(blocks);
}
BENCHMARK(BM_HostBaselineMutexMapInsert)->UseManualTime();

// ---- calls on a built graph ----

/// Times `call` in blocks, each followed by a block of the baseline; the ratio is the median of the
/// blocks' ratios, so a change in the machine's load between blocks does not move it.
template <typename Call>
void timeCalls(benchmark::State& state, Call&& call) {
    if (!startAsTheDemoHost()) {
        state.SkipWithError("the SDK did not start with the demo project's evaluations waiting");
        return;
    }
    call();  // the first call of its kind is not timed
    BaselineMap baseline;
    std::vector<double> calls;
    std::vector<double> ratios;
    while (state.KeepRunningBatch(kBlock)) {
        const auto start = Clock::now();
        for (int i = 0; i < kBlock; ++i) call();
        const double elapsed = nanosecondsSince(start);
        state.SetIterationTime(elapsed / 1e9);
        calls.push_back(elapsed / kBlock);
        ratios.push_back(calls.back() / baseline.block(kBlock));
    }
    state.counters["ns_per_call"] = median(calls);
    state.counters["per_baseline"] = median(ratios);
}

void BM_HostSetStringProperty(benchmark::State& state) {
    const std::string key = "plan";
    const std::string value = "gold";
    timeCalls(state, [&] { Tovenmark::setStringProperty(key, value); });
}
BENCHMARK(BM_HostSetStringProperty)->UseManualTime();

void BM_HostGetStringProperty(benchmark::State& state) {
    const std::string key = "plan";
    Tovenmark::setStringProperty(key, "gold");
    timeCalls(state, [&] { benchmark::DoNotOptimize(Tovenmark::getStringProperty(key)); });
}
BENCHMARK(BM_HostGetStringProperty)->UseManualTime();

void BM_HostSetNumberProperty(benchmark::State& state) {
    const std::string key = "seats";
    timeCalls(state, [&] { Tovenmark::setNumberProperty(key, 12.5); });
}
BENCHMARK(BM_HostSetNumberProperty)->UseManualTime();

/// A key beyond ASCII takes the full Unicode comparison with the reserved names.
void BM_HostSetStringPropertyUnicodeKey(benchmark::State& state) {
    const std::string key = "größe";
    const std::string value = "gold";
    timeCalls(state, [&] { Tovenmark::setStringProperty(key, value); });
}
BENCHMARK(BM_HostSetStringPropertyUnicodeKey)->UseManualTime();

void BM_HostReportEvent(benchmark::State& state) {
    const std::string name = "purchase";
    timeCalls(state, [&] { Tovenmark::reportEvent(name); });
}
BENCHMARK(BM_HostReportEvent)->UseManualTime();

// ---- the start and the first call, each in a fresh process ----

enum class ChildMode { initializeFirst, otherCallFirst };

/// Runs this program again with `mode` in a configuration folder of its own (a first run: no vendor
/// identifier, no defaults) and answers the child's two figures in nanoseconds, or nothing on failure.
std::optional<std::array<double, 2>> runChild(ChildMode mode, int run) {
    const auto home = scratchFolder() / ("child-" + std::to_string(::getpid()) + "-" + std::to_string(run));
    fs::create_directories(home);
    const auto resultFile = home / "result.txt";
    std::vector<std::string> environment{
        std::string(kChildModeVariable) + "=" + (mode == ChildMode::initializeFirst ? "initialize" : "call"),
        std::string(kChildResultVariable) + "=" + resultFile.string(),
        "XDG_CONFIG_HOME=" + home.string(),
        "HOME=" + home.string(),
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        if (!text.starts_with("XDG_CONFIG_HOME=") && !text.starts_with("HOME=") &&
            !text.starts_with(kChildModeVariable))
            environment.emplace_back(text);
    }
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--benchmark_filter=^BM_HostStartInThisProcess/";
    std::array<char*, 3> argv{program.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    std::ifstream in(resultFile);
    std::array<double, 2> figures{};
    if (!(in >> figures[0] >> figures[1])) return std::nullopt;
    return figures;
}

void startInFreshProcesses(benchmark::State& state, ChildMode mode, const char* firstName,
                           const char* secondName) {
    BaselineMap baseline;
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> ratios;
    int run = 0;
    for (auto _ : state) {
        const auto figures = runChild(mode, run++);
        if (!figures) {
            state.SkipWithError("the child process did not report its figures");
            return;
        }
        state.SetIterationTime((*figures)[0] / 1e9);
        first.push_back((*figures)[0]);
        second.push_back((*figures)[1]);
        ratios.push_back((*figures)[0] / baseline.block(kBlock));
    }
    state.counters[firstName] = median(first) / 1e6;
    state.counters[secondName] = median(second) / 1e6;
    state.counters["per_baseline"] = median(ratios);
}

/// `Tovenmark::initialize` with a window as the first call of a process, on its main thread: the time
/// is the call (graph included).
void BM_HostInitializeOnMainThread(benchmark::State& state) {
    startInFreshProcesses(state, ChildMode::initializeFirst, "initialize_ms_median", "unused");
    state.counters.erase("unused");
}
BENCHMARK(BM_HostInitializeOnMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(7);

/// A report as the first call of a process (it builds the graph), then `initialize`.
void BM_HostFirstCall(benchmark::State& state) {
    startInFreshProcesses(state, ChildMode::otherCallFirst, "first_call_ms_median",
                          "initialize_after_ms_median");
}
BENCHMARK(BM_HostFirstCall)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(7);

/// The child's side: registered only in a child, which times its calls, writes the figures and ends.
void BM_HostStartInThisProcess(benchmark::State& state) {
    const char* mode = std::getenv(kChildModeVariable);
    const char* resultFile = std::getenv(kChildResultVariable);
    for (auto _ : state) {
        auto window = std::make_shared<uikit::UIWindow>();
        const TovenmarkConfiguration configuration(true, true, true);
        double first = 0;
        double second = 0;
        if (std::string_view(mode) == "initialize") {
            const auto start = Clock::now();
            Tovenmark::initialize("bench-key", window, configuration);
            first = nanosecondsSince(start);
        } else {
            const auto start = Clock::now();
            Tovenmark::reportEvent("launch");
            first = nanosecondsSince(start);
            const auto initializeStart = Clock::now();
            Tovenmark::initialize("bench-key", window, configuration);
            second = nanosecondsSince(initializeStart);
        }
        std::ofstream(resultFile) << first << ' ' << second << '\n';
        // Ends here: what the start left running off the main thread is not this figure's concern.
        std::_Exit(0);
    }
}
[[maybe_unused]] const bool kChildRegistered =
    std::getenv(kChildModeVariable) != nullptr && std::getenv(kChildResultVariable) != nullptr &&
    benchmark::RegisterBenchmark("BM_HostStartInThisProcess", BM_HostStartInThisProcess)->Iterations(1) !=
        nullptr;

/// Removes the scratch folder when the program ends normally.
struct ScratchCleanup {
    ~ScratchCleanup() {
        if (std::getenv(kChildModeVariable) != nullptr) return;
        std::error_code ignored;
        fs::remove_all(scratchFolder(), ignored);
    }
} scratchCleanup;

}  // namespace
