// A host's start through the public interface (the whole framework: feedback feature, remote log,
// reporting, detection) against the emulator serving definitions that cannot be had as fast as the client
// reads: 100 replies that never end, among 20 well-formed definitions. One run per process, since the
// framework starts once per process.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "TovenmarkExperience/TovenmarkExperience.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "support/StartupRunSupport.hpp"

namespace {

using namespace std::chrono_literals;

/// Notes when the framework says its start-up run succeeded; writes nothing.
class StartNotingSink final : public oslog::LogSink {
public:
    // Called for each log entry; sets `started` once any message contains the success line and
    // never clears it, so one match is enough for the main loop's predicate to see it through the
    // atomic.
    void write(const oslog::LogEntry& entry) noexcept override {
        if (entry.message.find("SDK successfully initialized.") != std::string::npos) started = true;
    }
    std::atomic<bool> started{false};
};

// One iteration builds a fresh configuration folder, a noting sink and an emulator whose intercept
// list names 120 definitions, points the framework bundle and a key window at them, then times
// `initialize` until the success line appears, with the main loop's stalls probed throughout.
void BM_HostStartWithEndlessDefinitions(benchmark::State& state) {
    // Ids SI_0 to SI_99 get a scripted reply whose body never ends.
    constexpr std::size_t kEndless = 100;
    // Ids SI_100 to SI_119 get a well-formed waiting definition.
    constexpr std::size_t kWellFormed = 20;
    for (auto _ : state) {
        std::string folder = (std::filesystem::temp_directory_path() / "tovenmark-bench-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, which is why the string's writable buffer
        // is passed.
        if (::mkdtemp(folder.data()) == nullptr) {
            state.SkipWithError("no temporary folder");
            break;
        }
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        auto sink = std::make_shared<StartNotingSink>();
        // Installed before `initialize`, so the success line cannot be written before the sink is
        // listening.
        oslog::LogSystem::setSink(sink);

        emulator::Emulator emu;
        if (!emu.start()) {
            state.SkipWithError("the emulator did not start");
            break;
        }
        emu.setFixture("report.json", "{}");
        emu.setFixture("remote-log.json", R"({"status":"Success"})");
        std::string list;
        // Builds the comma-joined list: i = 0 adds the first entry with no comma, and each later i
        // adds a comma and then its entry.
        for (std::size_t i = 0; i < kEndless + kWellFormed; ++i) {
            const auto id = "SI_" + std::to_string(i);
            if (!list.empty()) list += ",";
            list += R"({"interceptName":"n","interceptId":")" + id + R"(","interceptRevision":1})";
            if (i < kEndless) {
                // The path's project id P1 matches the `projectId` in sdkconfig.json below.
                emu.script("GET", "/mobile-sdk/v1/project/P1/intercepts/" + id,
                           emulator::Reply{.endlessBody = true});
            } else {
                emu.setFixture("intercepts/" + id + ".json", startuptest::waitingDefinition(id));
            }
        }
        emu.setFixture(
            "sdkconfig.json",
            R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[)" + list + "]}");
        const std::string port = std::to_string(emu.port());
        // Registered under the framework identifier before `initialize`, so the base URLs the
        // framework reads are the emulator's.
        foundation::Bundle::registerBundle(foundation::Bundle::make(foundation::PropertyListDictionary{
            {"CFBundleIdentifier", std::string(foundation::Bundle::frameworkIdentifier)},
            {"CORE_API_BASE_URL", emu.baseUrl()},
            {"VOC_API_BASE_URL", emu.baseUrl()},
            {"SURVEY_BASE_URL", emu.baseUrl()},
            {"ZELT_ENDPOINT_PATH", emu.baseUrl()},
            {"VI_ENDPOINT_PATH", "localhost:" + port},
        }));
        foundation::UserDefaults::setStandardFilePath(std::filesystem::path(folder) / "UserDefaults.plist");

        auto scene = std::make_shared<uikit::UIWindowScene>();
        uikit::UIApplication::shared().connectScene(scene);
        auto window = uikit::UIWindow::make(scene);
        window->setRootViewController(std::make_shared<uikit::UIViewController>());
        window->makeKeyAndVisible();
        // Runs after the window is key and visible, so the launch finishes with a key window in
        // place.
        uikit::UIApplication::shared().finishLaunching();

        // Constructed before `begin`, so its figures cover the whole start.
        startuptest::MainLoopStallProbe probe;
        const auto begin = std::chrono::steady_clock::now();
        Tovenmark::setLogLevel(LogLevel::info);
        Tovenmark::initialize("key", window, TovenmarkConfiguration(true, false, true));
        const bool started =
            concurrency::MainLoop::shared().runUntil([&] { return sink->started.load(); }, 60s);
        const auto wall = std::chrono::steady_clock::now() - begin;
        // A little longer: the failures' remote-log forwards and the initiation reports follow the run.
        concurrency::MainLoop::shared().runUntil([] { return false; }, 1s);
        // The check comes after the extra second, so even a failed run lets its trailing work
        // finish first.
        if (!started) {
            state.SkipWithError("the start-up run did not succeed");
            break;
        }
        // The manual time is the wall time up to the success line; the extra second is left out.
        state.SetIterationTime(std::chrono::duration<double>(wall).count());
        state.counters["wall_ms"] = std::chrono::duration<double, std::milli>(wall).count();
        state.counters["main_timer_late_ms_max"] =
            std::chrono::duration<double, std::milli>(probe.longest()).count();
        state.counters["longest_main_slice_cpu_ms"] =
            std::chrono::duration<double, std::milli>(probe.longestBusy()).count();
        // Counts every request the emulator saw, whether kept or dropped.
        state.counters["requests"] = static_cast<double>(emu.requests().size() + emu.droppedRequests());
    }
}
BENCHMARK(BM_HostStartWithEndlessDefinitions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
