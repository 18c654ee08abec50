/*
 * Maps a native-alert node's buttons and localized texts into the builder the presentation uses.
 * mapNativeAlertConfig first refuses a node missing either part. It then maps each button's
 * variant through mapNativeAlertButtonVariant and keeps a tint only for qualifying preferred
 * buttons. Finally it refuses a second cancel button and re-keys the language labels. Only the
 * variant fallback logs; refusals are returned for the caller to report.
 */
#include "PrivateSide/Definitions/NativeAlertConfigMapping.hpp"

#include <algorithm>
#include <map>

#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

NativeAlertButtonVariant mapNativeAlertButtonVariant(const std::optional<std::string>& text,
                                                     TovenmarkLogProtocol& logger) {
    if (text) {
        if (auto variant = nativeAlertButtonVariantFromRaw(foundation::uppercased(*text))) return *variant;
    }
    // This is reached both for absent text and for unrecognised text; absent text appears as "nil"
    // in the line.
    logger.logError(
        LogTag::voc,
        "Unrecognized NativeAlert button variant: " + text.value_or("nil") + ", defaulting to DEFAULT", {},
        true);
    return NativeAlertButtonVariant::defaultVariant;
}

std::expected<NativeAlertConfigBuilder, InterceptMappingError> mapNativeAlertConfig(
    const std::optional<std::vector<ApiNativeAlertButton>>& buttons,
    const std::optional<NativeAlertLocalizedTexts>& localizedTexts, TovenmarkLogProtocol& logger) {
    // Buttons are checked before texts, so a node lacking both reports
    // insufficientNativeAlertButtons.
    if (!buttons || buttons->empty())
        return std::unexpected(InterceptMappingError::insufficientNativeAlertButtons());
    if (!localizedTexts) return std::unexpected(InterceptMappingError::missingNativeAlertLocalizedTexts());

    std::vector<NativeAlertButtonBuilder> configs;
    configs.reserve(buttons->size());
    for (const auto& button : *buttons) {
        const auto& style = button.style;
        const auto variant = mapNativeAlertButtonVariant(style ? style->variant : std::nullopt, logger);
        std::optional<std::string> tintColor;
        // An absent isAutomatic counts as false, so the light-mode colour is kept.
        if (variant == NativeAlertButtonVariant::preferred && style && style->tint &&
            style->tint->tintConfig && !style->tint->tintConfig->isAutomatic.value_or(false)) {
            tintColor = style->tint->tintConfig->lightModeColor;
        }
        configs.push_back({button.id, variant, std::move(tintColor)});
    }
    // Cancels are counted only after every button is mapped, so each unknown variant is still
    // logged even when the node is then refused.
    const auto cancels =
        std::ranges::count(configs, NativeAlertButtonVariant::cancel, &NativeAlertButtonBuilder::variant);
    if (cancels >= 2) return std::unexpected(InterceptMappingError::multipleCancelButtons());

    // The presentation looks the labels up under the upper-cased language.
    std::map<std::string, NativeAlertLabels> localizedLabels;
    if (localizedTexts->locales) {
        for (const auto& [language, labels] : *localizedTexts->locales) {
            localizedLabels.insert_or_assign(foundation::uppercased(language), labels);
        }
    }
    return NativeAlertConfigBuilder{std::move(configs), localizedTexts->defaultTexts,
                                    std::move(localizedLabels)};
}

}  // namespace tvm
