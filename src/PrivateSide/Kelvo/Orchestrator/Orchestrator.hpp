#pragma once

#include <memory>
#include <utility>

#include "PrivateSide/Kelvo/Orchestrator/SessionStateHolder.hpp"

namespace tvm {

/// What would drive a recording. Only the session state that the record guard reads exists: the
/// recorder, its session manager and its uploads are not part of the framework, and nothing creates an
/// orchestrator outside tests.
class Orchestrator {
public:
    explicit Orchestrator(std::shared_ptr<SessionStateHolder> sessionStateHolder)
        : sessionStateHolder_(std::move(sessionStateHolder)) {}

    const std::shared_ptr<SessionStateHolder>& sessionStateHolder() const { return sessionStateHolder_; }

private:
    std::shared_ptr<SessionStateHolder> sessionStateHolder_;
};

}  // namespace tvm
