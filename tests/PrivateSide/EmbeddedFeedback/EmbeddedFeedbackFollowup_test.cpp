/*
 * Exercises the follow-up stage of the embedded feedback dialog through a fake UIKit layer.
 * FollowupScreen builds a controller for one question of a definition generated from a Shape,
 * shows it on a Stage of the given size, and hands the tests its view, options and a text outline.
 * The tests tap, type, raise the keyboard or resize the window, then check subview order,
 * constraints, accessibility order, device orientation and what RecordingResponseManager stored in
 * responses or sent in posted. The close listener fires on a later main-loop turn, so closing
 * tests spin MainLoop::shared() before reading the close count.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFollowupQuestionViewController.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIKeyboard.hpp"
#include "platform/uikit/UIViewOutline.hpp"
#include "support/FollowupTestSupport.hpp"
#include "support/RecordingLog.hpp"
#include "support/RecordingResponseManager.hpp"

namespace {

using namespace dialogtest;
using Controller = tvm::EmbeddedFeedbackFollowupQuestionViewController;

// Test fixture holding one presented follow-up controller and the recorders it reports to;
// constructing it is the whole setup a test needs.
struct FollowupScreen {
    // Defaults to a 390 x 800 stage and the follow-up question; qid is turned into a question
    // index, so one definition can start on its multiple-choice, open-text or thank-you screen.
    explicit FollowupScreen(Shape shape = {}, std::string_view qid = kFollowUp,
                            uikit::CGSize size = {390, 800})
        : stage(size), definition(options(shape)) {
        listener = std::make_shared<tvm::ClientCallbackUtils>(concurrency::MainLoop::shared().executor());
        // The lambda copies the shared counter, so a close delivered after the fixture is gone
        // still has an int to increment.
        listener->setEmbeddedFeedbackDialogCloseListener([closes = closes] { ++*closes; });
        // The listener must exist before this call because the controller receives it here;
        // landscapeLeft is the orientation at creation, which the closing tests expect back once
        // the dialog ends.
        controller = Controller::make(stage.root, creative(definition), responses, indexOf(definition, qid),
                                      "en", uikit::UIDeviceOrientation::landscapeLeft, listener,
                                      std::make_shared<tvmtest::RecordingLog>(), processHost());
        // Presenting runs layout, so views and constraints are ready when the constructor returns.
        stage.show(controller);
    }
    // Asks the controller each time, so after a size change it yields the view the controller
    // currently holds.
    tvm::EmbeddedFeedbackFollowupQuestionView& view() { return *controller->followupQuestionView(); }
    // Position is 0-based in display order; at() throws on an out-of-range position, failing the
    // test instead of reading past the end.
    std::shared_ptr<tvm::RadioButton> option(std::size_t position) {
        return view().multipleChoices.at(position);
    }
    // Text dump of the controller's view tree, fed to SCOPED_TRACE so a failed layout check prints
    // the whole hierarchy.
    std::string outline() { return uikit::outline(*controller->view()); }

    Stage stage;
    tvm::EmbeddedFeedbackOptions definition;
    std::shared_ptr<RecordingResponseManager> responses = std::make_shared<RecordingResponseManager>();
    std::shared_ptr<tvm::ClientCallbackUtils> listener;
    // Outlives the screen: the listener runs on a later turn of the main loop.
    std::shared_ptr<int> closes = std::make_shared<int>(0);
    std::shared_ptr<Controller> controller;
};

// Maps views to their accessibility identifiers in order; a view without one shows as "?" so an
// unexpected view still appears in the failure message.
std::vector<std::string> identifiers(const std::vector<std::shared_ptr<uikit::UIView>>& views) {
    std::vector<std::string> out;
    for (const auto& view : views) out.push_back(view->accessibilityIdentifier().value_or("?"));
    return out;
}

// Each block builds a screen for a different starting question and checks which components are
// stacked in the scroll content, in what order, and how the card is placed.
TEST(FollowupLayoutScreens, TheQuestionAtTheIndexChoosesTheComponentsAndTheirOrder) {
    {
        FollowupScreen screen(Shape{}, kFollowUp);
        SCOPED_TRACE(screen.outline());
        EXPECT_EQ(identifiers(screen.view().scrollViewHelper->contentView->subviews()),
                  (std::vector<std::string>{"multipleChoiceQuestionLabel", "multipleChoiceQuestionChoice0",
                                            "multipleChoiceQuestionChoice1", "multipleChoiceQuestionChoice2",
                                            "multipleChoiceQuestionOtherOptionTextBox",
                                            "followupQuestionText", "followupQuestionTextBox"}));
        // Submit 20, separator 15, two labels 20, three options 30, the box 40, the input 128; plus 100.
        EXPECT_EQ(screen.view().contentHeight, 20 + 15 + 20 + 3 * 30 + 40 + 20 + 128);
        // For the follow-up question the padding comes from an 800-point screen, the content
        // height plus 100, and no keyboard offset.
        EXPECT_EQ(screen.view().topConstraint->constant(),
                  tvm::followupTopPadding(800, screen.view().contentHeight + 100, 0));
        EXPECT_EQ(screen.view().dialogView->accessibilityIdentifier(), "dialog");
    }
    {
        // The multiple-choice screen drops the open-text label and box, and its padding uses
        // content height plus 150 instead of 100.
        FollowupScreen screen(Shape{}, kMultipleChoice);
        EXPECT_EQ(identifiers(screen.view().scrollViewHelper->contentView->subviews()),
                  (std::vector<std::string>{"multipleChoiceQuestionLabel", "multipleChoiceQuestionChoice0",
                                            "multipleChoiceQuestionChoice1", "multipleChoiceQuestionChoice2",
                                            "multipleChoiceQuestionOtherOptionTextBox"}));
        EXPECT_EQ(screen.view().topConstraint->constant(),
                  tvm::followupTopPadding(800, screen.view().contentHeight + 150, 0));
    }
    {
        // With no multiple-choice question in the definition, only the open-text label and box
        // remain.
        FollowupScreen screen(Shape{.openText = true, .multipleChoice = false}, kFollowUp);
        EXPECT_EQ(identifiers(screen.view().scrollViewHelper->contentView->subviews()),
                  (std::vector<std::string>{"followupQuestionText", "followupQuestionTextBox"}));
    }
    {
        // Starting on the thank-you question shows the message at once and reports the response as
        // posted; the card takes the thank-you body identifier instead of "dialog".
        FollowupScreen screen(Shape{}, kThankYou);
        EXPECT_TRUE(screen.controller->thankYouMessageDisplayed());
        EXPECT_TRUE(screen.controller->responsePosted());
        EXPECT_EQ(screen.view().dialogView->accessibilityIdentifier(), "embeddedFeedbackThankYouMessageBody");
    }
}

}  // namespace

namespace {

// std::get throws bad_variant_access when the stored answer is not a string, turning a wrong
// answer type into a test failure.
const std::string& text(const tvm::SurveyResponseValue& value) {
    return std::get<std::string>(value);
}

// Every text measures at one fixed height so the needed height is exact: 153.5 gives 2 x 153.5 +
// 293 = 600 and a card of 800 - 184 = 616; 233.5 gives 760, more than the 720-point card that
// stops with its top at 80.
TEST(FollowupCardHeight, The800PointExamplesAndTheCap) {
    struct Case {
        double lineHeight;  // makes the needed height 2 x line + 293 (open text alone)
        double top;
        double card;
    };
    // top and card are the expected top padding and card height for that line height.
    for (const auto& [lineHeight, top, card] : std::vector<Case>{{153.5, 184, 616}, {233.5, 80, 720}}) {
        SCOPED_TRACE(lineHeight);
        Stage stage;
        // The measurer is process-wide, so every label, button and box in this dialog measures 100
        // wide by lineHeight tall.
        uikit::UITextMeasurement::setMeasurer([lineHeight](std::string_view, const uikit::UIFont&,
                                                           std::optional<uikit::CGFloat>,
                                                           std::optional<int>) {
            return uikit::CGSize{100, lineHeight};
        });
        // Open text only, followed by a thank-you; the controller is started at index 1.
        auto definition = options(Shape{.openText = true, .multipleChoice = false, .thankYou = true});
        auto responses = std::make_shared<RecordingResponseManager>();
        auto controller = Controller::make(
            stage.root, creative(definition), responses, 1, "en", uikit::UIDeviceOrientation::portrait,
            std::make_shared<tvm::ClientCallbackUtils>(concurrency::MainLoop::shared().executor()),
            std::make_shared<tvmtest::RecordingLog>(), processHost());
        stage.show(controller);
        auto& view = *controller->followupQuestionView();
        // Content height plus 150 equals the needed height, 600 or 760 here.
        EXPECT_EQ(view.contentHeight + 150, 2 * lineHeight + 293);
        EXPECT_DOUBLE_EQ(view.topPadding, top);
        // Forces a layout pass so the frame reflects the constraints just set.
        controller->view()->layoutIfNeeded();
        EXPECT_EQ(view.dialogView->frame(), uikit::CGRect::make(0, top, 390, card));
    }
}

// A 300-point keyboard rising from y 500 on an 800-point screen lifts the card by its full height,
// and hiding it drops the card back.
TEST(FollowupKeyboard, TheCardMovesUpByTheKeyboardAndBack) {
    FollowupScreen screen(Shape{}, kFollowUp);
    auto& view = screen.view();
    const double top = view.topPadding;
    // Clears earlier animations so only the keyboard show and hide are counted below.
    uikit::UIView::clearRecordedAnimations();
    uikit::UIKeyboard::show(uikit::CGRect::make(0, 500, 390, 300));
    EXPECT_EQ(view.topConstraint->constant(), top - 300);
    // The bottom constraint moves up by the keyboard height, 300.
    EXPECT_EQ(view.bottomConstraint->constant(), -300);
    const auto card = view.dialogView->frame();
    EXPECT_EQ(card.origin.y, top - 300);
    // Top and bottom shift by the same amount, so the card height stays 800 - top instead of
    // shrinking.
    EXPECT_EQ(card.size.height, 800 - top) << "the card keeps its size";
    uikit::UIKeyboard::hide(uikit::CGRect::make(0, 800, 390, 300));
    EXPECT_EQ(view.topConstraint->constant(), top);
    EXPECT_EQ(view.bottomConstraint->constant(), 0);
    EXPECT_EQ(view.dialogView->frame().origin.y, top);
    const auto animations = uikit::UIView::recordedAnimations();
    // One animation for show and one for hide; the first lasts 0.5 seconds.
    ASSERT_EQ(animations.size(), 2U);
    EXPECT_EQ(animations[0].duration, 0.5);
}

TEST(FollowupAnswers, OtherAnswerValueIsTheNumberOfRadioButtonsEvenWhenAnInactiveChoiceComesFirst) {
    // Choices 1, 2 (inactive), 3 and Other: three options are shown, so "Other" is sent as value 3, the
    // id of the choice "3".
    FollowupScreen screen(Shape{}, kMultipleChoice);
    ASSERT_EQ(screen.view().multipleChoices.size(), 3U);
    // Tags carry choice ids: the inactive choice 2 is skipped, so position 1 holds tag 3 and the
    // last position holds the Other tag.
    EXPECT_EQ(screen.option(0)->tag(), 1);
    EXPECT_EQ(screen.option(1)->tag(), 3);
    EXPECT_EQ(screen.option(2)->tag(), tvm::kOtherChoiceTag);
    const auto& box = screen.view().multipleChoiceOtherOptionTextBox;
    ASSERT_TRUE(box);
    // The Other text box stays locked until Other is chosen.
    EXPECT_FALSE(box->isEditable());

    screen.option(2)->tap();
    EXPECT_TRUE(box->isEditable());
    EXPECT_TRUE(screen.responses->responses.empty()) << "nothing stored for Other until submit";
    box->type("abc");
    screen.view().submitButton->tap();

    // Submit posts once; the multiple-choice answer becomes a list of one choice holding the typed
    // text and the value "3".
    ASSERT_EQ(screen.responses->posted.size(), 1U);
    const auto& posted = screen.responses->posted.front();
    EXPECT_EQ(std::get<std::vector<tvm::SurveyResponseChoice>>(posted.at("QID3")),
              (std::vector<tvm::SurveyResponseChoice>{{{"Text", "abc"}, {"Value", "3"}}}));
    EXPECT_EQ(text(posted.at("QID2")), "") << "the open-text question, not on screen, is sent empty";
    EXPECT_TRUE(screen.controller->thankYouMessageDisplayed()) << "the definition ends with a thank-you";
}

// Switching from Other to option 0 unchecks Other, locks its box and stores choice id "1"; submit
// then sends "1" without the typed Other text.
TEST(FollowupAnswers, ChoosingANumberedOptionAfterOtherStoresItsIdAndLocksTheBox) {
    FollowupScreen screen(Shape{}, kMultipleChoice);
    const auto& box = screen.view().multipleChoiceOtherOptionTextBox;
    screen.option(2)->tap();
    box->type("abc");
    screen.option(0)->tap();
    EXPECT_FALSE(box->isEditable());
    EXPECT_EQ(text(screen.responses->responses.at("QID3")), "1");
    EXPECT_EQ(screen.controller->selectedChoiceTag(), "1");
    EXPECT_FALSE(screen.option(2)->isChecked);
    screen.view().submitButton->tap();
    EXPECT_EQ(text(screen.responses->posted.at(0).at("QID3")), "1");
}

// Only the open-text question is on screen and no thank-you follows; the typed string is posted
// for QID2 as an empty string.
TEST(FollowupAnswers, TheQuestionsOwnTextTypedBackIsSentEmpty) {
    FollowupScreen screen(Shape{.openText = true, .multipleChoice = false, .thankYou = false}, kFollowUp);
    screen.view().followupQuestionTextInput->type("What could we do better?");
    screen.view().submitButton->tap();
    ASSERT_EQ(screen.responses->posted.size(), 1U);
    EXPECT_EQ(text(screen.responses->posted[0].at("QID2")), "");
}

// Submit moves to the thank-you message; closing afterwards must not post the answers again, and
// the host listener is called once however many close actions arrive.
TEST(FollowupClosing, SubmitPostsOnceThenCloseDoesNotPostAgainAndEndsTheDialogOnce) {
    FollowupScreen screen(Shape{.openText = true, .multipleChoice = false, .thankYou = true}, kFollowUp);
    // The dimming overlay is added here so its removal on close can be checked.
    addDimmingOverlay(screen.stage.root->view(), uikit::UIApplication::shared());
    screen.view().followupQuestionTextInput->type("faster please");
    screen.view().submitButton->tap();
    // A second tap while the screen is changing is not taken.
    EXPECT_FALSE(screen.view().submitButton->isEnabled());
    // sendActions delivers the event directly rather than through a tap; the single post below
    // shows the repeat had no effect.
    screen.view().submitButton->sendActions(uikit::UIControlEvents::touchUpInside);
    ASSERT_EQ(screen.responses->posted.size(), 1U);
    EXPECT_EQ(text(screen.responses->posted[0].at("QID2")), "faster please");
    ASSERT_TRUE(screen.controller->thankYouMessageDisplayed());
    // On the thank-you screen the reading order is card, close button, message.
    EXPECT_EQ(screen.controller->view()->accessibilityElements(),
              (std::vector<std::shared_ptr<objc::Object>>{screen.view().dialogView, screen.view().closeButton,
                                                          screen.view().thankYouMessageText}));

    screen.view().closeButton->tap();
    // A second close action, delivered directly, must neither post again nor end the dialog twice.
    screen.view().closeButton->sendActions(uikit::UIControlEvents::touchUpInside);
    EXPECT_EQ(screen.responses->posted.size(), 1U);
    // Closing removes the overlay and restores landscapeLeft, the orientation the controller was
    // created with.
    EXPECT_EQ(screen.stage.root->view()->viewWithTag(tvm::kDimmingOverlayTag), nullptr);
    EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::landscapeLeft);
    // The listener runs on a later turn, so the loop spins until it fires or five seconds pass;
    // settle lets the dismissal finish.
    concurrency::MainLoop::shared().runUntil([&] { return *screen.closes > 0; }, std::chrono::seconds(5));
    screen.stage.settle();
    EXPECT_EQ(*screen.closes, 1);
    EXPECT_EQ(screen.stage.root->presentedViewController(), nullptr);
    // Turning the device after the end is left alone.
    uikit::UIDevice::current().setOrientation(uikit::UIDeviceOrientation::landscapeRight);
    EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::landscapeRight);
}

// Closing a question screen posts the answers gathered so far; closing the thank-you screen posts
// nothing.
TEST(FollowupClosing, ClosingWithoutSubmitPostsWhatWasCollectedAndAThankYouScreenPostsNothing) {
    {
        FollowupScreen screen(Shape{}, kMultipleChoice);
        // Portrait is held while the screen is up.
        uikit::UIDevice::current().setOrientation(uikit::UIDeviceOrientation::landscapeRight);
        // The request for landscapeRight does not take while the screen is up; the device still
        // reports portrait.
        EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::portrait);
        screen.option(0)->tap();
        screen.view().closeButton->tap();
        ASSERT_EQ(screen.responses->posted.size(), 1U);
        // Option 0 was stored as "1" when tapped, and the close posted it.
        EXPECT_EQ(text(screen.responses->posted[0].at("QID3")), "1");
    }
    {
        FollowupScreen screen(Shape{}, kThankYou);
        screen.view().closeButton->tap();
        EXPECT_TRUE(screen.responses->posted.empty());
        // A display-text screen reads with the question order set last.
        EXPECT_EQ(screen.controller->view()->accessibilityElements(),
                  (std::vector<std::shared_ptr<objc::Object>>{
                      screen.view().closeButton, screen.view().thankYouMessageText,
                      screen.view().submitButton, screen.view().dialogView}));
    }
}

// Rotating to 800 x 390 rebuilds the options as new objects but carries over the checked Other
// option, its editable box, both typed texts and a single overlay; a second rotation after submit
// keeps the thank-you screen.
TEST(FollowupRedraw, ASizeChangeKeepsTextsSelectionAndTheThankYouState) {
    FollowupScreen screen(Shape{}, kFollowUp);
    screen.option(2)->tap();
    screen.view().multipleChoiceOtherOptionTextBox->type("other words");
    screen.view().followupQuestionTextInput->type("typed");
    const auto before = screen.view().multipleChoices;
    screen.stage.window->transition({800, 390});

    const auto& view = screen.view();
    EXPECT_NE(view.multipleChoices.front(), before.front()) << "fresh options";
    ASSERT_EQ(view.multipleChoices.size(), 3U);
    EXPECT_TRUE(view.multipleChoices[2]->isChecked);
    EXPECT_TRUE(view.multipleChoiceOtherOptionTextBox->isEditable());
    EXPECT_EQ(view.multipleChoiceOtherOptionTextBox->text(), "other words");
    EXPECT_EQ(view.followupQuestionTextInput->text(), "typed");
    // Content height is summed again from the new views and matches the layout test's total.
    EXPECT_EQ(view.contentHeight, 20 + 15 + 20 + 3 * 30 + 40 + 20 + 128) << "summed afresh";
    std::size_t overlays = 0;
    // Overlays carry tag -1; counting them shows the redraw did not add a second one.
    for (const auto& subview : screen.stage.root->view()->subviews()) overlays += subview->tag() == -1;
    EXPECT_EQ(overlays, 1U);

    view.submitButton->tap();
    ASSERT_TRUE(screen.controller->thankYouMessageDisplayed());
    screen.stage.window->transition({390, 800});
    EXPECT_TRUE(screen.controller->thankYouMessageDisplayed());
    EXPECT_EQ(view.dialogView->accessibilityIdentifier(), "embeddedFeedbackThankYouMessageBody");
    EXPECT_EQ(view.thankYouMessageText->text(), "Thank you!");
    // The rotation on the thank-you screen posts nothing further.
    EXPECT_EQ(screen.responses->posted.size(), 1U);
}

// Reading order on a question screen: close, question label, each option, Other box, open-text
// label and input, submit, then the card; the view is modal so assistive focus stays in the
// dialog.
TEST(FollowupAccessibility, QuestionScreensReadCloseQuestionsInputSubmitCard) {
    FollowupScreen screen(Shape{}, kFollowUp);
    const auto& view = screen.view();
    std::vector<std::shared_ptr<objc::Object>> expected{view.closeButton, view.multipleChoiceQuestionLabel};
    for (const auto& option : view.multipleChoices) expected.push_back(option);
    expected.push_back(view.multipleChoiceOtherOptionTextBox);
    expected.push_back(view.followupQuestionText);
    expected.push_back(view.followupQuestionTextInput);
    expected.push_back(view.submitButton);
    expected.push_back(view.dialogView);
    EXPECT_EQ(screen.controller->view()->accessibilityElements(), expected);
    EXPECT_TRUE(screen.controller->view()->accessibilityViewIsModal());
}

}  // namespace
