/*
 * Implements the host-facing calls of the framework. Each public method runs its work inside
 * guarded, which logs any exception and returns a fallback, so no exception reaches the host. Host
 * texts first pass through HostText or reportScreens, which replace ill-formed UTF-8. They then go
 * to the orchestrator from sharedOrchestrator, built by the first call that needs it. Property
 * calls go on to its persisted storage, whose failures are logged rather than thrown.
 */
#include "TovenmarkExperience/Tovenmark.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"
#include "PrivateSide/Core/CoreOrchestrator.hpp"
#include "Public/SharedOrchestrator.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace {

using tvm::LogTag;
using tvm::sharedOrchestrator;
using tvm::StorageOperation;

/// The boundary to the host: a fault of ours is logged and never unwinds into the host.
template <typename Function, typename Result = std::invoke_result_t<Function>>
Result guarded(const char* operation, Function&& function, Result fallback = Result()) noexcept {
    // The function's own result is returned unchanged; only a thrown exception leads to the
    // fallback at the end.
    try {
        return std::forward<Function>(function)();
    } catch (const std::exception& exception) {
        // Logging sits in its own try because an exception leaving this noexcept function would
        // call std::terminate.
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
    // Reached only after a caught exception; the default is Result(), for example std::nullopt for
    // the property getters.
    return fallback;
}

// Adapts a void function to guarded, whose fallback parameter cannot have type void; the true or
// false result is thrown away.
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

/// A text the host hands in, as a string of the platform holds it: each ill-formed UTF-8 sequence reads
/// as U+FFFD, as typed text does, so that nothing is refused or dropped later for its encoding.
/// Well-formed text, nearly all of it, is used in place; only ill-formed text is copied.
class HostText {
public:
    // Keeps a pointer to the caller's string, so a HostText must not outlive the argument it was
    // made from; every use here is a local in the same call.
    explicit HostText(const std::string& text) : text_(&text) {
        if (!foundation::isValidUTF8(text)) {
            repaired_ = foundation::replacingInvalidUTF8(text);
            text_ = &repaired_;
        }
    }
    // Copying is off because a repaired text points at its own repaired_ member, and a copy would
    // point at the source's.
    HostText(const HostText&) = delete;
    HostText& operator=(const HostText&) = delete;

    const std::string& text() const noexcept { return *text_; }

private:
    const std::string* text_;
    std::string repaired_;
};

void startInitialization(const std::string& hostKey, std::shared_ptr<uikit::UIWindow> window,
                         const TovenmarkConfiguration& configuration) {
    auto logger = tvm::TovenmarkLog::shared();
    logger->logInfo(LogTag::lifecycle, "Initialization started.");
    // The check comes before sharedOrchestrator, so an empty key neither builds the orchestrator
    // nor reaches it.
    if (hostKey.empty()) {
        logger->logError(LogTag::lifecycle, "Initialization failed: SDK Key cannot be empty.", {}, true);
        return;
    }
    const HostText sdkKey(hostKey);
    // The first call in the process that needs the orchestrator builds it here.
    auto orchestrator = sharedOrchestrator();
    if (window) {
        orchestrator->initialize(sdkKey.text(), std::move(window), configuration);
    } else {
        orchestrator->initialize(sdkKey.text(), configuration);
    }
}

/// `setter` is called with the storage and the key, repaired as `HostText` repairs it.
template <typename Setter>
void setProperty(const std::string& hostKey, Setter setter) {
    const HostText key(hostKey);
    auto storage = sharedOrchestrator()->persistedStorage();
    // The setter's result is tested for truth and carries error() on failure; the failure is
    // logged with the repaired key and a set operation, and never reported to the host.
    if (auto stored = setter(*storage, key.text()); !stored)
        tvm::logStorageError(stored.error(), key.text(), StorageOperation::set, *tvm::TovenmarkLog::shared());
}

/// `getter` is called with the storage and the key, repaired as `HostText` repairs it.
template <typename Getter>
auto getProperty(const std::string& hostKey, Getter getter) ->
    typename std::invoke_result_t<Getter, tvm::PersistedStorage&, const std::string&>::value_type {
    // The return type is the value type of what the getter returns; since failure returns
    // std::nullopt, that type must accept it, as the std::optional results of the public getters
    // do.
    const HostText key(hostKey);
    auto storage = sharedOrchestrator()->persistedStorage();
    auto value = getter(*storage, key.text());
    if (!value) {
        tvm::logStorageError(value.error(), key.text(), StorageOperation::get, *tvm::TovenmarkLog::shared());
        return std::nullopt;
    }
    return *value;
}

/// Every screen list the host hands in comes through here. Its texts are repaired as `HostText` repairs
/// them; a list whose texts are all well-formed is reported as it is.
void reportScreens(const std::vector<TovenmarkScreen>& screens, tvm::ScreenChangeType changeType) {
    const auto reporter = sharedOrchestrator()->eventReporter();
    const auto wellFormed = [](const TovenmarkScreen& screen) {
        return foundation::isValidUTF8(screen.screenName()) && foundation::isValidUTF8(screen.screenType());
    };
    // Common case: the host's list is passed on without a copy.
    if (std::ranges::all_of(screens, wellFormed)) {
        reporter->reportScreenChange(screens, changeType);
        return;
    }
    // One ill-formed text anywhere rebuilds the whole list, each screen from its repaired name and
    // type, in the same order.
    std::vector<TovenmarkScreen> repaired;
    repaired.reserve(screens.size());
    for (const TovenmarkScreen& screen : screens)
        repaired.emplace_back(foundation::replacingInvalidUTF8(screen.screenName()),
                              foundation::replacingInvalidUTF8(screen.screenType()));
    reporter->reportScreenChange(repaired, changeType);
}

// A bare name becomes a one-screen list with type "Screen"; its text is repaired later in
// reportScreens like any list.
std::vector<TovenmarkScreen> namedScreen(const std::string& screenName) {
    return {TovenmarkScreen(screenName, "Screen")};
}

}  // namespace

// No window is passed as nullptr, so startInitialization chooses the overload without a window.
void Tovenmark::initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) noexcept {
    guardedVoid("initialize", [&] { startInitialization(sdkKey, nullptr, configuration); });
}

void Tovenmark::initialize(const std::string& sdkKey, std::shared_ptr<uikit::UIWindow> window,
                           const TovenmarkConfiguration& configuration) noexcept {
    // A null window gets the key-window lookup, as the form without a window does.
    guardedVoid("initialize", [&] { startInitialization(sdkKey, std::move(window), configuration); });
}

void Tovenmark::setStringProperty(const std::string& key, const std::string& value) noexcept {
    guardedVoid("setStringProperty", [&] {
        // Only the value is repaired here; setProperty repairs the key.
        const HostText text(value);
        setProperty(
            key, [&](tvm::PersistedStorage& s, const std::string& k) { return s.setString(text.text(), k); });
    });
}

// Numbers, booleans and dates need no repair; only the key passes through HostText, inside
// setProperty.
void Tovenmark::setNumberProperty(const std::string& key, double value) noexcept {
    guardedVoid("setNumberProperty", [&] {
        setProperty(key,
                    [&](tvm::PersistedStorage& s, const std::string& k) { return s.setNumber(value, k); });
    });
}

void Tovenmark::setBoolProperty(const std::string& key, bool value) noexcept {
    guardedVoid("setBoolProperty", [&] {
        setProperty(key, [&](tvm::PersistedStorage& s, const std::string& k) { return s.setBool(value, k); });
    });
}

void Tovenmark::setDateProperty(const std::string& key, foundation::Date value) noexcept {
    guardedVoid("setDateProperty", [&] {
        setProperty(key, [&](tvm::PersistedStorage& s, const std::string& k) { return s.setDate(value, k); });
    });
}

std::optional<std::string> Tovenmark::getStringProperty(const std::string& key) noexcept {
    return guarded("getStringProperty", [&] {
        // Result is deduced from getProperty's return; an exception yields its default,
        // std::nullopt.
        return getProperty(key,
                           [](tvm::PersistedStorage& s, const std::string& k) { return s.getString(k); });
    });
}

std::optional<double> Tovenmark::getNumberProperty(const std::string& key) noexcept {
    return guarded("getNumberProperty", [&] {
        return getProperty(key,
                           [](tvm::PersistedStorage& s, const std::string& k) { return s.getNumber(k); });
    });
}

std::optional<bool> Tovenmark::getBoolProperty(const std::string& key) noexcept {
    return guarded("getBoolProperty", [&] {
        return getProperty(key, [](tvm::PersistedStorage& s, const std::string& k) { return s.getBool(k); });
    });
}

std::optional<foundation::Date> Tovenmark::getDateProperty(const std::string& key) noexcept {
    return guarded("getDateProperty", [&] {
        return getProperty(key, [](tvm::PersistedStorage& s, const std::string& k) { return s.getDate(k); });
    });
}

void Tovenmark::removeProperty(const std::string& key) noexcept {
    guardedVoid("removeProperty", [&] {
        // The key is repaired before it reaches the orchestrator, as keys are in setProperty.
        const HostText text(key);
        sharedOrchestrator()->removeProperty(text.text());
    });
}

void Tovenmark::setLanguage(const std::string& languageCode) noexcept {
    guardedVoid("setLanguage", [&] {
        const HostText text(languageCode);
        sharedOrchestrator()->setLanguage(text.text());
    });
}

// Both single-name overloads go through namedScreen and then reportScreens, with the same change
// type as their list forms.
void Tovenmark::reportScreenAppearance(const std::string& screenName) noexcept {
    guardedVoid("reportScreenAppearance",
                [&] { reportScreens(namedScreen(screenName), tvm::ScreenChangeType::appear); });
}

void Tovenmark::reportScreenAppearance(const std::vector<TovenmarkScreen>& screens) noexcept {
    guardedVoid("reportScreenAppearance", [&] { reportScreens(screens, tvm::ScreenChangeType::appear); });
}

// The initializer list is copied into a vector, the one form reportScreens takes.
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

// Button identifiers and event names are repaired before they reach the event reporter.
void Tovenmark::reportButtonTap(const std::string& buttonIdentifier) noexcept {
    guardedVoid("reportButtonTap", [&] {
        const HostText text(buttonIdentifier);
        sharedOrchestrator()->eventReporter()->reportButtonTap(text.text());
    });
}

void Tovenmark::reportEvent(const std::string& eventName) noexcept {
    guardedVoid("reportEvent", [&] {
        const HostText text(eventName);
        sharedOrchestrator()->eventReporter()->reportEvent(text.text());
    });
}

// If reading the level throws, the host is told info.
LogLevel Tovenmark::logLevel() noexcept {
    return guarded(
        "logLevel", [] { return tvm::TovenmarkLog::shared()->logLevel(); }, LogLevel::info);
}

void Tovenmark::setLogLevel(LogLevel level) noexcept {
    guardedVoid("setLogLevel", [&] { tvm::TovenmarkLog::shared()->setLogLevel(level); });
}
