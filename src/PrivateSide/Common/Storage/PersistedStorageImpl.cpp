#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "PrivateSide/Common/Properties/AutomaticProperties.hpp"
#include "PrivateSide/Common/Storage/InternalStorageKeys.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

namespace {

// The internal records live below the custom prefix; everything in `internalRecordAliases` hangs on it.
static_assert(PersistedStorageImpl::internalPrefix.starts_with(PersistedStorageImpl::customPrefix) &&
              PersistedStorageImpl::internalPrefix.size() > PersistedStorageImpl::customPrefix.size() &&
              PersistedStorageImpl::internalPrefix[PersistedStorageImpl::customPrefix.size()] == '.');

using foundation::isAscii;

char asciiLowered(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Case-insensitive equality of two ASCII texts: what the full Unicode comparison answers for them.
bool asciiEqualsIgnoringCase(std::string_view lhs, std::string_view rhs) noexcept {
    if (lhs.size() != rhs.size()) return false;
    for (std::size_t i = 0; i < lhs.size(); ++i) {
        if (asciiLowered(lhs[i]) != asciiLowered(rhs[i])) return false;
    }
    return true;
}

/// "prefix.key", as `PersistedStorageImpl::storedKey` makes it, without an allocation when it is short:
/// it is made on every property call on the host's thread.
class StoredKeyText {
public:
    StoredKeyText(std::string_view prefix, std::string_view key) {
        const std::size_t size = prefix.size() + 1 + key.size();
        char* out = inline_.data();
        if (size > inline_.size()) {
            heap_.resize(size);
            out = heap_.data();
        }
        std::memcpy(out, prefix.data(), prefix.size());
        out[prefix.size()] = '.';
        std::memcpy(out + prefix.size() + 1, key.data(), key.size());
        text_ = std::string_view(out, size);
    }
    StoredKeyText(const StoredKeyText&) = delete;
    StoredKeyText& operator=(const StoredKeyText&) = delete;

    std::string_view view() const noexcept { return text_; }

private:
    std::array<char, 96> inline_;
    std::string heap_;
    std::string_view text_;
};

}  // namespace

PersistedStorageImpl::PersistedStorageImpl(std::string prefix,
                                           std::shared_ptr<foundation::UserDefaults> userDefaults,
                                           std::set<std::string> rejectedKeys,
                                           std::vector<ReservedKeyPattern> reservedPatterns)
    : prefix_(std::move(prefix)),
      userDefaults_(std::move(userDefaults)),
      rejectedKeys_(rejectedKeys.begin(), rejectedKeys.end()),
      reservedPatterns_(std::move(reservedPatterns)),
      rejectedKeysAscii_(
          std::ranges::all_of(rejectedKeys_, [](const std::string& key) { return isAscii(key); })) {}

const std::set<std::string>& PersistedStorageImpl::reservedPropertyKeys() {
    // The automatic properties' names, then the language's: the property reader answers those itself.
    static const auto* keys = [] {
        auto* names = new std::set<std::string>();
        for (const AutomaticProperties property : allAutomaticProperties) names->emplace(toRaw(property));
        names->emplace(InternalStorageKeys::language);
        return names;
    }();
    return *keys;
}

std::vector<ReservedKeyPattern> PersistedStorageImpl::internalRecordAliases() {
    // "internal." : what a custom key must start with to reach the internal records.
    const std::string lead = std::string(internalPrefix.substr(customPrefix.size() + 1)) + ".";
    return {
        {lead + std::string(InternalStorageKeys::language), ReservedKeyPattern::Match::whole},
        {lead + std::string(InternalStorageKeys::impressionPrefix), ReservedKeyPattern::Match::prefix},
        {lead + std::string(InternalStorageKeys::surveyTakenPrefix), ReservedKeyPattern::Match::prefix},
    };
}

std::string PersistedStorageImpl::storedKey(std::string_view key) const {
    std::string stored;
    stored.reserve(prefix_.size() + 1 + key.size());
    stored += prefix_;
    stored += '.';
    stored += key;
    return stored;
}

std::expected<void, PersistedStorageError> PersistedStorageImpl::validateKey(const std::string& key) const {
    if (key.empty()) return std::unexpected(PersistedStorageError::emptyKey());
    // Two ASCII texts are equal ignoring case only letter for letter; any other text may fold onto a
    // reserved name (the Kelvin sign onto "k"), so it takes the full Unicode comparison.
    const bool ascii = rejectedKeysAscii_ && isAscii(key);
    for (const std::string& rejected : rejectedKeys_) {
        if (ascii ? asciiEqualsIgnoringCase(key, rejected) : foundation::equalsIgnoringCase(key, rejected)) {
            return std::unexpected(PersistedStorageError::reservedKey(key));
        }
    }
    for (const ReservedKeyPattern& pattern : reservedPatterns_) {
        if (pattern.matches(key)) return std::unexpected(PersistedStorageError::reservedKey(key));
    }
    return {};
}

template <StoredValue T>
std::expected<void, PersistedStorageError> PersistedStorageImpl::set(const T& value, const std::string& key) {
    if (auto valid = validateKey(key); !valid) return valid;
    auto record = encodeStoredProperty(value);
    if (!record) return std::unexpected(std::move(record.error()));
    // The store refuses only what a property list cannot hold; the record is valid, so it is the key.
    if (!userDefaults_->set(foundation::PropertyListValue(std::move(*record)),
                            StoredKeyText(prefix_, key).view())) {
        return std::unexpected(
            PersistedStorageError::coding("The record could not be stored: the key is not valid UTF-8 text"));
    }
    return {};
}

template <StoredValue T>
std::expected<std::optional<T>, PersistedStorageError> PersistedStorageImpl::get(
    const std::string& key) const {
    if (auto valid = validateKey(key); !valid) return std::unexpected(std::move(valid.error()));
    // Decoded where the store holds the record, under its lock, which the copy made before held as long:
    // the copy cost an allocation on every read.
    std::optional<std::expected<T, PersistedStorageError>> value;
    const bool found = userDefaults_->readData(
        StoredKeyText(prefix_, key).view(),
        [&value](std::span<const std::uint8_t> bytes) { value.emplace(decodeStoredProperty<T>(bytes)); });
    if (!found || !value) return std::optional<T>{};
    if (!*value) return std::unexpected(std::move(value->error()));
    return std::optional<T>(std::move(**value));
}

std::expected<void, PersistedStorageError> PersistedStorageImpl::setString(const std::string& value,
                                                                           const std::string& key) {
    return set(value, key);
}
std::expected<void, PersistedStorageError> PersistedStorageImpl::setBool(bool value, const std::string& key) {
    return set(value, key);
}
std::expected<void, PersistedStorageError> PersistedStorageImpl::setNumber(double value,
                                                                           const std::string& key) {
    return set(value, key);
}
std::expected<void, PersistedStorageError> PersistedStorageImpl::setDate(foundation::Date value,
                                                                         const std::string& key) {
    return set(value, key);
}

std::expected<std::optional<std::string>, PersistedStorageError> PersistedStorageImpl::getString(
    const std::string& key) const {
    return get<std::string>(key);
}
std::expected<std::optional<bool>, PersistedStorageError> PersistedStorageImpl::getBool(
    const std::string& key) const {
    return get<bool>(key);
}
std::expected<std::optional<double>, PersistedStorageError> PersistedStorageImpl::getNumber(
    const std::string& key) const {
    return get<double>(key);
}
std::expected<std::optional<foundation::Date>, PersistedStorageError> PersistedStorageImpl::getDate(
    const std::string& key) const {
    return get<foundation::Date>(key);
}

std::expected<void, PersistedStorageError> PersistedStorageImpl::remove(const std::string& key) {
    if (auto valid = validateKey(key); !valid) return valid;
    userDefaults_->removeObject(StoredKeyText(prefix_, key).view());
    return {};
}

}  // namespace tvm
