#pragma once

#include "PrivateSide/Common/Time/Clock.hpp"

#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Events/ScreenChangeType.hpp"
#include "TovenmarkExperience/TovenmarkScreen.hpp"

namespace tvm {

/// The host's reports as events: each is stamped with the current time in milliseconds, marked as
/// reported by the host and published into the event stream. None has a result or a failure.
class EventReporting {
public:
    virtual ~EventReporting() = default;
    virtual void reportScreenChange(const std::vector<TovenmarkScreen>& screens,
                                    ScreenChangeType changeType) = 0;
    virtual void reportEvent(const std::string& name) = 0;
    virtual void reportButtonTap(const std::string& buttonIdentifier) = 0;
};

class EventReporter final : public EventReporting {
public:
    EventReporter(std::shared_ptr<EventStreaming> eventStream, WallClock wallClock);

    void reportScreenChange(const std::vector<TovenmarkScreen>& screens,
                            ScreenChangeType changeType) override;
    void reportEvent(const std::string& name) override;
    void reportButtonTap(const std::string& buttonIdentifier) override;

private:
    std::int64_t nowMilliseconds() const { return wallClock_().millisecondsSince1970(); }

    std::shared_ptr<EventStreaming> eventStream_;
    WallClock wallClock_;
};

}  // namespace tvm
