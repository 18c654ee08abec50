#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "PrivateSide/Legacy/EmbeddedFeedbackOptions.hpp"
#include "platform/uikit/CGGeometry.hpp"

namespace tvm {

// The decisions of the embedded feedback dialog's two screens that depend only on the definition:
// where an answer to the initial question leads, which follow-up layout a question gets, how high the
// follow-up card is and which tag a multiple-choice option carries. The screens carry them out.

inline constexpr std::string_view kEmbeddedFeedbackEndAction = "End";
inline constexpr std::string_view kEmbeddedFeedbackThankYouQuestionId =
    "embedded-feedback-question-id-thank-you-message";
inline constexpr std::string_view kEmbeddedFeedbackFormatPoints = "embedded-feedback-question-format-points";
inline constexpr std::string_view kEmbeddedFeedbackFormatYesNo = "embedded-feedback-question-format-yes-no";
inline constexpr std::string_view kEmbeddedFeedbackFormatOpenText =
    "embedded-feedback-question-format-open-text";
inline constexpr std::string_view kEmbeddedFeedbackFormatMultipleChoice =
    "embedded-feedback-question-format-multiple-choice";
inline constexpr std::string_view kEmbeddedFeedbackFormatDisplayText =
    "embedded-feedback-question-format-display-text";
inline constexpr std::string_view kEmbeddedFeedbackStyleThumbs = "embedded-feedback-question-style-thumbs";
inline constexpr std::string_view kEmbeddedFeedbackStyleYesNo = "embedded-feedback-question-style-yes-no";

/// The tag of a multiple-choice option whose id is no number ("Other" among them): it makes the
/// other-answer box editable instead of storing a value.
inline constexpr std::int64_t kOtherChoiceTag = 999;

/// What follows the recorded answer to the initial question.
struct InitialAnswerOutcome {
    enum class Next {
        stay,      // the question has no choices (none or an empty list): the dialog stays open
        finish,    // the dialog ends
        handOver,  // the follow-up screen takes over with `questionIndex`
    };
    bool postsResponses = false;  // the answers are posted before `next`
    Next next = Next::stay;
    std::int64_t questionIndex = 0;

    bool operator==(const InitialAnswerOutcome&) const = default;
};

/// Where the answer whose control carries `tag` leads, for the first question of `options`. A question
/// without choices (no list, or an empty one) keeps the dialog open. Otherwise a tag that indexes no
/// choice, a choice without next action, and a next action that names no question or the
/// initial question itself end the dialog; only "End" and the thank-you id post the answers.
InitialAnswerOutcome initialAnswerOutcome(const EmbeddedFeedbackOptions& options, std::int64_t tag);

/// The question screens of the follow-up card.
enum class FollowupLayout {
    none,            // a question of another format: the card holds only its buttons
    combined,        // multiple choice above, open text below
    openText,        // the open-text question alone
    multipleChoice,  // the multiple-choice question alone
    thankYou,        // a display-text question: the thank-you card
};

/// The layout of the question at `questionIndex` of `questions` (an index out of range gives none).
FollowupLayout followupLayout(const std::vector<EmbeddedFeedbackQuestion>& questions,
                              std::int64_t questionIndex);

/// The height added to the components' sum for the card of `layout`: room for the close button, the
/// margins and the spacing between the blocks.
uikit::CGFloat followupExtraHeight(FollowupLayout layout);

/// The distance of the card's top from the screen's top: the card is the needed height plus 16 points,
/// at most 90 % of the screen (less `keyboardPadding`), and its content scrolls beyond that.
uikit::CGFloat followupTopPadding(uikit::CGFloat screenHeight, uikit::CGFloat neededHeight,
                                  uikit::CGFloat keyboardPadding);

/// The tag of an option with choice id `cId`: the id read as a decimal 64-bit integer (an optional
/// leading "+" or "-", then digits only), else `kOtherChoiceTag`.
std::int64_t multipleChoiceTag(std::string_view cId) noexcept;

}  // namespace tvm
