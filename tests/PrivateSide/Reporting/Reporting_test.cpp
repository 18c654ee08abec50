/*
 * Tests the reporting path from the ReportingEvent a caller hands to BrevolaEventReporterImpl to
 * the request an emulator receives. Each report becomes its own POST through
 * BrevolaEventReportingApiClientImpl, and the emulator's recorded requests are checked for wire
 * form, headers, limits, dropping, ordering and failure logging. Other tests swap the real client
 * for an in-memory recorder, to show that reports made before setApiClient are dropped with a log
 * line and that the latest client wins. The last test feeds an EventStream into the screen-change
 * and button-tap stream reporters and checks which events become reports.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/BrevolaEventReportingApiClient.hpp"
#include "PrivateSide/Reporting/StreamEventReporter.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/URLSession.hpp"
#include "support/DeviceTestSupport.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace std::chrono_literals;
using Seg = LocationSegment;

namespace {

// Every report is posted to this path. Tests compare request targets against it and script or hold
// replies on it.
constexpr const char* kReportPath = "/brevola-reporting-service/report";

/// The emulator and a reporter whose client posts to it.
class ReportingEmulatorTest : public ::testing::Test {
protected:
    // The emulator must be running before client() reads its base URL. A failed start ends the
    // test with the emulator's own error text.
    void SetUp() override {
        const auto started = emu.start();
        ASSERT_TRUE(started) << started.error();
        // Registers an empty JSON object as the report.json fixture before any request is made.
        emu.setFixture("report.json", "{}");
    }

    // Builds a real network client on the shared URL session. Brand B1, project P1 and data center
    // fra1 end up in each body's metadata. Passing nullopt leaves coreApiBaseUrl unset, which the
    // failure test uses for its case with no service address.
    std::shared_ptr<BrevolaEventReportingApiClientImpl> client(std::optional<std::string> base) {
        auto network = std::make_shared<NetworkClient>(foundation::URLSession::shared(), log,
                                                       std::make_shared<const JSONCodec>(log));
        return std::make_shared<BrevolaEventReportingApiClientImpl>(
            "B1", "P1", "fra1",
            ServiceClientBase{ClientType::TvmSdkIOS, network,
                              ServiceSettings{.coreApiBaseUrl = std::move(base)}, log,
                              tvmtest::processDevice});
    }

    emulator::Emulator emu;
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    // Reporter with default limits on the system clock, for tests that need no bounds. It has no
    // client until a test calls setApiClient.
    std::shared_ptr<BrevolaEventReporterImpl> reporter =
        std::make_shared<BrevolaEventReporterImpl>(log, tvm::SystemClock::shared());
};

TEST_F(ReportingEmulatorTest, EachReportIsOnePostWithTheEventInWireForm) {
    // Each case pairs an event with the exact events array expected on the wire. Both sides are
    // parsed and re-dumped before comparing, so key order and spacing do not matter.
    struct Case {
        const char* name;
        ReportingEvent event;
        const char* events;  // the expected "events" array
    };
    // The cases cover several segments in one event, a negative timestamp that must pass through
    // unchanged, and the node segment's wire form (category node, type Prompt, identifier
    // NativeAlert). They also cover both action types and an identifier with quotes and a slash;
    // because both sides are parsed, the escaped \/ compares equal to a plain slash.
    const std::vector<Case> cases{
        {"two screens displayed",
         {OperationCategory::display,
          {Seg::appElement(Seg::AppElementType::screen, "Home"),
           Seg::appElement(Seg::AppElementType::screen, "Cart")},
          1700000000123},
         R"([{"timestamp":1700000000123,"operation":"display","segments":[)"
         R"({"category":"appElement","type":"Screen","identifier":"Home"},)"
         R"({"category":"appElement","type":"Screen","identifier":"Cart"}]}])"},
        {"initiate",
         {OperationCategory::initiate, {Seg::intercept("I1")}, 5},
         R"([{"timestamp":5,"operation":"initiate","segments":[)"
         R"({"category":"intercept","type":"CustomerDefined","identifier":"I1"}]}])"},
        {"native alert engage",
         {OperationCategory::engage, {Seg::intercept("I2"), Seg::node()}, -1},
         R"([{"timestamp":-1,"operation":"engage","segments":[)"
         R"({"category":"intercept","type":"CustomerDefined","identifier":"I2"},)"
         R"({"category":"node","type":"Prompt","identifier":"NativeAlert"}]}])"},
        {"form submit and survey dismiss",
         {OperationCategory::submit,
          {Seg::action(Seg::ActionType::nativeAppFeedback, "A1"),
           Seg::action(Seg::ActionType::bigTovenmarkSurvey, "A2")},
          7},
         R"([{"timestamp":7,"operation":"submit","segments":[)"
         R"({"category":"action","type":"NativeAppFeedback","identifier":"A1"},)"
         R"({"category":"action","type":"BigTovenmarkSurvey","identifier":"A2"}]}])"},
        {"button tap with quotes",
         {OperationCategory::dismiss, {Seg::appElement(Seg::AppElementType::button, "say \"hi\"/x")}, 9},
         R"([{"timestamp":9,"operation":"dismiss","segments":[)"
         R"({"category":"appElement","type":"Button","identifier":"say \"hi\"\/x"}]}])"},
    };
    reporter->setApiClient(client(emu.baseUrl()));
    // All five reports are issued back to back and may be sent concurrently. Arrival order is
    // therefore not assumed, and the checks below collect into sets.
    for (const auto& c : cases) reporter->report(c.event);
    ASSERT_TRUE(emu.waitForRequests(cases.size(), 10s));

    // Transaction ids must be UUIDs in upper-case hex.
    const std::regex uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    // Distinct transaction ids; the size check after the loop shows that no two posts shared one.
    std::set<std::string> transactionIds;
    // A multiset of bodies, so that each expected array can be required exactly once whatever
    // order the posts arrived in.
    std::multiset<std::string> bodies;
    for (const auto& request : emu.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, kReportPath);  // no query at all
        // The x-client-id header must read as empty on every report.
        EXPECT_EQ(request.header("x-client-id"), "");
        EXPECT_EQ(request.header("Content-Type"), "application/json; charset=UTF-8");
        const auto id = request.header("x-transaction-id");
        EXPECT_TRUE(std::regex_match(id, uuid)) << id;
        transactionIds.insert(id);
        const auto body = nlohmann::json::parse(request.body);
        // The metadata object carries the project, brand and data center given in client(), in
        // each post.
        EXPECT_EQ(body.at("metadata"),
                  nlohmann::json::parse(R"({"projectId":"P1","brandId":"B1","brandDc":"fra1"})"));
        bodies.insert(body.at("events").dump());
    }
    EXPECT_EQ(transactionIds.size(), cases.size());
    for (const auto& c : cases) EXPECT_EQ(bodies.count(nlohmann::json::parse(c.events).dump()), 1u) << c.name;
    // Successful posts must leave no error lines.
    EXPECT_TRUE(log->errors().empty());
}

TEST_F(ReportingEmulatorTest, FailuresAreLoggedOnceAndNotRepeated) {
    struct Case {
        const char* name;
        // nullopt means no scripted reply; it goes with the case that has no base URL, where
        // nothing reaches the emulator.
        std::optional<emulator::Reply> reply;
        bool baseMissing;
        // The number of posts the emulator should see for the case: 1 when the service replies, 0
        // when there is no address to post to.
        std::size_t requests;
    };
    const std::vector<Case> cases{
        {"status 204 without body", emulator::Reply{.status = 204}, false, 1},
        {"status 500", emulator::Reply{.status = 500, .body = "{}"}, false, 1},
        {"no service address", std::nullopt, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests, scripts and log are cleared so each case counts only its own traffic and
        // lines. The shared reporter is reused with a fresh client each round.
        emu.clearRequests();
        emu.clearScripts();
        log->clear();
        if (c.reply) emu.script("POST", kReportPath, *c.reply);
        reporter->setApiClient(
            client(c.baseMissing ? std::nullopt : std::optional<std::string>(emu.baseUrl())));
        reporter->report({OperationCategory::engage, {Seg::intercept("I9")}, 42});
        // First wait for the single failure line, then for nothing in flight. Only after both does
        // the short sleep give a retry time to show as an extra request.
        ASSERT_TRUE(tvmtest::waitUntil([&] { return log->count("reporting failed") == 1; }));
        ASSERT_TRUE(tvmtest::waitUntil([&] { return reporter->reportsInFlight() == 0; }));
        std::this_thread::sleep_for(50ms);  // a retry would show up by now
        EXPECT_EQ(emu.requests().size(), c.requests);
        const auto line = log->linesWith("reporting failed").at(0);
        EXPECT_EQ(line.tag, LogTag::reporting);
        EXPECT_TRUE(line.sendRemote);
        // The failure line carries exactly two metadata entries. The first describes the event
        // (here including its I9 intercept) and the second is the error.
        ASSERT_EQ(line.metadata.size(), 2u);
        EXPECT_EQ(line.metadata[0].first, "event");
        EXPECT_NE(line.metadata[0].second.find("intercept(identifier: \"I9\")"), std::string::npos);
        EXPECT_EQ(line.metadata[1].first, "error");
    }
}

/// Timestamps of the reports the emulator received, in the order they arrived.
std::vector<std::int64_t> receivedStamps(const emulator::Emulator& emu) {
    std::vector<std::int64_t> stamps;
    for (const auto& request : emu.requests())
        stamps.push_back(nlohmann::json::parse(request.body).at("events").at(0).at("timestamp"));
    return stamps;
}

// Events differ only in their timestamp, so the timestamp identifies each report at the emulator,
// and all of them have the same queued size.
ReportingEvent stamped(std::int64_t timestamp) {
    return {OperationCategory::engage, {Seg::appElement(Seg::AppElementType::button, "b")}, timestamp};
}

TEST_F(ReportingEmulatorTest, ReportsBeyondTheLimitWaitAndAllArrive) {
    // A manual clock keeps anything timed inside the reporter still unless the test advances it.
    auto clock = std::make_shared<concurrency::ManualClock>();
    auto limited = std::make_shared<BrevolaEventReporterImpl>(
        log, BrevolaEventReporterImpl::Limits{.inFlight = 4}, clock);
    limited->setApiClient(client(emu.baseUrl()));
    // While the gate holds, the emulator keeps each matching POST open without replying. Each one
    // stays in flight until release.
    auto gate = emu.hold("POST", kReportPath);
    for (int i = 1; i <= 50; ++i) limited->report(stamped(i));

    ASSERT_TRUE(gate->waitForHeld(4, 10s));
    // With an in-flight limit of 4, after the pause exactly four posts are held and the other 46
    // of the 50 wait in the reporter's queue.
    std::this_thread::sleep_for(50ms);  // a fifth request would be held by now
    EXPECT_EQ(gate->heldCount(), 4u);
    EXPECT_EQ(limited->reportsInFlight(), 4u);
    EXPECT_EQ(limited->reportsQueued(), 46u);
    // On release the queued reports go out four at a time until all 50 have arrived.
    gate->release();
    ASSERT_TRUE(emu.waitForRequests(50, 20s));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return limited->reportsInFlight() == 0; }));
    auto stamps = receivedStamps(emu);
    // Arrival order is not fixed with four posts running at once, so the stamps are sorted before
    // comparing with 1..50.
    std::ranges::sort(stamps);
    std::vector<std::int64_t> all(50);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(stamps, all);
    // The queue bounds left at their defaults hold all 46 waiting reports without dropping any.
    EXPECT_EQ(limited->droppedReports(), 0u);
    EXPECT_TRUE(log->errors().empty());
}

TEST_F(ReportingEmulatorTest, PastTheBoundTheOldestWaitingReportsAreDroppedAndSummedUpPerInterval) {
    // One request at a time, so the service receives them in the order they start.
    const auto size = BrevolaEventReporterImpl::queuedSize(stamped(1));
    struct Case {
        const char* name;
        BrevolaEventReporterImpl::Limits limits;
    };
    const std::vector<Case> cases{
        {"bound by count", {.inFlight = 1, .queuedReports = 3, .summaryInterval = 10s}},
        {"bound by bytes", {.inFlight = 1, .queuedBytes = 3 * size, .summaryInterval = 10s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu.clearRequests();
        log->clear();
        auto clock = std::make_shared<concurrency::ManualClock>();
        auto bounded = std::make_shared<BrevolaEventReporterImpl>(log, c.limits, clock);
        bounded->setApiClient(client(emu.baseUrl()));
        auto gate = emu.hold("POST", kReportPath);

        // Report 1 starts and is held at the emulator. With an in-flight limit of 1, everything
        // after it has to wait.
        bounded->report(stamped(1));
        ASSERT_TRUE(gate->waitForHeld(1, 10s));
        // Reports 2, 3 and 4 fill the queue. Then 5 drops 2, 6 drops 3 and 7 drops 4, leaving 5, 6
        // and 7 queued and three dropped.
        for (int i = 2; i <= 7; ++i) bounded->report(stamped(i));  // 2, 3 and 4 make way for 5, 6, 7
        EXPECT_EQ(bounded->reportsQueued(), 3u);
        EXPECT_EQ(bounded->droppedReports(), 3u);
        EXPECT_TRUE(log->errors().empty()) << "no line per dropped report";

        // One line when the interval ends, with the count.
        ASSERT_TRUE(tvmtest::waitUntil([&] { return clock->sleeperCount() == 1; }));
        clock->advance(10s);
        ASSERT_TRUE(tvmtest::waitUntil(
            [&] { return log->count(BrevolaEventReporterImpl::droppedSummaryMessage) == 1; }));
        auto line = log->linesWith(BrevolaEventReporterImpl::droppedSummaryMessage).at(0);
        EXPECT_EQ(line.tag, LogTag::reporting);
        // The line counts the three drops of this interval.
        EXPECT_EQ(line.metadata, (LogMetadata{{"dropped", "3"}}));

        // The next drops start the next interval, whose line counts only them.
        bounded->report(stamped(8));
        bounded->report(stamped(9));
        ASSERT_TRUE(tvmtest::waitUntil([&] { return clock->sleeperCount() == 1; }));
        clock->advance(10s);
        ASSERT_TRUE(tvmtest::waitUntil(
            [&] { return log->count(BrevolaEventReporterImpl::droppedSummaryMessage) == 2; }));
        line = log->linesWith(BrevolaEventReporterImpl::droppedSummaryMessage).at(1);
        EXPECT_EQ(line.metadata, (LogMetadata{{"dropped", "2"}}));

        // Releasing lets report 1 finish and the survivors go out one at a time. The emulator
        // therefore sees 1, 7, 8 and 9 in that order.
        gate->release();
        ASSERT_TRUE(emu.waitForRequests(4, 10s));
        ASSERT_TRUE(tvmtest::waitUntil([&] { return bounded->reportsInFlight() == 0; }));
        EXPECT_EQ(receivedStamps(emu), (std::vector<std::int64_t>{1, 7, 8, 9}));
        // The two summary lines are the only error lines.
        EXPECT_EQ(log->errors().size(), 2u);
        // Held gates are cleared so the next case's hold starts fresh.
        emu.clearGates();
    }
}

TEST_F(ReportingEmulatorTest, ReportsStartInTheOrderTheyWereMade) {
    auto clock = std::make_shared<concurrency::ManualClock>();
    // With one post at a time, the order of arrival at the emulator is the order in which reports
    // were started.
    auto serial = std::make_shared<BrevolaEventReporterImpl>(
        log, BrevolaEventReporterImpl::Limits{.inFlight = 1}, clock);
    serial->setApiClient(client(emu.baseUrl()));
    // A display and the quick engage and dismiss after it, from two threads taking turns.
    std::vector<std::int64_t> made;
    for (int round = 0; round < 3; ++round) {
        // Each round's first report comes from another thread and is joined before the next two
        // are made. This gives stamps 1, 2, 3, 101, 102, 103, 201, 202 and 203 in a strict order
        // across threads.
        std::thread other([&] { serial->report(stamped(100 * round + 1)); });
        other.join();
        serial->report(stamped(100 * round + 2));
        serial->report(stamped(100 * round + 3));
        made.insert(made.end(), {100 * round + 1, 100 * round + 2, 100 * round + 3});
    }
    ASSERT_TRUE(emu.waitForRequests(made.size(), 10s));
    EXPECT_EQ(receivedStamps(emu), made);
}

// A report's reply is only an acknowledgement: one that never ends is abandoned at the reports' limit.
TEST_F(ReportingEmulatorTest, AReplyThatNeverEndsIsAbandonedAtTheReportsLimit) {
    // The scripted reply's body never ends. The client stops reading once it passes
    // maximumReplyBytes, and the report fails instead of hanging.
    emu.script("POST", kReportPath, emulator::Reply{.endlessBody = true});
    reporter->setApiClient(client(emu.baseUrl()));
    reporter->report({OperationCategory::engage, {Seg::intercept("I9")}, 42});
    ASSERT_TRUE(tvmtest::waitUntil([&] { return log->count("reporting failed") == 1; }));
    // The network layer logs exactly one failure, whose error entry names the reply limit with the
    // value of maximumReplyBytes.
    const auto failures = log->linesWith("Network request failed.");
    ASSERT_EQ(failures.size(), 1u);
    const auto limit = std::to_string(BrevolaEventReportingApiClientImpl::maximumReplyBytes);
    EXPECT_TRUE(std::ranges::any_of(failures[0].metadata, [&](const auto& item) {
        return item.first == "error" && item.second.find("passed its limit of " + limit) != std::string::npos;
    }));
}

/// Records the events reported and the clients used.
class RecordingClient final : public BrevolaEventReportingApiClient {
public:
    // Stores each call's events under the lock and succeeds at once. Every call the reporter makes
    // is counted, and none fails.
    concurrency::Task<std::expected<void, ApiError>> report(std::vector<ReportingEvent> events) override {
        calls.withLock([&](auto& list) { list.push_back(std::move(events)); });
        co_return std::expected<void, ApiError>{};
    }
    // Returns a copy taken under the lock, so the test thread can read while the reporter's tasks
    // are still appending.
    std::vector<std::vector<ReportingEvent>> recorded() const {
        return calls.withLock([](const auto& list) { return list; });
    }
    concurrency::CriticalSection<std::vector<std::vector<ReportingEvent>>> calls;
};

TEST(BrevolaEventReporter, DropsReportsBeforeAClientAndUsesTheLatestClient) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    BrevolaEventReporterImpl reporter(log, tvm::SystemClock::shared());
    const ReportingEvent early{OperationCategory::display, {Seg::intercept("early")}, 1};
    // With no client set, the report is dropped and logged once as a reporting error. It is not
    // kept for later.
    reporter.report(early);
    ASSERT_EQ(log->count("Reporting failed: report called before initialize"), 1u);
    EXPECT_EQ(log->errors().at(0).tag, LogTag::reporting);

    auto first = std::make_shared<RecordingClient>();
    auto second = std::make_shared<RecordingClient>();
    reporter.setApiClient(first);
    const ReportingEvent a{OperationCategory::engage, {Seg::intercept("a")}, 2};
    const ReportingEvent b{OperationCategory::submit, {Seg::intercept("b")}, 3};
    reporter.report(a);
    reporter.report(b);
    // Wait until both reports have reached the first client before swapping, so neither can land
    // on the second.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return first->recorded().size() == 2; }));
    reporter.setApiClient(second);
    reporter.report(a);
    ASSERT_TRUE(tvmtest::waitUntil([&] { return second->recorded().size() == 1; }));

    // One event per call; the early event never goes out.
    for (const auto& call : first->recorded()) EXPECT_EQ(call.size(), 1u);
    // The two calls may be recorded in either order, so their stamps are compared as a multiset.
    std::multiset<std::int64_t> stamps;
    for (const auto& call : first->recorded()) stamps.insert(call.at(0).timestamp);
    EXPECT_EQ(stamps, (std::multiset<std::int64_t>{2, 3}));
    EXPECT_EQ(second->recorded().at(0), std::vector<ReportingEvent>{a});
    // The early report's line is still the only error.
    EXPECT_EQ(log->errors().size(), 1u);
}

/// A reporter fake that records what the stream reporters hand over, on the publishing thread.
class RecordingReporter final : public BrevolaEventReporter {
public:
    // apiClient and setApiClient do nothing here. The stream reporters are expected only to call
    // report.
    std::shared_ptr<BrevolaEventReportingApiClient> apiClient() const override { return nullptr; }
    void setApiClient(std::shared_ptr<BrevolaEventReportingApiClient>) override {}
    // TurnScreensAndTapsIntoReports reads the list right after publish without waiting. Its checks
    // depend on report being called inside publish.
    void report(const ReportingEvent& event) noexcept override {
        events.withLock([&](auto& list) { list.push_back(event); });
    }
    std::vector<ReportingEvent> recorded() const {
        return events.withLock([](const auto& list) { return list; });
    }
    concurrency::CriticalSection<std::vector<ReportingEvent>> events;
};

TEST(StreamEventReporters, TurnScreensAndTapsIntoReports) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto stream = std::make_shared<EventStream>(log, tvm::SystemClock::shared());
    auto reporter = std::make_shared<RecordingReporter>();
    auto screens = makeScreenChangeReporter(reporter, stream, log, SystemClock::shared());
    auto buttons = makeButtonTapReporter(reporter, stream, log, SystemClock::shared());
    // Published before anything subscribed: reported once the stream releases them.
    stream->publish(
        ScreenChangeEvent{1, {{"Early", "Screen"}}, ScreenChangeType::appear, DetectionType::manual});
    screens->start();
    buttons->start();
    // A second start of the button reporter only logs "ButtonTapReporter already started" as a
    // non-error reporting line.
    buttons->start();
    // Flushing the stream with 0 releases the early event, so Early is the first report recorded.
    auto flush = [stream]() -> concurrency::Task<void> { co_await stream->flush(0); };
    auto flushed = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(flush));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return flushed.isFinished(); }));

    struct Case {
        const char* name;
        Event event;
        std::optional<ReportingEvent> expected;  // timestamps aside
    };
    // An appear turns the first name of each hierarchy pair into a screen segment, and a tap
    // becomes an engage of a button segment. A disappear and a custom event give no report. An
    // empty hierarchy gives no report but logs an error line.
    const std::vector<Case> cases{
        {"two screens appear",
         ScreenChangeEvent{
             1, {{"Home", "A"}, {"Cart", "B"}}, ScreenChangeType::appear, DetectionType::manual},
         ReportingEvent{OperationCategory::display,
                        {Seg::appElement(Seg::AppElementType::screen, "Home"),
                         Seg::appElement(Seg::AppElementType::screen, "Cart")}}},
        {"screen disappears",
         ScreenChangeEvent{1, {{"Home", "A"}}, ScreenChangeType::disappear, DetectionType::automatic},
         std::nullopt},
        {"empty hierarchy", ScreenChangeEvent{1, {}, ScreenChangeType::appear, DetectionType::manual},
         std::nullopt},
        {"button tap", ButtonTapEvent{1, "buy", DetectionType::automatic},
         ReportingEvent{OperationCategory::engage, {Seg::appElement(Seg::AppElementType::button, "buy")}}},
        {"custom event", CustomEvent{"CUSTOM_EVENT", 1, "x"}, std::nullopt},
    };
    // The events themselves carry time 1. A timestamp at or after this instant shows that reports
    // are stamped when they are transformed.
    const auto before = foundation::Date::now().millisecondsSince1970();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto count = reporter->recorded().size();
        stream->publish(c.event);
        const auto recorded = reporter->recorded();
        // The count must grow by one for an expected report and stay the same otherwise.
        ASSERT_EQ(recorded.size(), count + (c.expected ? 1 : 0));
        if (!c.expected) continue;
        EXPECT_EQ(recorded.back().operation, c.expected->operation);
        EXPECT_EQ(recorded.back().segments, c.expected->segments);
        EXPECT_GE(recorded.back().timestamp, before);  // the time of the transform, not the event's
    }
    EXPECT_EQ(reporter->recorded().at(0).segments,
              std::vector<Seg>{Seg::appElement(Seg::AppElementType::screen, "Early")});
    const auto empty = log->linesWith("Screen hierarchy is empty. Nothing to report.");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0].error);
    const auto again = log->linesWith("ButtonTapReporter already started");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].tag, LogTag::reporting);
    EXPECT_FALSE(again[0].error);
    EXPECT_EQ(log->count("ScreenChangeReporter already started"), 0u);
}

}  // namespace
