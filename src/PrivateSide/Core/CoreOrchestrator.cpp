#include "PrivateSide/Core/CoreOrchestrator.hpp"

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Language/LanguageMapper.hpp"
#include "PrivateSide/Common/Language/LanguageProviderImpl.hpp"
#include "PrivateSide/Common/Language/SystemLanguageDetectorImpl.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "PrivateSide/Common/Storage/InternalStorageKeys.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

namespace tvm {
namespace {

constexpr std::string_view kNoKeyWindow =
    "Unable to retrieve the current key window. Please provide a UIWindow explicitly by using the "
    "initialize(window:configuration:) method.";

/// The key window among the windows of the application's connected window scenes.
std::shared_ptr<uikit::UIWindow> findKeyWindow(uikit::UIApplication& application) {
    for (const auto& scene : application.connectedScenes()) {
        auto windowScene = std::dynamic_pointer_cast<uikit::UIWindowScene>(scene);
        if (!windowScene) continue;
        for (const auto& window : windowScene->windows()) {
            if (window && window->isKeyWindow()) return window;
        }
    }
    return nullptr;
}

}  // namespace

CoreOrchestrator::CoreOrchestrator(Services services) : services_(std::move(services)) {
    if (services_.application == nullptr) services_.application = &uikit::UIApplication::shared();
}

void CoreOrchestrator::initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) {
    auto window = findKeyWindow(*services_.application);
    if (!window) {
        services_.logger->logError(LogTag::lifecycle, kNoKeyWindow, {}, true);
        return;
    }
    initialize(sdkKey, std::move(window), configuration);
}

void CoreOrchestrator::initialize(const std::string& sdkKey, std::shared_ptr<uikit::UIWindow> window,
                                  const TovenmarkConfiguration& /*configuration*/) {
    const bool alreadyInitialized = state_.withLock([&](State& state) {
        if (state.initialized) return true;
        state.sdkKey = sdkKey;
        state.window = window;
        state.initialized = true;
        return false;
    });
    if (alreadyInitialized) {
        services_.logger->logInfo(LogTag::lifecycle,
                                  "Initialization skipped: SDK has already been initialized.");
        return;
    }
    captureAutomaticMetadata();
}

void CoreOrchestrator::captureAutomaticMetadata() {
    if (concurrency::MainLoop::isMainThread()) {
        storeAutomaticMetadata(services_.automaticPropertiesDetector->detect());
        return;
    }
    // Called off the main thread: detect on the main actor without making the caller wait.
    auto self = shared_from_this();
    auto capture = [self]() -> concurrency::Task<void> {
        auto snapshot = co_await detectOnMainActor(self->services_.automaticPropertiesDetector);
        self->storeAutomaticMetadata(std::move(snapshot));
    };
    concurrency::spawn(concurrency::MainLoop::shared().executor(), std::move(capture));
}

void CoreOrchestrator::storeAutomaticMetadata(AutomaticPropertiesSnapshot snapshot) {
    auto metadata = logMetadata(snapshot);
    services_.sessionStorage->setAutomaticPropertiesSnapshot(std::move(snapshot));
    services_.logger->logInfo(LogTag::lifecycle, "Automatic metadata captured", metadata);
}

void CoreOrchestrator::removeProperty(const std::string& key) {
    if (auto valid = services_.persistedStorage->validateKey(key); !valid) {
        logStorageError(valid.error(), key, StorageOperation::remove, *services_.logger);
        return;
    }
    if (auto removed = services_.persistedStorage->remove(key); !removed) {
        logStorageError(removed.error(), key, StorageOperation::remove, *services_.logger);
    }
}

void CoreOrchestrator::setLanguage(const std::string& languageCode) {
    const auto code = LanguageMapper().mapLocaleToLanguageCode(
        foundation::Locale(foundation::trimmingWhitespacesAndNewlines(languageCode)));
    if (!code) {
        // The host's text exactly as it was passed.
        services_.logger->logError(LogTag::lifecycle, "Invalid language code: " + languageCode, {}, true);
        return;
    }
    const std::string key(InternalStorageKeys::language);
    if (auto saved = services_.internalStorage->setString(*code, key); !saved) {
        logStorageError(saved.error(), key, StorageOperation::set, *services_.logger);
    }
}

bool CoreOrchestrator::isInitialized() const {
    return state_.withLock([](const State& state) { return state.initialized; });
}

std::optional<std::string> CoreOrchestrator::sdkKey() const {
    return state_.withLock([](const State& state) { return state.sdkKey; });
}

std::shared_ptr<uikit::UIWindow> CoreOrchestrator::window() const {
    return state_.withLock([](const State& state) { return state.window.lock(); });
}

std::shared_ptr<CoreOrchestratorProtocol> makeCoreOrchestrator() {
    auto logger = TovenmarkLog::shared();
    auto eventStream = EventStream::shared();
    CoreOrchestrator::Services services;
    services.persistedStorage = PersistedStorageImpl::custom();
    services.internalStorage = PersistedStorageImpl::internal();
    services.sessionStorage = std::make_shared<SessionStorageImpl>();
    services.automaticPropertiesDetector = std::make_shared<AutomaticPropertiesDetector>(
        std::string(AutomaticPropertiesDetector::defaultUnknown),
        std::make_shared<ClientDetailsProvider>(foundation::UserDefaults::standard()),
        foundation::Bundle::main(), []() -> const uikit::UIDevice& { return uikit::UIDevice::current(); },
        [] { return frameworkSdkVersion(); }, logger);
    services.languageProvider = std::make_shared<LanguageProviderImpl>(
        "default", services.internalStorage, LanguageMapper(), logger,
        std::make_shared<ClientDetailsProvider>(foundation::UserDefaults::standard()),
        std::make_shared<SystemLanguageDetectorImpl>());
    services.eventStream = eventStream;
    services.eventReporter = std::make_shared<EventReporter>(eventStream);
    services.logger = logger;
    return std::make_shared<CoreOrchestrator>(std::move(services));
}

}  // namespace tvm
