#pragma once

#include <mutex>
#include <utility>

#include "PrivateSide/Kelvo/Model/SessionState.hpp"

namespace tvm {

/// The state of the replay session, read and written only under its lock.
class SessionStateHolder {
public:
    explicit SessionStateHolder(SessionState state) : state_(std::move(state)) {}

    SessionState state() const {
        std::lock_guard lock(mutex_);
        return state_;
    }
    void setState(SessionState state) {
        std::lock_guard lock(mutex_);
        state_ = std::move(state);
    }

private:
    mutable std::mutex mutex_;
    SessionState state_;
};

}  // namespace tvm
