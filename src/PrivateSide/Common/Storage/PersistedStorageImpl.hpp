#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Storage/StoredProperty.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace tvm {

/// A key refused exactly as written, letter case included (the store tells Plan from plan): the whole
/// key, or, as a prefix, every key that begins with it.
struct ReservedKeyPattern {
    enum class Match { whole, prefix };
    std::string text;
    Match match = Match::whole;

    bool matches(std::string_view key) const noexcept {
        return match == Match::whole ? key == text : key.starts_with(text);
    }
};

/// Records under `prefix + "." + key` in one user-defaults store. Holds no lock of its own: every
/// operation is one read, write or removal of one entry, which the store makes thread-safe.
class PersistedStorageImpl final : public PersistedStorage {
public:
    static constexpr std::string_view customPrefix = "com.tovenmark.tvmsdk";
    static constexpr std::string_view internalPrefix = "com.tovenmark.tvmsdk.internal";

    /// `rejectedKeys` are refused ignoring letter case; `reservedPatterns` exactly as written.
    PersistedStorageImpl(std::string prefix, std::shared_ptr<foundation::UserDefaults> userDefaults,
                         std::set<std::string> rejectedKeys,
                         std::vector<ReservedKeyPattern> reservedPatterns = {});

    /// The host's custom properties, on the standard user defaults; created on first use, never destroyed.
    static std::shared_ptr<PersistedStorageImpl> custom();
    /// The framework's own records (language, display stamps), on the standard user defaults.
    static std::shared_ptr<PersistedStorageImpl> internal();

    /// The names a custom property may not take, in any letter case: the six automatic properties and
    /// the language.
    static const std::set<std::string>& reservedPropertyKeys();

    /// Custom keys that would name the same entry as one of the framework's own records: the internal
    /// prefix is the custom prefix plus ".internal", so the custom key "internal.T_Language" is stored
    /// exactly where the saved language is. Only the framework's own record names are refused; other
    /// custom keys beginning with "internal." stay usable, as hosts may hold such properties already.
    static std::vector<ReservedKeyPattern> internalRecordAliases();

    std::expected<void, PersistedStorageError> setString(const std::string& value,
                                                         const std::string& key) override;
    std::expected<void, PersistedStorageError> setBool(bool value, const std::string& key) override;
    std::expected<void, PersistedStorageError> setNumber(double value, const std::string& key) override;
    std::expected<void, PersistedStorageError> setDate(foundation::Date value,
                                                       const std::string& key) override;

    std::expected<std::optional<std::string>, PersistedStorageError> getString(
        const std::string& key) const override;
    std::expected<std::optional<bool>, PersistedStorageError> getBool(const std::string& key) const override;
    std::expected<std::optional<double>, PersistedStorageError> getNumber(
        const std::string& key) const override;
    std::expected<std::optional<foundation::Date>, PersistedStorageError> getDate(
        const std::string& key) const override;

    std::expected<void, PersistedStorageError> remove(const std::string& key) override;
    std::expected<void, PersistedStorageError> validateKey(const std::string& key) const override;

    const std::string& prefix() const noexcept { return prefix_; }
    /// The user-defaults key of `key`: prefix + "." + key.
    std::string storedKey(std::string_view key) const;

private:
    template <StoredValue T>
    std::expected<void, PersistedStorageError> set(const T& value, const std::string& key);
    template <StoredValue T>
    std::expected<std::optional<T>, PersistedStorageError> get(const std::string& key) const;

    std::string prefix_;
    std::shared_ptr<foundation::UserDefaults> userDefaults_;
    std::vector<std::string> rejectedKeys_;  // walked on every call: a flat list, not the set's tree
    std::vector<ReservedKeyPattern> reservedPatterns_;
    bool rejectedKeysAscii_ = true;  // every rejected key is ASCII: ASCII keys skip the Unicode comparison
};

}  // namespace tvm
