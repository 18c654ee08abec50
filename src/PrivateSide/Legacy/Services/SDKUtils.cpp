/*
 * Holds the current project ids, the host application's name, the framework's version and the
 * survey addresses in one locked state. `configure` fills that state from the caller's ids and the
 * two bundles' Info.plist entries, passes the ids, name and version on to the legacy service, and
 * sets the service's client type from the wrapper flags in the properties store. Collaborators
 * come in through `Sources`, and the constructor fills any that are left empty. The getters copy
 * single fields out under the same lock, so other threads can read what `configure` wrote.
 */
#include "PrivateSide/Legacy/Services/SDKUtils.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"

namespace tvm {

namespace {

/// The text form of an Info.plist value that is text or a number; none for other kinds.
std::optional<std::string> textForm(const foundation::PropertyListValue* value) {
    // A null value has no text form, for example when the bundle is missing and the caller passes
    // nullptr.
    if (value == nullptr) return std::nullopt;
    if (const std::string* text = value->string()) return *text;
    // 64 characters hold any integer or shortest round-trip real, so `to_chars` only fails for an
    // unusual value kind; that case falls through to none.
    std::array<char, 64> buffer{};
    if (const auto* integer = value->integer()) {
        // Integers print in plain decimal: 3 becomes "3".
        const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *integer);
        if (error == std::errc()) return std::string(buffer.data(), end);
    }
    if (const auto* real = value->real()) {
        // Reals print in their shortest round-trip form: 1.5 becomes "1.5" and 2.0 becomes "2".
        const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *real);
        if (error == std::errc()) return std::string(buffer.data(), end);
    }
    return std::nullopt;
}

// Unlike `textForm`, only a string entry counts here. A number, or a missing bundle or key, gives
// nullptr.
const std::string* textEntry(const std::shared_ptr<const foundation::Bundle>& bundle, std::string_view key) {
    if (!bundle) return nullptr;
    const foundation::PropertyListValue* value = bundle->object(key);
    return value ? value->string() : nullptr;
}

}  // namespace

SDKUtils::SDKUtils() : SDKUtils(VistrelService::shared(), Sources{}) {}

SDKUtils::SDKUtils(std::shared_ptr<VistrelServiceProtocol> vistrelService, Sources sources)
    : vistrelService_(std::move(vistrelService)), sources_(std::move(sources)) {
    // Each source left empty gets its production default, so a caller may fill in only the ones it
    // wants to replace.
    if (!sources_.frameworkBundle) {
        sources_.frameworkBundle = [] {
            return foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
        };
    }
    if (!sources_.mainBundle) sources_.mainBundle = [] { return foundation::Bundle::main(); };
    // The legacy facade holds this same shared store.
    if (!sources_.properties) sources_.properties = [] { return TovenmarkProperties::shared(); };
    if (!sources_.logger) sources_.logger = TovenmarkLog::shared();
}

std::shared_ptr<SDKUtils> SDKUtils::shared() {
    // The heap-held pointer is never deleted, so the instance outlives static destruction at exit.
    // The function-local static is initialised once, even when several threads call at the same
    // time.
    static const auto* instance = new std::shared_ptr<SDKUtils>(std::make_shared<SDKUtils>());
    return *instance;
}

void SDKUtils::configure(const std::string& brandId, const std::string& zoneId,
                         const std::optional<std::string>& interceptId) {
    // The bundles are fetched again on each configuration, so a bundle registered after
    // construction is still picked up.
    const auto framework = sources_.frameworkBundle();
    const auto main = sources_.mainBundle();
    const auto version = textForm(framework ? framework->object("CFBundleShortVersionString") : nullptr);
    const auto name = textForm(main ? main->object("CFBundleName") : nullptr);

    std::string appName;
    std::string clientVersion;
    {
        std::lock_guard lock(mutex_);
        state_.brandId = brandId;
        state_.zoneId = zoneId;
        state_.interceptId = interceptId;
        // Version and name overwrite the stored values only when present, so a run that lacks them
        // keeps what an earlier run stored.
        if (version) state_.clientVersion = *version;
        if (name) state_.appName = *name;
        // Copies are taken under the lock so the legacy service below is called without `mutex_`
        // held.
        appName = state_.appName;
        clientVersion = state_.clientVersion;
    }

    if (vistrelService_) {
        vistrelService_->configure(brandId, zoneId, appName, clientVersion);
        // Once a wrapper has announced itself the client type stays: nothing sets it back.
        if (const auto properties = sources_.properties()) {
            // React Native is checked first, so if both flags are "true" the client type becomes
            // the React Native one. If neither flag is set, the service's current type is left as
            // it is.
            if (properties->getString(std::string(VistrelService::REACT_NATIVE_PROPERTY)) == "true") {
                vistrelService_->setClientType("MobileIOSReactNative");
            } else if (properties->getString(std::string(VistrelService::FLUTTER_PROPERTY)) == "true") {
                vistrelService_->setClientType("MobileIOSFlutter");
            }
        }
    }

    const std::string* surveyBase = textEntry(framework, "SURVEY_BASE_URL");
    const std::string* headless = textEntry(framework, "ZELT_ENDPOINT_PATH");
    // Both addresses are taken together or not at all. On failure the earlier addresses stay and
    // the ids stored above are kept.
    if (surveyBase == nullptr || headless == nullptr) {
        sources_.logger->logError(LogTag::voc, "Unable to set survey base url", {}, true);
        return;
    }
    // The lock is taken again only for the final write, so the bundle lookups and logging above
    // run unlocked.
    std::lock_guard lock(mutex_);
    state_.surveyBaseUrl = *surveyBase;
    state_.headlessUrl = *headless;
}

bool SDKUtils::headlessApi() const {
    std::lock_guard lock(mutex_);
    return state_.headlessApi;
}

void SDKUtils::setHeadlessApi(bool headlessApi) {
    std::lock_guard lock(mutex_);
    state_.headlessApi = headlessApi;
}

std::string SDKUtils::surveyBaseUrl() const {
    std::lock_guard lock(mutex_);
    return state_.surveyBaseUrl;
}

std::string SDKUtils::headlessUrl() const {
    std::lock_guard lock(mutex_);
    return state_.headlessUrl;
}

std::optional<std::string> SDKUtils::brandId() const {
    std::lock_guard lock(mutex_);
    return state_.brandId;
}

std::optional<std::string> SDKUtils::zoneId() const {
    std::lock_guard lock(mutex_);
    return state_.zoneId;
}

std::optional<std::string> SDKUtils::interceptId() const {
    std::lock_guard lock(mutex_);
    return state_.interceptId;
}

std::string SDKUtils::appName() const {
    std::lock_guard lock(mutex_);
    return state_.appName;
}

std::string SDKUtils::clientVersion() const {
    std::lock_guard lock(mutex_);
    return state_.clientVersion;
}

}  // namespace tvm
