#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFlow.hpp"

#include <charconv>
#include <system_error>

#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"

namespace tvm {

namespace {

bool hasFormat(const std::vector<EmbeddedFeedbackQuestion>& questions, std::string_view format) {
    for (const auto& question : questions) {
        if (question.format == format) return true;
    }
    return false;
}

}  // namespace

InitialAnswerOutcome initialAnswerOutcome(const EmbeddedFeedbackOptions& options, std::int64_t tag) {
    using Next = InitialAnswerOutcome::Next;
    if (options.questions.empty()) return {.postsResponses = false, .next = Next::finish, .questionIndex = 0};
    const auto& choices = options.questions.front().choices;
    // The legacy display gives an empty list where a form has no choices: that too keeps the dialog.
    if (!choices || choices->empty())
        return {.postsResponses = false, .next = Next::stay, .questionIndex = 0};
    // A control beyond the choices (a rating with fewer choices than stars) has no next action.
    if (tag < 0 || static_cast<std::uint64_t>(tag) >= choices->size())
        return {.postsResponses = false, .next = Next::finish, .questionIndex = 0};
    const auto& nextAction = (*choices)[static_cast<std::size_t>(tag)].nextAction;
    if (!nextAction) return {.postsResponses = false, .next = Next::finish, .questionIndex = 0};
    if (*nextAction == kEmbeddedFeedbackEndAction)
        return {.postsResponses = true, .next = Next::finish, .questionIndex = 0};

    // The thank-you message is a question of its own; the answers go out before it is shown.
    const bool posts = *nextAction == kEmbeddedFeedbackThankYouQuestionId;
    const auto index = static_cast<std::int64_t>(indexOfQuestion(*nextAction, options.questions));
    // The initial question itself (index 0) has no follow-up screen to show.
    if (index < 1) return {.postsResponses = posts, .next = Next::finish, .questionIndex = index};
    return {.postsResponses = posts, .next = Next::handOver, .questionIndex = index};
}

FollowupLayout followupLayout(const std::vector<EmbeddedFeedbackQuestion>& questions,
                              std::int64_t questionIndex) {
    if (questionIndex < 0 || static_cast<std::uint64_t>(questionIndex) >= questions.size())
        return FollowupLayout::none;
    const auto& format = questions[static_cast<std::size_t>(questionIndex)].format;
    if (format == kEmbeddedFeedbackFormatDisplayText) return FollowupLayout::thankYou;
    // The open-text and multiple-choice questions are the first of their format in the definition,
    // not necessarily the one at the index.
    // (The question at the index being open-text, the definition has an open-text question.)
    if (format == kEmbeddedFeedbackFormatOpenText) {
        if (hasFormat(questions, kEmbeddedFeedbackFormatMultipleChoice)) return FollowupLayout::combined;
        return FollowupLayout::openText;
    }
    if (format == kEmbeddedFeedbackFormatMultipleChoice) return FollowupLayout::multipleChoice;
    return FollowupLayout::none;
}

uikit::CGFloat followupExtraHeight(FollowupLayout layout) {
    switch (layout) {
        case FollowupLayout::combined:
            return 100;
        case FollowupLayout::openText:
        case FollowupLayout::multipleChoice:
            return 150;
        case FollowupLayout::none:
        case FollowupLayout::thankYou:
            break;
    }
    return 0;
}

uikit::CGFloat followupTopPadding(uikit::CGFloat screenHeight, uikit::CGFloat neededHeight,
                                  uikit::CGFloat keyboardPadding) {
    const uikit::CGFloat cap = 0.9 * screenHeight;
    // The 16-point margin counts against the cap too, so that a card is never taller than 90 %.
    if (cap > neededHeight + 16) return screenHeight - neededHeight - 16;
    return screenHeight - cap - keyboardPadding;
}

std::int64_t multipleChoiceTag(std::string_view cId) noexcept {
    std::string_view digits = cId;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        // "+-7" is no number; `from_chars` would take the "-".
        if (!digits.empty() && digits.front() == '-') return kOtherChoiceTag;
    }
    if (digits.empty()) return kOtherChoiceTag;
    std::int64_t value = 0;
    const auto* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, 10);
    if (error != std::errc() || stop != end) return kOtherChoiceTag;
    return value;
}

}  // namespace tvm
