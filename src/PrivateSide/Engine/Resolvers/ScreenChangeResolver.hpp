#pragma once

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Engine/Resolvers/EventWaitingResolver.hpp"

namespace tvm {

/// Waits for a screen appearance whose innermost screen (the last of the hierarchy) matches the
/// condition's text operand. Disappearances and empty hierarchies never match, with either operator.
class ScreenChangeResolver final : public EventWaitingResolver {
public:
    explicit ScreenChangeResolver(ConditionDetail condition, std::shared_ptr<EventStreaming> eventStream)
        : EventWaitingResolver(std::move(condition), std::move(eventStream), &observe,
                               "ScreenChangeResolver cancelled") {}

private:
    static const std::string* observe(const Event& event) {
        const auto* change = std::get_if<ScreenChangeEvent>(&event);
        if (change == nullptr || change->changeType != ScreenChangeType::appear ||
            change->screenHierarchy.empty())
            return nullptr;
        return &change->screenHierarchy.back().screenName;
    }
};

}  // namespace tvm
