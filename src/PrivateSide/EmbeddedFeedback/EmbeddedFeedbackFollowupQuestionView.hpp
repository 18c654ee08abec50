#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/EmbeddedFeedback/RadioButton.hpp"
#include "PrivateSide/EmbeddedFeedback/ScrollViewHelper.hpp"
#include "PrivateSide/EmbeddedFeedback/SortedAccessibilityElement.hpp"
#include "PrivateSide/Legacy/EmbeddedFeedbackCreativeDefinition.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"

namespace uikit {
class UIButton;
class UILabel;
class UITextView;
class UIView;
}  // namespace uikit

namespace tvm {

/// The components of the embedded feedback dialog's follow-up card: the card, its close and submit
/// buttons, the open-text and multiple-choice questions in a scrolling area, and the thank-you message.
/// It adds up the heights of what it builds (`contentHeight`) for the card's height rule and collects
/// the accessibility elements with their priorities. Its controller owns it for its whole life, calls
/// its operations in order and reuses it when it redraws. Colours come from the definition's texts
/// with built-in fallbacks, or from the legacy dialog theme when the options say so. Main thread only.
class EmbeddedFeedbackFollowupQuestionView {
public:
    /// Its fixed accessibility labels come from the strings of the bundle `mainBundle` gives at each
    /// build, its radio buttons' faults go to `logger`.
    EmbeddedFeedbackFollowupQuestionView(
        Required<TovenmarkLogProtocol> logger,
        std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle);

    /// Forgets the per-build components before a redraw.
    void resetComponents();
    /// The scrolling area between the card's top + 50 and the submit button's top - 30, holding the
    /// question components in the order they were built.
    void setUpScrollView();
    /// The submit button 40 points above the card's bottom, then the separator above it.
    void setUpSubmitButton(const EmbeddedFeedbackCreativeDefinition& creative,
                           const std::string& languageCode, bool themeOverridden);
    /// The open-text question's label.
    void setUpFollowupQuestionText(const EmbeddedFeedbackCreativeDefinition& creative,
                                   const std::string& languageCode);
    /// The open-text answer, 128 points high.
    void setUpFollowupQuestionTextInput(bool themeOverridden);
    void setUpCloseButton(bool themeOverridden);
    void setUpSeparator(bool themeOverridden);
    /// The free-text box of the choice "Other", built only when `question`'s last choice is an active
    /// "Other".
    void setUpOtherOptionTextBox(
        const std::optional<EmbeddedFeedbackQuestion>& question, const std::string& languageCode,
        const std::optional<std::map<std::string, EmbeddedFeedbackTranslation>>& translations,
        bool themeOverridden);
    void setUpMultipleChoiceQuestionLabel(const std::optional<EmbeddedFeedbackQuestion>& question,
                                          const EmbeddedFeedbackCreativeDefinition& creative,
                                          const std::string& languageCode);
    /// Stacks the open-text label and input in the scrolling content.
    void layoutOpenText(const std::shared_ptr<uikit::UILabel>& label,
                        const std::shared_ptr<uikit::UITextView>& textInput, uikit::CGFloat topSpacing);
    /// Stacks the multiple-choice label, its options and the other-answer box in the scrolling content.
    void layoutMultipleChoice(const std::shared_ptr<uikit::UILabel>& label,
                              const std::vector<std::shared_ptr<RadioButton>>& options,
                              const std::shared_ptr<uikit::UITextView>& otherTextBox,
                              uikit::CGFloat topSpacing);
    /// One radio button per choice offered by the definition's multiple-choice question.
    void createMultipleChoiceOptions(const EmbeddedFeedbackCreativeDefinition& creative,
                                     const std::string& languageCode);
    /// Turns the card into the thank-you card: 30 % of the controller view's height, the message
    /// centred, only the close button kept. The anchors are the controller view's.
    void showThankYouMessage(const EmbeddedFeedbackCreativeDefinition& creative,
                             const std::string& languageCode, const uikit::NSLayoutDimension& heightAnchor,
                             const uikit::NSLayoutXAxisAnchor& leadingAnchor,
                             const uikit::NSLayoutXAxisAnchor& trailingAnchor);

    std::shared_ptr<uikit::UIView> dialogView;
    std::vector<SortedAccessibilityElement> accessibleElements;
    std::shared_ptr<uikit::UILabel> thankYouMessageText;
    std::shared_ptr<uikit::UIView> separator;
    uikit::CGFloat contentHeight = 0;
    uikit::CGFloat topPadding = 0;
    uikit::CGFloat dialogViewKeyboardPadding = 0;
    std::shared_ptr<uikit::NSLayoutConstraint> bottomConstraint;
    std::shared_ptr<uikit::NSLayoutConstraint> topConstraint;
    std::shared_ptr<uikit::NSLayoutConstraint> submitButtonBottomConstraint;
    std::optional<std::string> defaultQuestionText;
    std::shared_ptr<uikit::UILabel> followupQuestionText;
    std::shared_ptr<uikit::UITextView> followupQuestionTextInput;
    std::shared_ptr<uikit::UIButton> submitButton;
    std::shared_ptr<uikit::UIButton> closeButton;
    std::vector<std::shared_ptr<RadioButton>> multipleChoices;
    std::optional<std::string> multipleChoiceQuestionId;
    std::shared_ptr<uikit::UILabel> multipleChoiceQuestionLabel;
    std::shared_ptr<uikit::UITextView> multipleChoiceOtherOptionTextBox;
    std::shared_ptr<uikit::UIView> scrollViewContainer;
    std::optional<std::vector<std::shared_ptr<uikit::UIView>>> scrollViewComponents;
    std::optional<ScrollViewHelper> scrollViewHelper;

private:
    void appendElement(const std::shared_ptr<uikit::UIView>& view, int priority);
    void appendScrollComponent(const std::shared_ptr<uikit::UIView>& view);

    Required<TovenmarkLogProtocol> logger_;
    std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle_;
};

}  // namespace tvm
