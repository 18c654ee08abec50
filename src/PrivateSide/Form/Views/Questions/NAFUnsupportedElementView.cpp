#include "PrivateSide/Form/Views/Questions/NAFUnsupportedElementView.hpp"

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

std::string NAFUnsupportedElementView::text(const std::string& type, const foundation::Bundle& mainBundle) {
    // The host's translation only ever has the type filled in; it is never a printf format. Without one,
    // the key itself reads "[" + type + "]".
    return foundation::formatStrings(foundation::localizedString(mainBundle, "[%@]"), {type});
}

namespace {

swiftui::View unsupportedElementBody(const NAFUnsupportedElementView& self, swiftui::ViewContext& context) {
    const auto theme = nafTheme(context.environment());
    const auto mainBundle = hostMainBundle(context.environment());
    return swiftui::View::text(NAFUnsupportedElementView::text(self.type, *mainBundle))
        .font(swiftui::Font::caption())
        .foregroundColor(swiftui::Color(theme.colors.onSurfaceVariant));
}

}  // namespace

swiftui::View NAFUnsupportedElementView::view() const {
    return swiftui::View::component("NAFUnsupportedElementView", *this, &unsupportedElementBody);
}

}  // namespace tvm
