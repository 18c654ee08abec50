#pragma once

#include "PrivateSide/Core/Detectors/GestureEvent.hpp"
#include "platform/combine/Publisher.hpp"

namespace tvm {

/// Publishes every single tap as a tap interaction.
class TapInteractionListener {
public:
    virtual ~TapInteractionListener() = default;
    virtual void start(const combine::AnyPublisher<GestureEvent>& gestures) = 0;
};

}  // namespace tvm
