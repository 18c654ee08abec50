#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "PrivateSide/Form/Model/NAFElement.hpp"
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"
#include "platform/swiftui/State.hpp"

namespace tvm {

/// The NPS question of a form page: the chosen score, reported to the page on every tap. A score can be
/// replaced, never withdrawn. Held in a `std::shared_ptr`; main thread only.
class NPSQuestionViewModel final : public swiftui::ObservableObject, public NAFQuestionViewModel {
public:
    /// No score chosen, no `onEvent`.
    explicit NPSQuestionViewModel(NPSQuestion question) : question(std::move(question)) {}

    const std::string& id() const override { return question.id; }
    NAFQuestionKind kind() const override { return NAFQuestionKind::nps; }

    /// Makes `score` the chosen one, then reports `answered` with it as a number (also when it was
    /// already chosen).
    void select(std::int64_t score);

    const NPSQuestion question;
    swiftui::Published<std::optional<std::int64_t>> selectedChoice{*this, std::nullopt};
};

}  // namespace tvm
