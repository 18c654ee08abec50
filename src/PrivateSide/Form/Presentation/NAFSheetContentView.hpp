#pragma once

#include <memory>

#include "PrivateSide/Form/Presentation/NAFSheetViewModel.hpp"
#include "platform/swiftui/View.hpp"
#include "platform/uikit/UIBezierPath.hpp"

namespace tvm {

/// `view` clipped to a rectangle whose `corners` are rounded by `radius` and whose other corners are
/// square: an uneven rounded rectangle (continuous corners) from 16.0 on, the bezier shape before.
swiftui::View cornerRadius(const swiftui::View& view, swiftui::CGFloat radius, uikit::UIRectCorner corners);

/// The root of the form sheet: the theme's surface with rounded top corners, a close button at the top
/// trailing corner and the form's content in a vertical scroll view below it. It reports the height
/// the whole sheet needs (the content's natural height plus the chrome) through the view model, gives
/// the content a scroll-to-visible action, and ends text editing on a tap nothing inside handles.
struct NAFSheetContentView {
    std::shared_ptr<NAFSheetViewModel> viewModel;
    swiftui::View content;
    swiftui::CGFloat closeButtonSize = 48;
    swiftui::CGFloat closeButtonTopPadding = 24;
    swiftui::CGFloat contentSpacing = 16;
    swiftui::CGFloat bottomSpacing = 16;

    static constexpr swiftui::CGFloat horizontalPadding = 24;
    static constexpr swiftui::CGFloat surfaceCornerRadius = 28;

    swiftui::View view() const;

    /// Passes the sheet height for a measured content height on to the view model, if it listens.
    void reportContentHeight(swiftui::CGFloat measured) const;
};

}  // namespace tvm
