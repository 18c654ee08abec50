/*
 * Tests NAFEventReporter. It sends each operation category to the interaction reporter at most
 * once and drops a dismiss once engage or submit has been sent. Each event is stamped with the
 * intercept and action segments and the clock's time in milliseconds. makeReporter fixes intercept
 * "I1", action "A1" and a fake clock at Date(1000.25), so every expected value is known.
 */
#include "PrivateSide/Form/Presentation/NAFEventReporter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/FakeClock.hpp"
#include "support/PresentationTestSupport.hpp"

namespace {

using namespace tvm;
using presentationtest::RecordingInteractionReporter;
using Op = OperationCategory;

std::shared_ptr<NAFEventReporter> makeReporter(const std::shared_ptr<RecordingInteractionReporter>& sink) {
    return std::make_shared<NAFEventReporter>(
        sink, "I1", "A1", std::make_shared<tvmtest::FakeClock>(foundation::Date(1000.25)));
}

TEST(NAFEventReporter, EachOperationOnceAndDismissBlockedByEngageOrSubmit) {
    using Call = std::function<void(NAFEventReporter&)>;
    const Call display = [](NAFEventReporter& r) { r.reportDisplay(); };
    const Call engage = [](NAFEventReporter& r) { r.reportEngage(); };
    const Call submit = [](NAFEventReporter& r) { r.reportSubmit(); };
    const Call dismiss = [](NAFEventReporter& r) { r.reportDismiss(); };
    struct Case {
        const char* name;
        std::vector<Call> calls;
        std::vector<Op> sent;
    };
    // Each case lists calls in order and the operations expected at the sink. Dismiss is blocked
    // only after an engage or submit: a dismiss sent first does not stop a later engage or submit.
    // Categories have no required order among themselves.
    const std::vector<Case> cases{
        {"completed form", {display, engage, engage, submit}, {Op::display, Op::engage, Op::submit}},
        {"closed at once", {display, dismiss}, {Op::display, Op::dismiss}},
        {"closed after engaging", {display, engage, dismiss}, {Op::display, Op::engage}},
        {"closed after submitting", {display, submit, dismiss}, {Op::display, Op::submit}},
        {"every operation repeated", {display, display, dismiss, dismiss}, {Op::display, Op::dismiss}},
        {"engage after dismiss is still sent",
         {dismiss, engage, submit},
         {Op::dismiss, Op::engage, Op::submit}},
        {"no order between categories", {submit, display}, {Op::submit, Op::display}},
        {"nothing reported", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<RecordingInteractionReporter>();
        auto reporter = makeReporter(sink);
        for (const auto& call : c.calls) call(*reporter);
        EXPECT_EQ(sink->operations(), c.sent);
    }
}

TEST(NAFEventReporter, AnEventCarriesTheInterceptAndActionSegmentsAndMilliseconds) {
    auto sink = std::make_shared<RecordingInteractionReporter>();
    auto reporter = makeReporter(sink);
    reporter->reportEngage();

    const auto events = sink->events();
    ASSERT_EQ(events.size(), 1U);
    const auto& event = events.front();
    EXPECT_EQ(event.operation, Op::engage);
    EXPECT_EQ(event.segments,
              (std::vector<LocationSegment>{
                  LocationSegment::intercept("I1"),
                  LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, "A1")}));
    // The timestamp is the fake clock's date in milliseconds since 1970, fractional seconds
    // included.
    EXPECT_EQ(event.timestamp, foundation::Date(1000.25).millisecondsSince1970());
}

// Twenty rounds raise the chance that the race is hit; the go flag holds all eight threads until
// each is created, so their calls start together.
TEST(NAFEventReporter, OneOperationReportedFromManyThreadsAtOnceIsSentOnce) {
    for (int round = 0; round < 20; ++round) {
        auto sink = std::make_shared<RecordingInteractionReporter>();
        auto reporter = makeReporter(sink);
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&go, reporter, i] {
                while (!go.load()) std::this_thread::yield();
                // Half of them race a dismiss against the engage.
                if (i % 2 == 0) {
                    reporter->reportEngage();
                } else {
                    reporter->reportDismiss();
                }
            });
        }
        go.store(true);
        for (auto& thread : threads) thread.join();

        const auto sent = sink->operations();
        // Four threads report engage, yet exactly one engage is sent.
        ASSERT_EQ(std::count(sent.begin(), sent.end(), Op::engage), 1) << "round " << round;
        // A dismiss may or may not beat the first engage, so it is sent at most once, possibly not
        // at all.
        ASSERT_LE(std::count(sent.begin(), sent.end(), Op::dismiss), 1) << "round " << round;
    }
}

}  // namespace
