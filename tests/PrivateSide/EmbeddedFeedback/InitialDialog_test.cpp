/*
 * Exercises the initial rating dialog that opens embedded feedback and can hand over to the
 * follow-up stage. InitialScreen presents a controller for a definition, options() unless one is
 * given, with intercept "LNAF_1" and a recording reporter, log, response manager and a close
 * listener that counts calls. Tests tap a response button or the close button, spin the main loop
 * until a follow-up controller appears or the listener fires, then check posted and stored
 * answers, reported operations, the dimming overlay tagged -1, the presented controller and device
 * orientation. Orientation reads portrait while the dialog is up and landscapeLeft once it has
 * ended.
 */
#include <gtest/gtest.h>

#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewController.hpp"
#include "PrivateSide/Legacy/LegacyDisplayManager.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "support/FollowupTestSupport.hpp"
#include "support/RecordingInteractionReporter.hpp"
#include "support/RecordingLog.hpp"
#include "support/RecordingResponseManager.hpp"

namespace {
using namespace dialogtest;
using Initial = tvm::TovenmarkEmbeddedFeedbackViewController;

// Fixture for one presented initial dialog and every recorder it writes to.
struct InitialScreen {
    explicit InitialScreen(EmbeddedFeedbackOptions definition = options()) {
        listener = std::make_shared<tvm::ClientCallbackUtils>(concurrency::MainLoop::shared().executor());
        // The lambda holds its own copy of the counter pointer, so closes delivered on a later
        // loop turn still have somewhere to land.
        listener->setEmbeddedFeedbackDialogCloseListener([closes = closes] { ++*closes; });
        // The definition is moved into the creative; the collaborators are passed as designated
        // fields of one dependencies struct.
        controller = Initial::make(stage.root, creative(std::move(definition)), responses, "LNAF_1", "en",
                                   {.eventReporter = reporter,
                                    .wallClock = tvm::SystemClock::shared(),
                                    .logger = log,
                                    .clientCallbackUtils = listener,
                                    .host = processHost()});
        stage.show(controller);
    }
    // Button i, 0-based, of the initial question; tapping it records the answer i + 1, so star(4)
    // answers "5".
    std::shared_ptr<uikit::UIButton> star(std::size_t i) {
        return controller->tovenmarkEmbeddedFeedbackView()->initialQuestionResponseButtons.at(i);
    }
    Stage stage;
    std::shared_ptr<tvmtest::RecordingInteractionReporter> reporter =
        std::make_shared<tvmtest::RecordingInteractionReporter>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<RecordingResponseManager> responses = std::make_shared<RecordingResponseManager>();
    std::shared_ptr<tvm::ClientCallbackUtils> listener;
    std::shared_ptr<int> closes = std::make_shared<int>(0);
    std::shared_ptr<Initial> controller;
};

// Each row names the button tapped, how many posts follow, whether a follow-up controller takes
// over and whether the dialog ends; only the last button posts and ends, while a hand-over keeps
// the overlay and portrait.
TEST(InitialDialog, AnswerFlowTable) {
    struct Case {
        const char* name;
        std::size_t star;
        std::size_t posts;
        bool followup;
        bool ended;
    };
    for (const auto& c : std::vector<Case>{{"End posts and ends", 4, 1, false, true},
                                           {"thank-you posts then hands over", 3, 1, true, false},
                                           {"follow-up hands over", 2, 0, true, false},
                                           {"multiple choice hands over", 0, 0, true, false}}) {
        SCOPED_TRACE(c.name);
        InitialScreen screen;
        EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::portrait);
        screen.star(c.star)->tap();
        // An answer that was posted is read from the first post; otherwise it is read from the
        // stored responses.
        EXPECT_EQ(
            std::get<std::string>(screen.responses->posted.empty() ? screen.responses->responses.at("QID1")
                                                                   : screen.responses->posted[0].at("QID1")),
            std::to_string(c.star + 1));
        // Waits for either outcome, a follow-up controller or the close listener, for at most five
        // seconds.
        concurrency::MainLoop::shared().runUntil(
            [&] { return screen.controller->followupQuestionController() != nullptr || *screen.closes > 0; },
            std::chrono::seconds(5));
        screen.stage.settle();
        EXPECT_EQ(screen.responses->posted.size(), c.posts);
        EXPECT_EQ(screen.controller->followupQuestionController() != nullptr, c.followup);
        EXPECT_EQ(*screen.closes, c.ended ? 1 : 0);
        EXPECT_EQ(uikit::UIDevice::current().orientation(),
                  c.ended ? uikit::UIDeviceOrientation::landscapeLeft : uikit::UIDeviceOrientation::portrait);
        EXPECT_EQ(screen.stage.root->view()->viewWithTag(-1) != nullptr, !c.ended)
            << "the overlay stays for the follow-up";
    }
}

// With only two choices left, tapping the fourth button finds no choice for it, so the dialog ends
// without posting or handing over.
TEST(InitialDialog, FewerChoicesThanStarsEndsWithoutPosting) {
    auto definition = options();
    definition.questions[0].choices->resize(2);
    InitialScreen screen(definition);
    screen.star(3)->tap();
    concurrency::MainLoop::shared().runUntil([&] { return *screen.closes > 0; }, std::chrono::seconds(5));
    EXPECT_TRUE(screen.responses->posted.empty());
    EXPECT_EQ(*screen.closes, 1);
    EXPECT_EQ(screen.controller->followupQuestionController(), nullptr);
}

// Without a choice list the tap is recorded but the dialog stays; once the intercept id is cleared
// a tap records nothing and logs the undefined-id message exactly once; closing still ends the
// dialog.
TEST(InitialDialog, NoChoicesStaysAndMissingIdsRecordNothing) {
    auto definition = options();
    definition.questions[0].choices.reset();
    InitialScreen screen(definition);
    screen.star(2)->tap();
    EXPECT_EQ(std::get<std::string>(screen.responses->responses.at("QID1")), "3");
    EXPECT_EQ(screen.stage.root->presentedViewController(), screen.controller);
    screen.responses->interceptId_.reset();
    screen.responses->responses.clear();
    screen.star(1)->tap();
    EXPECT_TRUE(screen.responses->responses.empty());
    EXPECT_EQ(
        screen.log->count("Unable to report engage event because intercept ID or action ID is undefined"),
        1U);
    screen.controller->tovenmarkEmbeddedFeedbackView()->closeButton->tap();
    concurrency::MainLoop::shared().runUntil([&] { return *screen.closes > 0; }, std::chrono::seconds(5));
    EXPECT_EQ(*screen.closes, 1);
}

TEST(InitialDialog, AnEmptyChoiceListKeepsTheDialogOpenAfterATap) {
    // The legacy display always gives a choice list, empty when the form has none.
    const auto fromLegacyForm = [] {
        auto form = legacyRatingForm();
        form.options.questions.front().questionChoices.clear();
        return tvm::LegacyDisplayManager().makeEmbeddedFeedbackOptions(form.options);
    };
    // Builds the default definition with the given style pair and an empty but present choice
    // list.
    const auto withEmptyList = [](std::string style, std::string appearanceStyle) {
        auto definition = options();
        definition.questions[0].style = std::move(style);
        definition.questions[0].appearance.style = std::move(appearanceStyle);
        definition.questions[0].choices = std::vector<EmbeddedFeedbackQuestionChoice>{};
        return definition;
    };
    struct Case {
        const char* name;
        EmbeddedFeedbackOptions definition;
        // Index of the control tapped; each style offers its own set of controls.
        std::size_t control;
    };
    const std::vector<Case> cases{
        {"stars of a legacy form without choices", fromLegacyForm(), 2},
        {"custom faces",
         withEmptyList("embedded-feedback-question-style-emoji", "embedded-feedback-emoji-style-custom"), 4},
        {"thumbs",
         [&] {
             auto definition = withEmptyList("embedded-feedback-question-style-thumbs", "");
             definition.questions[0].format = std::string(kEmbeddedFeedbackFormatYesNo);
             return definition;
         }(),
         1},
    };
    // In every case the list is present but empty, as the asserts check, unlike the absent list of
    // the previous test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.definition.questions.front().choices.has_value());
        ASSERT_TRUE(c.definition.questions.front().choices->empty());
        InitialScreen screen(c.definition);
        screen.star(c.control)->tap();
        // Waits up to 300 ms for a close that must not come.
        concurrency::MainLoop::shared().runUntil([&] { return *screen.closes > 0; },
                                                 std::chrono::milliseconds(300));
        screen.stage.settle();
        EXPECT_EQ(std::get<std::string>(screen.responses->responses.at("QID1")),
                  std::to_string(c.control + 1));
        // Only the engage event is reported; nothing is posted, and the dialog, overlay and
        // portrait all stay.
        EXPECT_EQ(screen.reporter->operationNames(), std::vector<std::string>{"engage"});
        EXPECT_TRUE(screen.responses->posted.empty());
        EXPECT_EQ(*screen.closes, 0);
        EXPECT_EQ(screen.stage.root->presentedViewController(), screen.controller);
        EXPECT_FALSE(screen.controller->isBeingDismissed());
        EXPECT_NE(screen.stage.root->view()->viewWithTag(-1), nullptr);
        EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::portrait);

        // Still a working dialog: the close button ends it.
        screen.controller->tovenmarkEmbeddedFeedbackView()->closeButton->tap();
        screen.stage.settle();
        EXPECT_EQ(screen.reporter->operationNames(), (std::vector<std::string>{"engage", "dismiss"}));
        EXPECT_EQ(*screen.closes, 1);
    }
}

// A close tapped in the same turn as an answer that would hand over wins: no follow-up is shown,
// the dialog ends once with engage then dismiss, and only the posts made by the answer itself
// remain.
TEST(InitialDialog, ACloseInTheTurnOfAHandOverEndsTheDialogAndShowsNoFollowUp) {
    struct Case {
        const char* name;
        std::size_t star;
        std::size_t posts;  // what the answer itself posted; the close posts nothing
    };
    for (const auto& c : std::vector<Case>{{"to the thank-you message", 3, 1},
                                           {"to the follow-up question", 2, 0},
                                           {"to the multiple-choice question", 0, 0}}) {
        SCOPED_TRACE(c.name);
        InitialScreen screen;
        screen.star(c.star)->tap();
        screen.controller->tovenmarkEmbeddedFeedbackView()->closeButton->tap();
        // Long enough for the hand-over's dismissal and a follow-up's presentation to complete.
        concurrency::MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
        screen.stage.settle();

        // The follow-up never appears and nothing is left presented over the host.
        EXPECT_EQ(screen.controller->followupQuestionController(), nullptr);
        EXPECT_EQ(screen.stage.root->presentedViewController(), nullptr);
        EXPECT_EQ(*screen.closes, 1);
        EXPECT_EQ(screen.reporter->operationNames(), (std::vector<std::string>{"engage", "dismiss"}));
        EXPECT_EQ(screen.responses->posted.size(), c.posts);
        EXPECT_EQ(screen.stage.root->view()->viewWithTag(-1), nullptr) << "the host screen is not dimmed";
        EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::landscapeLeft)
            << "the orientation of creation time stays";
    }
}

// Two close taps report one dismiss and call the listener once; nothing is posted, the dialog and
// overlay are gone and landscapeLeft is back.
TEST(InitialDialog, CloseReportsDismissOnceAndCallsTheHostsListener) {
    InitialScreen screen;
    const auto close = screen.controller->tovenmarkEmbeddedFeedbackView()->closeButton;
    close->tap();
    close->tap();
    concurrency::MainLoop::shared().runUntil([&] { return *screen.closes > 0; }, std::chrono::seconds(5));
    screen.stage.settle();
    EXPECT_EQ(screen.reporter->operationNames(), std::vector<std::string>{"dismiss"});
    EXPECT_EQ(*screen.closes, 1);
    EXPECT_TRUE(screen.responses->posted.empty());
    EXPECT_EQ(screen.stage.root->presentedViewController(), nullptr);
    EXPECT_EQ(screen.stage.root->view()->viewWithTag(-1), nullptr);
    EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::landscapeLeft);
}

// A resize replaces the five buttons instead of appending to them, detaches the old ones, widens
// the card to 800 and keeps one overlay and portrait; the new last button still posts "5" and ends
// the dialog.
TEST(InitialDialog, ASizeChangeRebuildsTheDialogWithFreshControlsThatAnswer) {
    InitialScreen screen;
    const auto before = screen.controller->tovenmarkEmbeddedFeedbackView()->initialQuestionResponseButtons;
    ASSERT_EQ(before.size(), 5U);
    screen.stage.window->transition({800, 390});

    const auto& view = *screen.controller->tovenmarkEmbeddedFeedbackView();
    ASSERT_EQ(view.initialQuestionResponseButtons.size(), 5U) << "not appended to the old ones";
    EXPECT_NE(view.initialQuestionResponseButtons.front(), before.front());
    EXPECT_EQ(before.front()->superview(), nullptr) << "the old controls left the screen";
    EXPECT_EQ(view.dialog->frame().size.width, 800);
    std::size_t overlays = 0;
    for (const auto& subview : screen.stage.root->view()->subviews()) overlays += subview->tag() == -1;
    EXPECT_EQ(overlays, 1U);
    EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::portrait);

    screen.star(4)->tap();  // "End"
    concurrency::MainLoop::shared().runUntil([&] { return *screen.closes > 0; }, std::chrono::seconds(5));
    ASSERT_EQ(screen.responses->posted.size(), 1U);
    EXPECT_EQ(std::get<std::string>(screen.responses->posted[0].at("QID1")), "5");
    EXPECT_EQ(screen.reporter->operationNames(), std::vector<std::string>{"engage"});
}
}  // namespace
