/*
 * Holds the shared wait of event-driven resolvers. resolve() checks refusal() first, so an
 * operator other than EQ or NE, or a non-text operand, answers invalid without ever subscribing.
 * Otherwise it awaits firstMatchingEvent(), which hands the stream a predicate built from the
 * observe function, the operand text and the operator. A true answer is a success with no next
 * nodes; a false one becomes a not-found failure carrying cancelledMessage_ and asking for a
 * restart.
 */
#include "PrivateSide/Engine/Resolvers/EventWaitingResolver.hpp"

#include <optional>
#include <utility>

#include "platform/combine/FirstValue.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

EventWaitingResolver::EventWaitingResolver(ConditionDetail condition,
                                           std::shared_ptr<EventStreaming> eventStream, Observe observe,
                                           std::string cancelledMessage)
    : condition_(std::move(condition)),
      eventStream_(std::move(eventStream)),
      observe_(observe),
      cancelledMessage_(std::move(cancelledMessage)) {}

std::optional<ResolverError> EventWaitingResolver::refusal() const {
    if (condition_.op != Operator::EQ && condition_.op != Operator::NE)
        return ResolverError::unsupportedOperator(condition_.op);
    if (condition_.operand.asString() == nullptr)
        return ResolverError::unsupportedOperandType(condition_.operand);
    return std::nullopt;
}

concurrency::Task<bool> EventWaitingResolver::firstMatchingEvent() const {
    // Runs under the stream's lock for every event: it reads only its own copies.
    auto matches = [observe = observe_, expected = *condition_.operand.asString(),
                    equal = condition_.op == Operator::EQ](const Event& event) {
        const std::string* observed = observe(event);
        // Comparing with `equal` serves both operators: EQ needs canonically equal text and NE
        // needs different text. A null observation fails under either operator.
        return observed != nullptr && foundation::canonicallyEquals(*observed, expected) == equal;
    };
    return combine::firstMatch(eventStream_->eventSubject(), std::move(matches));
}

concurrency::Task<ResolverResult> EventWaitingResolver::resolve() {
    if (auto error = refusal()) co_return ResolverResult::invalid(std::move(*error));
    const bool matched = co_await firstMatchingEvent();
    if (matched) co_return ResolverResult::success({});
    co_return ResolverResult::failure(ResolverFailure::notFound(cancelledMessage_), true);
}

}  // namespace tvm
