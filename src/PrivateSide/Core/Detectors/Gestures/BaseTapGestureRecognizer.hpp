#pragma once

#include "PrivateSide/Common/Time/Clock.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>

#include "PrivateSide/Core/Detectors/GestureEvent.hpp"
#include "platform/combine/PassthroughSubject.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"

namespace tvm {

/// A tap recognizer that reports each recognized tap sequence as a `GestureEvent` on `gestureSubject`,
/// with the location in its view and the time of recognition. It neither cancels nor delays touches, so
/// the application's views receive every touch as if it were not there. Hold it by `std::shared_ptr`
/// (the platform sends its action to it through a shared reference). Main thread only.
class BaseTapGestureRecognizer : public uikit::UITapGestureRecognizer {
public:
    /// The action message the recognizer sends to itself.
    static constexpr const char* actionSelector = "action:";

    /// Dates each recognized tap.
    using NowProvider = WallClock;

    static const objc::Class& classObject();

    /// Every recognized tap sequence, on the main thread.
    combine::PassthroughSubject<GestureEvent> gestureSubject;

    /// Run by the action: sends the event for the tap just recognized.
    void handleRecognizedTap();

protected:
    BaseTapGestureRecognizer(const objc::Class& objcClass, std::size_t numberOfTaps, NowProvider now);

    virtual GestureEvent createGestureEvent(const TouchData& touchData) const = 0;

private:
    NowProvider now_;
};

}  // namespace tvm
