#include "PrivateSide/Engine/Model/Condition.hpp"

namespace tvm {

Condition::~Condition() {
    auto* own = std::get_if<std::shared_ptr<Compound>>(&value_);
    if (own == nullptr || !*own) return;
    // Take the tree apart level by level: every compound is released only after its children's compounds
    // have been moved out, so releasing it never recurses more than one level.
    std::vector<std::shared_ptr<Compound>> pending;
    pending.push_back(std::move(*own));
    while (!pending.empty()) {
        std::shared_ptr<Compound> node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() != 1) continue;  // still shared: dropping our share is enough
        for (Condition& child : node->children) {
            auto* inner = std::get_if<std::shared_ptr<Compound>>(&child.value_);
            if (inner != nullptr && *inner) pending.push_back(std::move(*inner));
        }
    }
}

}  // namespace tvm
