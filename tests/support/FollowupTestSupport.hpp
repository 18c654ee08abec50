/*
 * Builds embedded-feedback definitions and a stage for follow-up screen tests. options assembles a
 * star rating whose choices route to the other questions by qid, and Shape drops any of the later
 * three. creative wraps the options in a definition with fixed ids, and legacyRatingForm gives the
 * older format's one-question form. Stage sets the scene, window, orientation and a fixed text
 * measurer when it is made and resets the measurer and orientation when it ends; both are
 * process-wide, so a second Stage's destructor would reset them under the first. show and settle
 * pump the main loop around presentation and dismissal.
 */
#pragma once

// A follow-up screen on a window of its own, with a response manager that records what the screen
// stores and posts, and a close listener that counts its calls.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFlow.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFollowupQuestionViewController.hpp"
#include "PrivateSide/Legacy/EmbeddedFeedbackCreativeDefinition.hpp"
#include "PrivateSide/Legacy/LegacyNAFDefinition.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIScreen.hpp"
#include "platform/uikit/UITextMeasurement.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "support/RecordingResponseManager.hpp"

namespace dialogtest {

using namespace tvm;

// Only the text colour of the appearance is set; choices, style and other appearance fields keep
// their defaults until the caller fills them.
inline EmbeddedFeedbackQuestion question(std::string qid, std::string_view format,
                                         std::string surveyQuestionId, std::optional<std::string> text) {
    EmbeddedFeedbackQuestion made;
    made.qid = std::move(qid);
    made.format = std::string(format);
    made.surveyQuestionId = std::move(surveyQuestionId);
    made.questionText = std::move(text);
    made.appearance.questionTextColor = "#111827";
    return made;
}

// Every choice gets type "MultipleChoice"; active defaults to true, and passing std::nullopt
// leaves it unset.
inline EmbeddedFeedbackQuestionChoice choice(std::string cId, std::optional<std::string> display,
                                             std::optional<std::string> nextAction,
                                             std::optional<bool> active = true) {
    EmbeddedFeedbackQuestionChoice made;
    made.cId = std::move(cId);
    made.display = std::move(display);
    made.type = "MultipleChoice";
    made.nextAction = std::move(nextAction);
    made.active = active;
    return made;
}

// These qids are what the choices' nextAction values point at, and what indexOf searches for.
inline constexpr const char* kInitial = "embedded-feedback-question-id-initial-question";
inline constexpr const char* kFollowUp = "embedded-feedback-question-id-follow-up-question";
inline constexpr const char* kMultipleChoice = "embedded-feedback-question-id-multiple-choice-question";
inline constexpr const char* kThankYou = "embedded-feedback-question-id-thank-you-message";

/// Which of the four questions a definition has: [rating, open text, multiple choice, thank you].
struct Shape {
    bool openText = true;
    bool multipleChoice = true;
    bool thankYou = true;
};

inline EmbeddedFeedbackOptions options(Shape shape = {}) {
    EmbeddedFeedbackOptions made;
    made.submitButtonAppearance = {"#FFFFFF", "#1D4ED8", "Submit"};
    auto rating = question(kInitial, kEmbeddedFeedbackFormatPoints, "QID1", "How was it?");
    rating.style = "embedded-feedback-question-style-stars";
    rating.appearance.style = "embedded-feedback-question-style-stars";
    // Stars 1 and 2 lead to the multiple-choice question, 3 to open text, 4 to thank-you, and 5 to
    // "End", which is not one of the qids.
    rating.choices = std::vector<EmbeddedFeedbackQuestionChoice>{
        choice("1", "1", kMultipleChoice), choice("2", "2", kMultipleChoice), choice("3", "3", kFollowUp),
        choice("4", "4", kThankYou), choice("5", "5", "End")};
    made.questions.push_back(rating);
    if (shape.openText)
        made.questions.push_back(
            question(kFollowUp, kEmbeddedFeedbackFormatOpenText, "QID2", "What could we do better?"));
    if (shape.multipleChoice) {
        auto multiple =
            question(kMultipleChoice, kEmbeddedFeedbackFormatMultipleChoice, "QID3", "What went wrong?");
        multiple.appearance.radioButtonFillColor = "#00AA00";
        // Choice "2" is built inactive; every choice leads to the thank-you message.
        multiple.choices = std::vector<EmbeddedFeedbackQuestionChoice>{
            choice("1", "Too slow", kThankYou), choice("2", "Payment failed", kThankYou, false),
            choice("3", "Confusing", kThankYou), choice("Other", "Something else", kThankYou)};
        made.questions.push_back(multiple);
    }
    if (shape.thankYou)
        made.questions.push_back(
            question(kThankYou, kEmbeddedFeedbackFormatDisplayText, "QID4", "Thank you!"));
    return made;
}

inline std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creative(EmbeddedFeedbackOptions options) {
    return std::make_shared<const EmbeddedFeedbackCreativeDefinition>(std::move(options), "LNAF_1", "SV_1");
}

/// The process's device, notification centre, main bundle and application, which the stage's windows
/// and the tests' orientation checks use.
inline DialogHost processHost() {
    return DialogHost{
        .device = []() -> uikit::UIDevice& { return uikit::UIDevice::current(); },
        .notificationCenter = foundation::NotificationCenter::defaultCenter(),
        .mainBundle = [] { return foundation::Bundle::main(); },
        .application = &uikit::UIApplication::shared(),
    };
}

// Searches linearly by qid and returns -1 when it is absent; with Shape{.openText = false},
// kFollowUp gives -1 and kMultipleChoice gives 1.
inline std::int64_t indexOf(const EmbeddedFeedbackOptions& options, std::string_view qid) {
    for (std::size_t index = 0; index < options.questions.size(); ++index)
        if (options.questions[index].qid == qid) return static_cast<std::int64_t>(index);
    return -1;
}

/// A legacy-format form of one five-star question whose every answer ends it.
inline LegacyNAFDefinition legacyRatingForm() {
    LegacyNAFSurveyQuestion rating;
    rating.surveyQuestionId = "QID1";
    rating.currentStepId = LegacyNAFStepId::initialQuestion;
    rating.questionText = "How was it?";
    rating.questionFormat = LegacyNAFQuestionFormat::points;
    rating.questionStyle = LegacyNAFQuestionStyle::stars;
    // Choice ids and labels are the star numbers as strings, "1" to "5", each active and posting
    // its response.
    for (int star = 1; star <= 5; ++star)
        rating.questionChoices.push_back(LegacyNAFQuestionChoice{.choiceId = std::to_string(star),
                                                                 .displayLabel = std::to_string(star),
                                                                 .postResponse = true,
                                                                 .nextStepId = LegacyNAFStepId::end,
                                                                 .isChoiceActive = true});
    LegacyNAFDefinition form;
    form.nativeAppFeedbackId = "LNAF_1";
    form.options.questions.push_back(rating);
    form.options.surveyId = "SV_1";
    form.options.surveyVersionId = "SV_1_v2";
    return form;
}

/// A window on a scene whose screen is `size`, its root controller on screen.
struct Stage {
    // Gives the screen and the window the same rect, makes the window key with root as its
    // controller, then sets landscapeLeft, which the destructor replaces with portrait.
    explicit Stage(uikit::CGSize size = {390, 800}) {
        scene->screen()->setBounds(uikit::CGRect::make(0, 0, size.width, size.height));
        window = uikit::UIWindow::make(scene);
        window->setFrame(uikit::CGRect::make(0, 0, size.width, size.height));
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        uikit::UIDevice::current().setOrientation(uikit::UIDeviceOrientation::landscapeLeft);
        // Every text line is 20 points high and 10 points wide a character.
        uikit::UITextMeasurement::setMeasurer([](std::string_view text, const uikit::UIFont&,
                                                 std::optional<uikit::CGFloat>, std::optional<int>) {
            // "Submit" thus measures 60 by 20 whatever the font or the width and line limits
            // passed in.
            return uikit::CGSize{10.0 * static_cast<double>(text.size()), 20};
        });
    }
    ~Stage() {
        // Clears the process-wide measurer and sets portrait, so later tests see neither this
        // stage's measurer nor its orientation.
        uikit::UITextMeasurement::setMeasurer(nullptr);
        uikit::UIDevice::current().setOrientation(uikit::UIDeviceOrientation::portrait);
    }

    /// Presents `controller` over the full screen and waits until it is on screen.
    void show(const std::shared_ptr<uikit::UIViewController>& controller) {
        controller->setModalPresentationStyle(uikit::UIModalPresentationStyle::overFullScreen);
        root->present(controller, false);
        // Waits at most ten seconds without reporting a timeout, then lays the window out so
        // frames are set before the test inspects them.
        concurrency::MainLoop::shared().runUntil([&] { return !controller->isBeingPresented(); },
                                                 std::chrono::seconds(10));
        window->layoutIfNeeded();
    }
    // Returns at once when nothing is presented; otherwise pumps until the presented controller is
    // no longer being dismissed, for at most ten seconds.
    void settle() {
        concurrency::MainLoop::shared().runUntil(
            [&] {
                return !root->presentedViewController() ||
                       !root->presentedViewController()->isBeingDismissed();
            },
            std::chrono::seconds(10));
    }

    // scene and root are made by their member initialisers, before the constructor body uses them;
    // window is made in the body.
    std::shared_ptr<uikit::UIWindowScene> scene = std::make_shared<uikit::UIWindowScene>();
    std::shared_ptr<uikit::UIWindow> window;
    std::shared_ptr<uikit::UIViewController> root = std::make_shared<uikit::UIViewController>();
};

}  // namespace dialogtest
