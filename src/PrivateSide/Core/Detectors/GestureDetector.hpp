#pragma once

#include <memory>

#include "PrivateSide/Core/Detectors/GestureEvent.hpp"
#include "platform/combine/Publisher.hpp"

namespace uikit {
class UIWindow;
}  // namespace uikit

namespace tvm {

/// Recognizes taps on the host's window.
class GestureDetector {
public:
    virtual ~GestureDetector() = default;
    /// Every recognized gesture, on the main thread.
    virtual combine::AnyPublisher<GestureEvent> gestures() const = 0;
    /// Adds the recognizers to `window` (held weakly). Main thread.
    virtual void attach(const std::shared_ptr<uikit::UIWindow>& window) = 0;
};

}  // namespace tvm
