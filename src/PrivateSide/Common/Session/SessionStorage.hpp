#pragma once

#include <functional>
#include <string>

#include "PrivateSide/Common/Properties/AutomaticProperties.hpp"

namespace tvm {

/// What the framework keeps in memory only, for the life of the process: the automatic properties
/// detected at start and one sampling roll per intercept for the current foreground period.
class SessionStorage {
public:
    virtual ~SessionStorage() = default;

    /// Replaces the whole snapshot (never merged with the previous one).
    virtual void setAutomaticPropertiesSnapshot(AutomaticPropertiesSnapshot snapshot) = 0;
    /// A copy of the snapshot; empty until one was set.
    virtual AutomaticPropertiesSnapshot automaticPropertiesSnapshot() const = 0;

    /// The roll remembered under `key`, or, when there is none, `generate()` stored under `key` and
    /// answered. `generate` runs under the storage's lock, so concurrent callers with one key get one
    /// roll and it is called at most once per key between two `clearSamplingRolls()`; it must not call
    /// back into the session storage.
    virtual double samplingRoll(const std::string& key, const std::function<double()>& generate) = 0;
    /// Forgets every roll, so that the next foreground period draws again.
    virtual void clearSamplingRolls() = 0;
};

}  // namespace tvm
