#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"

#include <utility>

namespace tvm {

void SessionStorageImpl::setAutomaticPropertiesSnapshot(AutomaticPropertiesSnapshot snapshot) {
    automaticPropertiesSnapshot_.set(std::move(snapshot));
}

AutomaticPropertiesSnapshot SessionStorageImpl::automaticPropertiesSnapshot() const {
    return automaticPropertiesSnapshot_.get();
}

double SessionStorageImpl::samplingRoll(const std::string& key, const std::function<double()>& generate) {
    // The draw happens under the lock on purpose: parallel branches of one evaluation, and evaluations
    // racing on one intercept, must all see the same roll.
    return samplingRolls_.withLock([&](std::unordered_map<std::string, double>& rolls) {
        if (const auto found = rolls.find(key); found != rolls.end()) return found->second;
        const double roll = generate();
        rolls.emplace(key, roll);
        return roll;
    });
}

void SessionStorageImpl::clearSamplingRolls() {
    // Swap the table out so the memory is released outside the lock.
    std::unordered_map<std::string, double> forgotten;
    samplingRolls_.withLock([&](std::unordered_map<std::string, double>& rolls) { rolls.swap(forgotten); });
}

}  // namespace tvm
