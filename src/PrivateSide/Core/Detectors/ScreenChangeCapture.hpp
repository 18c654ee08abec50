#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Common/Events/ScreenChangeType.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Core/Detectors/DetectorsConfiguration.hpp"
#include "platform/swiftui/UIHostingController.hpp"

namespace uikit {
class UIViewController;
}  // namespace uikit

namespace tvm {

/// The marker of controllers that host declarative content: such a controller is a SwiftUI screen.
using AnyUIHostingViewController = swiftui::AnyUIHostingViewController;

/// Receives each captured appearance change: the screen's name, its type and the kind of change.
using ScreenChangeHandler = std::function<void(const std::string& screenName, const std::string& screenType,
                                               ScreenChangeType changeType)>;

enum class SwizzlingError { alreadyEnabled, failed };

inline constexpr const char* kSwizzledViewDidAppearSelector = "swizzledViewDidAppear:";
inline constexpr const char* kSwizzledViewDidDisappearSelector = "swizzledViewDidDisappear:";
inline constexpr const char* kUIKitScreenType = "UIViewController";
inline constexpr const char* kSwiftUIScreenType = "SwiftUI";

struct ScreenIdentity {
    std::string screenName;
    std::string screenType;
    friend bool operator==(const ScreenIdentity&, const ScreenIdentity&) = default;
};

/// Adds the framework's appearance methods to the view-controller class, as a category adds its
/// methods when the framework loads: the first call adds them, later calls do nothing. Main thread.
void registerScreenCaptureMethods();

/// Starts capturing the appearances of the kinds of screen in `options` for the rest of the process,
/// each reaching `handler`. Only the first successful start counts: a later one logs an error and keeps
/// the first options and handler. A failed exchange logs an error and leaves tracking off. Main thread.
void startTracking(const NavigationTrackingOptions& options, ScreenChangeHandler handler,
                   TovenmarkLogProtocol& logger);

/// Exchanges "viewDidAppear:" and "viewDidDisappear:" with the framework's methods. Main thread.
std::expected<void, SwizzlingError> swizzleAppearanceMethods();

/// The screen `controller` stands for under `options`, or none when it is not tracked. Its name is
/// well-formed UTF-8: each ill-formed sequence of the controller's texts reads as U+FFFD.
std::optional<ScreenIdentity> screenIdentity(const uikit::UIViewController& controller,
                                             const NavigationTrackingOptions& options);

/// The name of a UIKit screen: the navigation title, else the title, else the runtime class name.
std::string uiKitScreenName(const uikit::UIViewController& controller);

/// The navigation title when it is not empty.
std::optional<std::string> navigationTitleScreenName(const uikit::UIViewController& controller);

}  // namespace tvm
