#pragma once

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Engine/Resolvers/EventWaitingResolver.hpp"

namespace tvm {

/// Waits for a custom event whose reported name (its value) matches the condition's text operand.
class CustomEventResolver final : public EventWaitingResolver {
public:
    explicit CustomEventResolver(ConditionDetail condition, std::shared_ptr<EventStreaming> eventStream)
        : EventWaitingResolver(std::move(condition), std::move(eventStream), &observe,
                               "CustomEventResolver cancelled") {}

private:
    static const std::string* observe(const Event& event) {
        const auto* custom = std::get_if<CustomEvent>(&event);
        return custom != nullptr ? &custom->value : nullptr;
    }
};

}  // namespace tvm
