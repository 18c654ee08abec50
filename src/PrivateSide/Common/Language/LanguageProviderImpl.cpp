/*
 * Works out the survey language on each call without changing any state after construction.
 * `currentLanguage` reads the saved code from persisted storage, normalizes it and brings it up to
 * date through `LanguageMapper`. When nothing usable is saved, it falls back to `systemLanguage`.
 * That method maps the first entry of the app's list and of the device's list and chooses between
 * them by client type, ending at the default language.
 */
#include "PrivateSide/Common/Language/LanguageProviderImpl.hpp"

#include <utility>

#include "PrivateSide/Common/Storage/InternalStorageKeys.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

LanguageProviderImpl::LanguageProviderImpl(
    std::string defaultLanguage, std::shared_ptr<PersistedStorage> persistedStorage,
    LanguageMapper languageMapper, std::shared_ptr<TovenmarkLogProtocol> tovenmarkLog,
    std::shared_ptr<ClientDetailsProviderProtocol> clientDetailsProvider,
    std::shared_ptr<SystemLanguageDetector> systemLanguageDetector)
    : defaultLanguage_(std::move(defaultLanguage)),
      persistedStorage_(std::move(persistedStorage)),
      languageMapper_(std::move(languageMapper)),
      tovenmarkLog_(std::move(tovenmarkLog)),
      clientDetailsProvider_(std::move(clientDetailsProvider)),
      systemLanguageDetector_(std::move(systemLanguageDetector)) {}

std::string LanguageProviderImpl::currentLanguage() const {
    const std::string key(InternalStorageKeys::language);
    // The result can fail in two ways. If the read itself fails, the error is logged. If the value
    // is simply absent, that means nothing was saved, which is not logged.
    const auto saved = persistedStorage_->getString(key);
    if (!saved) {
        logStorageError(saved.error(), key, StorageOperation::get, *tovenmarkLog_);
        return systemLanguage();
    }
    if (!saved->has_value()) return systemLanguage();

    // Example: "  zh-cn \n" becomes "ZH-CN", and `supportedCode` then turns it into "ZH-S".
    std::string code = foundation::uppercased(foundation::trimmingWhitespacesAndNewlines(**saved));
    if (code.empty()) {
        tovenmarkLog_->logError(LogTag::storage, emptySavedLanguageMessage, {}, true);
        return systemLanguage();
    }
    return languageMapper_.supportedCode(std::move(code));
}

std::optional<std::string> LanguageProviderImpl::mappedFirst(
    const std::vector<std::string>& identifiers) const {
    // Only the first identifier is tried. If it maps to none, the later entries are not consulted,
    // and the caller falls through to the next source.
    if (identifiers.empty()) return std::nullopt;
    return languageMapper_.mapLocaleToLanguageCode(foundation::Locale(identifiers.front()));
}

std::string LanguageProviderImpl::systemLanguage() const {
    // Both are read on every call, also when only one is used: the lists may change at any time.
    const auto app = mappedFirst(systemLanguageDetector_->preferredLocalizations());
    const auto device = mappedFirst(systemLanguageDetector_->preferredLanguages());

    // A React Native host ignores the app's list even when that list maps to a code.
    if (clientDetailsProvider_->clientType() == ClientType::TvmSdkIOSReactNative) {
        return device.value_or(defaultLanguage_);
    }
    if (app) return *app;
    return device.value_or(defaultLanguage_);
}

}  // namespace tvm
