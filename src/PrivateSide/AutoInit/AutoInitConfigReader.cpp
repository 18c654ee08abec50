/*
 * Reads the start-up settings from a bundle's Info.plist: the SDK key and three capture switches,
 * each absence or wrong type becoming an error or a default.
 */
#include "PrivateSide/AutoInit/AutoInitConfigReader.hpp"

#include <utility>

namespace tvm {

namespace {

bool readSwitch(const foundation::PropertyListDictionary& settings, std::string_view key) {
    const auto* entry = settings.find(key);
    // A switch left out stays on, and a non-boolean such as the text "NO" also reads as true.
    if (entry == nullptr) return true;
    const bool* value = entry->boolean();
    return value == nullptr ? true : *value;
}

}  // namespace

AutoInitConfigReader::AutoInitConfigReader(std::shared_ptr<const foundation::Bundle> bundle)
    : bundle_(std::move(bundle)) {}

std::expected<AutoInitConfig, AutoInitConfigError> AutoInitConfigReader::readConfig() const {
    // A missing bundle and an empty info dictionary both report missingConfigRoot, as does a root
    // whose value is not a dictionary.
    if (!bundle_ || bundle_->infoDictionary().empty())
        return std::unexpected(AutoInitConfigError::missingConfigRoot);
    const auto* root = bundle_->object(rootKey);
    const auto* settings = root == nullptr ? nullptr : root->dictionary();
    if (settings == nullptr) return std::unexpected(AutoInitConfigError::missingConfigRoot);

    const auto* keyEntry = settings->find(sdkKeyKey);
    const std::string* sdkKey = keyEntry == nullptr ? nullptr : keyEntry->string();
    // A key stored as a number, say 42, has no string and reports missingSdkKey rather than
    // emptySdkKey.
    if (sdkKey == nullptr) return std::unexpected(AutoInitConfigError::missingSdkKey);
    // Not trimmed: a key of blanks is a key.
    if (sdkKey->empty()) return std::unexpected(AutoInitConfigError::emptySdkKey);

    const bool screenUIKit = readSwitch(*settings, screenAutoCaptureUIKitKey);
    const bool screenSwiftUI = readSwitch(*settings, screenAutoCaptureSwiftUIKey);
    const bool buttonUIKit = readSwitch(*settings, buttonAutoCaptureUIKitKey);
    return AutoInitConfig{*sdkKey, TovenmarkConfiguration(screenUIKit, screenSwiftUI, buttonUIKit)};
}

}  // namespace tvm
