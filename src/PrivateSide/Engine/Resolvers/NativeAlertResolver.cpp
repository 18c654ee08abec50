/*
 * Awaits the alert display through vocFeature_ and turns its answer into a result. A display error
 * becomes a displayBlocked failure that asks for a restart. A button click is looked up in
 * interactionToNodeMapping_ by its button id. Any other answer succeeds with no next nodes.
 */
#include "PrivateSide/Engine/Resolvers/NativeAlertResolver.hpp"

#include <utility>

namespace tvm {

NativeAlertResolver::NativeAlertResolver(NativeAlertConfigBuilder configBuilder,
                                         std::map<std::string, std::vector<NodeId>> interactionToNodeMapping,
                                         std::shared_ptr<VoCFeature> vocFeature, std::string interceptId,
                                         std::string nodeId)
    : configBuilder_(std::move(configBuilder)),
      interactionToNodeMapping_(std::move(interactionToNodeMapping)),
      vocFeature_(std::move(vocFeature)),
      interceptId_(std::move(interceptId)),
      nodeId_(std::move(nodeId)) {}

concurrency::Task<ResolverResult> NativeAlertResolver::resolve() {
    auto answer = co_await vocFeature_->displayNativeAlert(configBuilder_, interceptId_, nodeId_);
    if (!answer)
        co_return ResolverResult::failure(ResolverFailure::displayBlocked(std::move(answer.error())), true);
    if (const auto* clicked = std::get_if<NativeAlertButtonClicked>(&*answer)) {
        const auto mapped = interactionToNodeMapping_.find(clicked->buttonId);
        // An unmapped button id falls through to the same empty success as an answer that is not a
        // click.
        if (mapped != interactionToNodeMapping_.end()) co_return ResolverResult::success(mapped->second);
    }
    co_return ResolverResult::success({});
}

}  // namespace tvm
