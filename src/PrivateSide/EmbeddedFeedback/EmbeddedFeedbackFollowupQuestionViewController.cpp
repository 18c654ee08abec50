/*
 * Drives the follow-up card of the embedded feedback dialog and owns the view object that builds
 * it. The controller builds the card in a fixed order through EmbeddedFeedbackFollowupQuestionView
 * and wires its buttons to runtime selectors. It shifts the card's stored top and bottom
 * constraints when the keyboard comes and goes. A submit or a close posts the answers at most
 * once, tracked by `responsePosted_`. A redraw tears the build down, rebuilds it, and restores
 * what the user had typed and chosen. Orientation is forced to portrait while the dialog is up and
 * set back to the saved orientation on close.
 */
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFollowupQuestionViewController.hpp"

#include <any>
#include <map>
#include <utility>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFlow.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIKeyboard.hpp"
#include "platform/uikit/UIScreen.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

namespace tvm {

namespace {

using Controller = EmbeddedFeedbackFollowupQuestionViewController;

// Returns the height of the screen behind the window's scene, or nullopt when the window, its
// scene or the scene's screen is missing, so the caller can try another source.
std::optional<uikit::CGFloat> screenHeight(const std::shared_ptr<uikit::UIWindow>& window) {
    if (!window) return std::nullopt;
    const auto scene = window->windowScene();
    if (!scene || !scene->screen()) return std::nullopt;
    return scene->screen()->bounds().size.height;
}

// Deactivates only the constraints installed on the view itself; a null view is skipped, so
// unbuilt components can be passed in freely.
void deactivateConstraintsOf(const std::shared_ptr<uikit::UIView>& view) {
    if (!view) return;
    const auto installed = view->constraints();
    uikit::NSLayoutConstraint::deactivate(installed);
}

}  // namespace

// The function-local static registers the runtime subclass once, and the language makes its first
// initialisation run only once. Each of the three selectors is bound to the member function that
// the buttons' targets invoke.
const objc::Class& Controller::classObject() {
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = objc::classNamed("EmbeddedFeedbackFollowupQuestionViewController",
                                         TovenmarkEmbeddedFeedbackViewControllerBase::classObject());
        created.addInstanceMethod(submitButtonPressedSelector, screenMethod(&Controller::submitResponse));
        created.addInstanceMethod(multipleChoiceOptionSelectedSelector,
                                  screenMethod(&Controller::selectMultipleChoiceOption));
        created.addInstanceMethod(dismissPressedSelector, screenMethod(&Controller::closeDialog));
        return created;
    }();
    return cls;
}

// `followupQuestionView_` reads `host_.mainBundle` from the base, which is constructed first and
// has already taken the moved `host`. The logger is handed to the view and not kept here.
Controller::EmbeddedFeedbackFollowupQuestionViewController(
    Token, std::shared_ptr<uikit::UIViewController> rootViewController,
    std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creative,
    std::shared_ptr<ResponseManagerProtocol> responseManager, std::int64_t questionIndex,
    std::string currentLanguageCode, uikit::UIDeviceOrientation originalDeviceOrientation,
    Required<ClientCallbackUtils> clientCallbackUtils, Required<TovenmarkLogProtocol> logger, DialogHost host)
    : TovenmarkEmbeddedFeedbackViewControllerBase(classObject(), rootViewController, std::move(host)),
      followupQuestionView_(
          std::make_shared<EmbeddedFeedbackFollowupQuestionView>(std::move(logger), host_.mainBundle)),
      clientCallbackUtils_(std::move(clientCallbackUtils)),
      creative_(std::move(creative)),
      responseManager_(std::move(responseManager)),
      questionIndex_(questionIndex),
      currentLanguageCode_(std::move(currentLanguageCode)),
      originalDeviceOrientation_(originalDeviceOrientation) {}

// Builds the controller and forces portrait at once. The dialog is drawn only when `questionIndex`
// names a question other than the first. For example, with 3 questions, indices 1 and 2 draw it,
// while 0 or 3 leave the view empty.
std::shared_ptr<Controller> Controller::make(
    std::shared_ptr<uikit::UIViewController> rootViewController,
    std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creative,
    std::shared_ptr<ResponseManagerProtocol> responseManager, std::int64_t questionIndex,
    std::string currentLanguageCode, uikit::UIDeviceOrientation originalDeviceOrientation,
    Required<ClientCallbackUtils> clientCallbackUtils, Required<TovenmarkLogProtocol> logger,
    DialogHost host) {
    auto controller = std::make_shared<Controller>(
        Token{}, std::move(rootViewController), std::move(creative), std::move(responseManager),
        questionIndex, std::move(currentLanguageCode), originalDeviceOrientation,
        std::move(clientCallbackUtils), std::move(logger), std::move(host));
    setDeviceOrientationWithoutAnimation(controller->host_.device(),
                                         static_cast<int>(uikit::UIDeviceOrientation::portrait));
    const auto& questions = controller->creative_->options.questions;
    // The signed index is checked for `>= 1` before the unsigned cast, so a negative value cannot
    // wrap into a valid index.
    if (questionIndex >= 1 && static_cast<std::uint64_t>(questionIndex) < questions.size()) {
        // The first screen has posted the answers before it opened the thank-you message.
        if (questions[static_cast<std::size_t>(questionIndex)].format == kEmbeddedFeedbackFormatDisplayText)
            controller->responsePosted_ = true;
        controller->setUpDialog(*controller->creative_, controller->currentLanguageCode_);
    }
    return controller;
}

std::shared_ptr<Controller> Controller::self() {
    return std::static_pointer_cast<Controller>(shared_from_this());
}

// The order matters here. Targets are added once, guarded by the two flags, so repeated calls from
// `redraw` don't make a tap fire twice. The submit button is built before the question because the
// scrolling area is bounded by the submit button's top.
void Controller::setUpDialog(const EmbeddedFeedbackCreativeDefinition& creative,
                             const std::string& languageCode) {
    auto& followup = *followupQuestionView_;
    const bool themed = creative.options.themeOverriddenThroughSdk;
    view()->addSubview(followup.dialogView);
    followup.setUpSubmitButton(creative, languageCode, themed);
    if (!submitTargetAdded_) {
        followup.submitButton->addTarget(self(), submitButtonPressedSelector,
                                         uikit::UIControlEvents::touchUpInside);
        submitTargetAdded_ = true;
    }
    layoutQuestion(creative, languageCode);
    followup.setUpCloseButton(themed);
    if (!closeTargetAdded_) {
        followup.closeButton->addTarget(self(), dismissPressedSelector,
                                        uikit::UIControlEvents::touchUpInside);
        closeTargetAdded_ = true;
    }
    const auto& questions = creative.options.questions;
    // When the current question is display text, the card opens straight on the thank-you message.
    if (questionIndex_ >= 0 && static_cast<std::uint64_t>(questionIndex_) < questions.size() &&
        questions[static_cast<std::size_t>(questionIndex_)].format == kEmbeddedFeedbackFormatDisplayText)
        showThankYouMessage(creative, languageCode);
    // The question order also after the thank-you message.
    setAccessibilityOrder(false);
}

// Each radio button built for the multiple-choice question sends its tap to
// `selectMultipleChoiceOption`.
void Controller::addMultipleChoiceOptions(const EmbeddedFeedbackCreativeDefinition& creative,
                                          const std::string& languageCode) {
    auto& followup = *followupQuestionView_;
    followup.createMultipleChoiceOptions(creative, languageCode);
    for (const auto& option : followup.multipleChoices)
        option->addTarget(self(), multipleChoiceOptionSelectedSelector,
                          uikit::UIControlEvents::touchUpInside);
}

// Finds the screen height from the root view's window, then from the key window, and otherwise
// falls back to 852. It computes the card's top padding from that height and the content plus
// `extraHeight`. The new top constraint is stored so the keyboard handlers can move it.
void Controller::pinDialogTop(uikit::CGFloat extraHeight) {
    const auto root = rootViewController_.lock();
    const auto rootWindow = root && root->viewIfLoaded() ? root->viewIfLoaded()->window() : nullptr;
    auto height = screenHeight(rootWindow);
    if (!height) height = screenHeight(currentKeyWindow(*host_.application));
    const uikit::CGFloat screen = height.value_or(852);
    auto& followup = *followupQuestionView_;
    // `contentHeight` is the sum of the heights of the components built so far, so every question
    // component must exist before this call.
    const uikit::CGFloat needed = followup.contentHeight + extraHeight;
    followup.topPadding = followupTopPadding(screen, needed, followup.dialogViewKeyboardPadding);
    followup.topConstraint =
        followup.dialogView->topAnchor().constraint(view()->topAnchor(), followup.topPadding);
    followup.topConstraint->setActive(true);
}

// Pins the card to the controller view's sides and bottom and registers it as accessibility
// element 0. It then builds the components chosen by `followupLayout`. The bottom constraint is
// kept for the keyboard handlers.
void Controller::layoutQuestion(const EmbeddedFeedbackCreativeDefinition& creative,
                                const std::string& languageCode) {
    auto& followup = *followupQuestionView_;
    const auto& card = followup.dialogView;
    const bool themed = creative.options.themeOverriddenThroughSdk;
    // Uses white unless the SDK theme overrides it; a null colour from the theme leaves the card
    // without a background colour.
    const auto background =
        themed ? currentEmbeddedAppFeedbackTheme()->dialogBackgroundColor : uikit::UIColor::rgba(1, 1, 1, 1);
    card->setBackgroundColor(background ? background->cgColor() : nullptr);
    card->setTranslatesAutoresizingMaskIntoConstraints(false);
    followup.bottomConstraint = card->bottomAnchor().constraint(view()->bottomAnchor(), 0);
    uikit::NSLayoutConstraint::activate({
        card->leadingAnchor().constraint(view()->leadingAnchor()),
        card->trailingAnchor().constraint(view()->trailingAnchor()),
        followup.bottomConstraint,
    });
    card->layer()->cornerRadius = 20;
    card->setAccessibilityIdentifier("dialog");
    card->setIsAccessibilityElement(false);
    followup.accessibleElements.push_back(SortedAccessibilityElement{card, 0});
    dialogDisplayed_ = true;

    const auto layout = followupLayout(creative.options.questions, questionIndex_);
    switch (layout) {
        // The multiple-choice part is built first so the open-text part sits 40 points below it.
        // The open-text input closes the scrolled content.
        case FollowupLayout::combined: {
            addMultipleChoiceQuestion(creative, languageCode);
            addOpenTextInScrollView(creative, languageCode, layout);
            followup.layoutMultipleChoice(followup.multipleChoiceQuestionLabel, followup.multipleChoices,
                                          followup.multipleChoiceOtherOptionTextBox, 0);
            followup.layoutOpenText(followup.followupQuestionText, followup.followupQuestionTextInput, 40);
            break;
        }
        case FollowupLayout::openText: {
            addOpenTextInScrollView(creative, languageCode, layout);
            followup.layoutOpenText(followup.followupQuestionText, followup.followupQuestionTextInput, 0);
            break;
        }
        // The last view in the scrolled content closes it 10 points above its bottom. That view is
        // the "Other" box when it exists, otherwise the last option. Without this the content
        // would have no height to scroll.
        case FollowupLayout::multipleChoice: {
            addMultipleChoiceQuestion(creative, languageCode);
            // Called after the question components are built, so their heights count in the top
            // padding, and before `setUpScrollView`, which takes the components in the order they
            // were built.
            pinDialogTop(followupExtraHeight(layout));
            followup.setUpScrollView();
            const auto& content = followup.scrollViewHelper->contentView;
            if (followup.multipleChoiceOtherOptionTextBox) {
                followup.multipleChoiceOtherOptionTextBox->bottomAnchor()
                    .constraint(content->bottomAnchor(), -10)
                    ->setActive(true);
            } else if (!followup.multipleChoices.empty()) {
                followup.multipleChoices.back()
                    ->bottomAnchor()
                    .constraint(content->bottomAnchor(), -10)
                    ->setActive(true);
            }
            followup.layoutMultipleChoice(followup.multipleChoiceQuestionLabel, followup.multipleChoices,
                                          followup.multipleChoiceOtherOptionTextBox, 0);
            break;
        }
        case FollowupLayout::thankYou:
        case FollowupLayout::none:
            break;
    }
}

// Builds the label, the options and the optional "Other" box in that order, which is the order
// they are stacked in.
void Controller::addMultipleChoiceQuestion(const EmbeddedFeedbackCreativeDefinition& creative,
                                           const std::string& languageCode) {
    auto& followup = *followupQuestionView_;
    const auto& question = multipleChoiceQuestion(creative.options.questions);
    followup.setUpMultipleChoiceQuestionLabel(question, creative, languageCode);
    addMultipleChoiceOptions(creative, languageCode);
    followup.setUpOtherOptionTextBox(question, languageCode, creative.options.translations,
                                     creative.options.themeOverriddenThroughSdk);
}

// Builds the open-text label and input, then sizes the card and sets up the scrolling area around
// what has been built so far.
void Controller::addOpenTextInScrollView(const EmbeddedFeedbackCreativeDefinition& creative,
                                         const std::string& languageCode, FollowupLayout layout) {
    auto& followup = *followupQuestionView_;
    followup.setUpFollowupQuestionText(creative, languageCode);
    followup.setUpFollowupQuestionTextInput(creative.options.themeOverriddenThroughSdk);
    // The aliasing `shared_ptr` shares ownership with the controller but points at its text-view
    // delegate base. Holding the delegate therefore keeps the whole controller alive.
    followup.followupQuestionTextInput->setDelegate(
        std::shared_ptr<uikit::UITextViewDelegate>(self(), static_cast<uikit::UITextViewDelegate*>(this)));
    pinDialogTop(followupExtraHeight(layout));
    followup.setUpScrollView();
    // The text box closes the scrolled content: its bottom is the content's.
    followup.followupQuestionTextInput->bottomAnchor()
        .constraint(followup.scrollViewHelper->contentView->bottomAnchor(), 0)
        ->setActive(true);
}

// Keeps a single selection: every other button is unchecked and redrawn. The tapped "Other" choice
// only unlocks its text box, and its answer is recorded at submit. Any other choice locks that box
// and records its tag at once. For example, tag 2 sets the answer "2". Without a question id, no
// answer is recorded.
void Controller::selectMultipleChoiceOption(RadioButton& option) {
    auto& followup = *followupQuestionView_;
    for (const auto& button : followup.multipleChoices) {
        if (button.get() != &option) {
            button->isChecked = false;
            button->setNeedsDisplay();
            continue;
        }
        button->isChecked = true;
        button->setNeedsDisplay();
        if (button->tag() == kOtherChoiceTag) {
            if (followup.multipleChoiceOtherOptionTextBox)
                followup.multipleChoiceOtherOptionTextBox->setEditable(true);
            continue;
        }
        if (!followup.multipleChoiceQuestionId) continue;
        if (followup.multipleChoiceOtherOptionTextBox)
            followup.multipleChoiceOtherOptionTextBox->setEditable(false);
        responseManager_->setSurveyResponse(*followup.multipleChoiceQuestionId,
                                            std::to_string(button->tag()));
    }
}

// Returns the tag of the first checked button as text, or nullopt when none is checked. `redraw`
// uses it to restore the selection.
std::optional<std::string> Controller::selectedChoiceTag() const {
    for (const auto& button : followupQuestionView_->multipleChoices) {
        if (button->isChecked) return std::to_string(button->tag());
    }
    return std::nullopt;
}

// Records the "Other" answer only while its box is editable, which means "Other" is the current
// selection. Text equal to the default question text counts as an empty answer. After posting, a
// display-text last question leads to the thank-you card; otherwise the dialog closes. With no
// questions it stops after posting.
void Controller::submitResponse() {
    auto& followup = *followupQuestionView_;
    // A tap while the screen is going away must not post the answers a second time.
    if (!followup.submitButton->isEnabled()) return;
    followup.submitButton->setEnabled(false);

    const auto& box = followup.multipleChoiceOtherOptionTextBox;
    if (box && box->isEditable() && followup.multipleChoiceQuestionId) {
        // The "Other" answer's value is the number of options shown, as the survey numbers it.
        std::vector<SurveyResponseChoice> other{{{"Text", box->text().value_or(std::string())},
                                                 {"Value", std::to_string(followup.multipleChoices.size())}}};
        responseManager_->setSurveyResponse(*followup.multipleChoiceQuestionId, std::move(other));
    }
    const auto& questions = creative_->options.questions;
    if (const auto openText = openTextQuestion(questions)) {
        const auto& text = followup.followupQuestionTextInput->text();
        std::string answer;
        // An unchanged placeholder is sent as "" so the default question text is not stored as the
        // user's answer.
        if (text && text != followup.defaultQuestionText) answer = *text;
        responseManager_->setSurveyResponse(openText->surveyQuestionId.value_or(std::string()), answer);
    }
    responseManager_->postResponses();
    // Setting this flag stops `closeDialog` from posting the answers again.
    responsePosted_ = true;
    if (questions.empty()) return;
    if (questions.back().format == kEmbeddedFeedbackFormatDisplayText) {
        showThankYouMessage(*creative_, currentLanguageCode_);
    } else {
        closeDialog();
    }
}

// Rebuilds the card against the controller view's own anchors and switches the accessibility
// order. The flag makes `redraw` rebuild the thank-you card instead of the questions. The layout
// change is animated over 0.5 seconds.
void Controller::showThankYouMessage(const EmbeddedFeedbackCreativeDefinition& creative,
                                     const std::string& languageCode) {
    const auto root = view();
    followupQuestionView_->showThankYouMessage(creative, languageCode, root->heightAnchor(),
                                               root->leadingAnchor(), root->trailingAnchor());
    setAccessibilityOrder(true);
    thankYouMessageDisplayed_ = true;
    uikit::UIView::animate(0.5, [root] { root->layoutIfNeeded(); });
}

// Removes the dimming and posts the answers if no submit has done so yet. It then restores the
// orientation saved at construction, tells the client listener and dismisses. Setting
// `closeButtonPressed_` also stops `forcePortrait` from overriding the restored orientation.
void Controller::closeDialog() {
    // The close button and a submit can both end the dialog; it ends once.
    if (closeButtonPressed_) return;
    closeButtonPressed_ = true;
    removeDimmingOverlay(rootView());
    if (!responsePosted_) {
        responseManager_->postResponses();
        responsePosted_ = true;
    }
    setDeviceOrientationWithoutAnimation(host_.device(), static_cast<int>(originalDeviceOrientation_));
    clientCallbackUtils_->callEmbeddedFeedbackDialogCloseListener();
    dismissWhenPresented(true);
}

// `observing_` registers the observers and the tap recognizer only on the first appearance, so
// later appearances don't add duplicates. The closures hold the controller weakly, so the
// notification centre never keeps it alive.
void Controller::viewDidAppear(bool animated) {
    TovenmarkEmbeddedFeedbackViewControllerBase::viewDidAppear(animated);
    if (observing_) return;
    observing_ = true;
    const auto& center = host_.notificationCenter;
    std::weak_ptr<Controller> weakSelf = self();
    center->addObserver(
        std::string(uikit::UIDevice::orientationDidChangeNotification), nullptr,
        [weakSelf](const foundation::Notification&) {
            if (const auto strong = weakSelf.lock()) strong->forcePortrait();
        },
        observerTag());
    center->addObserver(
        std::string(uikit::UIKeyboard::willHideNotification), nullptr,
        [weakSelf](const foundation::Notification&) {
            if (const auto strong = weakSelf.lock()) strong->keyboardWillHide();
        },
        observerTag());
    center->addObserver(
        std::string(uikit::UIKeyboard::willShowNotification), nullptr,
        [weakSelf](const foundation::Notification& notification) {
            if (const auto strong = weakSelf.lock()) strong->keyboardWillShow(notification);
        },
        observerTag());
    // A tap outside the text boxes ends editing and still reaches the controls.
    auto recognizer = std::make_shared<uikit::UITapGestureRecognizer>();
    recognizer->addTarget(view(), uikit::UIView::endEditingSelector);
    recognizer->cancelsTouchesInView = false;
    view()->addGestureRecognizer(recognizer);
}

// Reads the keyboard's end frame and ignores the notification when the key is missing or its value
// is not a `CGRect`. It moves the top and bottom by the same height, so the card keeps its size.
// For example, with top padding 300 and a 336-point keyboard, the top becomes -36 and the bottom
// -336.
void Controller::keyboardWillShow(const foundation::Notification& notification) {
    const auto found = notification.userInfo.find(uikit::UIKeyboard::frameEndUserInfoKey);
    if (found == notification.userInfo.end()) return;
    const auto* frame = std::any_cast<uikit::CGRect>(&found->second);
    if (frame == nullptr) return;
    const uikit::CGFloat height = frame->size.height;
    auto& followup = *followupQuestionView_;
    if (followup.bottomConstraint) followup.bottomConstraint->setConstant(-height);
    if (followup.topConstraint) followup.topConstraint->setConstant(followup.topPadding - height);
    const auto root = view();
    uikit::UIView::animate(0.5, [root] { root->layoutIfNeeded(); });
}

// Puts both constraints back to their resting constants. Either may be null between a teardown and
// a rebuild, and is then skipped.
void Controller::keyboardWillHide() {
    auto& followup = *followupQuestionView_;
    if (followup.topConstraint) followup.topConstraint->setConstant(followup.topPadding);
    if (followup.bottomConstraint) followup.bottomConstraint->setConstant(0);
    const auto root = view();
    uikit::UIView::animate(0.5, [root] { root->layoutIfNeeded(); });
}

// Makes the view modal for accessibility so focus stays inside it. The thank-you card exposes just
// the card, the close button and the message. Otherwise the collected elements are ordered by
// their priorities.
void Controller::setAccessibilityOrder(bool thankYou) {
    const auto root = view();
    root->setAccessibilityViewIsModal(true);
    auto& followup = *followupQuestionView_;
    if (thankYou) {
        root->setAccessibilityElements(std::vector<std::shared_ptr<objc::Object>>{
            followup.dialogView, followup.closeButton, followup.thankYouMessageText});
        return;
    }
    root->setAccessibilityElements(accessibilityOrder(followup.accessibleElements));
}

// Re-applies portrait on each orientation change until the dialog has been closed.
void Controller::forcePortrait() {
    if (closeButtonPressed_) return;
    setDeviceOrientationWithoutAnimation(host_.device(),
                                         static_cast<int>(uikit::UIDeviceOrientation::portrait));
}

// Deactivates the constraints installed on each built view; components that were never built are
// null and skipped. The stored handles are then dropped so the keyboard handlers can't move
// constraints from the old build.
void Controller::deactivateLastBuild() {
    auto& followup = *followupQuestionView_;
    for (const auto& view : std::vector<std::shared_ptr<uikit::UIView>>{
             followup.dialogView, std::static_pointer_cast<uikit::UIView>(followup.submitButton),
             std::static_pointer_cast<uikit::UIView>(followup.closeButton),
             std::static_pointer_cast<uikit::UIView>(followup.followupQuestionText),
             std::static_pointer_cast<uikit::UIView>(followup.followupQuestionTextInput),
             followup.scrollViewContainer,
             std::static_pointer_cast<uikit::UIView>(followup.thankYouMessageText)})
        deactivateConstraintsOf(view);
    followup.topConstraint.reset();
    followup.bottomConstraint.reset();
    followup.submitButtonBottomConstraint.reset();
}

// On the thank-you card only that card is rebuilt under a fresh dimming overlay. Otherwise the
// typed text, the "Other" text and the selected tag are read before `resetComponents` and the
// teardown discard the views that hold them.
void Controller::redraw() {
    auto& followup = *followupQuestionView_;
    if (thankYouMessageDisplayed_) {
        removeDimmingOverlay(rootView());
        showThankYouMessage(*creative_, currentLanguageCode_);
        addDimmingOverlay(rootView(), *host_.application);
        return;
    }
    const auto inputText = followup.followupQuestionTextInput->text();
    // Is nullopt when the last build had no "Other" box.
    const std::optional<std::string> otherText = followup.multipleChoiceOtherOptionTextBox
                                                     ? followup.multipleChoiceOtherOptionTextBox->text()
                                                     : std::nullopt;
    const auto tag = selectedChoiceTag();

    removeDimmingOverlay(rootView());
    followup.resetComponents();
    removeSubviews(view());
    deactivateLastBuild();
    addDimmingOverlay(rootView(), *host_.application);
    // Zeroed so `pinDialogTop` adds up only the heights of the new build.
    followup.contentHeight = 0;
    // Cleared so the multiple-choice layout doesn't pin or stack the old box when the new build
    // has no "Other" choice.
    followup.multipleChoiceOtherOptionTextBox.reset();
    setUpDialog(*creative_, currentLanguageCode_);

    followup.followupQuestionTextInput->setText(inputText);
    // Tags are compared as text, matching `selectedChoiceTag`. Restoring the check marks records
    // no answer again, but a restored "Other" gets its box unlocked so submit still records its
    // text.
    if (tag) {
        for (const auto& button : followup.multipleChoices) {
            button->isChecked = std::to_string(button->tag()) == *tag;
            button->setNeedsDisplay();
            if (button->isChecked && button->tag() == kOtherChoiceTag &&
                followup.multipleChoiceOtherOptionTextBox)
                followup.multipleChoiceOtherOptionTextBox->setEditable(true);
        }
    }
    if (followup.multipleChoiceOtherOptionTextBox)
        followup.multipleChoiceOtherOptionTextBox->setText(otherText);
}

}  // namespace tvm
