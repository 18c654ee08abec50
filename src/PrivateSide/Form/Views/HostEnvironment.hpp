#pragma once

#include <functional>
#include <memory>
#include <utility>

#include <boost/asio/post.hpp>

#include "platform/concurrency/Executor.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/swiftui/Environment.hpp"

namespace uikit {
class UIApplication;
}  // namespace uikit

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

/// The rest of what the host lends a screen's views: its main actor, where a view defers work to a later
/// turn of the main loop, and its application object, through which the keyboard is hidden.
struct HostServices {
    concurrency::Executor mainExecutor;
    uikit::UIApplication* application = nullptr;
};

/// The host services key; its default has neither (a view outside a presented screen), so deferred work
/// is dropped and the keyboard left as it is.
struct HostServicesKey {
    using Value = HostServices;
    static Value defaultValue() { return {}; }
};

/// Queues `work` on `host`'s main actor, for a later turn of its loop; drops it when there is none.
inline void postOnHostMain(const HostServices& host, std::function<void()> work) {
    if (host.mainExecutor) boost::asio::post(host.mainExecutor, std::move(work));
}

}  // namespace tvm
