/*
 * Tests the resolvers behind node processing. ResolverFactory must choose the exact resolver class
 * for each evaluation type and render a deeply nested compound condition into an error without
 * recursing. The action and native-alert resolvers must turn the VoC feature's display answers
 * into ResolverResults. The three event-waiting resolvers subscribe to an event stream only for
 * supported conditions. Each waiter resolves on the first matching event published after it
 * subscribed and unsubscribes once it ends, whether matched or cancelled. Non-matching events must
 * pass through without heap allocation, and the waiter must resume off the stream's lock. Small
 * helpers build events, pick a resolver by Kind, and spawn its resolve() as a task the test can
 * poll and cancel.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Engine/ResolverFactory.hpp"
#include "PrivateSide/Engine/Resolvers/ActionResolver.hpp"
#include "PrivateSide/Engine/Resolvers/ButtonTapResolver.hpp"
#include "PrivateSide/Engine/Resolvers/CurrentDateTimeResolver.hpp"
#include "PrivateSide/Engine/Resolvers/CustomEventResolver.hpp"
#include "PrivateSide/Engine/Resolvers/NativeAlertResolver.hpp"
#include "PrivateSide/Engine/Resolvers/PropertyResolver.hpp"
#include "PrivateSide/Engine/Resolvers/RepeatedDisplayPreventionResolver.hpp"
#include "PrivateSide/Engine/Resolvers/SamplingResolver.hpp"
#include "PrivateSide/Engine/Resolvers/ScreenChangeResolver.hpp"
#include "PrivateSide/Engine/Resolvers/SurveyTakenResolver.hpp"
#include "support/AllocationCount.hpp"
#include "support/EngineTestSupport.hpp"
#include "support/FakeClock.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using namespace enginetest;

namespace {

// Only the wall clock is given; the designated initializer leaves every other service in
// ResolverServices default-initialized.
std::shared_ptr<ResolverFactory> factoryWith(std::shared_ptr<VoCFeature> feature) {
    return std::make_shared<ResolverFactory>(
        ResolverServices{.wallClock = std::make_shared<tvmtest::FakeClock>()}, std::move(feature));
}

// Only the identifier varies; the other fields are fixed so that cases differ only in what the
// resolver compares.
ButtonTapEvent tap(std::string id) {
    return ButtonTapEvent{1, std::move(id), DetectionType::manual};
}
// The argument goes into the value field, which the custom-event resolver compares against the
// condition's text, as the cases below show.
CustomEvent custom(std::string value) {
    return CustomEvent{"CUSTOM_EVENT", 1, std::move(value)};
}
// Each name becomes one hierarchy entry with the same class name, in the given order; the screen
// resolver matches only the last entry.
ScreenChangeEvent screens(std::vector<std::string> names, ScreenChangeType type = ScreenChangeType::appear) {
    ScreenChangeEvent event;
    for (auto& name : names) event.screenHierarchy.push_back({std::move(name), "UIViewController"});
    event.changeType = type;
    return event;
}

enum class Kind { buttonTap, customEvent, screenChange };

// The screenChange case breaks out to the shared return, so every value of kind, even one outside
// the three enumerators, yields a resolver.
std::unique_ptr<Resolver> waitingResolver(Kind kind, ConditionDetail condition,
                                          std::shared_ptr<EventStreaming> stream) {
    switch (kind) {
        case Kind::buttonTap:
            return std::make_unique<ButtonTapResolver>(std::move(condition), std::move(stream));
        case Kind::customEvent:
            return std::make_unique<CustomEventResolver>(std::move(condition), std::move(stream));
        case Kind::screenChange:
            break;
    }
    return std::make_unique<ScreenChangeResolver>(std::move(condition), std::move(stream));
}

// The message each waiting resolver gives in its notFound failure when cancelled; the expected
// results below build from it.
std::string cancelText(Kind kind) {
    switch (kind) {
        case Kind::buttonTap:
            return "ButtonTapResolver cancelled";
        case Kind::customEvent:
            return "CustomEventResolver cancelled";
        case Kind::screenChange:
            break;
    }
    return "ScreenChangeResolver cancelled";
}

/// Starts `resolver` waiting (it is kept alive by the task).
concurrency::TaskHandle<ResolverResult> startWaiting(std::shared_ptr<Resolver> resolver) {
    auto body = [resolver]() -> concurrency::Task<ResolverResult> {
        auto result = co_await resolver->resolve();
        co_return result;
    };
    // Spawning on the global executor lets the wait run while the test thread publishes events and
    // polls with waitUntil.
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
}

}  // namespace

// typeid compares exact dynamic types, so a subclass of the expected resolver would fail its case.
TEST(ResolverFactory, PicksTheResolverByEvaluationType) {
    auto factory = factoryWith(std::make_shared<FakeVoCFeature>());
    const std::vector<std::pair<EvaluationType, std::function<bool(const Resolver&)>>> cases = {
        {EvaluationType::customProperty,
         [](const Resolver& r) { return typeid(r) == typeid(PropertyResolver); }},
        {EvaluationType::screenChange,
         [](const Resolver& r) { return typeid(r) == typeid(ScreenChangeResolver); }},
        {EvaluationType::sampling, [](const Resolver& r) { return typeid(r) == typeid(SamplingResolver); }},
        {EvaluationType::customEvent,
         [](const Resolver& r) { return typeid(r) == typeid(CustomEventResolver); }},
        {EvaluationType::timeMsBetween,
         [](const Resolver& r) { return typeid(r) == typeid(RepeatedDisplayPreventionResolver); }},
        {EvaluationType::surveyTaken,
         [](const Resolver& r) { return typeid(r) == typeid(SurveyTakenResolver); }},
        {EvaluationType::currentDateTime,
         [](const Resolver& r) { return typeid(r) == typeid(CurrentDateTimeResolver); }},
        {EvaluationType::buttonTap, [](const Resolver& r) { return typeid(r) == typeid(ButtonTapResolver); }},
    };
    // A type added to kAllEvaluationTypes without a row here makes the counts differ and stops the
    // test.
    ASSERT_EQ(cases.size(), kAllEvaluationTypes.size());
    for (const auto& [type, isExpected] : cases) {
        const auto node =
            std::get<EvaluationNode>(evaluationNode("N", {}, type, textCondition("buy", Operator::NE)));
        auto made = factory->makeResolver(node, "icpt");
        ASSERT_TRUE(made) << toRaw(type);
        ASSERT_NE(*made, nullptr);
        EXPECT_TRUE(isExpected(**made)) << toRaw(type);
        // Only event-waiting resolvers expose condition(); for them the node's condition must be
        // kept unchanged.
        if (const auto* waiting = dynamic_cast<const EventWaitingResolver*>(made->get())) {
            EXPECT_EQ(waiting->condition(), textCondition("buy", Operator::NE)) << toRaw(type);
        }
    }
}

// The loop wraps the leaf 100000 times. Level 0 is OR and level 99999, odd, is AND, so the
// outermost text begins with AND followed by OR. A renderer that recursed once per level would
// need 100000 nested frames, and the expected error would instead be a stack overflow.
TEST(ResolverFactory, RefusesACompoundConditionOfAnyDepthWithoutRecursing) {
    auto factory = factoryWith(std::make_shared<FakeVoCFeature>());
    auto condition = Condition::leaf("condition", textCondition("gold", Operator::EQ, "plan"));
    constexpr int kDepth = 100000;
    for (int i = 0; i < kDepth; ++i)
        condition = Condition::compound(i % 2 == 0 ? LogicType::orLogic : LogicType::andLogic, {condition});
    const EvaluationNode node{"N", EvaluationType::customProperty, condition, {}};

    auto made = factory->makeResolver(node, "icpt");

    // makeResolver returns an expected; false means refused, and the error carries the text in
    // invalidNode.
    ASSERT_FALSE(made);
    const std::string& text = made.error().invalidNode;
    EXPECT_TRUE(
        text.starts_with("unsupported condition type compound(type: and, children: [compound(type: or"))
        << text.substr(0, 120);
    EXPECT_NE(text.find("\"plan\""), std::string::npos);
    EXPECT_NE(text.find("gold (STRING)"), std::string::npos);
    // Every level opened is closed, innermost first, right after the leaf.
    const std::string closings = "gold (STRING)))" + [&] {
        std::string all;
        for (int i = 0; i < kDepth; ++i) all += "])";
        return all;
    }();
    EXPECT_TRUE(text.ends_with(closings)) << text.substr(text.size() - 40);
    // Each search restarts one past the previous hit, so every occurrence is counted once. Exactly
    // kDepth means no level was dropped or doubled, and the leaf is not rendered as a compound.
    std::size_t compounds = 0;
    for (auto at = text.find("compound("); at != std::string::npos; at = text.find("compound(", at + 1))
        ++compounds;
    EXPECT_EQ(compounds, static_cast<std::size_t>(kDepth));
    // rendering() wraps the raw text, which is the form the NodeManager test finds in its invalid
    // answer.
    EXPECT_TRUE(made.error().rendering().starts_with("invalidNode(\"unsupported condition type compound("));
}

// Each ActionType reaches its own display operation on the feature, which receives the node's
// third field and the given id. DisplaySuccess becomes an empty success, DisplayFailure a
// retryable displayBlocked failure, and DisplayInvalid a definitionUnavailable invalid.
TEST(ActionResolver, CallsTheFeaturesDisplayOfTheActionTypeAndTranslatesItsAnswer) {
    struct Case {
        ActionType type;
        DisplayResult shown;
        std::string operation;
        ResolverResult expected;
    };
    const std::vector<Case> cases = {
        {ActionType::legacyNativeAppFeedback, DisplaySuccess{}, "displayLegacyNAF",
         ResolverResult::success({})},
        {ActionType::nativeAppFeedback, DisplayFailure{"Root view controller is not available"}, "displayNAF",
         ResolverResult::failure(ResolverFailure::displayBlocked("Root view controller is not available"),
                                 true)},
        {ActionType::bigTovenmarkSurvey, DisplayInvalid{"BTS definition not found for s-9"}, "displayBTS",
         ResolverResult::invalid(ResolverError::definitionUnavailable("BTS definition not found for s-9"))},
        {ActionType::bigTovenmarkSurvey, DisplaySuccess{}, "displayBTS", ResolverResult::success({})},
    };
    for (const auto& c : cases) {
        auto feature = std::make_shared<FakeVoCFeature>();
        feature->answerDisplays(c.shown);
        auto resolver =
            factoryWith(feature)->makeActionResolver(ActionNode{"node-id", c.type, "s-9"}, "icpt-7");
        EXPECT_EQ(runToEnd(resolver->resolve()), c.expected) << c.operation;
        // Exactly one feature call per resolve, with the arguments in this order.
        EXPECT_EQ(feature->calls(), (std::vector<FakeVoCFeature::Call>{{c.operation, "s-9", "icpt-7"}}));
    }
}

// The clicked button id is looked up in the node's map of follow-up nodes. An id with no entry, or
// a dismissal, gives an empty success. An error from the feature becomes a retryable
// displayBlocked failure carrying its text.
TEST(NativeAlertResolver, MapsTheTappedButtonToTheNodesThatFollow) {
    struct Case {
        const char* name;
        std::expected<NativeAlertInteraction, std::string> answer;
        ResolverResult expected;
    };
    const std::vector<Case> cases = {
        {"mapped button", NativeAlertButtonClicked{"yes"}, ResolverResult::success({"A", "B"})},
        {"unmapped button", NativeAlertButtonClicked{"later"}, ResolverResult::success({})},
        {"dismissed", NativeAlertDismissed{}, ResolverResult::success({})},
        {"nothing shown", std::unexpected(std::string("NativeAlert display failed")),
         ResolverResult::failure(ResolverFailure::displayBlocked("NativeAlert display failed"), true)},
    };
    NativeAlertConfigBuilder config;
    config.buttonConfigs.push_back({"yes", NativeAlertButtonVariant::preferred, "#FF0000"});
    config.defaultLabels = {{"title", "T"}, {"message", "M"}, {"yes", "Yes"}};
    const NativeAlertNode node{"alert-1", std::make_shared<const NativeAlertConfigBuilder>(config),
                               {{"yes", {"A", "B"}}, {"no", {"C"}}}};
    for (const auto& c : cases) {
        auto feature = std::make_shared<FakeVoCFeature>();
        feature->answerAlert(c.answer);
        auto resolver = factoryWith(feature)->makeNativeAlertResolver(node, "icpt-7");
        EXPECT_EQ(runToEnd(resolver->resolve()), c.expected) << c.name;
        EXPECT_EQ(feature->calls(),
                  (std::vector<FakeVoCFeature::Call>{{"displayNativeAlert", "alert-1", "icpt-7"}}));
        // The feature must receive a config equal to the one stored in the node.
        EXPECT_EQ(feature->lastAlertConfig(), config);
    }
}

// Among these cases GT and LTE are refused as operators, and integer and boolean operands are
// refused as types even under EQ and NE. The check happens before subscribing, so the stream never
// gains a subscriber.
TEST(EventWaitingResolvers, RefuseUnsupportedConditionsWithoutSubscribing) {
    struct Case {
        ConditionDetail condition;
        ResolverResult expected;
    };
    const std::vector<Case> cases = {
        {textCondition("buy", Operator::GT),
         ResolverResult::invalid(ResolverError::unsupportedOperator(Operator::GT))},
        {ConditionDetail{"p", Operator::LTE, Operand::integer(5)},
         ResolverResult::invalid(ResolverError::unsupportedOperator(Operator::LTE))},
        {ConditionDetail{"p", Operator::EQ, Operand::integer(5)},
         ResolverResult::invalid(ResolverError::unsupportedOperandType(Operand::integer(5)))},
        {ConditionDetail{"p", Operator::NE, Operand::boolean(true)},
         ResolverResult::invalid(ResolverError::unsupportedOperandType(Operand::boolean(true)))},
    };
    for (Kind kind : {Kind::buttonTap, Kind::customEvent, Kind::screenChange}) {
        for (const auto& c : cases) {
            auto stream = std::make_shared<CountingStream>();
            auto resolver = waitingResolver(kind, c.condition, stream);
            EXPECT_EQ(runToEnd(resolver->resolve()), c.expected);
            EXPECT_EQ(stream->subscribers(), 0u);
        }
    }
}

// Button taps match the identifier exactly and case-sensitively. Custom events match by canonical
// Unicode equivalence, so the precomposed and the combining forms of the same letter are equal.
// Screen changes look only at the last entry of an appearance. NE passes on any other value of the
// same event kind, but never on an empty hierarchy or a disappearance, and events of other kinds
// are ignored.
TEST(EventWaitingResolvers, PassOnTheFirstMatchingEventOnlyAndUnsubscribe) {
    struct Case {
        const char* name;
        Kind kind;
        ConditionDetail condition;
        std::vector<Event> events;  // published once the wait has begun
        bool passes;
    };
    const auto EQ = Operator::EQ;
    const auto NE = Operator::NE;
    const std::vector<Case> cases = {
        {"tap: other letter case",
         Kind::buttonTap,
         textCondition("buy", EQ),
         {tap("Buy"), tap("cancel")},
         false},
        {"tap: other kinds ignored",
         Kind::buttonTap,
         textCondition("buy", EQ),
         {custom("buy"), screens({"buy"})},
         false},
        {"tap: exact identifier", Kind::buttonTap, textCondition("buy", EQ), {tap("Buy"), tap("buy")}, true},
        {"tap NE: same identifier", Kind::buttonTap, textCondition("buy", NE), {tap("buy")}, false},
        {"tap NE: any other", Kind::buttonTap, textCondition("buy", NE), {tap("buy"), tap("sell")}, true},
        {"custom: the reported name, property ignored",
         Kind::customEvent,
         textCondition("purchase", EQ, "anything at all"),
         {custom("purchase")},
         true},
        {"custom: canonically equal",
         Kind::customEvent,
         textCondition("caf\u00e9", EQ),
         {custom("cafe\u0301")},
         true},
        {"custom: other name and kind",
         Kind::customEvent,
         textCondition("purchase", EQ),
         {custom("Purchase"), tap("purchase")},
         false},
        {"screen: last of the hierarchy",
         Kind::screenChange,
         textCondition("Checkout", EQ),
         {screens({"Home", "Checkout"})},
         true},
        {"screen: earlier in the hierarchy, a disappearance, an empty one",
         Kind::screenChange,
         textCondition("Checkout", EQ),
         {screens({"Checkout", "Payment"}), screens({"Checkout"}, ScreenChangeType::disappear), screens({})},
         false},
        {"screen NE: empty hierarchy and disappearance never match",
         Kind::screenChange,
         textCondition("Checkout", NE),
         {screens({}), screens({"Home"}, ScreenChangeType::disappear), screens({"Checkout"})},
         false},
        {"screen NE: another screen appears",
         Kind::screenChange,
         textCondition("Checkout", NE),
         {screens({"Home"})},
         true},
    };
    for (const auto& c : cases) {
        auto stream = std::make_shared<CountingStream>();
        auto handle = startWaiting(waitingResolver(c.kind, c.condition, stream));
        // Events are published only once the waiter has subscribed, since one published earlier
        // would never be seen, as a later test shows.
        ASSERT_TRUE(tvmtest::waitUntil([&] { return stream->subscribers() == 1; })) << c.name;
        for (const auto& event : c.events) stream->publish(event);
        // Delivery is synchronous: a match has already resumed the wait, so a cancel now cannot undo it.
        handle.cancel();
        ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); })) << c.name;

        // A case that does not pass ends only through the cancel, so its result is the retryable
        // notFound failure with the resolver's cancel text.
        const auto expected =
            c.passes ? ResolverResult::success({})
                     : ResolverResult::failure(ResolverFailure::notFound(cancelText(c.kind)), true);
        EXPECT_EQ(handle.result(), expected) << c.name;
        // The subscription must go away whether the wait ended by a match or by cancelling.
        EXPECT_TRUE(tvmtest::waitUntil([&] { return stream->subscribers() == 0; })) << c.name;
    }
}

// Every waiting evaluation looks at every event, on the thread that reports it: once warm, an event that
// none of them matches passes them without a heap allocation (no copy of the event per waiter, none per
// comparison), and a later match still resumes its waiter.
TEST(EventWaitingResolvers, AnEventNoWaiterMatchesPassesThemWithoutAnAllocation) {
    auto stream = std::make_shared<CountingStream>();
    std::vector<concurrency::TaskHandle<ResolverResult>> waiting;
    for (const char* name : {"order_delivered", "support_chat_ended", "purchase_completed"})
        waiting.push_back(startWaiting(waitingResolver(Kind::customEvent, textCondition(name), stream)));
    waiting.push_back(startWaiting(waitingResolver(Kind::screenChange, textCondition("Checkout"), stream)));
    waiting.push_back(startWaiting(waitingResolver(Kind::buttonTap, textCondition("pay_button"), stream)));
    // All five waiters must have subscribed before counting, or an event could reach fewer of them
    // than intended.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return stream->subscribers() == waiting.size(); }));

    const Event unmatched = custom("purchase_of_a_gift_card");  // longer than a string keeps inline
    // This unmeasured publish lets one-time allocations happen before counting starts.
    stream->publish(unmatched);
    const auto allocations = tvmtest::allocationsDuring([&] {
        for (int i = 0; i < 100; ++i) stream->publish(unmatched);
    });
    // GTEST_SKIP returns from the test, so the match and cancel checks below only run in builds
    // that can count allocations.
    if (!allocations) GTEST_SKIP() << "no sanitizer in this build to count allocations";
    EXPECT_EQ(*allocations, 0u);

    // Only waiting[1] waits for this name; the 100 unmatched events before must not have ended it
    // or any other waiter.
    stream->publish(custom("support_chat_ended"));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return waiting[1].isFinished(); }));
    EXPECT_EQ(waiting[1].result(), ResolverResult::success({}));
    // The handle that already finished is cancelled too; its success must stay, while waiting[0]
    // ends with its cancel text.
    for (auto& handle : waiting) handle.cancel();
    for (auto& handle : waiting) ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));
    EXPECT_EQ(waiting[0].result(),
              ResolverResult::failure(ResolverFailure::notFound("CustomEventResolver cancelled"), true));
    EXPECT_TRUE(tvmtest::waitUntil([&] { return stream->subscribers() == 0; }));
}

// The tap published before the first waiter subscribes is lost; only the tap after subscribing
// ends the wait.
TEST(EventWaitingResolvers, AnEventBeforeTheWaitBeganIsNotSeen) {
    auto stream = std::make_shared<CountingStream>();
    stream->publish(tap("buy"));
    auto handle = startWaiting(waitingResolver(Kind::buttonTap, textCondition("buy"), stream));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return stream->subscribers() == 1; }));
    stream->publish(tap("buy"));
    ASSERT_TRUE(tvmtest::waitUntil([&] { return handle.isFinished(); }));
    EXPECT_EQ(handle.result(), ResolverResult::success({}));

    // A second waiter on the same stream does not see the taps from before it subscribed either,
    // so only cancelling ends it.
    auto late = startWaiting(waitingResolver(Kind::buttonTap, textCondition("buy"), stream));
    // The count is 1 because the first waiter unsubscribed when it matched.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return stream->subscribers() == 1; }));
    late.cancel();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return late.isFinished(); }));
    EXPECT_EQ(late.result(),
              ResolverResult::failure(ResolverFailure::notFound("ButtonTapResolver cancelled"), true));
}

TEST(EventWaitingResolvers, TheWaiterResumesOffTheStreamsLockAndCanPublishAtOnce) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    // A real EventStream is used rather than CountingStream, so the refusal of calls made under
    // its lock takes part.
    auto stream = std::make_shared<EventStream>(log, tvm::SystemClock::shared());
    runToEnd(stream->flush(0));
    auto resolver = std::make_shared<CustomEventResolver>(textCondition("go"), stream);
    // After its match the waiter publishes into the same stream, which refuses calls made under its lock.
    auto body = [resolver, stream]() -> concurrency::Task<ResolverResult> {
        auto result = co_await resolver->resolve();
        stream->publish(custom("after"));
        co_return result;
    };
    // An atomic flag, because the sink can run on a thread other than the one that reads the flag.
    auto seenAfter = std::make_shared<std::atomic<bool>>(false);
    auto watch = stream->eventSubject().sink([seenAfter](const Event& event) {
        const auto* value = std::get_if<CustomEvent>(&event);
        if (value != nullptr && value->value == "after") seenAfter->store(true);
    });
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));

    // Published until the resolver has subscribed; the first one it sees ends its wait.
    ASSERT_TRUE(tvmtest::waitUntil([&] {
        // The resolver subscribes asynchronously and this stream offers no subscriber count, so
        // "go" is published on each poll until the task has finished.
        if (!handle.isFinished()) stream->publish(custom("go"));
        return handle.isFinished();
    }));
    EXPECT_EQ(handle.result(), ResolverResult::success({}));
    EXPECT_TRUE(tvmtest::waitUntil([&] { return seenAfter->load(); }));
    // The waiter's own publish after its match must have been accepted, with nothing written to
    // the error log.
    EXPECT_TRUE(log->errors().empty());
}
