#pragma once

#include "PrivateSide/Common/Events/Event.hpp"

namespace tvm {

/// The typed key of one event kind, by which a subscriber asks the event stream for the events of that
/// kind only: `stream.events(EventKey<ButtonTapEvent>{})`.
template <EventKind T>
struct EventKey {
    using eventType = T;
};

}  // namespace tvm
