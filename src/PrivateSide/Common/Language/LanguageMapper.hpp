#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace foundation {
class Locale;
}

namespace tvm {

/// Turns a locale into a survey language code of the vendor's vocabulary: upper case, a language
/// ("EN", "TGL"), a language with one of the few regions the surveys tell apart ("PT-BR"), or a Chinese
/// script ("ZH-S", "ZH-T"). Immutable: the tables are constants shared by every mapper, so one may be
/// used from any thread.
class LanguageMapper {
public:
    using CodePair = std::pair<std::string_view, std::string_view>;

    /// Codes that earlier releases saved, and what they stand for now.
    static constexpr std::array<CodePair, 5> legacyCodesToSupported{{
        {"ES-419", "ES"},
        {"ZH-HANS", "ZH-S"},
        {"ZH-HANT", "ZH-T"},
        {"ZH-CN", "ZH-S"},
        {"ZH-TW", "ZH-T"},
    }};

    /// Language-region codes the surveys carry as languages of their own; any other region is dropped.
    static constexpr std::array<std::string_view, 5> standardRegions{"PT-BR", "EN-GB", "FR-CA", "ES-ES",
                                                                     "SR-ME"};

    /// Language codes that the vendor spells differently from ISO 639 or the platform (which may still
    /// answer the withdrawn "IN" and "IW"). The identity entries name codes the vendor takes as they are.
    static constexpr std::array<CodePair, 23> isoToTovenmarkLanguageMap{{
        {"SQ", "SQI"}, {"HY", "HYE"}, {"AS", "ASM"},   {"BE", "BEL"}, {"KA", "KAT"},    {"IS", "ISL"},
        {"KN", "KAN"}, {"KK", "KAZ"}, {"SI", "SIN"},   {"TL", "TGL"}, {"FIL", "TGL"},   {"AZ", "AZ-AZ"},
        {"KM", "KM"},  {"OR", "ORI"}, {"PA", "PA-IN"}, {"ML", "MAL"}, {"CEB", "CEB"},   {"HIL", "HIL"},
        {"IN", "ID"},  {"IW", "HE"},  {"NB", "NO"},    {"TE", "TEL"}, {"ES-419", "ES"},
    }};

    /// The code for `locale`, or none when it names neither a Chinese script nor a language. A
    /// simplified or traditional Chinese script decides alone, whatever the language and region say.
    std::optional<std::string> mapLocaleToLanguageCode(const foundation::Locale& locale) const;

    /// What a saved (already upper-cased) `code` stands for now: its entry in `legacyCodesToSupported`,
    /// else the code itself.
    std::string supportedCode(std::string code) const;

private:
    static std::optional<std::string_view> lookUp(std::span<const CodePair> table, std::string_view key);
};

}  // namespace tvm
