#pragma once

#include <memory>

#include "PrivateSide/Form/Views/Questions/DescriptiveTextQuestionViewModel.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

/// The title of a descriptive text, centred over the full width in the question font and the theme's
/// `onSurface`, marked as a header. Nothing in it changes, so it does not observe its view model.
struct DescriptiveTextContentView {
    std::shared_ptr<DescriptiveTextQuestionViewModel> viewModel;

    friend bool operator==(const DescriptiveTextContentView&, const DescriptiveTextContentView&) = default;
    swiftui::View view() const;
};

}  // namespace tvm
