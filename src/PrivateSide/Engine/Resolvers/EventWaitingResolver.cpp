#include "PrivateSide/Engine/Resolvers/EventWaitingResolver.hpp"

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

concurrency::Task<ResolverResult> EventWaitingResolver::resolve() {
    if (condition_.op != Operator::EQ && condition_.op != Operator::NE)
        co_return ResolverResult::invalid(ResolverError::unsupportedOperator(condition_.op));
    const std::string* operand = condition_.operand.asString();
    if (operand == nullptr)
        co_return ResolverResult::invalid(ResolverError::unsupportedOperandType(condition_.operand));

    // Runs under the stream's lock for every event: it reads only its own copies.
    auto matches = [observe = observe_, expected = *operand,
                    equal = condition_.op == Operator::EQ](const Event& event) {
        const std::string* observed = observe(event);
        return observed != nullptr && foundation::canonicallyEquals(*observed, expected) == equal;
    };
    auto publisher = eventStream_->eventSubject();
    const bool matched = co_await combine::firstMatch(std::move(publisher), std::move(matches));
    if (matched) co_return ResolverResult::success({});
    co_return ResolverResult::failure(ResolverFailure::notFound(cancelledMessage_), true);
}

}  // namespace tvm
