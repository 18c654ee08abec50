#pragma once

#include <string>

#include "PrivateSide/Form/Model/NAFElement.hpp"
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"
#include "platform/swiftui/State.hpp"

namespace tvm {

/// The open-text question of a form page: the text as typed, each edit reported to the page as an
/// answer with the trimmed text (also an empty one: clearing the input never withdraws the answer).
/// Held in a `std::shared_ptr`; main thread only.
class OpenTextQuestionViewModel final : public swiftui::ObservableObject, public NAFQuestionViewModel {
public:
    /// Empty text, no `onEvent`.
    explicit OpenTextQuestionViewModel(OpenTextQuestion question) : question(std::move(question)) {}

    const std::string& id() const override { return question.id; }
    NAFQuestionKind kind() const override { return NAFQuestionKind::openText; }

    /// Stores `newText` as typed, then reports `answered` with the text trimmed of white space and line
    /// breaks at both ends.
    void updateText(std::string newText);
    /// The input's binding: reads `text`, writes through `updateText` (while the view model lives).
    swiftui::Binding<std::string> textBinding();

    const OpenTextQuestion question;
    swiftui::Published<std::string> text{*this, ""};
};

}  // namespace tvm
