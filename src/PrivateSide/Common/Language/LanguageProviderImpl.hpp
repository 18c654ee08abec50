#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Language/LanguageMapper.hpp"
#include "PrivateSide/Common/Language/LanguageProvider.hpp"
#include "PrivateSide/Common/Language/SystemLanguageDetector.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"

namespace tvm {

/// The language the host set (saved as "T_Language" in the internal storage), else one derived from the
/// application's and the device's preferred languages, else the default. Keeps no mutable state: every
/// call reads the storage, the host's defaults and the language lists afresh, from any thread.
class LanguageProviderImpl final : public LanguageProvider {
public:
    /// The composition root passes "default", the internal storage, a new mapper, the shared logger, a
    /// client details provider and a `SystemLanguageDetectorImpl`.
    LanguageProviderImpl(std::string defaultLanguage, std::shared_ptr<PersistedStorage> persistedStorage,
                         LanguageMapper languageMapper, std::shared_ptr<TovenmarkLogProtocol> tovenmarkLog,
                         std::shared_ptr<ClientDetailsProviderProtocol> clientDetailsProvider,
                         std::shared_ptr<SystemLanguageDetector> systemLanguageDetector);

    static constexpr const char* emptySavedLanguageMessage =
        "Saved language code is empty. Using system language code.";

    /// The saved code, trimmed, upper-cased and brought up to date; the system language when there is
    /// none, it is blank or the storage cannot read it (the last two logged).
    std::string currentLanguage() const override;

    /// A React Native host follows the device (its JavaScript strings are not in the bundle's
    /// localizations); a native host follows its own first localization, then the device; then the
    /// default language.
    std::string systemLanguage() const;

private:
    std::optional<std::string> mappedFirst(const std::vector<std::string>& identifiers) const;

    std::string defaultLanguage_;
    std::shared_ptr<PersistedStorage> persistedStorage_;
    LanguageMapper languageMapper_;
    std::shared_ptr<TovenmarkLogProtocol> tovenmarkLog_;
    std::shared_ptr<ClientDetailsProviderProtocol> clientDetailsProvider_;
    std::shared_ptr<SystemLanguageDetector> systemLanguageDetector_;
};

}  // namespace tvm
