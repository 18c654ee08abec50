#pragma once

#include <memory>

#include "PrivateSide/Form/Views/Questions/TextChoiceQuestionViewModel.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

/// A text-choice question: its title, its option buttons arranged for the orientation and the platform,
/// and, while an open-text option is chosen, a text input under them in place of that option's
/// button. Reads the form's theme and the orientation from the environment.
struct TextChoiceContentView {
    std::shared_ptr<TextChoiceQuestionViewModel> viewModel;
    swiftui::CGFloat questionTopSpacing = 8;
    swiftui::CGFloat questionToChoicesSpacing = 24;

    friend bool operator==(const TextChoiceContentView&, const TextChoiceContentView&) = default;
    swiftui::View view() const;
};

}  // namespace tvm
