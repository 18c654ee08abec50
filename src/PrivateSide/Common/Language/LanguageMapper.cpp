#include "PrivateSide/Common/Language/LanguageMapper.hpp"

#include <algorithm>

#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

std::optional<std::string_view> LanguageMapper::lookUp(std::span<const CodePair> table,
                                                       std::string_view key) {
    const auto entry = std::ranges::find(table, key, &CodePair::first);
    if (entry == table.end()) return std::nullopt;
    return entry->second;
}

std::optional<std::string> LanguageMapper::mapLocaleToLanguageCode(const foundation::Locale& locale) const {
    // The script goes first: "zh-Hant-HK" and "und-Hans" are about the script, not the language or region.
    if (const auto& script = locale.scriptCode()) {
        const std::string upperScript = foundation::uppercased(*script);
        if (upperScript.find("HANS") != std::string::npos) return "ZH-S";
        if (upperScript.find("HANT") != std::string::npos) return "ZH-T";
    }
    const auto& languageCode = locale.languageCode();
    if (!languageCode) return std::nullopt;
    std::string language = foundation::uppercased(*languageCode);

    if (const auto& region = locale.regionCode()) {
        std::string candidate = language + "-" + foundation::uppercased(*region);
        if (std::ranges::find(standardRegions, candidate) != standardRegions.end()) return candidate;
    }
    // Only language codes are looked up here, so the table's "ES-419" entry never matches a locale.
    if (const auto mapped = lookUp(isoToTovenmarkLanguageMap, language)) return std::string(*mapped);
    return language;
}

std::string LanguageMapper::supportedCode(std::string code) const {
    if (const auto supported = lookUp(legacyCodesToSupported, code)) return std::string(*supported);
    return code;
}

}  // namespace tvm
