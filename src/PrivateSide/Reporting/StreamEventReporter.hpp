#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Events/ButtonTapEvent.hpp"
#include "PrivateSide/Common/Events/EventKey.hpp"
#include "PrivateSide/Common/Events/ScreenChangeEvent.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/ReportingEvent.hpp"
#include "platform/combine/AnyCancellable.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

class StreamEventReporting {
public:
    virtual ~StreamEventReporting() = default;
    /// Subscribes once for the life of the process; later calls only log that it already has.
    virtual void start() = 0;
};

/// Reports every event of one kind that the stream delivers, transformed into an interaction event (or
/// into nothing). The transform and the hand-over run on the publishing thread under the stream's lock;
/// the hand-over returns at once.
template <EventKind T>
class StreamEventReporter final : public StreamEventReporting,
                                  public std::enable_shared_from_this<StreamEventReporter<T>> {
public:
    using Transform = std::function<std::optional<ReportingEvent>(const T&)>;

    StreamEventReporter(std::string name, Transform transform,
                        std::shared_ptr<BrevolaEventReporter> eventReporter,
                        std::shared_ptr<EventStreaming> eventStream,
                        std::shared_ptr<TovenmarkLogProtocol> logger)
        : name_(std::move(name)),
          transform_(std::move(transform)),
          eventReporter_(std::move(eventReporter)),
          eventStream_(std::move(eventStream)),
          logger_(std::move(logger)) {}

    void start() override {
        cancellable_.withLock([this](std::optional<combine::AnyCancellable>& slot) {
            if (slot) {
                logger_->logInfo(LogTag::reporting, name_ + " already started");
                return;
            }
            std::weak_ptr<StreamEventReporter> weak = this->weak_from_this();
            auto transform = transform_;
            auto receive = [weak, transform](const T& event) {
                auto reportingEvent = transform(event);
                if (!reportingEvent) return;
                if (auto self = weak.lock()) self->eventReporter_->report(*reportingEvent);
            };
            slot.emplace(eventStream_->events(EventKey<T>{}).sink(std::move(receive)));
        });
    }

    const std::string& name() const noexcept { return name_; }
    bool isStarted() const {
        return cancellable_.withLock([](const auto& slot) { return slot.has_value(); });
    }

private:
    std::string name_;
    Transform transform_;
    std::shared_ptr<BrevolaEventReporter> eventReporter_;
    std::shared_ptr<EventStreaming> eventStream_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
    concurrency::CriticalSection<std::optional<combine::AnyCancellable>> cancellable_;
};

/// A displayed screen hierarchy as a "display" report; none for a disappearance or (after an error line)
/// for an empty hierarchy. Stamped with the time of the transform.
std::function<std::optional<ReportingEvent>(const ScreenChangeEvent&)> makeScreenChangeReportingEvent(
    std::shared_ptr<TovenmarkLogProtocol> logger, WallClock wallClock);

/// A tapped button as an "engage" report, stamped with the time of the transform.
std::function<std::optional<ReportingEvent>(const ButtonTapEvent&)> makeButtonTapReportingEvent(
    WallClock wallClock);

/// The two stream reporters the framework runs.
std::shared_ptr<StreamEventReporter<ScreenChangeEvent>> makeScreenChangeReporter(
    std::shared_ptr<BrevolaEventReporter> eventReporter, std::shared_ptr<EventStreaming> eventStream,
    std::shared_ptr<TovenmarkLogProtocol> logger, WallClock wallClock);
std::shared_ptr<StreamEventReporter<ButtonTapEvent>> makeButtonTapReporter(
    std::shared_ptr<BrevolaEventReporter> eventReporter, std::shared_ptr<EventStreaming> eventStream,
    std::shared_ptr<TovenmarkLogProtocol> logger, WallClock wallClock);

}  // namespace tvm
