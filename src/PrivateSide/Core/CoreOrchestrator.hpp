#pragma once

#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/ActionModel/VoCFeature.hpp"
#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Language/LanguageProvider.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Properties/AutomaticPropertiesDetector.hpp"
#include "PrivateSide/Common/Session/SessionStorage.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Storage/StoredDataChanges.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Core/CoreAppLifecycleObserver.hpp"
#include "PrivateSide/Core/DetectorsOrchestrator.hpp"
#include "PrivateSide/Core/EventReporter.hpp"
#include "PrivateSide/Definitions/ApiSdkConfigResponse.hpp"
#include "PrivateSide/Definitions/InterceptApiClient.hpp"
#include "PrivateSide/Definitions/SdkConfigApiClient.hpp"
#include "PrivateSide/Engine/EvaluationEngineFactoryProtocol.hpp"
#include "PrivateSide/Engine/Model/Intercept.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/Reporting/StreamEventReporter.hpp"
#include "TovenmarkExperience/TovenmarkConfiguration.hpp"
#include "platform/combine/AnyCancellable.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/SerialJobQueue.hpp"
#include "platform/concurrency/Task.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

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
    using SdkConfigApiClientProvider =
        std::function<std::shared_ptr<SdkConfigApiClientProtocol>(const std::string& sdkKey)>;
    using InterceptApiClientProvider = std::function<std::shared_ptr<InterceptApiClientProtocol>(
        const std::string& brandId, const std::string& projectId)>;
    using BrevolaEventReportingApiClientProvider =
        std::function<std::shared_ptr<BrevolaEventReportingApiClient>(
            const std::string& brandId, const std::string& projectId, const std::string& brandDc)>;
    /// Called on the main actor.
    using VoCFeatureProvider = std::function<std::shared_ptr<VoCFeature>(
        std::shared_ptr<uikit::UIWindow> window, const std::string& brandId, const std::string& projectId)>;
    /// Installs the run's remote-log client, project identity and network state in the remote error log.
    using RemoteLogInstaller = std::function<void(const std::string& brandId, const std::string& projectId)>;

    /// How evaluation cycles that end without having waited for anything are spaced: before the next
    /// cycle a cancellable pause that starts at `initialPause`, doubles up to `maximumPause`, and starts
    /// over after a cycle that lasted at least the current pause. A zero `initialPause` never pauses.
    /// A failure that only a stored write can change (`RestartCue::storedWrite`) first waits, with no
    /// timer, for a write recorded in `storedDataChanges` since its cycle began; the pause then counts
    /// from the end of the cycle. Without `storedDataChanges` every cycle is paced by the clock alone.
    struct EvaluationPacing {
        std::shared_ptr<concurrency::Clock> clock;
        std::chrono::nanoseconds initialPause = std::chrono::seconds(1);
        std::chrono::nanoseconds maximumPause = std::chrono::seconds(8);
        std::shared_ptr<StoredDataChanges> storedDataChanges = nullptr;
    };

    /// What start-up runs, their evaluations and the capture of the automatic properties use. Every
    /// member is required except the remote-log installer and the two stream reporters.
    struct RunServices {
        std::shared_ptr<AutomaticPropertiesDetecting> automaticPropertiesDetector;
        std::shared_ptr<EvaluationEngineFactoryProtocol> evaluationEngineFactory;
        std::shared_ptr<StreamEventReporting> screenChangeReporter;
        std::shared_ptr<StreamEventReporting> buttonTapReporter;
        std::shared_ptr<BrevolaEventReporter> brevolaEventReporter;
        SdkConfigApiClientProvider sdkConfigApiClientProvider;
        InterceptApiClientProvider interceptApiClientProvider;
        BrevolaEventReportingApiClientProvider brevolaEventReportingApiClientProvider;
        VoCFeatureProvider vocFeatureProvider;
        RemoteLogInstaller remoteLogInstaller;
        EvaluationPacing evaluationPacing;
        std::int64_t flushDelayMilliseconds = 50;
    };

    /// What the host's own calls and the start on its thread use. Every member is required; the
    /// composition root fills them.
    struct Services {
        std::shared_ptr<PersistedStorage> persistedStorage;  // custom
        std::shared_ptr<PersistedStorage> internalStorage;
        std::shared_ptr<SessionStorage> sessionStorage;
        std::shared_ptr<EventStreaming> eventStream;
        std::shared_ptr<EventReporting> eventReporter;
        std::shared_ptr<TovenmarkLogProtocol> logger;
        WallClock wallClock;
        concurrency::Executor mainExecutor;
        uikit::UIApplication* application = nullptr;
        std::shared_ptr<DetectorsOrchestrator> detectorsOrchestrator;
        std::shared_ptr<CoreAppLifecycleObserver> appLifecycleObserver;
        /// Makes the run services; called once, by the first lifecycle job or task that needs them (on
        /// the pool), so the host's first call, which builds the orchestrator on its own thread, makes
        /// none of them.
        std::function<RunServices()> makeRunServices;
    };

    explicit CoreOrchestrator(Services services);

    std::shared_ptr<PersistedStorage> persistedStorage() const override { return services_.persistedStorage; }
    std::shared_ptr<EventReporting> eventReporter() const override { return services_.eventReporter; }

    void initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) override;
    void initialize(const std::string& sdkKey, std::shared_ptr<uikit::UIWindow> window,
                    const TovenmarkConfiguration& configuration) override;
    void removeProperty(const std::string& key) override;
    void setLanguage(const std::string& languageCode) override;

    /// Queues the capture of the automatic properties ahead of any start-up run queued after it: the
    /// detector reads what it needs from disk on the pool, detects on the main actor, and the session's
    /// snapshot is replaced. The caller's thread does no file work and never waits.
    void captureAutomaticMetadata();

    bool isInitialized() const;
    std::optional<std::string> sdkKey() const;
    std::shared_ptr<uikit::UIWindow> window() const;

    /// The start-up run: configuration, clients, definitions, feature, evaluation tasks, release of the
    /// event stream. Ends early, doing nothing more, when its task is cancelled or a later lifecycle
    /// notification has superseded it (`generation` no longer current). Never throws.
    concurrency::Task<void> initializeSdk(std::string sdkKey, std::uint64_t generation);

    /// Cancels the feature's fetches and every evaluation task and awaits the tasks, forgets the
    /// sampling rolls and makes the event stream hold events again.
    concurrency::Task<void> stopEvaluation();

    /// Reports each intercept's initiation and starts its evaluation task, appending it to `tasks`.
    void startEvaluationTasks(const std::vector<Intercept>& intercepts,
                              const std::shared_ptr<VoCFeature>& vocFeature,
                              std::vector<concurrency::TaskHandle<void>>& tasks);

    /// Evaluation tasks started and not yet taken by a stop (ended ones included).
    std::size_t activeEvaluationTaskCount() const;
    std::shared_ptr<VoCFeature> activeVocFeature() const;
    /// Lifecycle notifications received so far (each supersedes the start-up run before it).
    std::uint64_t lifecycleGeneration() const;
    /// Start-up runs and lifecycle handlers queued or running.
    std::size_t pendingLifecycleJobs() const;

private:
    enum class Transition { foreground, background };
    struct RunState {
        std::uint64_t generation = 0;
        concurrency::TaskHandle<void> inFlight;
    };

    void subscribeToLifecycle();
    void receiveLifecycleNotification(Transition transition, std::int64_t timestamp);
    void enqueueStartupRun(std::string sdkKey, std::uint64_t generation);
    bool isSuperseded(std::uint64_t generation) const;
    concurrency::Task<void> runStartup(std::string sdkKey, std::uint64_t generation);
    concurrency::Task<void> handleAppMovedToBackground(std::int64_t timestamp);
    concurrency::Task<void> handleAppBackToForeground(std::int64_t timestamp, std::uint64_t generation);
    static concurrency::Task<void> runEvaluation(std::weak_ptr<CoreOrchestrator> weak,
                                                 std::string interceptId, EvaluationLogic evaluationLogic,
                                                 std::shared_ptr<VoCFeature> vocFeature,
                                                 EvaluationPacing pacing);
    /// Logs one cycle's result; answers whether another cycle follows.
    bool logEvaluationResult(const EvaluationResult& result, const std::string& interceptId);

    struct State {
        bool initialized = false;
        std::optional<std::string> sdkKey;
        std::weak_ptr<uikit::UIWindow> window;
    };

    void storeAutomaticMetadata(AutomaticPropertiesSnapshot snapshot);
    concurrency::Task<void> runAutomaticMetadataCapture();
    /// The run services, made by the first caller; off the host's thread only, since a second caller
    /// waits for the first.
    const RunServices& runServices();

    Services services_;
    std::once_flag runServicesMade_;
    std::optional<RunServices> runServices_;
    concurrency::CriticalSection<State> state_;
    concurrency::CriticalSection<std::optional<combine::AnyCancellable>> appBackToForegroundSubscription_;
    concurrency::CriticalSection<std::optional<combine::AnyCancellable>> appMovedToBackgroundSubscription_;
    concurrency::CriticalSection<std::vector<concurrency::TaskHandle<void>>> activeEvaluationTasks_;
    concurrency::CriticalSection<std::shared_ptr<VoCFeature>> activeVocFeature_;
    concurrency::CriticalSection<RunState> run_;
    // Start-up runs and lifecycle handlers, one after another in posting order.
    std::shared_ptr<concurrency::SerialJobQueue> jobQueue_ = concurrency::SerialJobQueue::make();
};

/// The application's key window: the connected window scenes' windows (scenes in the application's
/// order, each scene's windows in order) searched from the end, so the last key window wins.
std::shared_ptr<uikit::UIWindow> findKeyWindow(uikit::UIApplication& application);

}  // namespace tvm
