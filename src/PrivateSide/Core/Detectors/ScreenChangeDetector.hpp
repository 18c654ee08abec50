#pragma once

#include "PrivateSide/Common/Time/Clock.hpp"

#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Events/ScreenChangeType.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Core/Detectors/DetectorsConfiguration.hpp"
#include "PrivateSide/Core/Detectors/ScreenChangeCapture.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {

/// A family of controllers whose appearances can be tracked (the class a detector's screens come from).
class ScreenDetectableViewController {
public:
    virtual ~ScreenDetectableViewController() = default;
    virtual void startTracking(const NavigationTrackingOptions& options, ScreenChangeHandler handler) = 0;
};

/// The whole view-controller class family. Logs its start lines to `logger`.
class UIViewControllerSourceType final : public ScreenDetectableViewController {
public:
    explicit UIViewControllerSourceType(std::shared_ptr<TovenmarkLogProtocol> logger)
        : logger_(std::move(logger)) {}
    void startTracking(const NavigationTrackingOptions& options, ScreenChangeHandler handler) override;

private:
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

/// Turns captured appearance changes into events.
class ScreenChangeDetector {
public:
    virtual ~ScreenChangeDetector() = default;
    /// The controllers whose appearances this detector reports.
    virtual std::shared_ptr<ScreenDetectableViewController> screenChangeSourceType() const = 0;
    /// Publishes one automatically detected change of one screen.
    virtual void handleScreenChange(const std::string& screenName, const std::string& screenType,
                                    ScreenChangeType changeType) = 0;
};

class ScreenChangeDetectorImpl final : public ScreenChangeDetector {
public:
    /// `currentTime` may be called from any thread.
    ScreenChangeDetectorImpl(std::shared_ptr<ScreenDetectableViewController> screenChangeSourceType,
                             std::shared_ptr<EventStreaming> eventStream, WallClock currentTime,
                             std::shared_ptr<TovenmarkLogProtocol> logger);

    std::shared_ptr<ScreenDetectableViewController> screenChangeSourceType() const override {
        return screenChangeSourceType_;
    }
    void handleScreenChange(const std::string& screenName, const std::string& screenType,
                            ScreenChangeType changeType) override;

private:
    std::shared_ptr<ScreenDetectableViewController> screenChangeSourceType_;
    std::shared_ptr<EventStreaming> eventStream_;
    WallClock currentTime_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
