#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/EmbeddedFeedback/SortedAccessibilityElement.hpp"
#include "PrivateSide/Legacy/EmbeddedFeedbackCreativeDefinition.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"

namespace tvm {

// The answer row's vocabulary, as the display manager writes it.
inline constexpr std::string_view kQuestionStyleStars = "embedded-feedback-question-style-stars";
inline constexpr std::string_view kQuestionStyleThumbs = "embedded-feedback-question-style-thumbs";
inline constexpr std::string_view kQuestionStyleYesNo = "embedded-feedback-question-style-yes-no";
inline constexpr std::string_view kQuestionStyleEmoji = "embedded-feedback-question-style-emoji";
inline constexpr std::string_view kEmojiStyleDefault = "embedded-feedback-emoji-style-default";
inline constexpr std::string_view kEmojiStyleCustom = "embedded-feedback-emoji-style-custom";

/// The dialog's built-in colours.
struct EmbeddedFeedbackColors {
    static uikit::UIColorRef white();
    static uikit::UIColorRef black();
    static uikit::UIColorRef questionGrey();  // 34, 34, 34
    static uikit::UIColorRef grey();          // 81, 85, 89
    static uikit::UIColorRef blue();          // 0, 122, 192
    static uikit::UIColorRef paleGrey();      // 238, 238, 239
};

/// Makes and recolours star and emoji answer controls.
class EmbeddedFeedbackRatingsButton {
public:
    /// One 40 x 40 star or face at `x`: the named image (a template from the framework's bundle, else
    /// from the host's `mainBundle`) tinted with the question's border colour, drawn by the question's
    /// rating style.
    static std::shared_ptr<uikit::UIButton> makeButton(const std::string& imageName,
                                                       const EmbeddedFeedbackQuestion& question,
                                                       bool themeOverridden, uikit::CGFloat x,
                                                       const foundation::Bundle& mainBundle);
    /// The white image view drawn behind a star (its image found as `makeButton` finds one).
    static std::shared_ptr<uikit::UIImageView> makeStarBackground(bool themeOverridden, uikit::CGFloat x,
                                                                  const foundation::Bundle& mainBundle);
    /// A custom face's fill (tint and background) and its 2-point border.
    static void applyCustomEmojiColors(const EmbeddedFeedbackQuestionAppearance& appearance,
                                       uikit::UIButton& button, bool themeOverridden);
    /// The same, darkened as while pressed.
    static void applyPressedCustomEmojiColors(uikit::UIButton& button, bool themeOverridden);
    /// The plain name the themed dialog uses for a default face ("default-sad" and "default-sad-dark" to
    /// "Sad", ...); other names unchanged.
    static std::string themedImageName(std::string_view name);
};

/// Makes the yes and no buttons of one row, all `yesNoButtonWidth` wide.
class EmbeddedFeedbackYesNoButton {
public:
    explicit EmbeddedFeedbackYesNoButton(uikit::CGFloat width) : yesNoButtonWidth(width) {}

    /// A 44-point-high button at `x` titled `text` in the question's button colours.
    std::shared_ptr<uikit::UIButton> makeButton(const std::string& text,
                                                const EmbeddedFeedbackQuestionAppearance& appearance,
                                                bool isYes, bool themeOverridden, uikit::CGFloat x) const;

    uikit::CGFloat yesNoButtonWidth;
};

/// The initial question of the embedded feedback dialog: the dialog body, a close bar with its button,
/// the question text and one row of answer controls (five stars, five faces, two thumbs, or yes and no).
/// A plain holder owned by the dialog's screen, which calls the setup operations in the order they are
/// declared, adds its targets to the controls and forwards touch-down and touch-up-outside to
/// `usePressedStateButtonColor` and `useUnpressedStateButtonColor`. Main thread.
class TovenmarkEmbeddedFeedbackView {
public:
    /// Its fixed accessibility labels come from the host's `mainBundle`'s strings, its images from the
    /// framework's bundle (else from `mainBundle`), its faults go to `logger`. `defaultEmojiImages` and
    /// `defaultEmojiPressedImages` are the faces of the default emoji style and their pressed forms
    /// (those of the bundle the images come from unless given); a list shorter than five leaves the
    /// faces it lacks without a background.
    TovenmarkEmbeddedFeedbackView(
        Required<TovenmarkLogProtocol> logger, Required<const foundation::Bundle> mainBundle,
        std::optional<std::vector<uikit::UIImageRef>> defaultEmojiImages = {},
        std::optional<std::vector<uikit::UIImageRef>> defaultEmojiPressedImages = {});

    // Building, in this order.

    /// The white dialog body: a first placement on the bottom 30 % of a `width` x `height` screen.
    void setupDialog(bool themeOverridden, uikit::CGFloat width, uikit::CGFloat height);
    /// The 50-point strip across the dialog's top with the close button at its right end.
    void setupCloseButtonBar(bool themeOverridden, uikit::CGFloat width);
    /// The question text; placed by `layoutInitialQuestion`.
    void setupInitialQuestion(const EmbeddedFeedbackCreativeDefinition& creative,
                              std::string_view languageCode);
    void layoutInitialQuestion();
    /// One of the three answer rows; each ends with `layoutIconBar`.
    void setupThumbButtons(const EmbeddedFeedbackQuestion& question, bool themeOverridden);
    void setupYesNoButtons(const EmbeddedFeedbackCreativeDefinition& creative, std::string_view languageCode,
                           uikit::CGFloat width);
    void setupRatingButtons(const EmbeddedFeedbackCreativeDefinition& creative);
    /// Places the 68-point answer row below the question, centred in the dialog.
    void layoutIconBar(uikit::CGFloat x, uikit::CGFloat width);
    /// The width of both yes and no buttons for these titles: the wider title + 24, at most
    /// `maxYesNoButtonWidth`, at least 100; -1 before `setupDialog`.
    uikit::CGFloat yesNoButtonWidth(std::string_view yesText, std::string_view noText) const;

    // The look of a touched control (its tag is its index).

    /// Touch-down.
    void usePressedStateButtonColor(uikit::UIButton& sender,
                                    const EmbeddedFeedbackCreativeDefinition& creative);
    /// Touch-up-outside (the touch was dragged off the control).
    void useUnpressedStateButtonColor(uikit::UIButton& sender,
                                      const EmbeddedFeedbackCreativeDefinition& creative);

    /// The dialog as text: every view with its frame, colours, titles, images and accessibility.
    std::string outline() const;

    // Fields, as the screen reads and resets them.
    std::shared_ptr<uikit::UIView> dialog = std::make_shared<uikit::UIView>();
    uikit::CGFloat dialogBuffer = 32;
    uikit::CGFloat firstDialogElementYPosition = 40;
    std::optional<uikit::CGFloat> maxYesNoButtonWidth;
    std::shared_ptr<uikit::UIView> closeButtonBar = std::make_shared<uikit::UIView>();
    std::shared_ptr<uikit::UIButton> closeButton = std::make_shared<uikit::UIButton>();
    std::shared_ptr<uikit::UILabel> initialQuestion = std::make_shared<uikit::UILabel>();
    uikit::CGFloat dialogBottomBuffer = 100;
    std::shared_ptr<uikit::UIView> iconBar = std::make_shared<uikit::UIView>();
    std::vector<std::shared_ptr<uikit::UIButton>> initialQuestionResponseButtons;
    std::vector<std::shared_ptr<uikit::UIImageView>> initialQuestionResponseButtonBackgrounds;
    std::shared_ptr<uikit::UIButton> yesButton;
    std::shared_ptr<uikit::UIButton> noButton;
    int numRatingIcons = 5;
    std::shared_ptr<uikit::UIButton> thumbsUpButton;
    std::shared_ptr<uikit::UIButton> thumbsDownButton;
    std::vector<std::string> thumbImagesNames{"thumbsup", "thumbsdown"};
    std::vector<std::string> thumbBackgroundImagesNames{"thumbsupbackground", "thumbsdownbackground"};
    std::string THUMBS_UP_STRING = "thumbsup";
    std::string THUMBS_DOWN_STRING = "thumbsdown";
    std::string THUMBS_UP_BACKGROUND_STRING = "thumbsupbackground";
    std::string THUMBS_DOWN_BACKGROUND_STRING = "thumbsdownbackground";
    std::vector<std::string> localizedRatingButtonStrings;
    std::vector<std::string> ratingButtonAccessibilityIdentifiers{"ExtremelyUnhelpful", "SomewhatUnhelpful",
                                                                  "NeitherHelpfulNorUnhelpful",
                                                                  "SomewhatHelpful", "ExtremelyHelpful"};
    std::vector<std::string> emojiImagesNames{"angry", "Sad", "OK", "happy", "Happiest"};
    std::vector<SortedAccessibilityElement> accessibleElements;
    std::string localizedDialogString;
    std::string localizedCloseString;
    std::string localizedThumbsUpButtonString;
    std::string localizedThumbsDownButtonString;
    std::vector<uikit::UIImageRef> defaultEmojiImages;
    std::vector<uikit::UIImageRef> defaultEmojiPressedImages;

private:
    void append(const std::shared_ptr<uikit::UIView>& view, std::int64_t priority);

    Required<TovenmarkLogProtocol> logger_;
    Required<const foundation::Bundle> mainBundle_;
};

}  // namespace tvm
