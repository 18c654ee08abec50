#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Engine/Model/Condition.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"

namespace tvm {

/// Waits on the event stream for the first event of one kind whose observed text matches the
/// condition (EQ: canonically equal, NE: different; case-sensitive). Only EQ and NE with a text operand
/// are accepted. The subscription starts with the wait, so earlier events are not seen; it ends on the
/// match or when the waiting task is cancelled, which answers a not-found failure asking for a restart.
/// The matching runs on the publishing thread under the stream's lock; the waiting task is resumed by
/// posting onto its own executor, never inline there.
class EventWaitingResolver : public Resolver {
public:
    /// The text an event offers for matching, or null when it is not of the kind or cannot match.
    using Observe = const std::string* (*)(const Event& event);

    concurrency::Task<ResolverResult> resolve() final;

    const ConditionDetail& condition() const noexcept { return condition_; }

protected:
    EventWaitingResolver(ConditionDetail condition, std::shared_ptr<EventStreaming> eventStream,
                         Observe observe, std::string cancelledMessage);

private:
    // The refusal and the subscription need no waiting: plain code, outside the frame that lives while
    // the resolver waits.
    std::optional<ResolverError> refusal() const;
    /// The wait for the first matching event; only after `refusal()` found nothing.
    concurrency::Task<bool> firstMatchingEvent() const;

    ConditionDetail condition_;
    std::shared_ptr<EventStreaming> eventStream_;
    Observe observe_;
    std::string cancelledMessage_;
};

}  // namespace tvm
