#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataItem.hpp"
#include "PrivateSide/Engine/Model/Node.hpp"

namespace tvm {

/// A decision graph: nodes by id, entered at "INIT". Built once and never changed; copies share the
/// nodes, so every evaluation cycle reads the same graph without copying it.
class EvaluationLogic {
public:
    using Nodes = std::unordered_map<NodeId, Node>;

    static constexpr std::string_view initialNodeId = "INIT";

    EvaluationLogic() : nodes_(std::make_shared<const Nodes>()) {}
    explicit EvaluationLogic(Nodes nodes) : nodes_(std::make_shared<const Nodes>(std::move(nodes))) {}

    const Nodes& nodes() const noexcept { return *nodes_; }
    /// The node stored under `id`, or null.
    const Node* node(const NodeId& id) const {
        const auto found = nodes_->find(id);
        return found == nodes_->end() ? nullptr : &found->second;
    }

private:
    std::shared_ptr<const Nodes> nodes_;
};

/// The engine's form of one intercept definition.
struct Intercept {
    std::string projectId;
    std::string interceptId;
    EvaluationLogic evaluationLogic;
    std::vector<ActionNode> actions;  // for prefetching only (ids empty); never evaluated
    std::vector<EmbeddedDataItem> embeddedData;
};

}  // namespace tvm
