/*
 * Builds a multi-line text input whose control depends on the system version: from 16 a text field
 * that grows vertically, before that a text editor with a drawn placeholder. Both bind to one
 * focus state held in the component's context. When that focus changes to true, the optional
 * onFocused callback runs. The fallback's paddings come from fixed metrics that offset the
 * editor's own insets.
 */
#include "PrivateSide/Form/Views/Questions/MultilineTextInputView.hpp"

#include <limits>
#include <memory>
#include <utility>

#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/swiftui/PlatformVersion.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::View;

namespace {

// The editor of systems before 16, with its placeholder behind it while the text is empty.
struct FallbackTextEditorView {
    swiftui::Binding<std::string> text;
    std::string placeholder;
    swiftui::Color textColor;
    swiftui::Color placeholderColor;
    swiftui::Binding<bool> isFocused;
    std::string accessibilityLabel;
    std::string accessibilityIdentifier;

    View view() const {
        using M = FallbackTextEditorMetrics;
        // An empty view keeps the editor's place (and identity) while the placeholder is not shown.
        View placeholderView;
        // Shown only while the bound text is empty; the first typed character removes it at the
        // next render.
        if (text.get().empty()) {
            // The placeholder is inset by the container padding plus the line-fragment padding on
            // each side.
            const CGFloat sides = M::containerPadding + M::textViewLineFragmentPadding;
            // Hit testing is off so that taps pass through to the editor, and the placeholder is
            // hidden from accessibility because the editor carries the label.
            placeholderView =
                View::text(placeholder)
                    .font(swiftui::Font::system(M::fontSize))
                    .foregroundColor(placeholderColor)
                    .lineSpacing(M::lineSpacing)
                    .padding(swiftui::EdgeInsets{M::containerPadding, sides, M::containerPadding, sides})
                    .allowsHitTesting(false)
                    .accessibilityHidden(true);
        }
        // Each editor inset is the container padding minus the matching internal inset, so the
        // outer padding plus that inset adds up to the container padding.
        const CGFloat editorSides = M::containerPadding - M::textViewLineFragmentPadding;
        const CGFloat editorEnds = M::containerPadding - M::textViewContainerInset;
        const auto editor =
            View::textEditor(text)
                .font(swiftui::Font::system(M::fontSize))
                .foregroundColor(textColor)
                .lineSpacing(M::lineSpacing)
                .padding(swiftui::EdgeInsets{editorEnds, editorSides, editorEnds, editorSides})
                .focused(isFocused)
                .accessibilityLabel(accessibilityLabel)
                .accessibilityIdentifier(accessibilityIdentifier)
                .frame(View::FrameOptions{.maxWidth = kUnlimited,
                                          .maxHeight = kUnlimited,
                                          .alignment = swiftui::Alignment::topLeading()});
        // The editor comes last, so it is drawn above the placeholder.
        return View::zStack({placeholderView, editor}, swiftui::Alignment::topLeading());
    }
};

}  // namespace

View MultilineTextInputView::view() const {
    return View::component("MultilineTextInputView", [self = *this](swiftui::ViewContext& context) {
        // The focus state belongs to the component context, so it survives re-renders and both
        // branches bind to the same state.
        const auto isFocused = context.focusState();
        View content;
        // Decided at each render, but the result depends only on the system, so a device always
        // takes the same branch.
        if (swiftui::PlatformVersion::isAtLeast(16)) {
            // The vertical axis lets the field grow as lines are added. The rectangle content
            // shape with the tap gesture focuses the field even when the tap lands in the padding.
            content = View::textField(self.placeholder, self.text, swiftui::Axis::vertical)
                          .font(swiftui::Font::system(self.fontSize))
                          .foregroundColor(self.textColor)
                          .lineSpacing(self.lineSpacing)
                          .padding(self.containerPadding)
                          .focused(isFocused.binding())
                          .accessibilityLabel(self.accessibilityLabel)
                          .accessibilityIdentifier(self.accessibilityIdentifier)
                          .frame(View::FrameOptions{.maxWidth = kUnlimited,
                                                    .maxHeight = kUnlimited,
                                                    .alignment = swiftui::Alignment::top()})
                          .contentShape(std::make_shared<swiftui::Rectangle>())
                          .onTapGesture([isFocused] { isFocused.set(true); });
        } else {
            // The focus binding is passed in so that the fallback editor drives the same focus
            // state as the field.
            content = FallbackTextEditorView{self.text,
                                             self.placeholder,
                                             self.textColor,
                                             self.placeholderColor,
                                             isFocused.binding(),
                                             self.accessibilityLabel,
                                             self.accessibilityIdentifier}
                          .view();
        }
        // Only a change to true calls onFocused, and only when a callback is set; losing focus
        // calls nothing.
        return content.onChange<bool>(isFocused.get(), [onFocused = self.onFocused](const bool& focused) {
            if (focused && onFocused) onFocused();
        });
    });
}

}  // namespace tvm
