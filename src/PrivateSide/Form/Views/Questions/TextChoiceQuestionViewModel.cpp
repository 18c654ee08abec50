/*
 * Holds one text-choice question's chosen option and typed text, and turns taps and edits into
 * answered or cleared events. The constructor indexes option ids once. selectedOption finds the
 * chosen option by id, and displayedOptions hides a chosen open-text option so the view can show
 * its text input instead. select, deselect and updateOpenText change the published state first and
 * then report through emitAnswer or emit. Every change of choice resets the typed text to empty,
 * so text never carries over from one option to another.
 */
#include "PrivateSide/Form/Views/Questions/TextChoiceQuestionViewModel.hpp"

#include <utility>

#include "PrivateSide/Common/Logger/LogTag.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

TextChoiceQuestionViewModel::TextChoiceQuestionViewModel(TextChoiceQuestion question,
                                                         std::shared_ptr<TovenmarkLogProtocol> logger)
    : question_(std::move(question)), logger_(std::move(logger)) {
    // try_emplace keeps the first index for a repeated id, so ids ["a","b","a"] map a to 0 and b
    // to 1.
    for (std::size_t i = 0; i < question_.choices.size(); ++i) {
        optionIndicesByID_.try_emplace(question_.choices[i].id, static_cast<int>(i));
    }
}

std::optional<TextChoiceOption> TextChoiceQuestionViewModel::selectedOption() const {
    const auto& selected = selectedId();
    if (!selected) return std::nullopt;
    // Scans in the question's order, so with duplicate ids the first match wins, as in the index
    // map.
    for (const auto& option : question_.choices) {
        if (option.id == *selected) return option;
    }
    return std::nullopt;
}

std::vector<TextChoiceOption> TextChoiceQuestionViewModel::displayedOptions() const {
    const auto selected = selectedOption();
    // Returns the full list when nothing is chosen or when the chosen option is a plain choice.
    if (!selected || !selected->isOpenText) return question_.choices;
    std::vector<TextChoiceOption> shown;
    for (const auto& option : question_.choices) {
        // Filtering by id rather than by position also hides any other option that shares the
        // chosen id.
        if (option.id != selected->id) shown.push_back(option);
    }
    return shown;
}

void TextChoiceQuestionViewModel::select(const std::string& optionId, bool isOpenText) {
    // Re-selecting the chosen option returns before the text reset, so typed text survives a
    // second tap.
    if (selectedId() == optionId) return;
    selectedId_.set(optionId);
    // Text is cleared before the answer is emitted, so a fresh open-text answer carries an empty
    // string rather than text typed for an earlier option.
    openText_.set(std::string());
    emitAnswer(optionId, isOpenText);
}

void TextChoiceQuestionViewModel::deselect(const std::string& optionId) {
    // Deselecting an option that is not the chosen one, or deselecting when nothing is chosen,
    // emits nothing.
    if (selectedId() != optionId) return;
    selectedId_.set(std::nullopt);
    openText_.set(std::string());
    emit(NAFQuestionEvent::cleared(question_.id));
}

void TextChoiceQuestionViewModel::updateOpenText(const std::string& text) {
    const auto selected = selectedOption();
    if (!selected || !selected->isOpenText) {
        if (logger_) {
            logger_->logError(LogTag::voc,
                              "Text choice open text updated while the open-text input is hidden; internal "
                              "inconsistency.",
                              {{"elementId", question_.id}}, true);
        }
        return;
    }
    // The comparison uses the untrimmed stored text, so adding a trailing space still emits an
    // answer, with the same trimmed text as before.
    if (text == openText()) return;
    openText_.set(text);
    emitAnswer(selected->id, true);
}

void TextChoiceQuestionViewModel::emitAnswer(const std::string& optionId, bool isOpenText) const {
    // Without a listener, no event is built.
    if (!onEvent) return;
    std::optional<std::string> text;
    // An open-text option always carries a text, empty until something is typed.
    if (isOpenText) text = foundation::trimmingWhitespacesAndNewlines(openText());
    // The answer holds exactly one option id; its text stays empty (none) for a plain option.
    emit(
        NAFQuestionEvent::answered(question_.id, NAFAnswer{NAFAnswer::Choices{{optionId}, std::move(text)}}));
}

}  // namespace tvm
