#include "PrivateSide/Form/Views/Questions/NAFUnsupportedElementView.hpp"

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/LocalizedString.hpp"
#include "platform/swiftui/ViewGraph.hpp"

namespace tvm {

std::string NAFUnsupportedElementView::text(const std::string& type) {
    // The host's translation only ever has the type filled in; it is never a printf format. Without one,
    // the key itself reads "[" + type + "]".
    return foundation::formatStrings(foundation::localizedString(*foundation::Bundle::main(), "[%@]"),
                                     {type});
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
