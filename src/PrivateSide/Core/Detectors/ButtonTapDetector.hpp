#pragma once

#include "PrivateSide/Common/Time/Clock.hpp"

#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {

/// Turns the identifiers of tapped buttons into events.
class ButtonTapDetector {
public:
    virtual ~ButtonTapDetector() = default;
    /// Publishes one automatically detected tap of the button `identifier`.
    virtual void handleButtonTap(const std::string& identifier) = 0;
};

class ButtonTapDetectorImpl final : public ButtonTapDetector {
public:
    /// `currentTime` may be called from any thread.
    ButtonTapDetectorImpl(std::shared_ptr<EventStreaming> eventStream, WallClock currentTime);

    void handleButtonTap(const std::string& identifier) override;

private:
    std::shared_ptr<EventStreaming> eventStream_;
    WallClock currentTime_;
};

}  // namespace tvm
