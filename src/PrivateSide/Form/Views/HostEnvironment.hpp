#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/Bundle.hpp"
#include "platform/swiftui/Environment.hpp"

namespace tvm {

// What the host lends the views of a screen the SDK shows: handed down by whoever presents the screen,
// from the SDK's environment, so no view reaches for a process-wide instance.

/// The host's main bundle, whose strings the views show; asked on each use, as the host may replace it.
using HostMainBundle = std::function<std::shared_ptr<const foundation::Bundle>()>;

/// The main bundle key; its default has none (a view outside a presented screen).
struct HostMainBundleKey {
    using Value = HostMainBundle;
    static Value defaultValue() { return {}; }
};

/// The host's main bundle as the presenter above handed it; else a bundle with no translations, where a
/// text is its key. Never null.
inline std::shared_ptr<const foundation::Bundle> hostMainBundle(
    const swiftui::EnvironmentValues& environment) {
    if (const auto* mainBundle = environment.find<HostMainBundleKey>();
        mainBundle != nullptr && *mainBundle) {
        if (auto bundle = (*mainBundle)()) return bundle;
    }
    static const auto untranslated = foundation::Bundle::make(foundation::PropertyListDictionary{});
    return untranslated;
}

}  // namespace tvm
