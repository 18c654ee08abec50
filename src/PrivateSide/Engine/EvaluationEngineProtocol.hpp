#pragma once

#include "PrivateSide/Engine/Model/Outcomes.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// One evaluation of one intercept's graph.
class EvaluationEngineProtocol {
public:
    virtual ~EvaluationEngineProtocol() = default;

    /// Walks the graph once and folds the node outcomes into one result. Never throws; cancelling the
    /// awaiting task ends every waiting branch, and the answer comes only after every branch has ended.
    virtual concurrency::Task<EvaluationResult> evaluate() = 0;
};

}  // namespace tvm
