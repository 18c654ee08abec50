#pragma once

#include "PrivateSide/Core/Detectors/GestureEvent.hpp"
#include "platform/combine/Publisher.hpp"

namespace tvm {

/// Publishes every quadruple tap as a rage-tap signal.
class RageTapSignalListener {
public:
    virtual ~RageTapSignalListener() = default;
    virtual void start(const combine::AnyPublisher<GestureEvent>& gestures) = 0;
};

}  // namespace tvm
