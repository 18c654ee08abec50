#pragma once

#include <expected>
#include <optional>
#include <string>

#include "PrivateSide/Common/Storage/PersistedStorageError.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {

/// Typed values kept under string keys in the host's user defaults, so they survive restarts. Every
/// operation checks its key first; an absent record is no error (getters answer no value). Safe to call
/// from any thread. Failures are for the caller to log with `logStorageError`.
class PersistedStorage {
public:
    virtual ~PersistedStorage() = default;

    virtual std::expected<void, PersistedStorageError> setString(const std::string& value,
                                                                 const std::string& key) = 0;
    virtual std::expected<void, PersistedStorageError> setBool(bool value, const std::string& key) = 0;
    virtual std::expected<void, PersistedStorageError> setNumber(double value, const std::string& key) = 0;
    virtual std::expected<void, PersistedStorageError> setDate(foundation::Date value,
                                                               const std::string& key) = 0;

    virtual std::expected<std::optional<std::string>, PersistedStorageError> getString(
        const std::string& key) const = 0;
    virtual std::expected<std::optional<bool>, PersistedStorageError> getBool(
        const std::string& key) const = 0;
    virtual std::expected<std::optional<double>, PersistedStorageError> getNumber(
        const std::string& key) const = 0;
    virtual std::expected<std::optional<foundation::Date>, PersistedStorageError> getDate(
        const std::string& key) const = 0;

    /// Removes the record; removing an absent one succeeds.
    virtual std::expected<void, PersistedStorageError> remove(const std::string& key) = 0;

    /// `emptyKey` or `reservedKey`, or nothing when the key may be used.
    virtual std::expected<void, PersistedStorageError> validateKey(const std::string& key) const = 0;
};

}  // namespace tvm
