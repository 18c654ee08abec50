#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFlow.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFollowupQuestionView.hpp"
#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewControllerBase.hpp"
#include "PrivateSide/Legacy/EmbeddedFeedbackCreativeDefinition.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UITextViews.hpp"

namespace tvm {

/// The second screen of the embedded feedback dialog: the follow-up question that an answer to the
/// initial question leads to, in a card on the screen's bottom edge: an open-text question, a
/// multiple-choice question (optionally with a free-text "Other" answer), both together, or the
/// thank-you message. It writes the answers into the response manager it shares with the first screen,
/// has it post them, and closes the dialog: the overlay goes, the device orientation of the dialog's
/// start comes back, the host's close listener is called and the screen is dismissed. Main thread only.
class EmbeddedFeedbackFollowupQuestionViewController final
    : public TovenmarkEmbeddedFeedbackViewControllerBase,
      public uikit::UITextViewDelegate {
public:
    static constexpr const char* submitButtonPressedSelector = "submitButtonPressed";
    static constexpr const char* multipleChoiceOptionSelectedSelector = "multipleChoiceOptionSelected:";
    static constexpr const char* dismissPressedSelector = "dismissPressed";

    static const objc::Class& classObject();

    /// The screen for the question at `questionIndex`, held in portrait, with its dialog built when the
    /// index names a follow-up question (1 to the number of questions - 1). The caller presents it over
    /// the full screen from `rootViewController`, without animation. `host` as the first screen's.
    static std::shared_ptr<EmbeddedFeedbackFollowupQuestionViewController> make(
        std::shared_ptr<uikit::UIViewController> rootViewController,
        std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creative,
        std::shared_ptr<ResponseManagerProtocol> responseManager, std::int64_t questionIndex,
        std::string currentLanguageCode, uikit::UIDeviceOrientation originalDeviceOrientation,
        Required<ClientCallbackUtils> clientCallbackUtils, Required<TovenmarkLogProtocol> logger,
        DialogHost host);

    void setUpDialog(const EmbeddedFeedbackCreativeDefinition& creative, const std::string& languageCode);
    void addMultipleChoiceOptions(const EmbeddedFeedbackCreativeDefinition& creative,
                                  const std::string& languageCode);
    /// The card's top: see `followupTopPadding`.
    void pinDialogTop(uikit::CGFloat extraHeight);
    void layoutQuestion(const EmbeddedFeedbackCreativeDefinition& creative, const std::string& languageCode);
    /// The multiple-choice question's label, its options and, when it has one, the "Other" text box.
    void addMultipleChoiceQuestion(const EmbeddedFeedbackCreativeDefinition& creative,
                                   const std::string& languageCode);
    /// The open-text question and its text box, the card's top for `layout`, and the scroll view that
    /// the text box closes.
    void addOpenTextInScrollView(const EmbeddedFeedbackCreativeDefinition& creative,
                                 const std::string& languageCode, FollowupLayout layout);
    /// The submit button: stores the "Other" text and the open text, posts, then shows the thank-you
    /// message or closes. Accepted once: the button is disabled from then on.
    void submitResponse();
    /// Checks `option` alone; a numeric option stores its id, "Other" opens its text box.
    void selectMultipleChoiceOption(RadioButton& option);
    /// The tag (as decimal text) of the first checked option, or none.
    std::optional<std::string> selectedChoiceTag() const;
    /// Ends the dialog (once): overlay removed, answers posted unless they were, orientation given back,
    /// the host's close listener called, the screen dismissed.
    void closeDialog();
    void keyboardWillShow(const foundation::Notification& notification);
    void keyboardWillHide();
    void setAccessibilityOrder(bool thankYou);
    void forcePortrait();
    void showThankYouMessage(const EmbeddedFeedbackCreativeDefinition& creative,
                             const std::string& languageCode);

    void redraw() override;
    void viewDidAppear(bool animated) override;

    // What the screen holds, readable by tests.
    const std::shared_ptr<EmbeddedFeedbackFollowupQuestionView>& followupQuestionView() const {
        return followupQuestionView_;
    }
    bool dialogDisplayed() const { return dialogDisplayed_; }
    bool thankYouMessageDisplayed() const { return thankYouMessageDisplayed_; }
    bool responsePosted() const { return responsePosted_; }
    bool closeButtonPressed() const { return closeButtonPressed_; }
    std::int64_t questionIndex() const { return questionIndex_; }
    uikit::UIDeviceOrientation originalDeviceOrientation() const { return originalDeviceOrientation_; }

    struct Token {};
    EmbeddedFeedbackFollowupQuestionViewController(
        Token, std::shared_ptr<uikit::UIViewController> rootViewController,
        std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creative,
        std::shared_ptr<ResponseManagerProtocol> responseManager, std::int64_t questionIndex,
        std::string currentLanguageCode, uikit::UIDeviceOrientation originalDeviceOrientation,
        Required<ClientCallbackUtils> clientCallbackUtils, Required<TovenmarkLogProtocol> logger,
        DialogHost host);

private:
    std::shared_ptr<EmbeddedFeedbackFollowupQuestionViewController> self();
    /// The constraints of the components that outlive a build, dropped before a rebuild (the platform
    /// keeps constraints of views taken out of the tree).
    void deactivateLastBuild();

    std::shared_ptr<EmbeddedFeedbackFollowupQuestionView> followupQuestionView_;
    Required<ClientCallbackUtils> clientCallbackUtils_;
    bool dialogDisplayed_ = false;
    bool thankYouMessageDisplayed_ = false;
    std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creative_;
    std::shared_ptr<ResponseManagerProtocol> responseManager_;
    std::int64_t questionIndex_;
    std::string currentLanguageCode_;
    bool responsePosted_ = false;
    bool closeButtonPressed_ = false;
    uikit::UIDeviceOrientation originalDeviceOrientation_;

    // The platform adds a target-action pair as often as it is asked; the persistent buttons get theirs
    // once.
    bool submitTargetAdded_ = false;
    bool closeTargetAdded_ = false;
    bool observing_ = false;
};

}  // namespace tvm
