#pragma once

#include <memory>

#include "PrivateSide/Form/Flow/NAFFormViewModelImpl.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

/// The root view of a form in its sheet: the current page, identified by its index, so that every page
/// change gives a new page view with fresh view state (its first question takes the focus again).
struct NAFFormView {
    /// Page layout, the same for every page.
    static constexpr swiftui::CGFloat elementSpacing = 24;
    static constexpr swiftui::CGFloat footerTopSpacing = 32;
    static constexpr swiftui::CGFloat footerElementSpacing = 12;

    std::shared_ptr<NAFFormViewModelImpl> viewModel;

    swiftui::View view() const;
};

}  // namespace tvm
