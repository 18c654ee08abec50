/*
 * Builds a displayable alert from its definition for one language. It picks the label table stored
 * under the upper-cased language code, or else the defaults. It then resolves the title, the
 * message and each button's label, taking any label the chosen table lacks from the defaults and
 * stopping at the first label found in neither.
 */
#include "PrivateSide/ActionModel/NativeAlertConfigBuilder.hpp"

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

std::string NativeAlertConfigBuilder::BuildError::description() const {
    return "missingDefaultLabel(key: \"" + key + "\")";
}

std::expected<NativeAlertConfig, NativeAlertConfigBuilder::BuildError> NativeAlertConfigBuilder::build(
    const std::string& language, TovenmarkLogProtocol& log) const {
    const NativeAlertLabels* table = &defaultLabels;
    const NativeAlertLabels* localized = nullptr;
    if (localizedLabels) {
        // The lookup uses the upper-cased code, so "en" finds a table stored under "EN".
        if (auto found = localizedLabels->find(foundation::uppercased(language));
            found != localizedLabels->end())
            localized = &found->second;
    }
    if (localized) {
        table = localized;
    } else if (language != "default") {
        log.logInfo(LogTag::voc,
                    "Missing localized NativeAlert labels for language " + language + ". Applying defaults");
    }

    const auto resolve = [&](const std::string& key) -> std::expected<std::string, BuildError> {
        if (auto found = table->find(key); found != table->end()) return found->second;
        // Also logged when the table already is the defaults; the second lookup then misses too
        // and the key becomes the error.
        log.logInfo(LogTag::voc, "Missing NativeAlert label '" + key + "' for language " + language);
        if (auto found = defaultLabels.find(key); found != defaultLabels.end()) return found->second;
        return std::unexpected(BuildError{key});
    };

    NativeAlertConfig config;
    auto title = resolve("title");
    if (!title) return std::unexpected(title.error());
    config.title = std::move(*title);
    auto body = resolve("message");
    if (!body) return std::unexpected(body.error());
    config.body = std::move(*body);
    // Buttons keep the definition's order, and the first button id with no label anywhere fails
    // the whole build.
    config.buttons.reserve(buttonConfigs.size());
    for (const auto& button : buttonConfigs) {
        auto label = resolve(button.buttonId);
        if (!label) return std::unexpected(label.error());
        config.buttons.push_back({button.buttonId, std::move(*label), button.variant, button.tintColor});
    }
    return config;
}

}  // namespace tvm
