#pragma once

#include <functional>
#include <string>

#include "PrivateSide/Form/Model/NAFTheme.hpp"
#include "platform/swiftui/Environment.hpp"
#include "platform/swiftui/Layout.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

// The two environment channels of a native form: its theme, which every view of the form draws with,
// and the action through which a text input asks the sheet to scroll it into sight.

/// The theme key; its default is a copy of the default theme, taken once per process.
struct NAFThemeEnvironmentKey {
    using Value = NAFTheme;
    static Value defaultValue();
};

/// Scrolls the sheet so that the view with the identifier shows at the anchor.
using ScrollToVisibleAction = std::function<void(const std::string& id, swiftui::UnitPoint anchor)>;

/// The scroll action key; its default does nothing (a text input outside a sheet).
struct ScrollToVisibleKey {
    using Value = ScrollToVisibleAction;
    static Value defaultValue() {
        return [](const std::string&, swiftui::UnitPoint) {};
    }
};

/// The theme of the nearest `NAFThemeProvider` above, else the default theme.
inline NAFTheme nafTheme(const swiftui::EnvironmentValues& environment) {
    return environment.get<NAFThemeEnvironmentKey>();
}

/// The scroll action of the sheet the view is in, else one that does nothing.
inline ScrollToVisibleAction scrollToVisible(const swiftui::EnvironmentValues& environment) {
    return environment.get<ScrollToVisibleKey>();
}

/// `content` with `theme` as the form's theme, and nothing else changed.
inline swiftui::View NAFThemeProvider(NAFTheme theme, swiftui::View content) {
    return content.environment<NAFThemeEnvironmentKey>(std::move(theme));
}

}  // namespace tvm
