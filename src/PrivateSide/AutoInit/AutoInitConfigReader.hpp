#pragma once

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "TovenmarkExperience/TovenmarkConfiguration.hpp"
#include "platform/foundation/Bundle.hpp"

namespace tvm {

/// Why the host's Info.plist cannot start the framework by itself.
enum class AutoInitConfigError {
    missingConfigRoot,  // no usable "Tovenmark" dictionary
    missingSdkKey,      // no "SdkKey" text in it
    emptySdkKey,        // the "SdkKey" text is empty
};

/// What the automatic start passes to `initialize`.
struct AutoInitConfig {
    std::string sdkKey;
    TovenmarkConfiguration configuration;
};

class AutoInitConfigReaderProtocol {
public:
    virtual ~AutoInitConfigReaderProtocol() = default;
    virtual std::expected<AutoInitConfig, AutoInitConfigError> readConfig() const = 0;
};

/// Reads the "Tovenmark" dictionary of a bundle's Info.plist. Types are taken strictly: an "SdkKey"
/// that is not text is missing, and a switch that is not a boolean keeps its default (true).
class AutoInitConfigReader final : public AutoInitConfigReaderProtocol {
public:
    static constexpr std::string_view rootKey = "Tovenmark";
    static constexpr std::string_view sdkKeyKey = "SdkKey";
    static constexpr std::string_view screenAutoCaptureUIKitKey = "ScreenAutoCaptureUIKit";
    static constexpr std::string_view screenAutoCaptureSwiftUIKey = "ScreenAutoCaptureSwiftUI";
    static constexpr std::string_view buttonAutoCaptureUIKitKey = "ButtonAutoCaptureUIKit";

    explicit AutoInitConfigReader(std::shared_ptr<const foundation::Bundle> bundle);

    std::expected<AutoInitConfig, AutoInitConfigError> readConfig() const override;

    const std::shared_ptr<const foundation::Bundle>& bundle() const noexcept { return bundle_; }

private:
    std::shared_ptr<const foundation::Bundle> bundle_;
};

}  // namespace tvm
