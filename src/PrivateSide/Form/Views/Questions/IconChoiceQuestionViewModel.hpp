#pragma once

#include <optional>
#include <string>

#include "PrivateSide/Form/Model/NAFElement.hpp"
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"
#include "platform/swiftui/State.hpp"

namespace tvm {

/// The icon-choice question of a form page: the chosen option, reported to the page on every tap. A
/// choice can be replaced, never withdrawn. Held in a `std::shared_ptr`; main thread only.
class IconChoiceQuestionViewModel final : public swiftui::ObservableObject, public NAFQuestionViewModel {
public:
    /// Nothing chosen, no `onEvent`.
    explicit IconChoiceQuestionViewModel(IconChoiceQuestion question) : question(std::move(question)) {}

    const std::string& id() const override { return question.id; }
    NAFQuestionKind kind() const override { return NAFQuestionKind::iconChoice; }

    /// Makes `option` the chosen one, then reports `answered` with its id as the only choice and no text
    /// (also when it was already chosen).
    void select(const IconChoiceOption& option);

    const IconChoiceQuestion question;
    swiftui::Published<std::optional<std::string>> selectedId{*this, std::nullopt};
};

}  // namespace tvm
