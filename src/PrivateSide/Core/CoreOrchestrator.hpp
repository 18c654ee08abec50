#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Language/LanguageProvider.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Properties/AutomaticPropertiesDetector.hpp"
#include "PrivateSide/Common/Session/SessionStorage.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Core/EventReporter.hpp"
#include "TovenmarkExperience/TovenmarkConfiguration.hpp"
#include "platform/concurrency/CriticalSection.hpp"

namespace uikit {
class UIApplication;
class UIWindow;
}  // namespace uikit

namespace tvm {

/// The orchestrator as the facade sees it.
class CoreOrchestratorProtocol {
public:
    virtual ~CoreOrchestratorProtocol() = default;

    /// The custom persisted storage: the host's properties.
    virtual std::shared_ptr<PersistedStorage> persistedStorage() const = 0;
    virtual std::shared_ptr<EventReporting> eventReporter() const = 0;

    /// Starts on the application's key window; logs an error and does nothing when there is none.
    virtual void initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) = 0;
    /// Starts on `window`; a second start is skipped with an info line.
    virtual void initialize(const std::string& sdkKey, std::shared_ptr<uikit::UIWindow> window,
                            const TovenmarkConfiguration& configuration) = 0;
    /// Removes a custom property; an unusable key is logged with the operation "remove".
    virtual void removeProperty(const std::string& key) = 0;
    /// Saves a recognised language code for later surveys, or logs that the code is invalid.
    virtual void setLanguage(const std::string& languageCode) = 0;
};

/// The object that holds the framework's long-lived services and starts the framework.
class CoreOrchestrator final : public CoreOrchestratorProtocol,
                               public std::enable_shared_from_this<CoreOrchestrator> {
public:
    struct Services {
        std::shared_ptr<PersistedStorage> persistedStorage;  // custom
        std::shared_ptr<PersistedStorage> internalStorage;
        std::shared_ptr<SessionStorage> sessionStorage;
        std::shared_ptr<AutomaticPropertiesDetecting> automaticPropertiesDetector;
        std::shared_ptr<LanguageProvider> languageProvider;
        std::shared_ptr<EventStreaming> eventStream;
        std::shared_ptr<EventReporting> eventReporter;
        std::shared_ptr<TovenmarkLogProtocol> logger;
        uikit::UIApplication* application = nullptr;  // the process's application unless a test gives one
    };

    explicit CoreOrchestrator(Services services);

    std::shared_ptr<PersistedStorage> persistedStorage() const override { return services_.persistedStorage; }
    std::shared_ptr<EventReporting> eventReporter() const override { return services_.eventReporter; }

    void initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) override;
    void initialize(const std::string& sdkKey, std::shared_ptr<uikit::UIWindow> window,
                    const TovenmarkConfiguration& configuration) override;
    void removeProperty(const std::string& key) override;
    void setLanguage(const std::string& languageCode) override;

    /// Detects the automatic properties on the main actor and replaces the session's snapshot with them.
    void captureAutomaticMetadata();

    bool isInitialized() const;
    std::optional<std::string> sdkKey() const;
    std::shared_ptr<uikit::UIWindow> window() const;

private:
    struct State {
        bool initialized = false;
        std::optional<std::string> sdkKey;
        std::weak_ptr<uikit::UIWindow> window;
    };

    void storeAutomaticMetadata(AutomaticPropertiesSnapshot snapshot);

    Services services_;
    concurrency::CriticalSection<State> state_;
};

/// The composition root: builds every long-lived service of the framework and the orchestrator that
/// holds them. Fetches nothing and starts nothing.
std::shared_ptr<CoreOrchestratorProtocol> makeCoreOrchestrator();

}  // namespace tvm
