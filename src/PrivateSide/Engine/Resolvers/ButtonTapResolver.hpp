#pragma once

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Engine/Resolvers/EventWaitingResolver.hpp"

namespace tvm {

/// Waits for a button tap whose identifier matches the condition's text operand.
class ButtonTapResolver final : public EventWaitingResolver {
public:
    explicit ButtonTapResolver(ConditionDetail condition, std::shared_ptr<EventStreaming> eventStream)
        : EventWaitingResolver(std::move(condition), std::move(eventStream), &observe,
                               "ButtonTapResolver cancelled") {}

private:
    static const std::string* observe(const Event& event) {
        const auto* tap = std::get_if<ButtonTapEvent>(&event);
        return tap != nullptr ? &tap->buttonIdentifier : nullptr;
    }
};

}  // namespace tvm
