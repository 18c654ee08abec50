/*
 * Maps each framework setting to its Info.plist key through one table indexed by the enum's value,
 * and reads each setting lazily through the injected reader. Each setting has a slot holding a
 * once-flag, the cached value and a reported flag. The first call to value fills the slot exactly
 * once, even when calls race, and every later call returns a reference to that same cached value.
 * The shared instance reads the framework bundle and is never deleted, so the references it hands
 * out stay valid until process exit. The free functions at the end forward to that instance.
 */
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"

#include <exception>
#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Settings/BundleInfoString.hpp"

namespace tvm {

namespace {

struct SettingEntry {
    FrameworkSettings::Setting setting;
    std::string_view key;
    bool required;
};

// One table: every setting, its Info.plist key and whether the framework can work without it.
constexpr std::array<SettingEntry, FrameworkSettings::kSettingCount> kSettings{{
    {FrameworkSettings::Setting::frameworkSdkVersion, "TVM_SDK_VERSION", false},
    {FrameworkSettings::Setting::coreApiBaseUrl, "CORE_API_BASE_URL", true},
    {FrameworkSettings::Setting::vocApiBaseUrl, "VOC_API_BASE_URL", true},
    {FrameworkSettings::Setting::surveyBaseUrl, "SURVEY_BASE_URL", true},
    {FrameworkSettings::Setting::legacyServiceDomain, "VI_ENDPOINT_PATH", false},
    {FrameworkSettings::Setting::appStoreAppUrl, "APP_STORE_APP_URL", false},
}};

const SettingEntry& entryFor(FrameworkSettings::Setting setting) {
    return kSettings[static_cast<std::size_t>(setting)];
}

// Checked at compile time: entry i must describe the setting whose value is i, because entryFor
// indexes by the enum's value. Reordering the enum or the table without the other fails the build.
static_assert([] {
    for (std::size_t i = 0; i < kSettings.size(); ++i) {
        if (static_cast<std::size_t>(kSettings[i].setting) != i) return false;
    }
    return true;
}());

}  // namespace

FrameworkSettings::FrameworkSettings(InfoReader reader, std::shared_ptr<TovenmarkLogProtocol> logger)
    : reader_(std::move(reader)), logger_(std::move(logger)) {}

const FrameworkSettings& FrameworkSettings::shared() {
    static const auto* settings =
        new FrameworkSettings([](std::string_view key) { return bundleInfoString(key); });
    return *settings;
}

std::string_view FrameworkSettings::infoPlistKey(Setting setting) noexcept {
    return entryFor(setting).key;
}

const std::optional<std::string>& FrameworkSettings::value(Setting setting) const {
    const SettingEntry& entry = entryFor(setting);
    Slot& slot = slots_[static_cast<std::size_t>(setting)];
    std::call_once(slot.once, [&] {
        try {
            slot.value = reader_(entry.key);
        } catch (const std::exception&) {
            // Reading a bundle does not throw; if it ever did, the setting is simply missing.
            slot.value.reset();
        }
    });
    // Logged outside the once-lock, so a logger that reads settings itself cannot deadlock on it.
    if (entry.required && !slot.value && !slot.reported.exchange(true)) {
        // The exchange(true) above lets only the first caller for a missing required setting reach
        // here. Optional settings, such as the legacy domain, never log.
        const auto logger = logger_ ? logger_ : TovenmarkLog::shared();
        logger->logError(LogTag::network,
                         "Missing framework setting " + std::string(entry.key) +
                             ": requests to this service are refused as an invalid address.",
                         {}, true);
    }
    return slot.value;
}

const std::optional<std::string>& frameworkSdkVersion() {
    return FrameworkSettings::shared().frameworkSdkVersion();
}
const std::optional<std::string>& coreApiBaseUrl() {
    return FrameworkSettings::shared().coreApiBaseUrl();
}
const std::optional<std::string>& vocApiBaseUrl() {
    return FrameworkSettings::shared().vocApiBaseUrl();
}
const std::optional<std::string>& surveyBaseUrl() {
    return FrameworkSettings::shared().surveyBaseUrl();
}
const std::optional<std::string>& legacyServiceDomain() {
    return FrameworkSettings::shared().legacyServiceDomain();
}

}  // namespace tvm
