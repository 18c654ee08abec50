#pragma once

// A whole start-up run against the in-process emulator, for the scaling tests and the benchmarks: the
// real orchestrator, definition clients, mapping and evaluation engines; the evaluations wait for a
// custom event that never comes.

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Core/CoreOrchestrator.hpp"
#include "PrivateSide/Engine/EvaluationEngine.hpp"
#include "PrivateSide/Engine/NodeManager.hpp"
#include "PrivateSide/Engine/Resolvers/ActionResolver.hpp"
#include "PrivateSide/Engine/Resolvers/CustomEventResolver.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/BrevolaEventReportingApiClient.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/DefinitionsTestSupport.hpp"
#include "support/EngineTestSupport.hpp"
#include "support/FakeClock.hpp"
#include "support/FrameworkRig.hpp"
#include "support/RecordingLog.hpp"
#include "tools/emulator/Emulator.hpp"

namespace startuptest {

using namespace std::chrono_literals;

/// Raises the soft limit of open files to the hard one: a run with many intercepts holds a client and
/// a server socket per definition fetch in this one process.
inline void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

/// How long the main loop was held at once while it was pumped: a main-loop timer due every millisecond
/// notes how late it ran (a handler that holds the main thread for 50 ms makes it about 50 ms late, and so
/// does a machine too busy to run the main thread), and how much processor time the main thread used
/// between two of its runs (what the main loop's own work took, whatever the machine's load).
class MainLoopStallProbe {
public:
    MainLoopStallProbe() : state_(std::make_shared<State>(concurrency::MainLoop::shared().executor())) {
        state_->lastCpu = threadCpuTime();
        arm(state_);
    }
    ~MainLoopStallProbe() {
        state_->stopped = true;
        boost::asio::post(concurrency::MainLoop::shared().executor(),
                          [state = state_] { state->timer.cancel(); });
    }
    MainLoopStallProbe(const MainLoopStallProbe&) = delete;
    MainLoopStallProbe& operator=(const MainLoopStallProbe&) = delete;

    /// The longest time the timer ran late.
    std::chrono::steady_clock::duration longest() const { return state_->longest.load(); }
    /// The most processor time the main thread used between two runs of the timer.
    std::chrono::nanoseconds longestBusy() const { return state_->longestBusy.load(); }

private:
    struct State {
        explicit State(concurrency::Executor executor) : timer(std::move(executor)) {}
        boost::asio::steady_timer timer;
        std::atomic<std::chrono::steady_clock::duration> longest{};
        std::atomic<std::chrono::nanoseconds> longestBusy{};
        std::chrono::nanoseconds lastCpu{};
        std::atomic<bool> stopped{false};
    };

    static std::chrono::nanoseconds threadCpuTime() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    }

    static void arm(const std::shared_ptr<State>& state) {
        state->timer.expires_after(1ms);
        state->timer.async_wait([state](const boost::system::error_code& error) {
            if (error || state->stopped) return;
            const auto late = std::chrono::steady_clock::now() - state->timer.expiry();
            if (late > state->longest.load()) state->longest = late;
            const auto cpu = threadCpuTime();
            if (cpu - state->lastCpu > state->longestBusy.load()) state->longestBusy = cpu - state->lastCpu;
            state->lastCpu = cpu;
            arm(state);
        });
    }

    std::shared_ptr<State> state_;
};

/// Evaluation nodes wait for a custom event on `stream`; actions are never reached.
class WaitingResolverFactory final : public tvm::ResolverFactoryProtocol {
public:
    explicit WaitingResolverFactory(std::shared_ptr<tvm::EventStreaming> stream)
        : stream_(std::move(stream)) {}

    std::expected<std::unique_ptr<tvm::Resolver>, tvm::EvaluationError> makeResolver(
        const tvm::EvaluationNode& node, const std::string&) override {
        const auto* leaf = node.condition.asLeaf();
        if (!leaf) return std::unexpected(tvm::EvaluationError{node.id});
        return std::make_unique<tvm::CustomEventResolver>(leaf->condition, stream_);
    }
    std::unique_ptr<tvm::Resolver> makeActionResolver(const tvm::ActionNode&, const std::string&) override {
        auto shown = []() -> concurrency::Task<tvm::DisplayResult> { co_return tvm::DisplaySuccess{}; };
        return std::make_unique<tvm::ActionResolver>(std::move(shown));
    }
    std::unique_ptr<tvm::Resolver> makeNativeAlertResolver(const tvm::NativeAlertNode&,
                                                           const std::string&) override {
        return makeActionResolver({}, {});  // these graphs hold no alerts
    }

private:
    std::shared_ptr<tvm::EventStreaming> stream_;
};

/// The real engine and node manager over `WaitingResolverFactory`.
class WaitingEngineFactory final : public tvm::EvaluationEngineFactoryProtocol {
public:
    WaitingEngineFactory(std::shared_ptr<tvm::EventStreaming> stream,
                         std::shared_ptr<tvm::TovenmarkLogProtocol> log)
        : stream_(std::move(stream)), log_(std::move(log)) {}

    std::shared_ptr<tvm::EvaluationEngineProtocol> makeEngine(std::string interceptId,
                                                              tvm::EvaluationLogic logic,
                                                              std::shared_ptr<tvm::VoCFeature>) override {
        auto manager = std::make_shared<tvm::NodeManager>(std::make_shared<WaitingResolverFactory>(stream_),
                                                          interceptId, clock_, log_);
        return std::make_shared<tvm::EvaluationEngine>(std::move(interceptId), std::move(logic),
                                                       std::move(manager), log_);
    }

private:
    std::shared_ptr<tvm::EventStreaming> stream_;
    std::shared_ptr<tvm::TovenmarkLogProtocol> log_;
    std::shared_ptr<tvmtest::FakeClock> clock_ = std::make_shared<tvmtest::FakeClock>();
};

/// A definition whose evaluation waits for the custom event "never".
inline std::string waitingDefinition(const std::string& interceptId) {
    return definitionstest::definitionWithNodes(
        R"({"INIT":{"type":"INIT","id":"INIT","nextNodes":["WAIT"]},)"
        R"("WAIT":{"type":"EVALUATION","id":"WAIT","evaluationType":"CUSTOM_EVENT","nextNodes":["ACT"],)"
        R"("condition":{"type":"CONDITION","condition":{"property":"name","operator":"EQ",)"
        R"("operand":{"valueType":"STRING","value":"never"}}}},)"
        R"("ACT":{"type":"ACTION","id":"ACT","actionType":"BigTovenmarkSurvey","actionId":"BTS_1"}})",
        interceptId);
}

/// An orchestrator on the emulator, set up for `intercepts` intercepts whose definitions are each
/// answered after `delay`. Without `sendReports` the run has no reporting client, so each intercept's
/// initiation is only logged. One start-up run per rig; the main thread must be the one that calls in.
class StartupRig {
public:
    StartupRig(std::size_t intercepts, std::chrono::milliseconds delay, bool sendReports = true)
        : intercepts_(intercepts) {
        if (const auto started = emu.start(); !started) throw std::runtime_error(started.error());
        emu.setFixture("report.json", "{}");
        std::string list;
        for (std::size_t i = 0; i < intercepts; ++i) {
            const auto id = "SI_" + std::to_string(i);
            if (!list.empty()) list += ",";
            list += R"({"interceptName":"n","interceptId":")" + id + R"(","interceptRevision":1})";
            if (delay > 0ms) {
                emu.script("GET", "/mobile-sdk/v1/project/P1/intercepts/" + id,
                           emulator::Reply{.body = waitingDefinition(id), .delay = delay});
            } else {
                emu.setFixture("intercepts/" + id + ".json", waitingDefinition(id));
            }
        }
        emu.setFixture(
            "sdkconfig.json",
            R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[)" + list + "]}");

        auto environment = tvmtest::makeTestEnvironment(emu.baseUrl(), log);
        reporter = std::dynamic_pointer_cast<tvm::BrevolaEventReporterImpl>(environment.interactionReporter);
        auto run = tvmtest::makeTestRunServices(environment);
        run.evaluationEngineFactory = std::make_shared<WaitingEngineFactory>(events, log);
        if (!sendReports) {
            run.brevolaEventReportingApiClientProvider = [](const std::string&, const std::string&,
                                                            const std::string&) { return nullptr; };
        }
        run.vocFeatureProvider = [](std::shared_ptr<uikit::UIWindow>, const std::string&,
                                    const std::string&) -> std::shared_ptr<tvm::VoCFeature> {
            return std::make_shared<tvmtest::FakeVoCFeature>();
        };
        // The run ends as soon as its evaluations are started, so its time is fetching and mapping.
        run.flushDelayMilliseconds = 0;
        orchestrator = std::make_shared<tvm::CoreOrchestrator>(
            tvmtest::makeTestServices(environment, center, std::move(run)));
    }

    ~StartupRig() { stop(); }
    StartupRig(const StartupRig&) = delete;
    StartupRig& operator=(const StartupRig&) = delete;

    /// Starts the SDK and pumps the main loop until the run ends; answers its wall time when every
    /// intercept's evaluation was started, nothing when the run failed or did not end in time. The run
    /// ends when it logs its success (the main loop notices that up to one of its wait slices later).
    std::optional<std::chrono::steady_clock::duration> runStartup(std::chrono::milliseconds timeout = 30s) {
        begin_ = std::chrono::steady_clock::now();
        orchestrator->initialize("key", window, TovenmarkConfiguration(false, false, false));
        const auto ended = concurrency::MainLoop::shared().runUntil(
            [this] { return orchestrator->pendingLifecycleJobs() == 0; }, timeout);
        const auto succeeded = log->timeOf("SDK successfully initialized.");
        if (!ended || !succeeded || log->count("SDK successfully initialized.") != 1 ||
            orchestrator->activeEvaluationTaskCount() != intercepts_)
            return std::nullopt;
        return *succeeded - begin_;
    }

    /// When the last `runStartup` began.
    std::chrono::steady_clock::time_point startedAt() const { return begin_; }

    /// Answers the first `endless` definitions with replies that never end, the next `declared` with
    /// replies of 60 MB that declare their length, the next `undeclared` with 60 MB that do not, all
    /// served as fast as the client reads.
    void serveHostileDefinitions(std::size_t endless, std::size_t declared, std::size_t undeclared) {
        for (std::size_t i = 0; i < endless + declared + undeclared; ++i) {
            emulator::Reply reply;
            if (i < endless) {
                reply.endlessBody = true;
            } else {
                reply.fillerBytes = 60u << 20;
                reply.undeclaredLength = i >= endless + declared;
            }
            emu.script("GET", "/mobile-sdk/v1/project/P1/intercepts/SI_" + std::to_string(i), reply);
        }
    }

    /// Starts the SDK and pumps the main loop until the run ends, whatever it started; answers its wall
    /// time when it logged its success in time.
    std::optional<std::chrono::steady_clock::duration> runStartupToItsEnd(std::chrono::milliseconds timeout) {
        begin_ = std::chrono::steady_clock::now();
        orchestrator->initialize("key", window, TovenmarkConfiguration(false, false, false));
        const auto ended = concurrency::MainLoop::shared().runUntil(
            [this] { return orchestrator->pendingLifecycleJobs() == 0; }, timeout);
        const auto succeeded = log->timeOf("SDK successfully initialized.");
        if (!ended || !succeeded) return std::nullopt;
        return *succeeded - begin_;
    }

    /// Waits until every evaluation waits for its event.
    bool waitUntilAllWait(std::chrono::milliseconds timeout = 30s) const {
        return tvmtest::waitUntil([this] { return events->subscribers() >= intercepts_; }, timeout);
    }

    /// Waits until every evaluation waits for its event, looking often; answers the time from the start
    /// of the run to then (within a tenth of a millisecond), or nothing when they did not all wait in time.
    std::optional<std::chrono::steady_clock::duration> timeUntilAllWait(
        std::chrono::milliseconds timeout = 30s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (events->subscribers() < intercepts_) {
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(100us);
        }
        return std::chrono::steady_clock::now() - begin_;
    }

    /// Waits until no initiation report is on its way any more (sent, failed or dropped).
    bool waitUntilReportsSettle(std::chrono::milliseconds timeout = 30s) const {
        return tvmtest::waitUntil([this] { return !reporter || reporter->reportsInFlight() == 0; }, timeout);
    }

    /// Sends the application to the background, which stops every evaluation, and waits for that.
    bool stop(std::chrono::milliseconds timeout = 30s) {
        if (stopped_) return true;
        stopped_ = true;
        center->post(uikit::UIApplication::didEnterBackgroundNotification);
        return concurrency::MainLoop::shared().runUntil(
            [this] {
                return orchestrator->pendingLifecycleJobs() == 0 &&
                       orchestrator->activeEvaluationTaskCount() == 0 && events->subscribers() == 0;
            },
            timeout);
    }

    /// Interaction reports the emulator received (its record keeps only the latest requests).
    std::shared_ptr<std::atomic<std::size_t>> reportsReceived = std::make_shared<std::atomic<std::size_t>>(0);
    emulator::Emulator emu{emulator::Emulator::Options{
        .onRequest = [counter = reportsReceived](const emulator::RecordedRequest& request) {
            if (request.target == "/brevola-reporting-service/report") ++*counter;
        }}};
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<enginetest::CountingStream> events = std::make_shared<enginetest::CountingStream>();
    std::shared_ptr<foundation::NotificationCenter> center =
        std::make_shared<foundation::NotificationCenter>();
    std::shared_ptr<uikit::UIWindow> window = std::make_shared<uikit::UIWindow>();
    std::shared_ptr<tvm::CoreOrchestrator> orchestrator;
    std::shared_ptr<tvm::BrevolaEventReporterImpl> reporter;

private:
    std::size_t intercepts_;
    std::chrono::steady_clock::time_point begin_;
    bool stopped_ = false;
};

}  // namespace startuptest
