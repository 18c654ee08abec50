/*
 * Drives the SDK from initialize() through its start-up run and the per-intercept evaluation
 * loops, and reacts to foreground and background transitions. initialize records the key and
 * window once and subscribes to the lifecycle publishers. It then posts detection to the main
 * executor and queues metadata capture followed by a start-up run on the serial job queue, so the
 * two run in that order. Every lifecycle notification increments a generation counter in run_, and
 * a run compares the generation it started with to notice that it was superseded. The state_,
 * run_, activeEvaluationTasks_ and activeVocFeature_ members are each read and written under their
 * own lock.
 */
#include "PrivateSide/Core/CoreOrchestrator.hpp"

#include "PrivateSide/Common/Language/LanguageMapper.hpp"
#include "PrivateSide/Common/Storage/InternalStorageKeys.hpp"
#include "PrivateSide/Common/Storage/LogStorageError.hpp"
#include "PrivateSide/Definitions/InterceptMapper.hpp"
#include "PrivateSide/Engine/EvaluationEngineProtocol.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

namespace tvm {
namespace {

constexpr std::string_view kNoKeyWindow =
    "Unable to retrieve the current key window. Please provide a UIWindow explicitly by using the "
    "initialize(window:configuration:) method.";

}  // namespace

// Windows are gathered scene by scene in connectedScenes order, and the search runs from the end,
// so the last key window found wins. Scenes that are not window scenes, and null windows, are
// skipped. The result is null when no window is key.
std::shared_ptr<uikit::UIWindow> findKeyWindow(uikit::UIApplication& application) {
    std::vector<std::shared_ptr<uikit::UIWindow>> windows;
    for (const auto& scene : application.connectedScenes()) {
        auto windowScene = std::dynamic_pointer_cast<uikit::UIWindowScene>(scene);
        if (!windowScene) continue;
        const auto& sceneWindows = windowScene->windows();
        windows.insert(windows.end(), sceneWindows.begin(), sceneWindows.end());
    }
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (*window && (*window)->isKeyWindow()) return *window;
    }
    return nullptr;
}

CoreOrchestrator::CoreOrchestrator(Services services) : services_(std::move(services)) {}

// The run services are made lazily, so constructing the orchestrator builds none of them.
// Concurrent first callers block until the one that runs makeRunServices returns.
const CoreOrchestrator::RunServices& CoreOrchestrator::runServices() {
    // A failure leaves the flag unset, so the next run tries again.
    std::call_once(runServicesMade_, [this] { runServices_.emplace(services_.makeRunServices()); });
    return *runServices_;
}

void CoreOrchestrator::initialize(const std::string& sdkKey, const TovenmarkConfiguration& configuration) {
    auto window = findKeyWindow(*services_.application);
    // With no key window, the call logs and returns before state_ is touched. The orchestrator
    // stays uninitialized, and a later call with an explicit window can still succeed.
    if (!window) {
        services_.logger->logError(LogTag::lifecycle, kNoKeyWindow, {}, true);
        return;
    }
    initialize(sdkKey, std::move(window), configuration);
}

void CoreOrchestrator::initialize(const std::string& sdkKey, std::shared_ptr<uikit::UIWindow> window,
                                  const TovenmarkConfiguration& configuration) {
    // The check and the set happen under one lock, so only one of several concurrent initialize
    // calls proceeds. Any later call is ignored even with another key or window. The window is
    // stored weakly, because window() below locks it.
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
    // The subscription is made before the start-up run is queued, so a transition from here on
    // bumps the generation and supersedes that run.
    subscribeToLifecycle();

    auto detectors = services_.detectorsOrchestrator;
    // Configuration and window are copied into the job because it runs later on the main executor.
    // A throw is reported as a fault instead of leaving the executor.
    auto startDetection = [detectors, configuration, window] {
        try {
            detectors->startDetection(configuration, window);
        } catch (...) {
            concurrency::reportFault("starting automatic detection failed");
        }
    };
    boost::asio::post(services_.mainExecutor, std::move(startDetection));

    captureAutomaticMetadata();
    enqueueStartupRun(sdkKey, lifecycleGeneration());
}

void CoreOrchestrator::captureAutomaticMetadata() {
    // A job of the lifecycle queue, so the start-up run queued after it reads the snapshot it stores.
    std::weak_ptr<CoreOrchestrator> weak = weak_from_this();
    // The queued job holds only a weak pointer. If the orchestrator is gone when the job runs, it
    // returns an already finished task.
    jobQueue_->enqueue([weak]() -> concurrency::Task<void> {
        if (auto self = weak.lock()) return self->runAutomaticMetadataCapture();
        return []() -> concurrency::Task<void> { co_return; }();
    });
}

concurrency::Task<void> CoreOrchestrator::runAutomaticMetadataCapture() {
    // self keeps the orchestrator alive across the co_await below.
    auto self = shared_from_this();
    try {
        auto detector = runServices().automaticPropertiesDetector;
        // On the pool: a first start creates the vendor identifier's file here, not on the host's thread.
        detector->prepare();
        auto snapshot = co_await detectOnMainActor(detector);
        storeAutomaticMetadata(std::move(snapshot));
    } catch (...) {
        concurrency::reportFault("capturing the automatic properties failed");
    }
}

void CoreOrchestrator::storeAutomaticMetadata(AutomaticPropertiesSnapshot snapshot) {
    // The log metadata is taken before the snapshot is moved into session storage, because the
    // move empties it.
    auto metadata = logMetadata(snapshot);
    services_.sessionStorage->setAutomaticPropertiesSnapshot(std::move(snapshot));
    services_.logger->logInfo(LogTag::lifecycle, "Automatic metadata captured", metadata);
}

void CoreOrchestrator::removeProperty(const std::string& key) {
    // The key is validated before anything is removed, so an invalid key is logged and storage is
    // left untouched. Both failures are logged as remove operations.
    if (auto valid = services_.persistedStorage->validateKey(key); !valid) {
        logStorageError(valid.error(), key, StorageOperation::remove, *services_.logger);
        return;
    }
    if (auto removed = services_.persistedStorage->remove(key); !removed) {
        logStorageError(removed.error(), key, StorageOperation::remove, *services_.logger);
    }
}

void CoreOrchestrator::setLanguage(const std::string& languageCode) {
    // Surrounding whitespace and newlines are trimmed before the text is read as a locale. The
    // mapped code is stored in internal storage under the language key, not among the host's
    // properties.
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
    // The window is held weakly, so this returns null once the host releases it.
    return state_.withLock([](const State& state) { return state.window.lock(); });
}

// MARK: lifecycle

std::uint64_t CoreOrchestrator::lifecycleGeneration() const {
    return run_.withLock([](const RunState& run) { return run.generation; });
}

bool CoreOrchestrator::isSuperseded(std::uint64_t generation) const {
    // Any notification after a generation was read supersedes it. For example, a run that started
    // at 3 followed by a background notification that makes it 4 gives isSuperseded(3) == true.
    return lifecycleGeneration() != generation;
}

std::size_t CoreOrchestrator::pendingLifecycleJobs() const {
    return jobQueue_->pendingCount();
}

std::size_t CoreOrchestrator::activeEvaluationTaskCount() const {
    return activeEvaluationTasks_.withLock([](const auto& tasks) { return tasks.size(); });
}

std::shared_ptr<VoCFeature> CoreOrchestrator::activeVocFeature() const {
    return activeVocFeature_.withLock([](const auto& feature) { return feature; });
}

void CoreOrchestrator::subscribeToLifecycle() {
    std::weak_ptr<CoreOrchestrator> weak = weak_from_this();
    // Empty timestamps are dropped, and the weak capture keeps the subscription from holding the
    // orchestrator alive.
    auto onForeground = [weak](const std::optional<std::int64_t>& timestamp) {
        if (!timestamp) return;
        if (auto self = weak.lock()) self->receiveLifecycleNotification(Transition::foreground, *timestamp);
    };
    auto onBackground = [weak](const std::optional<std::int64_t>& timestamp) {
        if (!timestamp) return;
        if (auto self = weak.lock()) self->receiveLifecycleNotification(Transition::background, *timestamp);
    };
    auto foreground =
        services_.appLifecycleObserver->appBackToForegroundPublisher().sink(std::move(onForeground));
    // The cancellable is kept in the slot so the subscription lasts as long as the orchestrator.
    // It is set once because initialize passes here only once.
    appBackToForegroundSubscription_.withLock([&](auto& slot) { slot.emplace(std::move(foreground)); });
    auto background =
        services_.appLifecycleObserver->appMovedToBackgroundPublisher().sink(std::move(onBackground));
    appMovedToBackgroundSubscription_.withLock([&](auto& slot) { slot.emplace(std::move(background)); });
}

void CoreOrchestrator::receiveLifecycleNotification(Transition transition, std::int64_t timestamp) {
    // The run in flight is superseded and cancelled now, so the stop queued behind it never waits for a
    // fetch to finish.
    concurrency::TaskHandle<void> inFlight;
    // The in-flight handle is taken and the generation bumped in one locked step. runStartup's
    // registration therefore either sees the new generation and cancels itself, or has its handle
    // taken here and cancelled.
    const std::uint64_t generation = run_.withLock([&](RunState& run) {
        inFlight = std::exchange(run.inFlight, {});
        return ++run.generation;
    });
    inFlight.cancel();

    std::weak_ptr<CoreOrchestrator> weak = weak_from_this();
    concurrency::SerialJobQueue::Job job;
    // A background job only stops evaluation. A foreground job carries the new generation, so the
    // run it restarts counts as current until another notification arrives.
    if (transition == Transition::background) {
        job = [weak, timestamp]() -> concurrency::Task<void> {
            if (auto self = weak.lock()) return self->handleAppMovedToBackground(timestamp);
            return []() -> concurrency::Task<void> { co_return; }();
        };
    } else {
        job = [weak, timestamp, generation]() -> concurrency::Task<void> {
            if (auto self = weak.lock()) return self->handleAppBackToForeground(timestamp, generation);
            return []() -> concurrency::Task<void> { co_return; }();
        };
    }
    jobQueue_->enqueue(std::move(job));
}

void CoreOrchestrator::enqueueStartupRun(std::string sdkKey, std::uint64_t generation) {
    std::weak_ptr<CoreOrchestrator> weak = weak_from_this();
    jobQueue_->enqueue([weak, sdkKey = std::move(sdkKey), generation]() -> concurrency::Task<void> {
        if (auto self = weak.lock()) return self->runStartup(sdkKey, generation);
        return []() -> concurrency::Task<void> { co_return; }();
    });
}

// The body is spawned instead of awaited inline, so a handle exists that
// receiveLifecycleNotification can cancel while the lifecycle queue waits on it.
concurrency::Task<void> CoreOrchestrator::runStartup(std::string sdkKey, std::uint64_t generation) {
    auto self = shared_from_this();
    if (isSuperseded(generation)) co_return;
    auto body = [self, sdkKey, generation]() -> concurrency::Task<void> {
        co_await self->initializeSdk(sdkKey, generation);
    };
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
    // The handle is registered only while the generation still matches. If a notification came in
    // between, the run cancels itself before joining.
    const bool current = run_.withLock([&](RunState& run) {
        if (run.generation != generation) return false;
        run.inFlight = handle;
        return true;
    });
    if (!current) handle.cancel();
    co_await handle.join();
    // inFlight is cleared only if it still holds this run's handle, so a later run's registration
    // is not erased.
    run_.withLock([&](RunState& run) {
        if (run.inFlight.context() == handle.context()) run.inFlight = {};
    });
}

concurrency::Task<void> CoreOrchestrator::handleAppMovedToBackground(std::int64_t timestamp) {
    auto self = shared_from_this();
    services_.logger->logInfo(LogTag::lifecycle, "App moved to background. Cancelling evaluation tasks",
                              {{"timestamp", std::to_string(timestamp)}});
    co_await stopEvaluation();
}

concurrency::Task<void> CoreOrchestrator::handleAppBackToForeground(std::int64_t timestamp,
                                                                    std::uint64_t generation) {
    auto self = shared_from_this();
    // With no key the SDK was never initialized, so there is nothing to restart. Otherwise
    // evaluation stops first and the start-up run reruns under the notification's generation.
    auto key = sdkKey();
    if (!key) co_return;
    services_.logger->logInfo(LogTag::lifecycle, "App returned to foreground. Evaluation is restarted",
                              {{"timestamp", std::to_string(timestamp)}});
    co_await stopEvaluation();
    co_await runStartup(*key, generation);
}

concurrency::Task<void> CoreOrchestrator::stopEvaluation() {
    auto self = shared_from_this();
    // The feature and the task list are swapped out under their locks, so tasks started afterwards
    // land in an empty list.
    if (auto feature = activeVocFeature_.withLock([](auto& slot) { return std::exchange(slot, nullptr); })) {
        feature->cancel();
    }
    auto tasks = activeEvaluationTasks_.withLock([](auto& list) { return std::exchange(list, {}); });
    // All tasks are cancelled before any is joined, so they wind down together instead of one
    // after another.
    for (const auto& task : tasks) task.cancel();
    for (const auto& task : tasks) co_await task.join();
    // The sampling rolls are cleared and the event stream goes back to buffering. A later start-up
    // run releases the buffer with its flush.
    services_.sessionStorage->clearSamplingRolls();
    services_.eventStream->startBuffering();
}

// MARK: start-up run

namespace {

std::vector<PrefetchAction> actionList(const std::vector<Intercept>& intercepts) {
    // Actions are flattened in intercept order, and duplicates are kept.
    std::vector<PrefetchAction> actions;
    for (const auto& intercept : intercepts) {
        for (const auto& action : intercept.actions) actions.push_back({action.actionId, action.actionType});
    }
    return actions;
}

std::map<std::string, std::vector<EmbeddedDataItem>> embeddedDataMap(
    const std::vector<Intercept>& intercepts) {
    std::map<std::string, std::vector<EmbeddedDataItem>> map;
    // A repeated intercept id keeps its first entry.
    for (const auto& intercept : intercepts) map.try_emplace(intercept.interceptId, intercept.embeddedData);
    return map;
}

}  // namespace

concurrency::Task<void> CoreOrchestrator::initializeSdk(std::string sdkKey, std::uint64_t generation) {
    auto self = shared_from_this();
    try {
        auto context = co_await concurrency::currentContext();
        // abandoned() is checked after each suspension. It covers both cancellation of this task's
        // context and a newer generation.
        const auto abandoned = [this, context, generation] {
            return (context && context->isCancelled()) || isSuperseded(generation);
        };

        const auto& run = runServices();
        auto configClient = run.sdkConfigApiClientProvider(sdkKey);
        auto fetched = co_await configClient->getSdkConfig();
        if (abandoned()) co_return;
        if (!fetched) {
            services_.logger->logError(LogTag::evaluation,
                                       "Initialization failed: Could not fetch SDK configuration",
                                       {{"reason", fetched.error().errorMessage()}}, true);
            co_return;
        }
        const ApiSdkConfigResponse configuration = std::move(*fetched);

        auto interceptClient = run.interceptApiClientProvider(configuration.brandId, configuration.projectId);
        // The remote-log installer and the two interaction reporters are optional, so each is
        // tested before use. The event reporter always gets its client for this brand and project.
        if (run.remoteLogInstaller) run.remoteLogInstaller(configuration.brandId, configuration.projectId);
        run.brevolaEventReporter->setApiClient(run.brevolaEventReportingApiClientProvider(
            configuration.brandId, configuration.projectId, configuration.brandDc));
        if (run.screenChangeReporter) run.screenChangeReporter->start();
        if (run.buttonTapReporter) run.buttonTapReporter->start();

        auto definitions = co_await interceptClient->getInterceptDefinitions(configuration);
        if (abandoned()) co_return;
        const auto intercepts = mapIntercepts(definitions, services_.logger);

        auto window = this->window();
        auto provider = run.vocFeatureProvider;
        auto makeFeature = [provider, window, brandId = configuration.brandId,
                            projectId = configuration.projectId] {
            return provider(window, brandId, projectId);
        };
        // The feature is made on the main actor because the provider receives the window. A null
        // result ends the run without a log.
        std::shared_ptr<VoCFeature> feature = co_await concurrency::onMain(std::move(makeFeature));
        if (!feature) co_return;
        if (abandoned()) {
            feature->cancel();
            co_return;
        }
        feature->prefetch(actionList(intercepts), embeddedDataMap(intercepts));
        activeVocFeature_.withLock([&](auto& slot) { slot = feature; });

        // abandoned() is rechecked inside the same lock that stopEvaluation takes to swap out the
        // task list. Because the generation is bumped before stopEvaluation runs, the tasks either
        // land before that swap and get cancelled, or never start.
        const bool started = activeEvaluationTasks_.withLock([&](auto& tasks) {
            if (abandoned()) return false;
            startEvaluationTasks(intercepts, feature, tasks);
            return true;
        });
        if (!started) {
            feature->cancel();
            co_return;
        }

        // The buffered event stream is flushed only after the evaluation tasks exist. The run
        // waits the configured delay before flushing.
        co_await services_.eventStream->flush(run.flushDelayMilliseconds);
        if (abandoned()) co_return;
        services_.logger->logInfo(LogTag::lifecycle, "SDK successfully initialized.");
    } catch (const std::exception& error) {
        concurrency::reportFault(std::string("the start-up run failed unexpectedly: ") + error.what());
    } catch (...) {
        concurrency::reportFault("the start-up run failed unexpectedly");
    }
}

// MARK: evaluation tasks

void CoreOrchestrator::startEvaluationTasks(const std::vector<Intercept>& intercepts,
                                            const std::shared_ptr<VoCFeature>& vocFeature,
                                            std::vector<concurrency::TaskHandle<void>>& tasks) {
    // Tasks hold the orchestrator weakly. Each intercept gets an initiate report stamped with the
    // wall clock before its task is spawned.
    std::weak_ptr<CoreOrchestrator> weak = weak_from_this();
    const auto& run = runServices();
    for (const auto& intercept : intercepts) {
        run.brevolaEventReporter->report(ReportingEvent{OperationCategory::initiate,
                                                        {LocationSegment::intercept(intercept.interceptId)},
                                                        services_.wallClock().millisecondsSince1970()});
        tasks.push_back(
            concurrency::spawn(concurrency::GlobalExecutor::executor(),
                               runEvaluation(weak, intercept.interceptId, intercept.evaluationLogic,
                                             vocFeature, run.evaluationPacing)));
    }
}

concurrency::Task<void> CoreOrchestrator::runEvaluation(std::weak_ptr<CoreOrchestrator> weak,
                                                        std::string interceptId,
                                                        EvaluationLogic evaluationLogic,
                                                        std::shared_ptr<VoCFeature> vocFeature,
                                                        EvaluationPacing pacing) {
    // Pacing example with initialPause 1s and maximumPause 8s: quick restarting cycles wait 1, 2,
    // 4, 8, 8 seconds. A cycle that itself took at least the current pause resets the pause to 1s
    // and starts the next cycle at once.
    auto pause = pacing.initialPause;
    const auto& changes = pacing.storedDataChanges;
    while (true) {
        if (co_await concurrency::isCancelled()) co_return;
        // Read before the cycle reads anything: a write during the cycle ends the wait below at once.
        const auto seen = changes ? changes->version() : StoredDataChanges::Version{0};
        const auto started = pacing.clock->now();
        bool restart = false;
        RestartCue cue = RestartCue::anyChange;
        {
            // The orchestrator is locked only for one cycle, so it can be destroyed between cycles
            // and the loop then ends.
            auto self = weak.lock();
            if (!self) co_return;
            auto engine = self->runServices().evaluationEngineFactory->makeEngine(
                interceptId, evaluationLogic, vocFeature);
            auto result = co_await engine->evaluate();
            restart = self->logEvaluationResult(result, interceptId);
            if (const auto* failure = std::get_if<EvaluationResult::Failure>(&result.value))
                cue = failure->restartCue;
        }
        if (!restart) co_return;
        // A cycle shorter than the current pause waited for nothing (a mismatch, an expired date, a refused
        // display): repeating it at once would only spin, so the next one waits, longer each time.
        const auto ended = pacing.clock->now();
        if (ended - started >= pause) {
            pause = pacing.initialPause;
            continue;
        }
        auto wait = pause;
        // The wait counts from the end of the cycle. With a 4s pause, a write after 3s leaves a 1s
        // sleep, and a write after 6s leaves no sleep. A false result from changedSince ends the
        // task.
        if (cue == RestartCue::storedWrite && changes) {
            // Until a write the next cycle could only fail again: wait for one with no timer running, so
            // an idle host's threads sleep. The pause still spaces cycles that writes keep waking.
            if (!co_await changes->changedSince(seen)) co_return;
            wait -= pacing.clock->now() - ended;
        }
        // A false result from sleep ends the task.
        if (wait > std::chrono::nanoseconds::zero() && !co_await pacing.clock->sleep(wait)) co_return;
        // The pause doubles after each wait and is capped at maximumPause.
        pause = std::min(pause * 2, pacing.maximumPause);
    }
}

bool CoreOrchestrator::logEvaluationResult(const EvaluationResult& result, const std::string& interceptId) {
    auto& log = *services_.logger;
    bool restart = false;
    // A success always restarts the loop, and a failure restarts only when its flag says so. An
    // invalid configuration is logged as an error and never restarts. Any other alternative
    // returns false.
    if (std::holds_alternative<EvaluationResult::Success>(result.value)) {
        log.logInfo(LogTag::evaluation, "Evaluation succeeded", {{"interceptId", interceptId}});
        restart = true;
    } else if (const auto* failure = std::get_if<EvaluationResult::Failure>(&result.value)) {
        log.logInfo(LogTag::evaluation, "Evaluation failed",
                    {{"interceptId", interceptId}, {"reason", failure->reason}});
        restart = failure->shouldRestartEngine;
    } else if (const auto* invalid = std::get_if<EvaluationResult::Invalid>(&result.value)) {
        log.logError(LogTag::evaluation, "Evaluation configuration is invalid",
                     {{"interceptId", interceptId}, {"reason", invalid->reason}}, true);
    }
    log.logInfo(LogTag::evaluation, "Evaluation cycle finished",
                {{"interceptId", interceptId}, {"shouldRestartEngine", restart ? "true" : "false"}});
    return restart;
}

}  // namespace tvm
