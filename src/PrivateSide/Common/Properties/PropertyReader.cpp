/*
 * Resolves a property name to a value. It first looks at the built-in names (the language key and
 * the automatic properties, both matched ignoring case) and only then at the persisted custom
 * storage. `builtInText` decides which source answers. `string` and `value` log a failed custom
 * read through `loggedRead` and turn it into none, and `value` formats numbers, flags and dates as
 * text by the requested type. `number`, `boolean` and `date` skip the built-ins and hand back the
 * storage's result, error included, without logging.
 */
#include "PrivateSide/Common/Properties/PropertyReader.hpp"

#include <utility>

#include "PrivateSide/Common/DateTexts/DateFormatters.hpp"
#include "PrivateSide/Common/DateTexts/NumberText.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Properties/AutomaticProperties.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

PropertyReader::PropertyReader(std::shared_ptr<PersistedStorage> persistedStorage,
                               std::shared_ptr<SessionStorage> sessionStorage,
                               CurrentLanguage currentLanguage, std::shared_ptr<TovenmarkLogProtocol> logger)
    : persistedStorage_(std::move(persistedStorage)),
      sessionStorage_(std::move(sessionStorage)),
      currentLanguage_(std::move(currentLanguage)),
      logger_(std::move(logger)) {}

std::optional<std::optional<std::string>> PropertyReader::builtInText(const std::string& key) const {
    if (foundation::equalsIgnoringCase(key, languageKey)) {
        // The language always answers a text, even an empty one, so the custom storage is never
        // consulted for this name.
        return std::optional<std::string>(currentLanguage_());
    }
    if (const auto property = automaticPropertiesFromCaseInsensitiveName(key)) {
        // A copy taken under the session's lock: no lock of ours is held while we look in it.
        const AutomaticPropertiesSnapshot snapshot = sessionStorage_->automaticPropertiesSnapshot();
        const auto found = snapshot.find(*property);
        // An automatic property absent from the snapshot still counts as ours: the caller gets
        // none and does not fall through to a custom key spelled the same.
        if (found == snapshot.end()) return std::optional<std::string>();
        return std::optional<std::string>(found->second);
    }
    return std::nullopt;
}

template <typename T>
std::optional<T> PropertyReader::loggedRead(
    const std::expected<std::optional<T>, PersistedStorageError>& read, const std::string& key) const {
    // The failure is logged under "get" with the key and then becomes none, so these callers see a
    // failed read the same way as an absent one.
    if (!read) {
        logStorageError(read.error(), key, StorageOperation::get, *logger_);
        return std::nullopt;
    }
    return *read;
}

std::optional<std::string> PropertyReader::string(const std::string& key) const {
    // A built-in name wins over any custom property stored under the same key.
    if (auto builtIn = builtInText(key)) return std::move(*builtIn);
    return loggedRead(persistedStorage_->getString(key), key);
}

std::optional<std::string> PropertyReader::value(const std::string& key,
                                                 EmbeddedDataValueType valueType) const {
    if (auto builtIn = builtInText(key)) return std::move(*builtIn);
    switch (valueType) {
        case EmbeddedDataValueType::string:
            return loggedRead(persistedStorage_->getString(key), key);
        // The stored number is formatted by `numberText`; a missing number or a failed read
        // answers none before any formatting.
        case EmbeddedDataValueType::doubleValue: {
            const auto number = loggedRead(persistedStorage_->getNumber(key), key);
            if (!number) return std::nullopt;
            return numberText(*number);
        }
        case EmbeddedDataValueType::boolean: {
            const auto flag = loggedRead(persistedStorage_->getBool(key), key);
            if (!flag) return std::nullopt;
            // Flags become the literal texts "true" and "false".
            return std::string(*flag ? "true" : "false");
        }
        case EmbeddedDataValueType::dateTime: {
            const auto stored = loggedRead(persistedStorage_->getDate(key), key);
            if (!stored) return std::nullopt;
            // Dates are written through the shared local date-time formatter, so the text is in
            // the device's time zone.
            return localDateTimeFormatter().string(*stored);
        }
    }
    // Reached only when `valueType` holds none of the listed enumerators, for example a value cast
    // into the type.
    return std::nullopt;
}

// No built-in lookup and no logging: the storage's error goes back to the caller as it is.
std::expected<std::optional<double>, PersistedStorageError> PropertyReader::number(
    const std::string& key) const {
    return persistedStorage_->getNumber(key);
}

std::expected<std::optional<bool>, PersistedStorageError> PropertyReader::boolean(
    const std::string& key) const {
    return persistedStorage_->getBool(key);
}

std::expected<std::optional<foundation::Date>, PersistedStorageError> PropertyReader::date(
    const std::string& key) const {
    return persistedStorage_->getDate(key);
}

}  // namespace tvm
