#include "TovenmarkExperience/Tovenmark.hpp"

#include <exception>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"
#include "PrivateSide/Core/CoreOrchestrator.hpp"
#include "Public/SharedOrchestrator.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace {

using tvm::LogTag;
using tvm::sharedOrchestrator;
using tvm::StorageOperation;

/// The boundary to the host: a fault of ours is logged and never unwinds into the host.
template <typename Function, typename Result = std::invoke_result_t<Function>>
Result guarded(const char* operation, Function&& function, Result fallback = Result()) noexcept {
    try {
        return std::forward<Function>(function)();
    } catch (const std::exception& exception) {
        try {
            tvm::TovenmarkLog::shared()->logError(
                LogTag::lifecycle,
                std::string("Unexpected failure in ") + operation + ": " + exception.what(), {}, true);
        } catch (...) {
        }
    } catch (...) {
        try {
            tvm::TovenmarkLog::shared()->logError(
                LogTag::lifecycle, std::string("Unexpected failure in ") + operation, {}, true);
        } catch (...) {
        }
    }
    return fallback;
}

template <typename Function>
void guardedVoid(const char* operation, Function&& function) noexcept {
    guarded(
        operation,
        [&] {
            std::forward<Function>(function)();
            return true;
        },
        false);
}

void startInitialization(const std::string& sdkKey, std::shared_ptr<uikit::UIWindow> window,
                         const TovenmarkConfiguration& configuration) {
    auto logger = tvm::TovenmarkLog::shared();
    logger->logInfo(LogTag::lifecycle, "Initialization started.");
    if (sdkKey.empty()) {
        logger->logError(LogTag::lifecycle, "Initialization failed: SDK Key cannot be empty.", {}, true);
        return;
    }
    auto orchestrator = sharedOrchestrator();
    if (window) {
        orchestrator->initialize(sdkKey, std::move(window), configuration);
    } else {
        orchestrator->initialize(sdkKey, configuration);
    }
}

template <typename Setter>
void setProperty(const std::string& key, Setter setter) {
    auto storage = sharedOrchestrator()->persistedStorage();
    if (auto stored = setter(*storage); !stored)
        tvm::logStorageError(stored.error(), key, StorageOperation::set, *tvm::TovenmarkLog::shared());
}

template <typename Getter>
auto getProperty(const std::string& key, Getter getter) ->
    typename std::invoke_result_t<Getter, tvm::PersistedStorage&>::value_type {
    auto storage = sharedOrchestrator()->persistedStorage();
    auto value = getter(*storage);
    if (!value) {
        tvm::logStorageError(value.error(), key, StorageOperation::get, *tvm::TovenmarkLog::shared());
        return std::nullopt;
    }
    return *value;
}

std::vector<TovenmarkScreen> namedScreen(const std::string& screenName) {
    return {TovenmarkScreen(screenName, "Screen")};
}

void reportScreens(const std::vector<TovenmarkScreen>& screens, tvm::ScreenChangeType changeType) {
    sharedOrchestrator()->eventReporter()->reportScreenChange(screens, changeType);
}

}  // namespace

void Tovenmark::initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) noexcept {
    guardedVoid("initialize", [&] { startInitialization(sdkKey, nullptr, configuration); });
}

void Tovenmark::initialize(const std::string& sdkKey, std::shared_ptr<uikit::UIWindow> window,
                           const TovenmarkConfiguration& configuration) noexcept {
    // A null window gets the key-window lookup, as the form without a window does.
    guardedVoid("initialize", [&] { startInitialization(sdkKey, std::move(window), configuration); });
}

void Tovenmark::setStringProperty(const std::string& key, const std::string& value) noexcept {
    guardedVoid("setStringProperty",
                [&] { setProperty(key, [&](tvm::PersistedStorage& s) { return s.setString(value, key); }); });
}

void Tovenmark::setNumberProperty(const std::string& key, double value) noexcept {
    guardedVoid("setNumberProperty",
                [&] { setProperty(key, [&](tvm::PersistedStorage& s) { return s.setNumber(value, key); }); });
}

void Tovenmark::setBoolProperty(const std::string& key, bool value) noexcept {
    guardedVoid("setBoolProperty",
                [&] { setProperty(key, [&](tvm::PersistedStorage& s) { return s.setBool(value, key); }); });
}

void Tovenmark::setDateProperty(const std::string& key, foundation::Date value) noexcept {
    guardedVoid("setDateProperty",
                [&] { setProperty(key, [&](tvm::PersistedStorage& s) { return s.setDate(value, key); }); });
}

std::optional<std::string> Tovenmark::getStringProperty(const std::string& key) noexcept {
    return guarded("getStringProperty", [&] {
        return getProperty(key, [&](tvm::PersistedStorage& s) { return s.getString(key); });
    });
}

std::optional<double> Tovenmark::getNumberProperty(const std::string& key) noexcept {
    return guarded("getNumberProperty", [&] {
        return getProperty(key, [&](tvm::PersistedStorage& s) { return s.getNumber(key); });
    });
}

std::optional<bool> Tovenmark::getBoolProperty(const std::string& key) noexcept {
    return guarded("getBoolProperty", [&] {
        return getProperty(key, [&](tvm::PersistedStorage& s) { return s.getBool(key); });
    });
}

std::optional<foundation::Date> Tovenmark::getDateProperty(const std::string& key) noexcept {
    return guarded("getDateProperty", [&] {
        return getProperty(key, [&](tvm::PersistedStorage& s) { return s.getDate(key); });
    });
}

void Tovenmark::removeProperty(const std::string& key) noexcept {
    guardedVoid("removeProperty", [&] { sharedOrchestrator()->removeProperty(key); });
}

void Tovenmark::setLanguage(const std::string& languageCode) noexcept {
    guardedVoid("setLanguage", [&] { sharedOrchestrator()->setLanguage(languageCode); });
}

void Tovenmark::reportScreenAppearance(const std::string& screenName) noexcept {
    guardedVoid("reportScreenAppearance",
                [&] { reportScreens(namedScreen(screenName), tvm::ScreenChangeType::appear); });
}

void Tovenmark::reportScreenAppearance(const std::vector<TovenmarkScreen>& screens) noexcept {
    guardedVoid("reportScreenAppearance", [&] { reportScreens(screens, tvm::ScreenChangeType::appear); });
}

void Tovenmark::reportScreenAppearance(std::initializer_list<TovenmarkScreen> screens) noexcept {
    guardedVoid("reportScreenAppearance",
                [&] { reportScreens(std::vector<TovenmarkScreen>(screens), tvm::ScreenChangeType::appear); });
}

void Tovenmark::reportScreenDisappearance(const std::string& screenName) noexcept {
    guardedVoid("reportScreenDisappearance",
                [&] { reportScreens(namedScreen(screenName), tvm::ScreenChangeType::disappear); });
}

void Tovenmark::reportScreenDisappearance(const std::vector<TovenmarkScreen>& screens) noexcept {
    guardedVoid("reportScreenDisappearance",
                [&] { reportScreens(screens, tvm::ScreenChangeType::disappear); });
}

void Tovenmark::reportScreenDisappearance(std::initializer_list<TovenmarkScreen> screens) noexcept {
    guardedVoid("reportScreenDisappearance", [&] {
        reportScreens(std::vector<TovenmarkScreen>(screens), tvm::ScreenChangeType::disappear);
    });
}

void Tovenmark::reportButtonTap(const std::string& buttonIdentifier) noexcept {
    guardedVoid("reportButtonTap",
                [&] { sharedOrchestrator()->eventReporter()->reportButtonTap(buttonIdentifier); });
}

void Tovenmark::reportEvent(const std::string& eventName) noexcept {
    guardedVoid("reportEvent", [&] { sharedOrchestrator()->eventReporter()->reportEvent(eventName); });
}

LogLevel Tovenmark::logLevel() noexcept {
    return guarded(
        "logLevel", [] { return tvm::TovenmarkLog::shared()->logLevel(); }, LogLevel::info);
}

void Tovenmark::setLogLevel(LogLevel level) noexcept {
    guardedVoid("setLogLevel", [&] { tvm::TovenmarkLog::shared()->setLogLevel(level); });
}
