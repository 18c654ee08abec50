#pragma once

#include <memory>

#include "PrivateSide/Core/Detectors/GestureEvent.hpp"
#include "platform/combine/Publisher.hpp"

namespace tvm {

class ViewAnalyzer;

/// Publishes a dead-tap signal for each single tap after which the window did not change.
class DeadTapSignalListener {
public:
    virtual ~DeadTapSignalListener() = default;
    virtual void start(const combine::AnyPublisher<GestureEvent>& gestures,
                       std::shared_ptr<ViewAnalyzer> viewAnalyzer) = 0;
};

}  // namespace tvm
