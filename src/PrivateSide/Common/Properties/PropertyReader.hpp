#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/ActionModel/EmbeddedDataItem.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Session/SessionStorage.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageError.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {

/// Where a property name becomes a value. Text reads answer the language ("T_Language") and the
/// automatic properties by name in any letter case, and custom properties by their exact key; typed
/// reads answer custom properties only. Safe from any thread.
class PropertyReading {
public:
    virtual ~PropertyReading() = default;

    /// The property's text, or none; a failed custom read is logged ("get") and answers none.
    virtual std::optional<std::string> string(const std::string& key) const = 0;
    /// The property's text with custom properties read as `valueType` (numbers as "42.0", truth values
    /// as "true"/"false", dates as local "yyyy-MM-ddTHH:mm:ss"); the language and the automatic
    /// properties ignore `valueType`. A failed custom read is logged ("get") and answers none.
    virtual std::optional<std::string> value(const std::string& key,
                                             EmbeddedDataValueType valueType) const = 0;

    /// The custom "NUMBER" property; the storage's error is the caller's to log.
    virtual std::expected<std::optional<double>, PersistedStorageError> number(
        const std::string& key) const = 0;
    /// The custom "BOOL" property; the storage's error is the caller's to log.
    virtual std::expected<std::optional<bool>, PersistedStorageError> boolean(
        const std::string& key) const = 0;
    /// The custom "DATE" property; the storage's error is the caller's to log.
    virtual std::expected<std::optional<foundation::Date>, PersistedStorageError> date(
        const std::string& key) const = 0;
};

/// Reads through the custom persisted storage, the session snapshot and the current language. Holds no
/// state and no lock of its own.
class PropertyReader final : public PropertyReading {
public:
    /// The survey language code to answer for "T_Language" now; called on every such read, from any
    /// thread (the language provider's `currentLanguage`).
    using CurrentLanguage = std::function<std::string()>;

    /// The property name that answers the current language, matched ignoring letter case.
    static constexpr std::string_view languageKey = "T_Language";

    /// `persistedStorage` is the custom storage; `logger` receives the failed text reads.
    PropertyReader(std::shared_ptr<PersistedStorage> persistedStorage,
                   std::shared_ptr<SessionStorage> sessionStorage, CurrentLanguage currentLanguage,
                   std::shared_ptr<TovenmarkLogProtocol> logger);

    std::optional<std::string> string(const std::string& key) const override;
    std::optional<std::string> value(const std::string& key, EmbeddedDataValueType valueType) const override;

    std::expected<std::optional<double>, PersistedStorageError> number(const std::string& key) const override;
    std::expected<std::optional<bool>, PersistedStorageError> boolean(const std::string& key) const override;
    std::expected<std::optional<foundation::Date>, PersistedStorageError> date(
        const std::string& key) const override;

private:
    // The language or automatic property the key names; none when the key is a custom one. The outer
    // optional tells "not one of ours" from "ours, but no text".
    std::optional<std::optional<std::string>> builtInText(const std::string& key) const;
    // A failed read's error logged once, for the text callers who only want a value or none.
    template <typename T>
    std::optional<T> loggedRead(const std::expected<std::optional<T>, PersistedStorageError>& read,
                                const std::string& key) const;

    std::shared_ptr<PersistedStorage> persistedStorage_;
    std::shared_ptr<SessionStorage> sessionStorage_;
    CurrentLanguage currentLanguage_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
