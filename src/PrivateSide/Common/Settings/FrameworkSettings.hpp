#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"

namespace tvm {

/// The framework's own settings from its bundle's Info.plist: its version and the base addresses of the
/// three services it talks to, and the domain of the older legacy service. Each is read once, on first use,
/// safely when first uses race; afterwards it is read without locking and never changes.
///
/// A base address is the leading text of a request address: callers append a path beginning with "/".
/// A missing or empty base address answers no value, and one error line (tag NETWORK, forwarded) is
/// written the first time it is asked for; every client that needs it then refuses its requests as an
/// invalid address and the host carries on. The framework is always built with all three.
class FrameworkSettings {
public:
    enum class Setting {
        frameworkSdkVersion,
        coreApiBaseUrl,
        vocApiBaseUrl,
        surveyBaseUrl,
        legacyServiceDomain,
        appStoreAppUrl
    };
    static constexpr std::size_t kSettingCount = static_cast<std::size_t>(Setting::appStoreAppUrl) + 1;

    /// Answers the Info.plist text under a key, or no value (as `bundleInfoString` does).
    using InfoReader = std::function<std::optional<std::string>(std::string_view key)>;

    /// `logger` null means the process-wide logger, looked up only when a line is written.
    explicit FrameworkSettings(InfoReader reader, std::shared_ptr<TovenmarkLogProtocol> logger = nullptr);
    FrameworkSettings(const FrameworkSettings&) = delete;
    FrameworkSettings& operator=(const FrameworkSettings&) = delete;

    /// The settings of the framework bundle, created on first use and never destroyed.
    static const FrameworkSettings& shared();

    /// The Info.plist key of `setting`: "TVM_SDK_VERSION", "CORE_API_BASE_URL", "VOC_API_BASE_URL",
    /// "SURVEY_BASE_URL", "VI_ENDPOINT_PATH".
    static std::string_view infoPlistKey(Setting setting) noexcept;

    /// The version reported to the services; its absence is normal (users substitute their own text).
    const std::optional<std::string>& frameworkSdkVersion() const {
        return value(Setting::frameworkSdkVersion);
    }
    /// Base address of the core service.
    const std::optional<std::string>& coreApiBaseUrl() const { return value(Setting::coreApiBaseUrl); }
    /// Base address of the feedback service.
    const std::optional<std::string>& vocApiBaseUrl() const { return value(Setting::vocApiBaseUrl); }
    /// Base address of the survey site.
    const std::optional<std::string>& surveyBaseUrl() const { return value(Setting::surveyBaseUrl); }
    /// Domain of the legacy service (`name[:port]`), under which each project has a host of its own. Not
    /// logged when missing: absence counts as the empty domain, which forms no host.
    const std::optional<std::string>& legacyServiceDomain() const {
        return value(Setting::legacyServiceDomain);
    }

    const std::optional<std::string>& value(Setting setting) const;

private:
    struct Slot {
        std::once_flag once;
        std::optional<std::string> value;
        std::atomic<bool> reported{false};
    };
    InfoReader reader_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
    mutable std::array<Slot, kSettingCount> slots_;
};

/// The process-wide settings by name.
const std::optional<std::string>& frameworkSdkVersion();
const std::optional<std::string>& coreApiBaseUrl();
const std::optional<std::string>& vocApiBaseUrl();
const std::optional<std::string>& surveyBaseUrl();
const std::optional<std::string>& legacyServiceDomain();

}  // namespace tvm
