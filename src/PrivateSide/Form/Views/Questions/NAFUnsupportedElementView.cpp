#include "PrivateSide/Form/Views/Questions/NAFUnsupportedElementView.hpp"

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

std::string NAFUnsupportedElementView::text(const std::string& type) {
    // The translation is the host's text: it only ever has the type filled in, never printf-formatted.
    const auto format = foundation::localizedString(*foundation::Bundle::main(), "[%@]");
    if (!format) return "[" + type + "]";
    return foundation::formatLocalized(*format, {type});
}

swiftui::View NAFUnsupportedElementView::view() const {
    return swiftui::View::component("NAFUnsupportedElementView",
                                    [type = type](swiftui::ViewContext& context) {
                                        const auto theme = nafTheme(context.environment());
                                        return swiftui::View::text(text(type))
                                            .font(swiftui::Font::caption())
                                            .foregroundColor(swiftui::Color(theme.colors.onSurfaceVariant));
                                    });
}

}  // namespace tvm
