#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"

namespace tvm {

/// Receives the identifier of each captured button tap.
using ButtonTapHandler = std::function<void(const std::string& identifier)>;

/// The framework's action-sending method on the application class. Once exchanged with
/// `UIApplication::sendActionSelector`, sending it reaches the platform's own implementation.
inline constexpr const char* kSwizzledSendActionSelector = "swizzledSendAction:to:from:for:";

/// Adds the framework's action-sending method to the application class, as a category adds its methods
/// when the framework loads: the first call adds it, later calls do nothing. Main thread.
void registerButtonTapCaptureMethods();

/// Routes every control action through the framework from now on: each tap on a button or bar button
/// item with an accessibility identifier reaches `handler` (trimmed, each ill-formed UTF-8 sequence as
/// U+FFFD) before the host's own action runs. The first successful call exchanges the methods; later
/// calls only replace the handler and the logger. When a method cannot be found it logs an error and
/// changes nothing. Main thread; capture then lasts for the rest of the process.
void startButtonTapDetection(ButtonTapHandler handler, std::shared_ptr<TovenmarkLogProtocol> logger);

}  // namespace tvm
