/*
 * Builds the snapshot of automatic properties (SDK version, app version, vendor identifier, model
 * codename, platform and operating system) from the client details, the app bundle, the device
 * provider and the framework's version setting. Any value that is missing or empty is replaced by
 * the fallback text `unknown_`. `detect` asks the device, so it is run on the main actor through
 * `detectOnMainActor`. `prepare` may run earlier on another thread and calls the same device and
 * version sources. For a React Native host the SDK version comes from the wrapper's own setting,
 * otherwise from the framework's setting, and an error is logged when it is missing.
 */
#include "PrivateSide/Common/Properties/AutomaticPropertiesDetector.hpp"

#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Properties/DeviceCodename.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

namespace {
constexpr std::string_view kPlatform = "iOS";
// The operating system text is this prefix joined to the device's system version, so "16.4"
// becomes "iOS 16.4".
constexpr std::string_view kOperatingSystemPrefix = "iOS ";
constexpr std::string_view kShortVersionKey = "CFBundleShortVersionString";
}  // namespace

concurrency::Task<AutomaticPropertiesSnapshot> detectOnMainActor(
    std::shared_ptr<AutomaticPropertiesDetecting> detector) {
    // The body takes over the shared pointer, so the detector stays alive until the body has run
    // on the main actor, even if the caller has let go of it.
    auto body = [detector = std::move(detector)] { return detector->detect(); };
    auto snapshot = co_await concurrency::onMain(std::move(body));
    co_return snapshot;
}

AutomaticPropertiesDetector::AutomaticPropertiesDetector(
    std::string unknown, std::shared_ptr<ClientDetailsProviderProtocol> clientDetailsProvider,
    std::shared_ptr<const foundation::Bundle> appBundle, DeviceProvider deviceProvider,
    FrameworkVersionProvider frameworkSdkVersion, std::shared_ptr<TovenmarkLogProtocol> log)
    : unknown_(std::move(unknown)),
      clientDetailsProvider_(std::move(clientDetailsProvider)),
      appBundle_(std::move(appBundle)),
      deviceProvider_(std::move(deviceProvider)),
      frameworkSdkVersion_(std::move(frameworkSdkVersion)),
      log_(std::move(log)) {}

AutomaticPropertiesSnapshot AutomaticPropertiesDetector::detect() {
    // The provider is asked once per detection, and the reference it answers is used for every
    // device read below.
    const uikit::UIDevice& device = deviceProvider_();

    AutomaticPropertiesSnapshot snapshot;
    snapshot[AutomaticProperties::sdkVersion] = sdkVersion();
    snapshot[AutomaticProperties::appVersion] = appVersion();
    const auto vendorId = device.identifierForVendor();
    // The vendor identifier can be absent, and then the device id falls back to `unknown_`.
    snapshot[AutomaticProperties::deviceId] = vendorId ? vendorId->uuidString() : unknown_;
    snapshot[AutomaticProperties::deviceModel] = codename(device);
    snapshot[AutomaticProperties::platform] = std::string(kPlatform);
    snapshot[AutomaticProperties::operatingSystem] =
        std::string(kOperatingSystemPrefix) + device.systemVersion();
    return snapshot;
}

void AutomaticPropertiesDetector::prepare() {
    // Both calls are made only for their effect; their results are discarded. The version provider
    // may be an empty function, so it is tested before the call.
    deviceProvider_().preloadIdentifierForVendor();
    if (frameworkSdkVersion_) frameworkSdkVersion_();
}

std::string AutomaticPropertiesDetector::sdkVersion() {
    // A wrapper reports its own version: the native framework's version would say nothing about which
    // wrapper release the host ships, so it is deliberately not used as a fallback there.
    if (clientDetailsProvider_->clientType() == ClientType::TvmSdkIOSReactNative) {
        auto version = clientDetailsProvider_->reactNativeSdkVersion();
        // An empty version counts as missing, so both empty and absent texts reach the error and
        // the fallback.
        if (version && !version->empty()) return std::move(*version);
        log_->logError(LogTag::detection, "React Native SDK version is missing");
        return unknown_;
    }
    // An empty provider is treated like a bundle without the setting: none, then logged and
    // answered as `unknown_`.
    auto version = frameworkSdkVersion_ ? frameworkSdkVersion_() : std::nullopt;
    if (version && !version->empty()) return std::move(*version);
    log_->logError(LogTag::detection, "TVM_SDK_VERSION is missing from Info.plist");
    return unknown_;
}

std::string AutomaticPropertiesDetector::appVersion() const {
    // The entry may be absent, not text, or empty; each of these answers `unknown_`.
    const foundation::PropertyListValue* entry = appBundle_->object(kShortVersionKey);
    const std::string* text = entry ? entry->string() : nullptr;
    return text && !text->empty() ? *text : unknown_;
}

}  // namespace tvm
