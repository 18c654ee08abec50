/*
 * Shows an action through a bound display operation and turns the feature's answer into a resolver
 * result. resolve starts the display, awaits it once and maps each of the three display outcomes
 * to exactly one result.
 */
#include "PrivateSide/Engine/Resolvers/ActionResolver.hpp"

#include <utility>

#include "PrivateSide/Common/Overloaded.hpp"

namespace tvm {

ActionResolver::ActionResolver(Display display) : display_(std::move(display)) {}

concurrency::Task<ResolverResult> ActionResolver::resolve() {
    // The display task is created first and then moved into the await.
    auto shown = display_();
    auto displayed = co_await std::move(shown);
    // Success carries no successor ids, which ends the branch; a blocked display passes true to
    // ask for a restart.
    co_return std::visit(Overloaded{
                             [](DisplaySuccess&) { return ResolverResult::success({}); },
                             [](DisplayFailure& failure) {
                                 return ResolverResult::failure(
                                     ResolverFailure::displayBlocked(std::move(failure.reason)), true);
                             },
                             [](DisplayInvalid& invalid) {
                                 return ResolverResult::invalid(
                                     ResolverError::definitionUnavailable(std::move(invalid.reason)));
                             },
                         },
                         displayed);
}

}  // namespace tvm
