#pragma once

#include <memory>
#include <mutex>

#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

class UIWindowScene;

/// Which way the application's interface is turned; the raw values are the platform's.
enum class UIInterfaceOrientation : int {
    unknown = 0,
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeLeft = 4,
    landscapeRight = 3,
};

constexpr bool isPortrait(UIInterfaceOrientation orientation) noexcept {
    return orientation == UIInterfaceOrientation::portrait ||
           orientation == UIInterfaceOrientation::portraitUpsideDown;
}

/// The status bar of a window scene: where it lies. Headless, a scene has none until the host (or a
/// test) installs one; its frame is whatever is set. Safe from any thread.
class UIStatusBarManager {
public:
    CGRect statusBarFrame() const;
    void setStatusBarFrame(CGRect frame);

    /// `windowScene.statusBarManager`: the manager installed for `scene`, or null.
    static std::shared_ptr<UIStatusBarManager> of(const UIWindowScene& scene);
    /// Gives `scene` its status bar (null takes it away). The scene is not kept alive by this.
    static void install(const std::shared_ptr<UIWindowScene>& scene,
                        std::shared_ptr<UIStatusBarManager> manager);

    /// The orientation of the status bar, which is the interface's: portrait until set.
    static UIInterfaceOrientation statusBarOrientation();
    static void setStatusBarOrientation(UIInterfaceOrientation orientation);

private:
    mutable std::mutex mutex_;
    CGRect statusBarFrame_{};
};

}  // namespace uikit
