/*
 * Tests automatic button-tap capture on the emulated UIKit. When an action is sent from a button
 * or bar button item, a ButtonTapEvent with the trimmed accessibility identifier is published, and
 * the host's own action still runs and its result is returned. processCapture() from the support
 * code holds process-wide state shared across tests: the log, the clock's seconds, the event
 * stream, the handler and the start-up log lines. SetUp therefore clears the log and fixes the
 * time, and EventRecorder collects the published taps. The cases cover identifier resolution,
 * which senders count, one UIEvent delivered to several actions, ill-typed arguments, replacing
 * the handler, a failed start, and an engage report sent to an emulated service.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/BrevolaEventReportingApiClient.hpp"
#include "PrivateSide/Reporting/StreamEventReporter.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIEvent.hpp"
#include "support/CaptureTestSupport.hpp"
#include "support/DeviceTestSupport.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace std::chrono_literals;
using capturetest::EventRecorder;
using capturetest::processCapture;

namespace {

// The log lines are compared as exact text, so these strings must match the detector's messages
// character for character.
constexpr const char* kUnresolved =
    "Could not resolve button tap identifier: accessibility identifier is missing or empty.";
constexpr const char* kDuplicate =
    "Duplicate button tap event ignored (same UIEvent delivered for a single tap).";

/// A button whose touch-up runs a host action that counts its runs.
struct TappableButton {
    // A nullopt identifier leaves the identifier unset, which is the "missing" case.
    explicit TappableButton(std::optional<std::string> identifier) {
        button->setAccessibilityIdentifier(std::move(identifier));
        button->addAction(action, uikit::UIControlEvents::touchUpInside);
    }
    // The counter is shared with the action's lambda, so the test can read how often the host
    // action ran.
    std::shared_ptr<int> hostRuns = std::make_shared<int>(0);
    std::shared_ptr<uikit::UIAction> action =
        std::make_shared<uikit::UIAction>([runs = hostRuns](const auto&) { ++*runs; });
    std::shared_ptr<uikit::UIButton> button = std::make_shared<uikit::UIButton>();
};

class ButtonTapCapture : public ::testing::Test {
protected:
    // The fixed time of 1'700'000'123.4567 seconds becomes the timestamp 1'700'000'123'456 in
    // milliseconds, with the fraction below a millisecond dropped, as checked below.
    void SetUp() override {
        processCapture().log->clear();
        processCapture().nowSeconds = 1'700'000'123.4567;
    }
    std::shared_ptr<tvmtest::RecordingLog> log() { return processCapture().log; }
    EventRecorder<ButtonTapEvent> taps;
};

TEST_F(ButtonTapCapture, ResolvesTheTrimmedAccessibilityIdentifierOrLogsWhyNot) {
    struct Case {
        const char* name;
        std::optional<std::string> identifier;
        std::optional<std::string> reported;
    };
    const std::vector<Case> cases{
        {"blanks and a line break around it", std::string(" \t pay_button\n"), "pay_button"},
        {"inner blanks stay", std::string("pay now"), "pay now"},
        {"missing", std::nullopt, std::nullopt},
        {"empty", std::string(""), std::nullopt},
        {"only blanks and line breaks", std::string("  \n\t "), std::nullopt},
        // Not UTF-8: read as a string of the platform holds it, U+FFFD for each ill-formed sequence.
        {"a Latin-1 byte and a truncated sequence", std::string(" caf\xE9_button\xC3\n"),
         "caf\uFFFD_button\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log()->clear();
        const auto before = taps.events().size();
        // A fresh button per case keeps earlier actions from adding runs or events.
        TappableButton tapped(c.identifier);
        tapped.button->sendActions(uikit::UIControlEvents::touchUpInside,
                                   std::make_shared<uikit::UIEvent>(10.0));

        // The host's action runs exactly once whether or not the tap is reported.
        EXPECT_EQ(*tapped.hostRuns, 1);
        if (c.reported) {
            ASSERT_EQ(taps.events().size(), before + 1);
            const auto& event = taps.events().back();
            EXPECT_EQ(event.buttonIdentifier, *c.reported);
            EXPECT_EQ(event.timestamp, 1'700'000'123'456);
            EXPECT_EQ(event.detectionType, DetectionType::automatic);
            EXPECT_EQ(log()->count(kUnresolved), 0u);
        } else {
            EXPECT_EQ(taps.events().size(), before);
            // When the identifier cannot be resolved, the unresolved line is the only thing
            // logged.
            ASSERT_EQ(log()->lines().size(), 1u);
            EXPECT_EQ(log()->lines()[0],
                      (tvmtest::RecordedLine{false, LogTag::detection, kUnresolved, {}, false}));
        }
    }
}

TEST_F(ButtonTapCapture, OnlyButtonsAndBarButtonItemsAreReported) {
    auto hostRuns = std::make_shared<int>(0);
    auto action = std::make_shared<uikit::UIAction>([hostRuns](const auto&) { ++*hostRuns; });

    // The bar button item's identifier is stored padded with spaces and is expected back trimmed.
    auto item = std::make_shared<uikit::UIBarButtonItem>("Done", action, uikit::UIAction::selector);
    item->setAccessibilityIdentifier(" done_item ");
    item->tap(1.0);

    auto toggle = std::make_shared<uikit::UISwitch>();  // a control, not a button
    toggle->setAccessibilityIdentifier("dark_mode");
    toggle->addAction(action, uikit::UIControlEvents::touchUpInside);
    toggle->sendActions(uikit::UIControlEvents::touchUpInside, std::make_shared<uikit::UIEvent>(2.0));

    auto view = std::make_shared<uikit::UIView>();  // a plain view as sender
    view->setAccessibilityIdentifier("banner");
    // A plain view as sender is still forwarded, so the host's action runs; it is just not
    // reported.
    uikit::UIApplication::shared().sendAction(uikit::UIAction::selector, action, view,
                                              std::make_shared<uikit::UIEvent>(3.0));

    EXPECT_EQ(*hostRuns, 3);
    ASSERT_EQ(taps.events().size(), 1u);
    EXPECT_EQ(taps.events()[0].buttonIdentifier, "done_item");
    EXPECT_TRUE(log()->lines().empty());  // ignored senders are not even resolved
}

TEST_F(ButtonTapCapture, OneEventDeliveredTwicePublishesOnceAndNewTouchesPublishAgain) {
    TappableButton tapped(std::string("buy"));
    // Both actions of the button run for one sendActions call with the same UIEvent.
    tapped.button->addAction(tapped.action,
                             uikit::UIControlEvents::touchUpInside);  // a second action, same touch

    const auto touch = std::make_shared<uikit::UIEvent>(5.0);
    tapped.button->sendActions(uikit::UIControlEvents::touchUpInside, touch);
    EXPECT_EQ(*tapped.hostRuns, 2);
    EXPECT_EQ(taps.events().size(), 1u);
    EXPECT_EQ(log()->lines(),
              (std::vector<tvmtest::RecordedLine>{{false, LogTag::detection, kDuplicate, {}, false}}));

    // Two further touches (new event objects, also at the same time) and two programmatic sends.
    tapped.button->sendActions(uikit::UIControlEvents::touchUpInside, std::make_shared<uikit::UIEvent>(5.0));
    tapped.button->sendActions(uikit::UIControlEvents::touchUpInside, std::make_shared<uikit::UIEvent>(6.0));
    tapped.button->sendActions(uikit::UIControlEvents::touchUpInside, nullptr);
    tapped.button->sendActions(uikit::UIControlEvents::touchUpInside, nullptr);
    // Five sends with two actions each make 10 runs. Events: each of the three touches counts
    // once, and both actions of each of the two programmatic sends count, so 3 + 4 = 7. The second
    // action of each touch is a duplicate, which gives 3.
    EXPECT_EQ(*tapped.hostRuns, 10);
    EXPECT_EQ(taps.events().size(), 7u);      // one per touch, and both actions of each programmatic send
    EXPECT_EQ(log()->count(kDuplicate), 3u);  // the second action of each touch; never without an event
}

TEST_F(ButtonTapCapture, TheHostsActionRunsAndItsResultIsReturned) {
    struct Case {
        const char* name;
        bool targetResponds;
        std::optional<std::string> identifier;
        bool reported;
    };
    const std::vector<Case> cases{
        {"reported, target performs", true, std::string("pay"), true},
        {"reported, target does not respond", false, std::string("pay"), true},
        {"not reported, target performs", true, std::nullopt, false},
        {"not reported, target does not respond", false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = taps.events().size();
        TappableButton tapped(c.identifier);
        // An unknown selector makes the target not respond. sendAction then returns false and the
        // host's action does not run, but the tap is reported either way.
        const std::string selector = c.targetResponds ? uikit::UIAction::selector : "unknownAction:";
        const bool performed = uikit::UIApplication::shared().sendAction(
            selector, tapped.action, tapped.button, std::make_shared<uikit::UIEvent>(7.0));
        EXPECT_EQ(performed, c.targetResponds);
        EXPECT_EQ(*tapped.hostRuns, c.targetResponds ? 1 : 0);
        EXPECT_EQ(taps.events().size(), before + (c.reported ? 1 : 0));
    }
}

TEST_F(ButtonTapCapture, ArgumentsOfTheWrongTypeAreIgnoredAndStillForwarded) {
    TappableButton tapped(std::string("pay"));
    auto& application = uikit::UIApplication::shared();
    // The arguments are the selector, the target, a string where a sender belongs, and an integer
    // where an event belongs.
    const objc::Arguments badSender{std::string(uikit::UIAction::selector),
                                    std::shared_ptr<objc::Object>(tapped.action), std::string("not a sender"),
                                    42};
    // objc::send calls the application's method by its selector and returns the answer as
    // std::any, here a bool.
    const auto answered = objc::send(application, uikit::UIApplication::sendActionSelector, badSender);
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(std::any_cast<bool>(*answered), true);
    EXPECT_EQ(*tapped.hostRuns, 1);

    // A button sender with an event of the wrong type: reported, nothing compared or recorded.
    const objc::Arguments badEvent{std::string(uikit::UIAction::selector),
                                   std::shared_ptr<objc::Object>(tapped.action),
                                   std::shared_ptr<objc::Object>(tapped.button), std::string("not an event")};
    ASSERT_TRUE(objc::send(application, uikit::UIApplication::sendActionSelector, badEvent).has_value());
    // The same ill-typed event is sent twice and reported both times: with no UIEvent there is
    // nothing to compare for duplicates.
    ASSERT_TRUE(objc::send(application, uikit::UIApplication::sendActionSelector, badEvent).has_value());
    EXPECT_EQ(*tapped.hostRuns, 3);
    EXPECT_EQ(taps.events().size(), 2u);
}

TEST_F(ButtonTapCapture, ASecondStartReplacesTheHandler) {
    std::vector<std::string> replaced;
    auto otherLog = std::make_shared<tvmtest::RecordingLog>();
    // Starting the detection again swaps in this handler and this logger.
    startButtonTapDetection([&replaced](const std::string& identifier) { replaced.push_back(identifier); },
                            otherLog);
    TappableButton tapped(std::string("replaced"));
    tapped.button->sendActions(uikit::UIControlEvents::touchUpInside, std::make_shared<uikit::UIEvent>(8.0));
    TappableButton unnamed(std::nullopt);
    unnamed.button->sendActions(uikit::UIControlEvents::touchUpInside, std::make_shared<uikit::UIEvent>(9.0));
    // This puts back the support code's handler, so the later send and the other tests report to
    // taps again.
    processCapture().restoreButtonHandler();

    EXPECT_EQ(replaced, std::vector<std::string>{"replaced"});
    EXPECT_TRUE(taps.events().empty());
    EXPECT_TRUE(otherLog->errors().empty());
    EXPECT_EQ(otherLog->count(kUnresolved), 1u);  // the new logger came with the new handler

    tapped.button->sendActions(uikit::UIControlEvents::touchUpInside, std::make_shared<uikit::UIEvent>(10.0));
    EXPECT_EQ(taps.events().size(), 1u);
    EXPECT_EQ(replaced.size(), 1u);
}

TEST_F(ButtonTapCapture, AFailedMethodLookupLogsTheFailureBeforeTheOrchestratorsStartLine) {
    // These lines are recorded by the support code when capture starts for the process, not within
    // this test.
    const auto& lines = processCapture().failedStartLines;
    const auto failures =
        std::count(lines.begin(), lines.end(),
                   tvmtest::RecordedLine{
                       true, LogTag::detection, "Automatic button tracking failed to start.", {}, true});
    EXPECT_EQ(failures, 1);
    // The orchestrator still says it started button tracking, after the failure.
    std::vector<std::string> messages;
    for (const auto& line : lines) messages.push_back(line.message);
    // The failure must be logged directly before the line saying tracking started.
    const auto failed = std::ranges::find(messages, "Automatic button tracking failed to start.");
    ASSERT_NE(failed, messages.end());
    EXPECT_EQ(*std::next(failed), "Automatic button tracking has been started.");
}

TEST_F(ButtonTapCapture, ATappedButtonBecomesOneEngageReportAtTheService) {
    emulator::Emulator emu;
    ASSERT_TRUE(emu.start().has_value());
    emu.setFixture("report.json", "{}");
    auto network = std::make_shared<NetworkClient>(foundation::URLSession::shared(), log(),
                                                   std::make_shared<const JSONCodec>(log()));
    auto reporter = std::make_shared<BrevolaEventReporterImpl>(log(), SystemClock::shared());
    reporter->setApiClient(std::make_shared<BrevolaEventReportingApiClientImpl>(
        "B1", "P1", "fra1",
        ServiceClientBase{ClientType::TvmSdkIOS, network, ServiceSettings{.coreApiBaseUrl = emu.baseUrl()},
                          log(), tvmtest::processDevice}));
    // The reporter subscribes to the process-wide stream that taps are published on. It has to
    // start before the tap below happens.
    auto streamReporter =
        makeButtonTapReporter(reporter, processCapture().stream, log(), SystemClock::shared());
    streamReporter->start();

    auto window = std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 100, 100));
    window->setHidden(false);  // shown, so it takes touches
    TappableButton tapped(std::string("\n pay_button  "));
    tapped.button->setFrame(uikit::CGRect::make(10, 10, 50, 20));
    window->addSubview(tapped.button);
    // The point (20, 15) lies inside the button's frame, which spans 10 to 60 across and 10 to 30
    // down.
    window->tap(uikit::CGPoint{20, 15}, 11.0);
    EXPECT_EQ(*tapped.hostRuns, 1);

    ASSERT_TRUE(emu.waitForRequests(1, 10s));
    // Waiting until no report is in flight lets the response be handled, so any error it logs
    // would show up in the check at the end.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return reporter->reportsInFlight() == 0; }));
    const auto requests = emu.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto events = nlohmann::json::parse(requests[0].body).at("events");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("operation"), "engage");
    EXPECT_EQ(
        events[0].at("segments"),
        nlohmann::json::parse(R"([{"category":"appElement","type":"Button","identifier":"pay_button"}])"));
    EXPECT_TRUE(log()->errors().empty());
}

}  // namespace
