#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Language/LanguageMapper.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringUnicode.hpp"

using tvm::LanguageMapper;

namespace {

std::optional<std::string> mapped(const std::string& identifier) {
    return LanguageMapper().mapLocaleToLanguageCode(foundation::Locale(identifier));
}

TEST(LanguageMapper, MapsLocalesToSurveyCodes) {
    struct Case {
        const char* identifier;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases{
        // A Chinese script decides alone, in either separator style and whatever the region says.
        {"zh-Hans-CN", "ZH-S"},
        {"zh_Hans", "ZH-S"},
        {"zh-Hant-TW", "ZH-T"},
        {"zh-Hans-TW", "ZH-S"},
        {"zh-hant", "ZH-T"},
        {"und-Hans", "ZH-S"},
        // Without a script, a region is no script: zh_TW is plain Chinese.
        {"zh_TW", "ZH"},
        {"zh-CN", "ZH"},
        // Only the standard regions are kept.
        {"en_GB", "EN-GB"},
        {"en_US", "EN"},
        {"pt_BR", "PT-BR"},
        {"pt_PT", "PT"},
        {"es-ES", "ES-ES"},
        {"es_419", "ES"},
        {"sr_Latn_ME", "SR-ME"},
        {"fr", "FR"},
        // Codes the vendor spells its own way.
        {"fil", "TGL"},
        {"nb_NO", "NO"},
        {"iw", "HE"},
        {"in", "ID"},
        {"pa_IN", "PA-IN"},
        {"az-Latn-AZ", "AZ-AZ"},
        // Nothing readable as a language or script.
        {"", std::nullopt},
        {"123", std::nullopt},
        {"   ", std::nullopt},
        {"und", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mapped(c.identifier), c.expected) << '"' << c.identifier << '"';
    }
}

TEST(LanguageMapper, EveryLanguageEntryAndStandardRegionIsReachable) {
    for (const auto& [code, becomes] : LanguageMapper::isoToTovenmarkLanguageMap) {
        if (code.find('-') != std::string_view::npos) continue;  // a locale's language never has a region
        EXPECT_EQ(mapped(foundation::lowercased(code)), std::string(becomes)) << code;
    }
    for (const auto code : LanguageMapper::standardRegions) {
        std::string identifier =
            foundation::lowercased(code.substr(0, 2)) + "_" + std::string(code.substr(3));
        EXPECT_EQ(mapped(identifier), std::string(code)) << identifier;
    }
}

TEST(LanguageMapper, SavedCodesFromEarlierReleasesAreBroughtUpToDate) {
    const LanguageMapper mapper;
    for (const auto& [legacy, supported] : LanguageMapper::legacyCodesToSupported) {
        EXPECT_EQ(mapper.supportedCode(std::string(legacy)), supported) << legacy;
    }
    // Everything else, also a lower-case spelling of a legacy code, stays as it is.
    for (const std::string code : {"ZH-S", "FR-CA", "EN", "zh-cn", "ES-4190", ""}) {
        EXPECT_EQ(mapper.supportedCode(code), code);
    }
}

}  // namespace
