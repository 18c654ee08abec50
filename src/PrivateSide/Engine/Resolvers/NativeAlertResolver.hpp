#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/VoCFeature.hpp"
#include "PrivateSide/Engine/Model/Node.hpp"
#include "PrivateSide/Engine/Resolvers/Resolver.hpp"

namespace tvm {

/// Shows a native-alert node's alert and answers the nodes its tapped button maps to: none (a terminal
/// success) for a dismissal or an unmapped button; a blocked display, asking for a restart, when
/// nothing was shown.
class NativeAlertResolver final : public Resolver {
public:
    NativeAlertResolver(NativeAlertConfigBuilder configBuilder,
                        std::map<std::string, std::vector<NodeId>> interactionToNodeMapping,
                        std::shared_ptr<VoCFeature> vocFeature, std::string interceptId, std::string nodeId);

    concurrency::Task<ResolverResult> resolve() override;

private:
    NativeAlertConfigBuilder configBuilder_;
    std::map<std::string, std::vector<NodeId>> interactionToNodeMapping_;
    std::shared_ptr<VoCFeature> vocFeature_;
    std::string interceptId_;
    std::string nodeId_;
};

}  // namespace tvm
