#pragma once

#include <memory>

#include "PrivateSide/Form/Flow/NAFPageViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NAFComponentFactory.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

/// The identifier of every advance button of a page's footer.
inline constexpr const char* kNAFAdvanceButtonIdentifier = "t_tvm_naf_advanceButton";

/// One page of a form: its questions, each drawn by the component factory and identified by its kind
/// and position, above the footer's advance buttons when it has any. The first question takes the
/// assistive technologies' focus once the page shows (on the next turn of the host's main loop; never
/// without the host's main actor in the environment); the questions stop taking touches once the page
/// has advanced.
struct NAFPageView {
    std::shared_ptr<NAFPageViewModel> viewModel;
    NAFComponentFactory factory{};
    swiftui::CGFloat elementSpacing = 24;
    swiftui::CGFloat footerTopSpacing = 32;
    swiftui::CGFloat footerElementSpacing = 12;

    swiftui::View view() const;
};

}  // namespace tvm
