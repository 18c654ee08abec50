/*
 * Tests the orchestrator's start-up run, its reaction to background and foreground notifications,
 * and the pacing of its per-intercept evaluation tasks. Rig wires a real CoreOrchestrator to the
 * emulator for configuration, definitions and reports, while FakeEngineFactory replaces the
 * engines with coroutines whose result each test chooses. A recording clock built on a manual
 * clock shows every pause a task asks for. Main-thread work only happens while pump drives the
 * shared main loop, so each check first pumps or waits until its condition holds or a timeout
 * passes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Core/CoreOrchestrator.hpp"
#include "PrivateSide/Engine/EvaluationEngineProtocol.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Sleep.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/DefinitionsTestSupport.hpp"
#include "support/FrameworkRig.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace std::chrono_literals;

namespace {

// Returns whether the condition became true before the timeout, running main-loop work meanwhile;
// without it, steps posted to the main thread, such as the feature provider the rig checks for
// that thread, would never run.
bool pump(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
    return concurrency::MainLoop::shared().runUntil(condition, timeout);
}

/// An engine whose cycle ends as `behaviour` says; counts the cycles of each intercept.
class FakeEngineFactory final : public EvaluationEngineFactoryProtocol {
public:
    using Behaviour = std::function<concurrency::Task<EvaluationResult>(int cycle)>;

    // Tests count cycles by engines made, so one engine stands for one cycle and carries its cycle
    // number and the shared running counter.
    class Engine final : public EvaluationEngineProtocol {
    public:
        Engine(Behaviour behaviour, int cycle, std::shared_ptr<std::atomic<int>> running)
            : behaviour_(std::move(behaviour)), cycle_(cycle), running_(std::move(running)) {}
        concurrency::Task<EvaluationResult> evaluate() override {
            // running rises before the behaviour is awaited and falls once it completes, so it
            // counts cycles currently inside the behaviour, e.g. 2 while two intercepts each sit
            // in waitForEvent.
            ++*running_;
            auto result = co_await behaviour_(cycle_);
            --*running_;
            co_return result;
        }

    private:
        Behaviour behaviour_;
        int cycle_;
        std::shared_ptr<std::atomic<int>> running_;
    };

    explicit FakeEngineFactory(Behaviour behaviour) : behaviour_(std::move(behaviour)) {}

    std::shared_ptr<EvaluationEngineProtocol> makeEngine(std::string interceptId, EvaluationLogic,
                                                         std::shared_ptr<VoCFeature>) override {
        // The number is the engine's position among all engines made, whatever the intercept: with
        // one intercept it is the cycle index, so the first engine gets 1, while with two
        // intercepts the numbers interleave. Taking it under the same lock as the push keeps
        // numbers unique when tasks on the pool ask at once.
        const int cycle = made_.withLock([&](auto& ids) {
            ids.push_back(interceptId);
            return static_cast<int>(ids.size());
        });
        return std::make_shared<Engine>(behaviour_, cycle, running);
    }
    std::vector<std::string> made() const {
        return made_.withLock([](const auto& ids) { return ids; });
    }

    // Shared with every Engine through the shared_ptr, so each engine's counter stays valid for as
    // long as that engine exists.
    std::shared_ptr<std::atomic<int>> running = std::make_shared<std::atomic<int>>(0);

private:
    Behaviour behaviour_;
    concurrency::CriticalSection<std::vector<std::string>> made_;
};

/// Waits until cancelled (as an evaluation waiting for an event does).
concurrency::Task<EvaluationResult> waitForEvent(int) {
    // An hour is far longer than any test, so a task using this stays in its first cycle until it
    // is cancelled; the failure without restart is returned only if the sleep ever ends.
    co_await concurrency::sleepFor(1h);
    co_return EvaluationResult::failure("cancelled", false);
}

using FakeFeature = tvmtest::FakeVoCFeature;

/// A clock that records every pause asked of it and sleeps on a manual clock.
class RecordingClock final : public concurrency::Clock {
public:
    std::chrono::steady_clock::time_point now() const override { return manual.now(); }
    // The pause is recorded before it is handed to the manual clock, so requested() can show a
    // pause whose sleeper is not yet registered; tests therefore wait on sleeperCount before
    // advancing.
    concurrency::Task<bool> sleep(std::chrono::nanoseconds duration) override {
        pauses.withLock([&](auto& list) { list.push_back(duration); });
        co_return co_await manual.sleep(duration);
    }
    // Returns a copy taken under the lock, so callers can compare it while tasks keep appending.
    std::vector<std::chrono::nanoseconds> requested() const {
        return pauses.withLock([](const auto& list) { return list; });
    }
    concurrency::ManualClock manual;
    concurrency::CriticalSection<std::vector<std::chrono::nanoseconds>> pauses;
};

/// Forwards to the real reporter and keeps, in call order, the segments of every initiation reported.
struct OrderKeepingReporter final : BrevolaEventReporter {
    explicit OrderKeepingReporter(std::shared_ptr<BrevolaEventReporterImpl> real) : inner(std::move(real)) {}
    std::shared_ptr<BrevolaEventReportingApiClient> apiClient() const override { return inner->apiClient(); }
    void setApiClient(std::shared_ptr<BrevolaEventReportingApiClient> client) override {
        inner->setApiClient(std::move(client));
    }
    // Only initiate operations are kept, appended before the call is forwarded, so initiations()
    // lists them in the order report was called; every event still reaches the real reporter.
    void report(const ReportingEvent& event) noexcept override {
        if (event.operation == OperationCategory::initiate)
            initiated.withLock([&](auto& list) { list.push_back(event.segments); });
        inner->report(event);
    }
    std::vector<std::vector<LocationSegment>> initiations() const {
        return initiated.withLock([](const auto& list) { return list; });
    }

    std::shared_ptr<BrevolaEventReporterImpl> inner;
    concurrency::CriticalSection<std::vector<std::vector<LocationSegment>>> initiated;
};

/// An orchestrator on fakes and, for the start-up run, the emulator.
struct Rig {
    explicit Rig(FakeEngineFactory::Behaviour behaviour, CoreOrchestrator::EvaluationPacing pacing = {}) {
        // The emulator starts first because its base URL goes into the environment; a failed start
        // throws with the emulator's error text.
        const auto started = emu.start();
        if (!started) throw std::runtime_error(started.error());
        emu.setFixture("report.json", "{}");
        factory = std::make_shared<FakeEngineFactory>(std::move(behaviour));
        auto environment = tvmtest::makeTestEnvironment(emu.baseUrl(), log);
        // The environment uses the rig's own stream, session storage and order-keeping reporter,
        // so tests publish events, read sampling rolls and check initiations on the same objects
        // the orchestrator uses.
        environment.eventStream = stream;
        environment.sessionStorage = session;
        environment.interactionReporter = reports;
        auto run = tvmtest::makeTestRunServices(environment);
        run.evaluationEngineFactory = factory;
        // The provider checks it runs on the main thread and keeps every feature it makes, so
        // tests can count each run's prefetches and cancels.
        run.vocFeatureProvider = [this](std::shared_ptr<uikit::UIWindow>, const std::string&,
                                        const std::string&) -> std::shared_ptr<VoCFeature> {
            EXPECT_TRUE(concurrency::MainLoop::isMainThread());
            auto feature = std::make_shared<FakeFeature>();
            features.withLock([&](auto& list) { list.push_back(feature); });
            return feature;
        };
        // Pacing is replaced only when the test gave a clock; it is then bound to the
        // environment's storedDataChanges, the same object kept below for tests to read, so a
        // task's wait on stored writes is visible to them.
        if (pacing.clock) {
            pacing.storedDataChanges = environment.storedDataChanges;
            run.evaluationPacing = pacing;
        }
        customStorage = environment.customStorage;
        storedDataChanges = environment.storedDataChanges;
        run.flushDelayMilliseconds = 50;
        orchestrator = std::make_shared<CoreOrchestrator>(
            tvmtest::makeTestServices(environment, center, std::move(run)));
        // Counts every event the stream delivers; received keeps the subscription alive for as
        // long as the rig.
        received = stream->eventSubject().sink([this](const Event&) { ++delivered; });
    }

    /// Answers the configuration's text.
    std::string configure(const std::vector<std::string>& ids) {
        // For each id the emulator gets a definition with only an INIT node and the list gets one
        // comma-separated entry: {"a","b"} yields two entries, and no ids yield an empty
        // interceptsList. The text is returned so a test can also serve it from a delayed reply or
        // another emulator.
        std::string list;
        for (const auto& id : ids) {
            if (!list.empty()) list += ",";
            list += R"({"interceptName":"n","interceptId":")" + id + R"(","interceptRevision":1})";
            emu.setFixture("intercepts/" + id + ".json", definitionstest::definitionWithNodes(
                                                             R"({"INIT":{"type":"INIT","id":"INIT"}})", id));
        }
        const std::string configuration =
            R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[)" + list + "]}";
        emu.setFixture("sdkconfig.json", configuration);
        return configuration;
    }
    void start() { orchestrator->initialize("key", window, TovenmarkConfiguration(false, false, false)); }
    void post(const char* name) { center->post(name); }
    std::vector<std::shared_ptr<FakeFeature>> allFeatures() const {
        return features.withLock([](const auto& list) { return list; });
    }
    // Only lifecycle jobs are counted; evaluation tasks may still be running when this holds.
    bool settled() const { return orchestrator->pendingLifecycleJobs() == 0; }
    // Every body on the reporting path is parsed as JSON, in the order the emulator recorded the
    // requests.
    std::vector<nlohmann::json> reportBodies() const {
        std::vector<nlohmann::json> out;
        for (const auto& r : emu.requests())
            if (r.path() == "/brevola-reporting-service/report") out.push_back(nlohmann::json::parse(r.body));
        return out;
    }

    // Declared first, so the emulator is built before and destroyed after every other member.
    emulator::Emulator emu;
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<EventStream> stream = std::make_shared<EventStream>(log, tvm::SystemClock::shared());
    std::shared_ptr<SessionStorageImpl> session = std::make_shared<SessionStorageImpl>();
    std::shared_ptr<BrevolaEventReporterImpl> reporter =
        std::make_shared<BrevolaEventReporterImpl>(log, tvm::SystemClock::shared());
    std::shared_ptr<OrderKeepingReporter> reports = std::make_shared<OrderKeepingReporter>(reporter);
    std::shared_ptr<foundation::NotificationCenter> center =
        std::make_shared<foundation::NotificationCenter>();
    std::shared_ptr<uikit::UIWindow> window = std::make_shared<uikit::UIWindow>();
    std::shared_ptr<FakeEngineFactory> factory;
    // Kept under a lock and read only as copies through allFeatures.
    concurrency::CriticalSection<std::vector<std::shared_ptr<FakeFeature>>> features;
    std::shared_ptr<CoreOrchestrator> orchestrator;
    std::shared_ptr<PersistedStorage> customStorage;
    std::shared_ptr<StoredDataChanges> storedDataChanges;
    std::atomic<int> delivered{0};
    combine::AnyCancellable received;
};

constexpr const char* kBackground = uikit::UIApplication::didEnterBackgroundNotification;
constexpr const char* kForeground = uikit::UIApplication::willEnterForegroundNotification;

TEST(StartupRun, FetchesStartsTasksInArrivalOrderReportsInitiateAndReleasesTheStream) {
    Rig rig(waitForEvent);
    rig.configure({"a", "b"});
    // Definition "a" is delayed 150 ms so "b" arrives first, which fixes the expected order of
    // initiations below.
    emulator::Reply slow;
    slow.delay = 150ms;
    slow.body = definitionstest::definitionWithNodes(R"({"INIT":{"type":"INIT","id":"INIT"}})", "a");
    rig.emu.script("GET", "/mobile-sdk/v1/project/P1/intercepts/a", slow);  // b arrives first
    // Published before start, this event is held until the run releases the stream.
    rig.stream->publish(CustomEvent{"CUSTOM_EVENT", 1, "early"});
    rig.start();
    ASSERT_TRUE(pump([&] { return rig.log->count("SDK successfully initialized.") == 1; }));
    // Each task is started, after its initiation report, in the order the definitions arrived; the tasks
    // then run side by side on the pool, so the order in which they make their engines is not fixed.
    EXPECT_EQ(rig.reports->initiations(),
              (std::vector<std::vector<LocationSegment>>{{LocationSegment::intercept("b")},
                                                         {LocationSegment::intercept("a")}}));
    auto made = rig.factory->made();
    std::ranges::sort(made);
    EXPECT_EQ(made, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rig.delivered.load(), 1);  // the buffered event, after the release
    EXPECT_EQ(rig.orchestrator->activeEvaluationTaskCount(), 2u);
    // The run makes a single feature, and it prefetches once.
    ASSERT_EQ(rig.allFeatures().size(), 1u);
    EXPECT_EQ(rig.allFeatures()[0]->prefetches.load(), 1);
    ASSERT_TRUE(rig.emu.waitForRequests(5, 10s));  // configuration, two definitions, two reports
    std::multiset<std::string> initiates;
    // Each report body carries one event; its timestamp varies, so it is checked to be an integer
    // and removed, and the rest is compared as a multiset because the two reports can arrive in
    // either order.
    for (const auto& body : rig.reportBodies()) {
        EXPECT_EQ(body.at("metadata"),
                  nlohmann::json::parse(R"({"projectId":"P1","brandId":"B1","brandDc":"fra1"})"));
        ASSERT_EQ(body.at("events").size(), 1u);
        auto event = body.at("events").at(0);
        EXPECT_TRUE(event.at("timestamp").is_number_integer());
        event.erase("timestamp");
        initiates.insert(event.dump());
    }
    const auto initiate = [](const char* id) {
        return nlohmann::json::parse(
                   std::string(R"({"operation":"initiate","segments":[{"category":"intercept",)"
                               R"("type":"CustomerDefined","identifier":")") +
                   id + R"("}]})")
            .dump();
    };
    EXPECT_EQ(initiates, (std::multiset<std::string>{initiate("a"), initiate("b")}));

    // A second initialize changes nothing.
    rig.orchestrator->initialize("other", rig.window, TovenmarkConfiguration(false, false, false));
    // The second call is logged as skipped and keeps the first key, "key", not "other".
    EXPECT_EQ(rig.log->count("Initialization skipped: SDK has already been initialized."), 1u);
    EXPECT_EQ(rig.orchestrator->sdkKey(), "key");
}

TEST(StartupRun, ConcurrentFirstStartsStartOnce) {
    Rig rig(waitForEvent);
    rig.configure({"a"});
    std::vector<std::thread> callers;
    // Eight threads call initialize at once; exactly one must win, so seven skips, one
    // configuration request and one engine are expected.
    for (int i = 0; i < 8; ++i) callers.emplace_back([&rig] { rig.start(); });
    for (auto& caller : callers) caller.join();
    ASSERT_TRUE(pump([&] { return rig.log->count("SDK successfully initialized.") == 1; }));
    ASSERT_TRUE(pump([&] { return rig.settled(); }));
    EXPECT_EQ(rig.log->count("Initialization skipped: SDK has already been initialized."), 7u);
    const auto requests = rig.emu.requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [](const auto& r) { return r.target.starts_with("/mobile-sdk/v1/sdkconfig"); }),
              1);
    EXPECT_EQ(rig.factory->made(), (std::vector<std::string>{"a"}));
}

TEST(StartupRun, ConfigurationFailureAndEmptyListsEndAsSpecified) {
    struct Case {
        const char* name;
        std::optional<emulator::Reply> configurationReply;
        bool released;
    };
    // A 500 reply to the configuration ends the run without releasing the held event, while a
    // configuration listing no intercepts still succeeds and releases it; neither makes an engine.
    const std::vector<Case> cases{
        {"configuration fails", emulator::Reply{.status = 500, .body = "{}"}, false},
        {"no intercepts", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(waitForEvent);
        rig.configure({});
        if (c.configurationReply) rig.emu.script("GET", "/mobile-sdk/v1/sdkconfig", *c.configurationReply);
        rig.stream->publish(CustomEvent{"CUSTOM_EVENT", 1, "held"});
        rig.start();
        ASSERT_TRUE(pump([&] { return rig.settled(); }));
        EXPECT_EQ(rig.delivered.load(), c.released ? 1 : 0);
        EXPECT_EQ(rig.log->count("SDK successfully initialized."), c.released ? 1u : 0u);
        const auto failed = rig.log->linesWith("Initialization failed: Could not fetch SDK configuration");
        ASSERT_EQ(failed.size(), c.released ? 0u : 1u);
        if (!c.released) {
            EXPECT_EQ(failed[0].tag, LogTag::evaluation);
            ASSERT_EQ(failed[0].metadata.size(), 1u);
            EXPECT_EQ(failed[0].metadata[0].first, "reason");
            // A failed start leaves the reporting client uninstalled.
            EXPECT_EQ(rig.reporter->apiClient(), nullptr);
        }
        EXPECT_EQ(rig.factory->made().size(), 0u);
    }
}

// A configuration route that redirects to another host, by any 3xx and however its status line is
// spaced, fails the start: that host gets nothing, neither a connection nor the key, and the SDK never
// starts from the configuration it would serve. The line of the refused request names the host.
TEST(StartupRun, AConfigurationRedirectedToAnotherHostStartsNothing) {
    struct Case {
        unsigned status;
        std::optional<std::string> statusLine;
    };
    // 304 and 399 are both 3xx codes; the third case serves a 307 under a status line with two
    // spaces after the version.
    const std::vector<Case> cases{{304, std::nullopt}, {399, std::nullopt}, {307, "HTTP/1.1  307 X"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statusLine.value_or(std::to_string(c.status)));
        Rig rig(waitForEvent);
        emulator::Emulator other;
        ASSERT_TRUE(other.start());
        // The other emulator serves the same configuration, so a followed redirect would let the
        // SDK start from it.
        other.setFixture("sdkconfig.json", rig.configure({"a"}));
        const std::string elsewhere = other.baseUrl("elsewhere.localhost") + "/mobile-sdk/v1/sdkconfig";
        // The Location carries the key in its query, so following it would send the key to the
        // other host.
        rig.emu.script("GET", "/mobile-sdk/v1/sdkconfig",
                       emulator::Reply{.status = c.status,
                                       .headers = {{"Location", elsewhere + "?sdkKey=secret-sdk-key"}},
                                       .statusLine = c.statusLine});
        rig.orchestrator->initialize("secret-sdk-key", rig.window,
                                     TovenmarkConfiguration(false, false, false));
        ASSERT_TRUE(pump([&] { return rig.settled(); }));

        EXPECT_TRUE(other.requests().empty());
        EXPECT_EQ(other.acceptedConnections(), 0u);
        EXPECT_EQ(rig.log->count("SDK successfully initialized."), 0u);
        EXPECT_EQ(rig.log->count("Initialization failed: Could not fetch SDK configuration"), 1u);
        EXPECT_EQ(rig.factory->made().size(), 0u);
        EXPECT_EQ(rig.reporter->apiClient(), nullptr);
        const auto refused = rig.log->linesWith("Network request failed.");
        ASSERT_EQ(refused.size(), 1u);
        std::string error;
        // Every metadata value of the refused line is checked for the key, while only the error
        // value must name the other host.
        for (const auto& [key, value] : refused[0].metadata) {
            if (key == "error") error = value;
            EXPECT_EQ(value.find("secret-sdk-key"), std::string::npos) << key;
        }
        EXPECT_NE(error.find("elsewhere.localhost"), std::string::npos) << error;
    }
}

TEST(StartupRun, ReportsTakeTheirTurnsApartFromThePromptsRequests) {
    // Sessions of two turns each: the reports hold every turn of theirs while a prompt's definition is
    // still fetched.
    emulator::Emulator emu;
    ASSERT_TRUE(emu.start());
    emu.setFixture("report.json", "{}");
    emu.setFixture("sdkconfig.json", definitionstest::configurationOfManyIntercepts(1));
    emu.setFixture("intercepts/SI_0.json", definitionstest::definitionShowingAfterEvent(
                                               "SI_0", "show", "BigTovenmarkSurvey", "BTS_1"));
    emu.setFixture("actions/bigtovenmarksurvey/BTS_1.json",
                   R"({"bigTovenmarkSurveyDefinition":{"bigTovenmarkSurveyId":"BTS_1",)"
                   R"("options":{"surveyId":"SV_1","surveyUrl":"https://survey.example/SV_1"}}})");
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto environment = tvmtest::makeTestEnvironment(emu.baseUrl(), log);
    // Prompts and reports get separate sessions, each allowing two transfers in flight.
    auto promptSession = std::make_shared<foundation::URLSessionImpl>(
        foundation::URLSessionConfiguration{.caFile = {}, .maximumTransfersInFlight = 2});
    auto reportSession = std::make_shared<foundation::URLSessionImpl>(
        foundation::URLSessionConfiguration{.caFile = {}, .maximumTransfersInFlight = 2});
    environment.makeNetworkClient = [promptSession, log]() -> std::shared_ptr<NetworkClientProtocol> {
        return std::make_shared<NetworkClient>(promptSession, log);
    };
    environment.reportingSession = [reportSession] { return reportSession; };
    auto center = std::make_shared<foundation::NotificationCenter>();
    auto orchestrator = std::make_shared<CoreOrchestrator>(tvmtest::makeTestServices(environment, center));
    // Both gates hold matching requests until released: report posts and definition fetches.
    auto reportGate = emu.hold("POST", "/brevola-reporting-service/report");
    auto definitionGate = emu.hold("GET", "/mobile-sdk/v1/project/{projectId}/intercepts/{interceptId}");

    auto window = std::make_shared<uikit::UIWindow>();
    orchestrator->initialize("key", window, TovenmarkConfiguration(false, false, false));
    // Once the one definition fetch is held, the run is past its configuration.
    ASSERT_TRUE(pump([&] { return definitionGate->heldCount() == 1; }));
    // The reporting client is installed by now; the host reports more than the reports have turns.
    for (int i = 0; i < 6; ++i) {
        environment.interactionReporter->report(
            {OperationCategory::display,
             {LocationSegment::appElement(LocationSegment::AppElementType::screen, "S" + std::to_string(i))},
             i});
    }
    // Two held reports fill the report session's two transfers; the other four queue behind them.
    ASSERT_TRUE(reportGate->waitForHeld(2, 10s));
    // Releasing the definition lets the run fetch the prompt's action definition BTS_1, which must
    // get through while the report session is full.
    definitionGate->release();

    auto actionFetched = [&] {
        const auto requests = emu.requests();
        return std::ranges::any_of(requests, [](const auto& r) { return r.path().ends_with("/BTS_1"); });
    };
    EXPECT_TRUE(pump(actionFetched)) << "the action's definition waited behind the reports";
    // Still two held: the queued reports stayed within the report session.
    EXPECT_EQ(reportGate->heldCount(), 2u);

    // Releasing the reports and going to the background lets every task and job finish before the
    // test ends.
    reportGate->release();
    center->post(kBackground);
    EXPECT_TRUE(pump([&] {
        return orchestrator->pendingLifecycleJobs() == 0 && orchestrator->activeEvaluationTaskCount() == 0;
    }));
}

TEST(Lifecycle, BackgroundStopsEverythingAndForegroundStartsANewRun) {
    Rig rig(waitForEvent);
    rig.configure({"a"});
    rig.start();
    ASSERT_TRUE(pump([&] { return rig.log->count("SDK successfully initialized.") == 1; }));
    // A roll of 0.5 is stored for "a" in this run's session, so the check after the background can
    // show it was dropped.
    rig.session->samplingRoll("a", [] { return 0.5; });

    rig.post(kBackground);
    ASSERT_TRUE(pump([&] { return rig.settled(); }));
    EXPECT_EQ(rig.orchestrator->activeEvaluationTaskCount(), 0u);
    EXPECT_EQ(rig.factory->running->load(), 0);  // cancelled and awaited
    EXPECT_EQ(rig.allFeatures().at(0)->cancels.load(), 1);
    EXPECT_EQ(rig.session->samplingRoll("a", [] { return 0.25; }), 0.25);  // rolls forgotten
    // In the background the stream holds events, so this one is delivered only when the foreground
    // run releases it, bringing delivered to 1.
    rig.stream->publish(CustomEvent{"CUSTOM_EVENT", 1, "in background"});
    EXPECT_EQ(rig.delivered.load(), 0);
    EXPECT_EQ(rig.log->count("App moved to background. Cancelling evaluation tasks"), 1u);

    rig.post(kForeground);
    ASSERT_TRUE(pump([&] { return rig.log->count("SDK successfully initialized.") == 2; }));
    EXPECT_EQ(rig.delivered.load(), 1);
    // The new run makes a second engine for "a".
    EXPECT_EQ(rig.factory->made(), (std::vector<std::string>{"a", "a"}));
    ASSERT_TRUE(pump([&] { return rig.factory->running->load() == 1; }));
    // Six requests in all, two of them report bodies: each run sent one initiate.
    ASSERT_TRUE(rig.emu.waitForRequests(6, 10s));  // "initiate" again
    EXPECT_EQ(rig.reportBodies().size(), 2u);
}

TEST(Lifecycle, QuickTransitionsAlwaysEndWithOneSetOfTasksInTheForegroundAndNoneInTheBackground) {
    Rig rig(waitForEvent);
    emulator::Reply slow;
    // The configuration reply is delayed 30 ms so the first background notification lands while
    // the run is still in flight.
    slow.body = rig.configure({"a", "b"});
    slow.delay = 30ms;
    rig.emu.script("GET", "/mobile-sdk/v1/sdkconfig", slow);
    rig.start();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        rig.post(kBackground);  // during the in-flight run
        // Even rounds end in the foreground with two tasks, odd rounds in the background with
        // none.
        if (round % 2 == 0) rig.post(kForeground);
        ASSERT_TRUE(pump([&] { return rig.settled(); }));
        const bool foreground = round % 2 == 0;
        EXPECT_EQ(rig.factory->running->load(), foreground ? 2 : 0);
        EXPECT_EQ(rig.orchestrator->activeEvaluationTaskCount(), foreground ? 2u : 0u);
        const int before = rig.delivered.load();
        // The probe is delivered at once only in the foreground; in the background the stream
        // holds it.
        rig.stream->publish(CustomEvent{"CUSTOM_EVENT", 1, "probe"});
        EXPECT_EQ(rig.delivered.load(), before + (foreground ? 1 : 0));
        if (!foreground) {
            // Three quick transitions ending in the foreground must still leave one set of two
            // tasks, not one set per foreground.
            rig.post(kForeground);
            rig.post(kBackground);
            rig.post(kForeground);
            ASSERT_TRUE(pump([&] { return rig.settled(); }));
            EXPECT_EQ(rig.factory->running->load(), 2);
            EXPECT_EQ(rig.orchestrator->activeEvaluationTaskCount(), 2u);
        }
    }
}

TEST(EvaluationTasks, CyclesThatWaitForNothingBackOffAndResetAfterALongCycle) {
    auto clock = std::make_shared<RecordingClock>();
    const int longCycle = 6;
    // Each cycle fails with restart; the sixth advances the clock 20 s during evaluation, so it
    // counts as a long cycle.
    auto behaviour = [clock, longCycle](int cycle) -> concurrency::Task<EvaluationResult> {
        if (cycle == longCycle) clock->manual.advance(20s);  // this one waited for something
        co_return EvaluationResult::failure("mismatch", true);
    };
    // Pacing with the recording clock, a 1 s first pause and an 8 s ceiling, as the expected
    // pauses show.
    Rig rig(behaviour, {clock, 1s, 8s});
    std::vector<concurrency::TaskHandle<void>> tasks;
    Intercept intercept{"P1", "I1", {}, {}, {}};
    auto feature = std::make_shared<FakeFeature>();
    // The reporting client is removed, so the task's initiate report is logged as failed instead
    // of being sent.
    rig.reporter->setApiClient(nullptr);
    rig.orchestrator->startEvaluationTasks({intercept}, feature, tasks);
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(rig.log->count("Reporting failed: report called before initialize"), 1u);

    // Pauses double from 1 s up to the 8 s cap, 1, 2, 4, 8, 8, then reset to 1 s after the
    // 20-second sixth cycle and double again to 2 s.
    const std::vector<std::chrono::nanoseconds> expected{1s, 2s, 4s, 8s, 8s, 1s, 2s};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Each round waits for the task to sleep, checks that one more pause was asked, and
        // advances exactly that pause to let the next cycle run.
        ASSERT_TRUE(tvmtest::waitUntil([&] { return clock->manual.sleeperCount() == 1; })) << i;
        ASSERT_EQ(clock->requested().size(), i + 1);
        clock->manual.advance(clock->requested().back());
    }
    ASSERT_TRUE(tvmtest::waitUntil([&] { return clock->manual.sleeperCount() == 1; }));
    auto requested = clock->requested();
    // The eighth pause, asked by the time the wait above returns, is left out of the comparison.
    requested.resize(expected.size());
    EXPECT_EQ(requested, expected);
    // Stopped during a pause: ends at once, without the clock moving.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return clock->manual.sleeperCount() == 1; }));
    tasks[0].cancel();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return tasks[0].isFinished(); }, 2s));
    EXPECT_EQ(clock->manual.sleeperCount(), 0u);
    const auto finished = rig.log->linesWith("Evaluation cycle finished");
    ASSERT_FALSE(finished.empty());
    // The first finished cycle logs its intercept and that the engine is to be restarted.
    EXPECT_EQ(finished[0].metadata, (LogMetadata{{"interceptId", "I1"}, {"shouldRestartEngine", "true"}}));
}

TEST(EvaluationTasks, AFailureOnlyAStoredWriteCanChangeWaitsForOneInsteadOfTheClock) {
    auto clock = std::make_shared<RecordingClock>();
    std::shared_ptr<PersistedStorage> storage;
    // storage is captured by reference and set from the rig before any task starts, so the third
    // cycle writes through the rig's custom storage.
    auto behaviour = [&storage](int cycle) -> concurrency::Task<EvaluationResult> {
        if (cycle == 3) {
            EXPECT_TRUE(storage->setBool(true, "during"));  // a write while the cycle reads
        }
        // Every cycle fails with the storedWrite cue, which has the task wait on storedDataChanges
        // for a write after the cycle.
        co_return EvaluationResult::failure("mismatch", true, RestartCue::storedWrite);
    };
    Rig rig(behaviour, {clock, 1s, 8s});
    storage = rig.customStorage;
    const auto& changes = *rig.storedDataChanges;
    std::vector<concurrency::TaskHandle<void>> tasks;
    rig.orchestrator->startEvaluationTasks({Intercept{"P1", "I1", {}, {}, {}}},
                                           std::make_shared<FakeFeature>(), tasks);
    // True once the given number of engines exists and the task waits on storedDataChanges.
    const auto cyclesAndWaiting = [&](std::size_t cycles) {
        return tvmtest::waitUntil(
            [&] { return rig.factory->made().size() == cycles && changes.waiterCount() == 1; });
    };

    // Nothing but a write can end the wait: no timer runs, however long nothing happens.
    ASSERT_TRUE(cyclesAndWaiting(1));
    EXPECT_TRUE(clock->requested().empty());
    // An hour of clock time starts no cycle and no sleeper.
    clock->manual.advance(1h);
    EXPECT_EQ(clock->manual.sleeperCount(), 0u);

    // A write long after the cycle: the next one follows at once.
    clock->manual.advance(10s);
    ASSERT_TRUE(storage->setString("premium", "plan"));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return rig.factory->made().size() == 2; }));
    // A removal right after it: the rest of the doubled pause first.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return changes.waiterCount() == 1; }));
    ASSERT_TRUE(storage->remove("plan"));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return clock->manual.sleeperCount() == 1; }));
    EXPECT_EQ(clock->requested(), std::vector<std::chrono::nanoseconds>{2s});
    clock->manual.advance(2s);
    // The third cycle writes while it runs: that write is not missed, so only the pause follows. (A
    // pause is recorded before its sleeper is in place; the clock moves only once it is.)
    ASSERT_TRUE(tvmtest::waitUntil([&] { return clock->manual.sleeperCount() == 1; }));
    ASSERT_EQ(clock->requested().size(), 2u);
    // After the third cycle only a 4 s pause is asked, with no waiter, because the write made
    // during that cycle already counts.
    EXPECT_EQ(clock->requested().back(), 4s);
    EXPECT_EQ(changes.waiterCount(), 0u);
    clock->manual.advance(4s);
    ASSERT_TRUE(cyclesAndWaiting(4));

    // Stopped while waiting: ends at once and leaves no waiter behind.
    tasks[0].cancel();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return tasks[0].isFinished(); }, 2s));
    EXPECT_EQ(changes.waiterCount(), 0u);
    // No fifth engine is made after cancelling.
    EXPECT_EQ(rig.factory->made().size(), 4u);
}

TEST(EvaluationTasks, ResultsDecideTheNextCycle) {
    struct Case {
        const char* name;
        EvaluationResult result;
        const char* message;
        bool error;
        const char* restart;
        bool again;
    };
    // Success and a failure with restart run again; a failure without restart and an invalid
    // configuration end the task after one cycle, and only invalid is logged as an error.
    const std::vector<Case> cases{
        {"success", EvaluationResult::success(), "Evaluation succeeded", false, "true", true},
        {"failure with restart", EvaluationResult::failure("r", true), "Evaluation failed", false, "true",
         true},
        {"failure without restart", EvaluationResult::failure("r", false), "Evaluation failed", false,
         "false", false},
        {"invalid", EvaluationResult::invalid("bad"), "Evaluation configuration is invalid", true, "false",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<RecordingClock>();
        auto result = c.result;
        auto behaviour = [result](int) -> concurrency::Task<EvaluationResult> { co_return result; };
        Rig rig(behaviour, {clock, 0s, 0s});  // no pause: a new cycle at once
        std::vector<concurrency::TaskHandle<void>> tasks;
        rig.orchestrator->startEvaluationTasks({Intercept{"P1", "I1", {}, {}, {}}},
                                               std::make_shared<FakeFeature>(), tasks);
        if (c.again) {
            // Restarting cases are stopped after at least 20 cycles, enough to show they keep
            // going.
            ASSERT_TRUE(tvmtest::waitUntil([&] { return rig.factory->made().size() >= 20; }));
            tasks[0].cancel();
        }
        ASSERT_TRUE(tvmtest::waitUntil([&] { return tasks[0].isFinished(); }));
        // With zero pauses no sleep is ever requested, even in the restarting cases.
        EXPECT_TRUE(clock->requested().empty());
        if (!c.again) {
            EXPECT_EQ(rig.factory->made().size(), 1u);
        }
        const auto lines = rig.log->linesWith(c.message);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].error, c.error);
        EXPECT_EQ(lines[0].tag, LogTag::evaluation);
        // Metadata entry 1 is shouldRestartEngine, which follows interceptId as the backoff test
        // shows.
        EXPECT_EQ(rig.log->linesWith("Evaluation cycle finished").at(0).metadata.at(1).second, c.restart);
    }
}

}  // namespace
