/*
 * Builds and drives the first screen of the embedded feedback dialog. `make` creates the
 * controller, turns the device to portrait, then builds the dialog through the view holder in a
 * fixed order: body, close bar, question, answer row for the first question, accessibility order
 * and the final dialog frame. Control events come back through the selectors bound in
 * `classObject`. An answer is recorded and reported as engage, then either stays, ends the dialog
 * or dismisses this screen and presents the follow-up screen. `answered_` and
 * `closeButtonPressed_` make answering and ending take effect once, and `redraw` tears the dialog
 * down and rebuilds it.
 */
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewController.hpp"

#include <any>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFlow.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIView.hpp"

namespace tvm {

using Controller = TovenmarkEmbeddedFeedbackViewController;

// The class is created once, in a function-local static, and each selector constant is bound to
// its member, so the `addTarget` calls below can route control events to these methods.
const objc::Class& Controller::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = objc::classNamed("TovenmarkEmbeddedFeedbackViewController",
                                         TovenmarkEmbeddedFeedbackViewControllerBase::classObject());
        created.addInstanceMethod(initialQuestionResponseButtonPressedSelector,
                                  screenMethod(&Controller::initialQuestionResponseButtonPressed));
        created.addInstanceMethod(usePressedStateButtonColorSelector,
                                  screenMethod(&Controller::usePressedStateButtonColor));
        created.addInstanceMethod(useUnpressedStateButtonColorSelector,
                                  screenMethod(&Controller::useUnpressedStateButtonColor));
        created.addInstanceMethod(dismissPressedSelector, screenMethod(&Controller::dismissPressed));
        return created;
    }();
    return cls;
}

// The base class is constructed first, so `host_` is already set and its main bundle checked when
// the holder is made. The orientation read here, before `make` turns the device, is the one
// `finishDialog` gives back.
Controller::TovenmarkEmbeddedFeedbackViewController(
    Token, std::shared_ptr<uikit::UIViewController> rootViewController,
    std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creative,
    std::shared_ptr<ResponseManagerProtocol> responseManager, std::string actionSetId,
    std::string currentLanguageCode, Dependencies dependencies)
    : TovenmarkEmbeddedFeedbackViewControllerBase(classObject(), rootViewController, dependencies.host),
      tovenmarkEmbeddedFeedbackView_(std::make_shared<TovenmarkEmbeddedFeedbackView>(
          Required<TovenmarkLogProtocol>(dependencies.logger),
          Required<const foundation::Bundle>(host_.mainBundle()))),
      creativeDefinition_(std::move(creative)),
      responseManager_(std::move(responseManager)),
      actionSetId_(std::move(actionSetId)),
      currentLanguageCode_(std::move(currentLanguageCode)),
      originalDeviceOrientation_(host_.device().orientation()),
      dependencies_(std::move(dependencies)) {
    // The base constructor checks the host, and this constructor checks the rest; a missing one is
    // passed to `missingCollaborator`.
    if (!dependencies_.eventReporter || !dependencies_.wallClock || !dependencies_.logger ||
        !dependencies_.clientCallbackUtils)
        missingCollaborator(
            "the embedded dialog needs its reporter, clock, logger and close listener's holder");
}

std::shared_ptr<Controller> Controller::make(
    std::shared_ptr<uikit::UIViewController> rootViewController,
    std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creative,
    std::shared_ptr<ResponseManagerProtocol> responseManager, std::string actionSetId,
    std::string currentLanguageCode, Dependencies dependencies) {
    auto controller = std::make_shared<Controller>(
        Token{}, std::move(rootViewController), std::move(creative), std::move(responseManager),
        std::move(actionSetId), std::move(currentLanguageCode), std::move(dependencies));
    // The device is turned to portrait only after the constructor has recorded the orientation it
    // had before.
    setDeviceOrientationWithoutAnimation(controller->host_.device(),
                                         static_cast<int>(uikit::UIDeviceOrientation::portrait));
    // The dialog is built here rather than in the constructor because `buildDialog` calls
    // `self()`, which needs a shared_ptr to already own the controller.
    controller->buildDialog(*controller->creativeDefinition_);
    return controller;
}

// `shared_from_this` yields the base type; the cast holds because only this class's objects reach
// here. This is valid only once a shared_ptr owns the object.
std::shared_ptr<Controller> Controller::self() {
    return std::static_pointer_cast<Controller>(shared_from_this());
}

void Controller::buildDialog(const EmbeddedFeedbackCreativeDefinition& creative) {
    auto& holder = *tovenmarkEmbeddedFeedbackView_;
    const bool themed = creative.options.themeOverriddenThroughSdk;
    setupDialogBody(themed);
    holder.setupCloseButtonBar(themed, view()->frame().size.width);
    // The close button outlives a rebuild, so its target is added only on the first build and not
    // again on each `redraw`.
    if (!closeTargetAdded_) {
        holder.closeButton->addTarget(self(), dismissPressedSelector, uikit::UIControlEvents::touchUpInside);
        closeTargetAdded_ = true;
    }
    holder.setupInitialQuestion(creative, currentLanguageCode_);
    setupAnswerButtons(creative, currentLanguageCode_);
    // Accessibility runs last because it orders the elements that the setup calls before it
    // appended.
    setupAccessibility();
    const auto bar = holder.iconBar->frame();
    // The dialog reaches from 100 points below the answer row's vertical centre up to the screen's
    // bottom edge. For example, a row at y 150 with height 68 gives 150 + 34 + 100 = 284; on an
    // 852-high view the dialog's frame starts at y 568.
    const uikit::CGFloat height = bar.origin.y + bar.size.height / 2 + 100;
    const auto size = view()->frame().size;
    holder.dialog->setFrame(uikit::CGRect::make(0, size.height - height, size.width, height));
}

void Controller::setupDialogBody(bool themeOverridden) {
    auto& holder = *tovenmarkEmbeddedFeedbackView_;
    const auto size = view()->frame().size;
    holder.setupDialog(themeOverridden, size.width, size.height);
    view()->addSubview(holder.dialog);
}

// Only the first question gets controls. Yes/no format picks thumbs or yes-and-no by style, and
// points format picks ratings. Any other format or style, or an empty list, leaves no answer row
// and adds no targets.
void Controller::setupAnswerButtons(const EmbeddedFeedbackCreativeDefinition& creative,
                                    const std::string& languageCode) {
    const auto& questions = creative.options.questions;
    if (questions.empty()) return;
    const auto& question = questions.front();
    auto& holder = *tovenmarkEmbeddedFeedbackView_;
    const bool themed = creative.options.themeOverriddenThroughSdk;
    if (question.format == kEmbeddedFeedbackFormatYesNo) {
        if (question.style == kEmbeddedFeedbackStyleThumbs) {
            holder.setupThumbButtons(question, themed);
            addAnswerTargets();
        } else if (question.style == kEmbeddedFeedbackStyleYesNo) {
            holder.setupYesNoButtons(creative, languageCode, view()->frame().size.width);
            addAnswerTargets();
        }
        return;
    }
    if (question.format == kEmbeddedFeedbackFormatPoints) {
        holder.setupRatingButtons(creative);
        addAnswerTargets();
    }
}

// Called after each row is built; `removeDialog` clears the button list, so a rebuild registers
// targets only on the new buttons.
void Controller::addAnswerTargets() {
    const auto target = self();
    for (const auto& button : tovenmarkEmbeddedFeedbackView_->initialQuestionResponseButtons) {
        button->addTarget(target, initialQuestionResponseButtonPressedSelector,
                          uikit::UIControlEvents::touchUpInside);
        button->addTarget(target, usePressedStateButtonColorSelector, uikit::UIControlEvents::touchDown);
        button->addTarget(target, useUnpressedStateButtonColorSelector,
                          uikit::UIControlEvents::touchUpOutside);
    }
}

// A modal view limits accessibility navigation to this screen's elements rather than the host's
// underneath.
void Controller::setupAccessibility() {
    const auto root = view();
    root->setAccessibilityViewIsModal(true);
    root->setAccessibilityElements(accessibilityOrder(tovenmarkEmbeddedFeedbackView_->accessibleElements));
}

void Controller::usePressedStateButtonColor(uikit::UIButton& sender) {
    tovenmarkEmbeddedFeedbackView_->usePressedStateButtonColor(sender, *creativeDefinition_);
}

void Controller::useUnpressedStateButtonColor(uikit::UIButton& sender) {
    tovenmarkEmbeddedFeedbackView_->useUnpressedStateButtonColor(sender, *creativeDefinition_);
}

// Nothing is reported unless both IDs are present. The event carries the intercept and action
// location and the wall clock's time at the call.
void Controller::report(OperationCategory operation) {
    const auto interceptId = responseManager_->interceptId();
    const auto actionId = responseManager_->actionId();
    if (!interceptId || !actionId) return;
    dependencies_.eventReporter->report(
        ReportingEvent{operation,
                       {LocationSegment::intercept(*interceptId),
                        LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, *actionId)},
                       dependencies_.wallClock().millisecondsSince1970()});
}

// When the IDs are missing, only an error is logged; nothing is recorded or reported, and the
// screen stays.
void Controller::initialQuestionResponseButtonPressed(uikit::UIButton& sender) {
    // The dialog is going away: a later tap neither records nor posts.
    if (answered_ || closeButtonPressed_) return;
    const auto& options = creativeDefinition_->options;
    if (options.questions.empty()) return;
    const auto& question = options.questions.front();
    if (!responseManager_->interceptId() || !responseManager_->actionId()) {
        dependencies_.logger->logError(
            LogTag::voc, "Unable to report engage event because intercept ID or action ID is undefined", {},
            true);
        return;
    }
    report(OperationCategory::engage);
    // Tags are zero-based indexes and answers are one-based, so the third star (tag 2) records
    // "3". A question without an ID is recorded under an empty string.
    const std::int64_t tag = sender.tag();
    responseManager_->setSurveyResponse(question.surveyQuestionId.value_or(std::string()),
                                        std::to_string(tag + 1));

    const auto outcome = initialAnswerOutcome(options, tag);
    // On `stay` the answer is already recorded and reported, and `answered_` stays false, so a
    // further tap is taken again.
    if (outcome.next == InitialAnswerOutcome::Next::stay) return;
    // This is set before posting or dismissing, so a tap arriving during the dismissal is ignored.
    answered_ = true;
    if (outcome.postsResponses) responseManager_->postResponses();
    questionIndex_ = outcome.questionIndex;
    if (outcome.next == InitialAnswerOutcome::Next::finish) {
        finishDialog();
        return;
    }
    // Nothing else holds this screen once its dismissal has unlinked it; the completion keeps it until
    // the follow-up screen is up (a refused dismissal drops the completion, and with it this hold).
    dismissWhenPresented(false, [strong = self()] { strong->presentFollowupQuestion(); });
}

// If the root controller is gone, the follow-up is not shown.
void Controller::presentFollowupQuestion() {
    // A close tapped while the hand-over's dismissal was under way has ended the dialog: the host has
    // been told, so nothing more may appear.
    if (closeButtonPressed_) return;
    const auto root = rootViewController_.lock();
    if (!root) return;
    auto followup = EmbeddedFeedbackFollowupQuestionViewController::make(
        root, creativeDefinition_, responseManager_, questionIndex_, currentLanguageCode_,
        originalDeviceOrientation_, dependencies_.clientCallbackUtils, dependencies_.logger, host_);
    followup->setModalPresentationStyle(uikit::UIModalPresentationStyle::overFullScreen);
    // This field is the strong hold on the follow-up screen; the presentation completion holds it
    // only weakly.
    followupQuestionController_ = followup;
    std::weak_ptr<EmbeddedFeedbackFollowupQuestionViewController> weakFollowup = followup;
    root->present(std::move(followup), false, [weakFollowup] {
        if (const auto shown = weakFollowup.lock()) shown->presentationDidComplete();
    });
}

// The flag is set first, so the orientation notifications caused by giving back the orientation
// find `keepPortrait` already disabled. After that come the overlay, orientation, listener and
// dismissal, in that order.
void Controller::finishDialog() {
    if (closeButtonPressed_) return;
    closeButtonPressed_ = true;
    removeDimmingOverlay(rootView());
    setDeviceOrientationWithoutAnimation(host_.device(), static_cast<int>(originalDeviceOrientation_));
    dependencies_.clientCallbackUtils->callEmbeddedFeedbackDialogCloseListener();
    // After a hand-over's answer the screen is already leaving; a second dismissal would be refused.
    if (!isBeingDismissed()) dismissWhenPresented(true);
}

void Controller::reportDismiss() {
    report(OperationCategory::dismiss);
}

// Dismiss is reported only on the first tap, before the dialog ends.
void Controller::dismissPressed() {
    if (closeButtonPressed_) return;
    reportDismiss();
    finishDialog();
}

// This runs on every orientation change notification until the dialog ends.
void Controller::keepPortrait() {
    if (closeButtonPressed_) return;
    setDeviceOrientationWithoutAnimation(host_.device(),
                                         static_cast<int>(uikit::UIDeviceOrientation::portrait));
}

void Controller::viewWillAppear(bool animated) {
    TovenmarkEmbeddedFeedbackViewControllerBase::viewWillAppear(animated);
    // An overlay is added on each call; `redraw` removes the old one first, so only one remains.
    addDimmingOverlay(rootView(), *host_.application);
    // One registration however often the screen is rebuilt.
    if (observing_) return;
    observing_ = true;
    // The observer holds the screen weakly, so it does not keep a closed screen alive; the base
    // destructor removes it by `observerTag()`.
    std::weak_ptr<Controller> weakSelf = self();
    host_.notificationCenter->addObserver(
        std::string(uikit::UIDevice::orientationDidChangeNotification), nullptr,
        [weakSelf](const foundation::Notification&) {
            if (const auto strong = weakSelf.lock()) strong->keepPortrait();
        },
        observerTag());
}

// The order matters: removing the old overlay and dialog before `viewWillAppear` and `buildDialog`
// prevents duplicate overlays and dialogs. The observer is not added again.
void Controller::redraw() {
    removeDimmingOverlay(rootView());
    removeDialog();
    viewWillAppear(false);
    buildDialog(*creativeDefinition_);
}

void Controller::removeDialog() {
    auto& holder = *tovenmarkEmbeddedFeedbackView_;
    // The holder's lists are cleared so the rebuild refills them instead of adding to stale
    // controls and accessibility elements.
    removeSubviews(holder.dialog);
    holder.initialQuestionResponseButtons.clear();
    holder.initialQuestionResponseButtonBackgrounds.clear();
    holder.accessibleElements.clear();
    holder.dialog->removeFromSuperview();
}

}  // namespace tvm
