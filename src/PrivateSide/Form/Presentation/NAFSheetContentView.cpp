/*
 * Builds the form sheet's view tree: a close row and a scrolling, measured content area stacked
 * over a surface with rounded top corners, all wrapped so that stray taps hide the keyboard. The
 * component closure captures a copy of the struct, so the close button and the height reader still
 * reach the shared view model once the struct itself is gone. Each content height the reader
 * measures is turned into a whole-sheet height by reportContentHeight, which hands it to whoever
 * listens on the view model.
 */
#include "PrivateSide/Form/Presentation/NAFSheetContentView.hpp"

#include <limits>
#include <string>
#include <utility>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/PlatformVersion.hpp"
#include "platform/swiftui/ScrollBounceBehavior.hpp"
#include "platform/swiftui/UnevenRoundedRectangle.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

namespace {

using swiftui::Alignment;
using swiftui::CGFloat;
using swiftui::Color;
using swiftui::Edges;
using swiftui::View;

// A corner counts only when all of its bits are in the set; for example topLeft|topRight contains
// topLeft but not bottomLeft.
bool has(uikit::UIRectCorner set, uikit::UIRectCorner corner) {
    return (set & corner) == corner;
}

// The close button's label: the framework bundle's text for "Close" (the host's main bundle's when no
// bundle has the framework's identifier); the key itself when neither translates it.
std::string closeLabelText(const swiftui::EnvironmentValues& environment) {
    auto bundle = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
    if (!bundle) bundle = hostMainBundle(environment);
    return foundation::localizedString(*bundle, "Close");
}

}  // namespace

View cornerRadius(const View& view, CGFloat radius, uikit::UIRectCorner corners) {
    using uikit::UIRectCorner;
    // From 16.0 each corner is drawn on its own, and each corner not in `corners` gets radius 0:
    // with topLeft|topRight and 28, the top two corners are 28 and the bottom two are square.
    if (swiftui::PlatformVersion::isAtLeast(16, 0)) {
        const swiftui::RectangleCornerRadii radii{
            .topLeading = has(corners, UIRectCorner::topLeft) ? radius : 0,
            .bottomLeading = has(corners, UIRectCorner::bottomLeft) ? radius : 0,
            .bottomTrailing = has(corners, UIRectCorner::bottomRight) ? radius : 0,
            .topTrailing = has(corners, UIRectCorner::topRight) ? radius : 0,
        };
        return view.clipShape(std::make_shared<swiftui::UnevenRoundedRectangle>(
            radii, swiftui::RoundedCornerStyle::continuous));
    }
    // Before 16.0 the bezier-based shape rounds only the given corners.
    return view.clipShape(std::make_shared<RoundedCornersShape>(corners, radius));
}

void NAFSheetContentView::reportContentHeight(CGFloat measured) const {
    // Without a view model or a listener nothing is reported. Before 16.0 the sheet controller
    // never sets a listener.
    if (!viewModel || !viewModel->onContentHeightChange) return;
    // Only the scroll content is measured, so the chrome is added back. With the defaults this is
    // 48 + 24 + 16 + measured + 16, so a measured height of 300 reports 404.
    viewModel->onContentHeightChange(closeButtonSize + closeButtonTopPadding + contentSpacing + measured +
                                     bottomSpacing);
}

View NAFSheetContentView::view() const {
    // The component closure outlives this call, so it captures a copy of the struct rather than
    // `this`.
    const NAFSheetContentView self = *this;
    return View::component("NAFSheetContentView", [self](swiftui::ViewContext& context) {
        const NAFTheme theme = nafTheme(context.environment());

        auto closeLabel = View::systemImage("xmark")
                              .font(swiftui::Font::system(20, swiftui::Font::Weight::regular))
                              .foregroundColor(Color(theme.colors.onSurfaceVariant))
                              .frame(self.closeButtonSize, self.closeButtonSize);
        // Captured by value, so the button keeps the view model alive. With a null view model a
        // tap does nothing.
        auto viewModel = self.viewModel;
        auto closeButton = View::button(
                               [viewModel] {
                                   if (viewModel) viewModel->requestDismiss();
                               },
                               std::move(closeLabel))
                               .accessibilityLabel(closeLabelText(context.environment()))
                               .accessibilityIdentifier("t_tvm_naf_closeButton");
        // The row spans the full width and aligns trailing, which puts the button in the top
        // trailing corner.
        auto closeRow = View::hStack({std::move(closeButton)})
                            .frame({.maxWidth = kUnlimited, .alignment = Alignment::trailing()})
                            .padding(Edges::horizontal, horizontalPadding)
                            .padding(Edges::top, self.closeButtonTopPadding);

        // The reader component exposes the scroll proxy. The content receives it as
        // ScrollToVisibleKey, so a field can scroll itself into view by id and anchor.
        auto reader = View::component("ScrollViewReader", [self](swiftui::ViewContext& readerContext) {
            const swiftui::ScrollViewProxy proxy = readerContext.scrollViewProxy();
            ScrollToVisibleAction scrollAction = [proxy](const std::string& id, swiftui::UnitPoint anchor) {
                proxy.scrollTo(id, anchor);
            };
            auto prepared = self.content.frame({.maxWidth = kUnlimited, .alignment = Alignment::leading()})
                                .padding(Edges::horizontal, horizontalPadding)
                                .environment<ScrollToVisibleKey>(std::move(scrollAction));
            // The padded content is measured before it is put into the scroll view, so the height
            // is the content's own and not the visible part.
            auto measured =
                readHeight(prepared, [self](CGFloat height) { self.reportContentHeight(height); });
            auto scroll = View::scrollView(std::move(measured), swiftui::Axis::vertical, true);
            // From 16.4 the scroll view bounces only when the content is taller than the view, so
            // a short form does not rubber-band.
            if (swiftui::PlatformVersion::isAtLeast(16, 4))
                scroll = swiftui::scrollBounceBehavior(scroll, swiftui::ScrollBounceBehavior::basedOnSize,
                                                       swiftui::Axes::vertical);
            return scroll;
        });

        // The surface runs down under the home indicator: its bottom corners are square.
        auto surface = cornerRadius(View::color(Color(theme.colors.surface)), surfaceCornerRadius,
                                    uikit::UIRectCorner::topLeft | uikit::UIRectCorner::topRight)
                           .ignoresSafeArea(Edges::bottom);

        // contentSpacing separates the close row from the scroll view, and bottomSpacing pads the
        // bottom. These are the same values reportContentHeight adds, so the reported height
        // matches the layout.
        auto body = View::vStack({std::move(closeRow), std::move(reader)}, self.contentSpacing,
                                 swiftui::HorizontalAlignment::leading)
                        .padding(Edges::bottom, self.bottomSpacing)
                        .frame({.maxWidth = kUnlimited})
                        .accessibilityElement(swiftui::AccessibilityChildBehavior::contain)
                        .accessibilityIdentifier("t_tvm_naf_sheet")
                        .background(std::move(surface), Alignment::center());
        // Wraps the whole body so that a tap nothing inside handles ends editing through the host
        // application taken from the environment.
        return hideKeyboardOnTap(body, context.environment().get<HostServicesKey>().application);
    });
}

}  // namespace tvm
