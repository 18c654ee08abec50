#pragma once

#include <string>
#include <unordered_map>

#include "PrivateSide/Common/Session/SessionStorage.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace tvm {

/// The one session storage of the process, made by the composition root. Snapshot and rolls sit
/// behind separate locks and no operation takes both.
///
/// The rolls hold one entry per intercept id of the running project and are emptied on every move to
/// the background, so their size is that of the project's intercept list, which the framework holds
/// in memory anyway; they need no bound of their own.
class SessionStorageImpl final : public SessionStorage {
public:
    SessionStorageImpl() = default;

    void setAutomaticPropertiesSnapshot(AutomaticPropertiesSnapshot snapshot) override;
    AutomaticPropertiesSnapshot automaticPropertiesSnapshot() const override;

    double samplingRoll(const std::string& key, const std::function<double()>& generate) override;
    void clearSamplingRolls() override;

private:
    concurrency::CriticalSection<AutomaticPropertiesSnapshot> automaticPropertiesSnapshot_;
    concurrency::CriticalSection<std::unordered_map<std::string, double>> samplingRolls_;
};

}  // namespace tvm
