#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Form/Model/NAFElement.hpp"
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"
#include "platform/swiftui/State.hpp"

namespace tvm {

/// The state of one text-choice question while its form is shown: which option is chosen (at most one)
/// and the text typed for a chosen open-text option. It turns the views' taps and edits into answer
/// events for the page and submits nothing itself. Main thread only; held in a `std::shared_ptr`.
class TextChoiceQuestionViewModel final : public swiftui::ObservableObject, public NAFQuestionViewModel {
public:
    TextChoiceQuestionViewModel(TextChoiceQuestion question, std::shared_ptr<TovenmarkLogProtocol> logger);

    const std::string& id() const override { return question_.id; }
    NAFQuestionKind kind() const override { return NAFQuestionKind::textChoice; }

    const TextChoiceQuestion& question() const { return question_; }
    /// The chosen option's id; none while nothing is chosen.
    const std::optional<std::string>& selectedId() const { return selectedId_.get(); }
    /// The text typed for the chosen open-text option, as typed; empty otherwise.
    const std::string& openText() const { return openText_.get(); }
    /// Each option id's position in the question's list; with duplicate ids, the first one's.
    const std::unordered_map<std::string, int>& optionIndicesByID() const { return optionIndicesByID_; }

    /// The first option whose id is the chosen one; none when nothing is chosen.
    std::optional<TextChoiceOption> selectedOption() const;
    /// The options shown as buttons, in the question's order: all of them, except that a chosen
    /// open-text option (and any option sharing its id) gives way to the text input.
    std::vector<TextChoiceOption> displayedOptions() const;

    /// Chooses the option (nothing happens when it is already chosen), drops any typed text and
    /// reports the answer.
    void select(const std::string& optionId, bool isOpenText);
    /// Takes the choice back when `optionId` is the chosen option, and reports that.
    void deselect(const std::string& optionId);
    /// The open-text input's edit: stores the text as typed and reports it trimmed whenever it changed.
    /// Only a chosen open-text option shows the input; an edit at any other time is logged and ignored.
    void updateOpenText(const std::string& text);

private:
    void emitAnswer(const std::string& optionId, bool isOpenText) const;

    TextChoiceQuestion question_;
    swiftui::Published<std::optional<std::string>> selectedId_{*this, std::nullopt};
    swiftui::Published<std::string> openText_{*this, std::string()};
    std::unordered_map<std::string, int> optionIndicesByID_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
