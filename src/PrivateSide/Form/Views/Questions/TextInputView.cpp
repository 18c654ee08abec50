/*
 * Builds the form's free-text input view and the two helpers behind its character limit. view()
 * wraps MultilineTextInputView in a bordered rounded box and adds a counter row when validation is
 * set. It also watches the bound text with onChange: text past the limit is written back cut.
 * Every change, like every gain of focus, posts a scroll request to the host's main loop.
 * textCutToLimit and characterCounterText count user-perceived characters through the foundation
 * grapheme functions, so a cut never splits a character.
 */
#include "PrivateSide/Form/Views/Questions/TextInputView.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/MultilineTextInputView.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

using swiftui::View;

namespace {

// The counter's format takes signed 64-bit arguments, so a size_t above INT64_MAX is clamped to
// INT64_MAX rather than wrapping to a negative number.
std::int64_t clampedCount(std::size_t count) {
    return count > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(count);
}

}  // namespace

std::optional<std::string> textCutToLimit(std::string_view text, std::size_t characterLimit) {
    // The prefix equals the input exactly when nothing was dropped. For example, "héllo" with
    // limit 3 gives "hél", and with limit 10 gives none. Limit 0 cuts any non-empty text to an
    // empty string.
    auto prefix = foundation::graphemePrefix(text, characterLimit);
    if (prefix == text) return std::nullopt;
    return prefix;
}

std::string characterCounterText(std::string_view text, std::size_t characterLimit,
                                 const foundation::Bundle& bundle) {
    // The limit is passed as the counting bound, so a 300-character paste under limit 250 reads
    // "251 / 250" until the cut lands.
    const std::array<std::int64_t, 2> arguments{clampedCount(foundation::graphemeCount(text, characterLimit)),
                                                clampedCount(characterLimit)};
    return foundation::localizedFormat(bundle, TovenmarkTextInputView::counterFormatKey, arguments);
}

View TovenmarkTextInputView::view() const {
    // The component captures a copy of the struct, binding included, so later renders do not
    // depend on the caller's instance.
    return View::component("TovenmarkTextInputView", [self = *this](swiftui::ViewContext& context) {
        // Deferred to a later turn of the host's main loop, after the update that caused it, with copies of
        // what it needs.
        const auto requestScroll = [host = context.environment().get<HostServicesKey>(),
                                    scroll = scrollToVisible(context.environment()),
                                    anchor = self.scrollAnchor] {
            // The host and the scroll action are read from the environment while the context is
            // live. The posted closure runs later, and it skips the call when no scroll action was
            // found.
            postOnHostMain(host, [scroll, anchor] {
                if (scroll) scroll(anchor, swiftui::UnitPoint::bottom());
            });
        };
        // One shared shape draws both the fill and the border, so their corners match.
        const auto shape = std::make_shared<swiftui::RoundedRectangle>(
            self.cornerRadius, swiftui::RoundedCornerStyle::continuous);
        const auto background = View::shape(shape, self.colors.background)
                                    .overlay(View::strokeBorder(shape, self.colors.border, self.borderWidth));
        // The editor edits the same binding as this view, and its focus callback reuses
        // requestScroll.
        const auto editor = MultilineTextInputView{.text = self.text,
                                                   .placeholder = self.placeholder,
                                                   .textColor = self.colors.text,
                                                   .placeholderColor = self.colors.placeholderText,
                                                   .accessibilityLabel = self.accessibilityLabel,
                                                   .accessibilityIdentifier = self.accessibilityIdentifier,
                                                   .onFocused = requestScroll,
                                                   .fontSize = 14,
                                                   .lineSpacing = 6,
                                                   .containerPadding = 12}
                                .view();
        // The top-leading alignment keeps the editor at the box's top-left. The id gives the box
        // the identity that the scroll action targets through scrollAnchor.
        const auto box = View::zStack({background, editor}, swiftui::Alignment::topLeading())
                             .frame(View::FrameOptions{.minHeight = self.minHeight,
                                                       .alignment = swiftui::Alignment::top()})
                             .id(self.scrollAnchor);
        // A snapshot of the text at this render: it feeds the counter and is the value onChange
        // starts comparing against.
        auto current = self.text.get();
        std::vector<View> rows{box};
        // Without validation there is neither a counter nor a cut.
        if (self.validation) {
            rows.push_back(View::text(characterCounterText(current, self.validation->characterLimit,
                                                           *hostMainBundle(context.environment())))
                               .font(swiftui::Font::system(self.counterFontSize))
                               .foregroundColor(self.colors.placeholderText)
                               .frame(View::FrameOptions{.maxWidth = kUnlimited,
                                                         .alignment = swiftui::Alignment::trailing()})
                               .accessibilityHidden(true));
        }
        return View::vStack(std::move(rows), self.counterTopSpacing, swiftui::HorizontalAlignment::leading)
            .onChange<std::string>(std::move(current), [text = self.text, validation = self.validation,
                                             requestScroll](const std::string& changed) {
                // With no validation, a change only asks for a scroll.
                if (validation) {
                    // The cut is itself a change of the text: it schedules its own scroll.
                    if (auto cut = textCutToLimit(changed, validation->characterLimit))
                        text.set(std::move(*cut));
                }
                // The request is posted rather than run, so this handler returns before any
                // scrolling happens.
                requestScroll();
            });
    });
}

}  // namespace tvm
