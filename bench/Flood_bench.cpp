// A host that reports screens and taps at full speed from four threads for 30 s while the four prompts
// (native alert, native form, web survey, legacy dialog) are triggered one after another: the time from
// each trigger to its prompt on screen, the bytes of log the SDK writes, and the peak resident memory.
// The whole SDK through its facade against two in-process emulators (the services, and the legacy
// service's remote error log over TLS).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TovenmarkExperience/Tovenmark.hpp"
#include "bench/BenchSupport.hpp"
#include "bench/DemoServices.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/DefinitionsTestSupport.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kFloodTime = 30s;
constexpr int kHostThreads = 4;

/// Counts the bytes the SDK's lines would take in the host's log (one line each), writes nothing.
class CountingLogSink final : public oslog::LogSink {
public:
    void write(const oslog::LogEntry& entry) noexcept override {
        try {
            bytes_ += oslog::StandardErrorLogSink::formatLine(entry).size() + 1;
            ++lines_;
            if (entry.message.find("SDK successfully initialized.") != std::string::npos) started_ = true;
        } catch (...) {
        }
    }
    std::size_t bytes() const { return bytes_; }
    std::size_t lines() const { return lines_; }
    bool started() const { return started_; }

private:
    std::atomic<std::size_t> bytes_{0};
    std::atomic<std::size_t> lines_{0};
    std::atomic<bool> started_{false};
};

using benchsupport::demoFixtures;
using benchsupport::statusKiB;

/// Starts the peak resident memory over from what is resident now.
void resetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

struct Prompt {
    const char* name;
    const char* trigger;  // the custom event that shows it
};

void BM_PromptsWhileTheHostFloodsReports(benchmark::State& state) {
    for (auto _ : state) {
        const auto scratch = benchsupport::makeScratchHome("tvm-flood");
        if (!scratch) {
            state.SkipWithError("no scratch folder");
            return;
        }
        const fs::path& home = *scratch;

        // The services: the demo project's prompts, each shown after a custom event of its own.
        std::atomic<std::size_t> reportsReceived{0};
        benchsupport::DemoServices demo;
        if (auto started = demo.start(home,
                                      [&reportsReceived](const emulator::RecordedRequest& request) {
                                          if (request.target == "/brevola-reporting-service/report")
                                              ++reportsReceived;
                                      });
            !started) {
            state.SkipWithError(started.error().c_str());
            return;
        }
        auto& services = demo.services();
        services.setFixture(
            "sdkconfig.json",
            R"({"brandId":"demobrand","projectId":"ZN_demo","brandDc":"fra1","interceptsList":[)"
            R"({"interceptName":"a","interceptId":"SI_demo_alert","interceptRevision":1},)"
            R"({"interceptName":"f","interceptId":"SI_flood_form","interceptRevision":1},)"
            R"({"interceptName":"s","interceptId":"SI_flood_survey","interceptRevision":1},)"
            R"({"interceptName":"d","interceptId":"SI_flood_dialog","interceptRevision":1}]})");
        services.setFixture("intercepts/SI_flood_form.json",
                            definitionstest::definitionShowingAfterEvent(
                                "SI_flood_form", "show_form", "NativeAppFeedback2", "NAF_demo_receipt"));
        services.setFixture("intercepts/SI_flood_survey.json",
                            definitionstest::definitionShowingAfterEvent(
                                "SI_flood_survey", "show_survey", "BigTovenmarkSurvey", "BTS_demo_purchase"));
        services.setFixture("intercepts/SI_flood_dialog.json",
                            definitionstest::definitionShowingAfterEvent(
                                "SI_flood_dialog", "show_dialog", "NativeAppFeedback", "LNAF_demo_support"));

        auto sink = std::make_shared<CountingLogSink>();
        oslog::LogSystem::setSink(sink);

        const auto window = benchsupport::launchWithKeyWindow();
        const auto root = window->rootViewController();

        auto& loop = concurrency::MainLoop::shared();
        resetPeakResident();
        Tovenmark::initialize("flood-key", window, TovenmarkConfiguration(false, false, false));
        if (!loop.runUntil([&] { return sink->started(); }, 30s)) {
            state.SkipWithError("the SDK did not start");
            return;
        }

        // The flood: screens and taps from four threads, as fast as the calls return.
        std::atomic<bool> flooding{true};
        std::atomic<std::size_t> hostReports{0};
        std::vector<std::thread> hosts;
        const auto bytesBefore = sink->bytes();
        const auto floodStart = Clock::now();
        for (int t = 0; t < kHostThreads; ++t) {
            hosts.emplace_back([&flooding, &hostReports, t] {
                const std::string screen = "FloodScreen" + std::to_string(t);
                const std::string button = "flood_button_" + std::to_string(t);
                std::size_t made = 0;
                while (flooding.load(std::memory_order_relaxed)) {
                    Tovenmark::reportScreenAppearance(screen);
                    Tovenmark::reportButtonTap(button);
                    made += 2;
                }
                hostReports += made;
            });
        }

        // The four prompts, one after another, each given the screen to itself once shown.
        const Prompt prompts[] = {{"alert", "order_delivered"},
                                  {"form", "show_form"},
                                  {"survey", "show_survey"},
                                  {"dialog", "show_dialog"}};
        auto shown = [&root] {
            auto presented = root->presentedViewController();
            return presented && !presented->isBeingPresented();
        };
        double worst = 0;
        bool allShown = true;
        loop.runUntil([] { return false; }, 2s);  // the flood is under way
        for (const auto& prompt : prompts) {
            const auto trigger = Clock::now();
            Tovenmark::reportEvent(prompt.trigger);
            const bool appeared = loop.runUntil(shown, 10s);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - trigger).count();
            state.counters[std::string(prompt.name) + "_to_screen_ms"] = appeared ? ms : -1;
            allShown = allShown && appeared;
            if (appeared) worst = std::max(worst, ms);
            root->dismiss(false);
            loop.runUntil([&root] { return root->presentedViewController() == nullptr; }, 5s);
            loop.runUntil([] { return false; }, 1s);
        }
        loop.runUntil([&] { return Clock::now() - floodStart >= kFloodTime; }, kFloodTime);
        flooding = false;
        for (auto& host : hosts) host.join();
        const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();

        state.SetIterationTime(floodSeconds);
        state.counters["worst_to_screen_ms"] = worst;
        state.counters["log_bytes"] = static_cast<double>(sink->bytes() - bytesBefore);
        state.counters["log_lines"] = static_cast<double>(sink->lines());
        state.counters["host_reports_per_s"] = static_cast<double>(hostReports.load()) / floodSeconds;
        state.counters["reports_received_per_s"] = static_cast<double>(reportsReceived.load()) / floodSeconds;
        if (auto peak = statusKiB("VmHWM")) state.counters["peak_rss_MiB"] = *peak / 1024;
        if (!allShown) state.SkipWithError("a prompt did not show within 10 s");

        demo.stop();
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
}
BENCHMARK(BM_PromptsWhileTheHostFloodsReports)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
