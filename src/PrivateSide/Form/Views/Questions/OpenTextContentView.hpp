#pragma once

#include <memory>

#include "PrivateSide/Form/Views/Questions/OpenTextQuestionViewModel.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

/// The one font of every question text of the form (open text, text choice, icon choice, NPS and
/// descriptive text): the title-3 text style, regular weight. Made once, on first use.
const swiftui::Font& questionTitleFont();

/// The open-text question: its text as a header above the form's text input. Reads the form's theme
/// and the layout orientation from the environment.
struct OpenTextContentView {
    std::shared_ptr<OpenTextQuestionViewModel> viewModel{};
    swiftui::CGFloat questionTopSpacing = 8;

    static constexpr const char* inputAccessibilityIdentifier = "t_tvm_naf_openText";

    friend bool operator==(const OpenTextContentView&, const OpenTextContentView&) = default;
    swiftui::View view() const;
};

}  // namespace tvm
