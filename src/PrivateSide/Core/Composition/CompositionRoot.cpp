/*
 * Wires the framework's object graph from an Environment in layers. makeCoreOrchestrator fills
 * CoreOrchestrator::Services, whose makeRunServices closure copies the environment and builds a
 * new set of run services each time the orchestrator calls it. Within one RunServices, a single
 * language provider, property reader and embedded-data processor are shared by the engine factory
 * and the providers. Its feature provider builds FeatureServices once, on first call, then makes a
 * new VoCFeatureImpl on every call. Clients, reporters and form factories are made per call of
 * their providers, each on a client base the environment makes for that call.
 */
#include "PrivateSide/Core/Composition/CompositionRoot.hpp"

#include <mutex>
#include <optional>
#include <utility>

#include "PrivateSide/Actions/ActionDefinitionApiClient.hpp"
#include "PrivateSide/Actions/NativeAlertPresenter.hpp"
#include "PrivateSide/Common/Language/LanguageMapper.hpp"
#include "PrivateSide/Common/Language/LanguageProviderImpl.hpp"
#include "PrivateSide/Common/Language/SystemLanguageDetectorImpl.hpp"
#include "PrivateSide/Common/NetworkState/NetworkStateMonitoring.hpp"
#include "PrivateSide/Common/Properties/AutomaticPropertiesDetector.hpp"
#include "PrivateSide/Common/Properties/PropertyReader.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLog.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLogClient.hpp"
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "PrivateSide/Core/CoreAppLifecycleObserver.hpp"
#include "PrivateSide/Core/Detectors/ButtonTapCapture.hpp"
#include "PrivateSide/Core/Detectors/ButtonTapDetector.hpp"
#include "PrivateSide/Core/Detectors/DetectorsOrchestratorImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/DeadTapSignalListenerImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/GestureDetectorImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/QuadrupleTapGestureRecognizer.hpp"
#include "PrivateSide/Core/Detectors/Gestures/RageTapSignalListenerImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/SingleTapGestureRecognizer.hpp"
#include "PrivateSide/Core/Detectors/Gestures/TapInteractionListenerImpl.hpp"
#include "PrivateSide/Core/Detectors/ScreenChangeCapture.hpp"
#include "PrivateSide/Core/Detectors/ScreenChangeDetector.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalysis/ViewAnalyzerImpl.hpp"
#include "PrivateSide/Core/EventReporter.hpp"
#include "PrivateSide/Definitions/InterceptApiClient.hpp"
#include "PrivateSide/Definitions/SdkConfigApiClient.hpp"
#include "PrivateSide/EmbeddedFeedback/LegacyNAFPresenter.hpp"
#include "PrivateSide/Engine/EvaluationEngineFactory.hpp"
#include "PrivateSide/Form/Flow/NAFFormFactoryImpl.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetViewModel.hpp"
#include "PrivateSide/Reporting/BrevolaEventReportingApiClient.hpp"
#include "PrivateSide/Reporting/PromptEventReporter.hpp"
#include "PrivateSide/Reporting/StreamEventReporter.hpp"
#include "PrivateSide/WebSurvey/BTSPresenter.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

std::shared_ptr<DetectorsOrchestrator> makeDetectorsOrchestrator(const Environment& environment) {
    const auto& logger = environment.logger;
    const auto& eventStream = environment.eventStream;
    // One wall reading, built from the environment's clock, stamps the screen-change and
    // button-tap detectors and every gesture detector's recognizers.
    const WallClock wallClock(environment.clock);
    auto screenChangeDetector = std::make_shared<ScreenChangeDetectorImpl>(
        std::make_shared<UIViewControllerSourceType>(logger), eventStream, wallClock, logger);
    auto buttonTapDetector = std::make_shared<ButtonTapDetectorImpl>(eventStream, wallClock);
    auto deadTapListener = std::make_shared<DeadTapSignalListenerImpl>(eventStream, logger);
    auto rageTapListener = std::make_shared<RageTapSignalListenerImpl>(eventStream);
    auto tapInteractionListener = std::make_shared<TapInteractionListenerImpl>(eventStream);
    // Made once and captured by value below, so every view analyzer built by the provider shares
    // this dispatcher.
    auto dispatcher = ViewAnalyzerImpl::clockDispatcher(environment.clock, environment.mainExecutor);
    auto viewAnalyzerProvider =
        [dispatcher](std::shared_ptr<uikit::UIWindow> window) -> std::shared_ptr<ViewAnalyzer> {
        // A new analyzer per window: both comparators are bound to the window passed in, so
        // analyzers of different windows hold no state in common.
        return std::make_shared<ViewAnalyzerImpl>(ViewContentComparator(window), LayerComparator(window),
                                                  TimeoutEvaluator(), dispatcher);
    };
    auto gestureDetectorProvider = [wallClock]() -> std::shared_ptr<GestureDetector> {
        // Each call makes fresh recognizers, so no tap sequence carries over from one gesture
        // detector to the next.
        return GestureDetectorImpl::make(std::make_shared<SingleTapGestureRecognizer>(1, wallClock),
                                         std::make_shared<QuadrupleTapGestureRecognizer>(4, wallClock));
    };
    // The orchestrator takes every collaborator by move; nothing here is started, and detection
    // begins only when the orchestrator is run.
    return std::make_shared<DetectorsOrchestratorImpl>(
        std::move(screenChangeDetector), std::move(buttonTapDetector), logger,
        std::move(viewAnalyzerProvider), std::move(gestureDetectorProvider), std::move(deadTapListener),
        std::move(rageTapListener), std::move(tapInteractionListener));
}

FeatureServices makeFeatureServices(const Environment& environment,
                                    std::shared_ptr<LanguageProvider> languageProvider,
                                    std::shared_ptr<EmbeddedDataProcessor> embeddedDataProcessor) {
    // The same utilities go to the legacy presenter and into the returned services, where each
    // run's makeVoCFeature configures them for its own brand and project.
    auto sdkUtils = environment.legacyUtilities();
    // The surveyBaseUrl closure keeps a copy of the settings source and calls it on each use, so
    // the presenter reads the URL when it needs it, not when it is built.
    auto legacyPresenter = std::make_shared<LegacyNAFPresenter>(LegacyNAFPresenter::Services{
        .displayManager = std::make_shared<LegacyDisplayManager>(),
        .sdkUtils = sdkUtils,
        .surveyBaseUrl = [settings = environment.serviceSettings] { return settings().surveyBaseUrl; },
        .urlSession = environment.legacyUrlSession(),
        .tovenmarkProperties = environment.surveyTakenStamps(),
        .logger = environment.logger,
        .eventReporter = environment.interactionReporter,
        .clock = environment.clock,
        .clientCallbackUtils = environment.dialogCloseListener(),
        .dialogHost = {.device = environment.device,
                       .notificationCenter = environment.notificationCenter,
                       .mainBundle = environment.mainBundle,
                       .application = environment.application},
    });
    // Two presenters are shared by all runs, one for bigTovenmarkSurvey and one for
    // legacyNativeAppFeedback; the nativeAppFeedback presenter is added per run in makeVoCFeature.
    return FeatureServices{
        .languageProvider = std::move(languageProvider),
        .embeddedDataProcessor = std::move(embeddedDataProcessor),
        .presenters = {{ActionType::bigTovenmarkSurvey,
                        std::make_shared<BTSPresenter>(environment.interactionReporter, environment.logger,
                                                       environment.clock, environment.mainExecutor,
                                                       *environment.application, environment.mainBundle)},
                       {ActionType::legacyNativeAppFeedback, std::move(legacyPresenter)}},
        .nativeAlertPresenter =
            std::make_shared<NativeAlertPresenter>(environment.logger, environment.mainExecutor),
        .nafFormFactoryProvider = [environment](const std::string& brandId, const std::string& projectId)
            -> std::shared_ptr<NAFFormFactory> {
            // Each call makes a new factory for the given brand and project; the closure copies
            // the whole environment, and the factory gets a maker that builds a service client
            // base each time it is called.
            return std::make_shared<NAFFormFactoryImpl>(
                brandId, projectId, environment.logger,
                [environment] { return environment.makeServiceClientBase(); }, environment.clock,
                environment.mainExecutor);
        },
        .sdkUtils = std::move(sdkUtils),
    };
}

std::shared_ptr<NAFPresenter> makeNAFPresenter(const Environment& environment,
                                               std::shared_ptr<NAFFormFactory> formFactory) {
    // Each display gets its own sheet view model; only the logger is captured, so the factory
    // holds no reference to the environment.
    auto sheetViewModelFactory = [logger = environment.logger] {
        return std::make_shared<NAFSheetViewModel>(logger);
    };
    return std::make_shared<NAFPresenter>(
        std::move(formFactory), std::move(sheetViewModelFactory), environment.logger, environment.mainBundle,
        HostServices{.mainExecutor = environment.mainExecutor, .application = environment.application});
}

void addNAFPresenter(std::map<ActionType, std::shared_ptr<PromptPresenting>>& presenters,
                     const Environment& environment, std::shared_ptr<NAFFormFactory> formFactory) {
    // operator[] replaces any presenter already under nativeAppFeedback, so a second call keeps
    // only the newest.
    presenters[ActionType::nativeAppFeedback] = makeNAFPresenter(environment, std::move(formFactory));
}

VoCFeatureImpl::PromptReporterProvider makePromptReporterProvider(const Environment& environment) {
    // The interaction reporter and clock are captured once and shared by every reporter this
    // provider makes; each call yields a new reporter for one intercept and prompt.
    return [reporter = environment.interactionReporter, wallClock = environment.clock](
               const std::string& interceptId,
               const LocationSegment& prompt) -> std::shared_ptr<PromptEventReporting> {
        return std::make_shared<PromptEventReporter>(reporter, interceptId, prompt, wallClock);
    };
}

std::shared_ptr<VoCFeatureImpl> makeVoCFeature(const Environment& environment, std::string brandId,
                                               std::string projectId, std::weak_ptr<uikit::UIWindow> window,
                                               const FeatureServices& featureServices) {
    VoCFeatureImpl::Services services;
    // A copy of the shared map: adding this run's native-form presenter below leaves the
    // FeatureServices that other runs read unchanged.
    services.presenters = featureServices.presenters;
    // The form factory holds the run's brand and project, so each run has a presenter of its own.
    if (featureServices.nafFormFactoryProvider) {
        // A provider that returns null leaves nativeAppFeedback without a presenter in this run.
        if (auto formFactory = featureServices.nafFormFactoryProvider(brandId, projectId))
            addNAFPresenter(services.presenters, environment, std::move(formFactory));
    }
    services.promptReporterProvider = makePromptReporterProvider(environment);
    // The utilities are shared by all runs, so each run switches them to headless and reconfigures
    // them with its own brand and project.
    if (featureServices.sdkUtils) {
        featureServices.sdkUtils->setHeadlessApi(true);
        featureServices.sdkUtils->configure(brandId, projectId, std::nullopt);
    }
    // The definition client is made per run, on a service client base the environment makes for
    // it.
    auto client = std::make_shared<ActionDefinitionApiClient>(std::move(brandId), std::move(projectId),
                                                              environment.makeServiceClientBase());
    services.definitionFetch = VoCFeatureImpl::fetchingWith(std::move(client));
    services.languageProvider = featureServices.languageProvider;
    services.internalPersistedStorage = environment.internalStorage;
    services.embeddedDataProcessor = featureServices.embeddedDataProcessor;
    services.nativeAlertPresenter = featureServices.nativeAlertPresenter;
    services.wallClock = environment.clock;
    services.window = std::move(window);
    services.logger = environment.logger;
    return std::make_shared<VoCFeatureImpl>(std::move(services));
}

CoreOrchestrator::Services makeCoreServices(const Environment& environment) {
    CoreOrchestrator::Services services;
    services.persistedStorage = environment.customStorage;
    services.internalStorage = environment.internalStorage;
    services.sessionStorage = environment.sessionStorage;
    services.eventStream = environment.eventStream;
    // Stream events are dated with the environment's clock, the same one given as the
    // orchestrator's wall clock.
    services.eventReporter = std::make_shared<EventReporter>(environment.eventStream, environment.clock);
    services.logger = environment.logger;
    services.wallClock = environment.clock;
    services.mainExecutor = environment.mainExecutor;
    services.application = environment.application;
    services.detectorsOrchestrator = makeDetectorsOrchestrator(environment);
    services.appLifecycleObserver =
        std::make_shared<CoreAppLifecycleObserverImpl>(environment.clock, environment.notificationCenter);
    // The closure copies the environment, so the run services it builds do not depend on the
    // reference passed to this function staying alive.
    services.makeRunServices = [environment] { return makeRunServices(environment); };
    return services;
}

// Every call builds a new language provider, property reader, engine factory and embedded-data
// processor, so separate runs share none of them.
CoreOrchestrator::RunServices makeRunServices(const Environment& environment) {
    const auto& logger = environment.logger;
    const auto& eventStream = environment.eventStream;
    CoreOrchestrator::RunServices services;
    services.automaticPropertiesDetector = std::make_shared<AutomaticPropertiesDetector>(
        std::string(AutomaticPropertiesDetector::defaultUnknown), environment.clientDetails,
        environment.mainBundle(), environment.device, [] { return frameworkSdkVersion(); }, logger);
    // Shared by the property reader below, which asks it for the current language on each read,
    // and by this run's feature services.
    std::shared_ptr<LanguageProvider> languageProvider = std::make_shared<LanguageProviderImpl>(
        "default", environment.internalStorage, LanguageMapper(), logger, environment.clientDetails,
        std::make_shared<SystemLanguageDetectorImpl>(environment.mainBundle));
    // One reader serves both the evaluation engine factory and the embedded-data processor, so
    // both resolve properties from the same storages.
    auto propertyReader = std::make_shared<PropertyReader>(
        environment.customStorage, environment.sessionStorage,
        [languageProvider] { return languageProvider->currentLanguage(); }, logger);
    services.evaluationEngineFactory = std::make_shared<EvaluationEngineFactory>(ResolverServices{
        .propertyReader = propertyReader,
        .internalPersistedStorage = environment.internalStorage,
        .sessionStorage = environment.sessionStorage,
        .eventStream = eventStream,
        .wallClock = environment.clock,
        .random = environment.random,
        .logger = logger,
    });
    std::shared_ptr<EmbeddedDataProcessor> embeddedDataProcessor =
        std::make_shared<EmbeddedDataProcessorImpl>(propertyReader, logger);
    // The environment's interaction reporter is used directly as the event reporter and wrapped
    // for screen-change and button-tap reporting.
    const auto& interactionReporter = environment.interactionReporter;
    services.brevolaEventReporter = interactionReporter;
    services.screenChangeReporter =
        makeScreenChangeReporter(interactionReporter, eventStream, logger, environment.clock);
    services.buttonTapReporter =
        makeButtonTapReporter(interactionReporter, eventStream, logger, environment.clock);
    // Each provider below copies the environment and makes a new client on every call, for the key
    // or the brand and project it is given.
    services.sdkConfigApiClientProvider =
        [environment](const std::string& sdkKey) -> std::shared_ptr<SdkConfigApiClientProtocol> {
        return std::make_shared<SdkConfigApiClient>(sdkKey, environment.makeServiceClientBase());
    };
    services.interceptApiClientProvider =
        [environment](const std::string& brandId,
                      const std::string& projectId) -> std::shared_ptr<InterceptApiClientProtocol> {
        return std::make_shared<InterceptApiClient>(brandId, projectId, environment.makeServiceClientBase());
    };
    services.brevolaEventReportingApiClientProvider =
        [environment](const std::string& brandId, const std::string& projectId,
                      const std::string& brandDc) -> std::shared_ptr<BrevolaEventReportingApiClient> {
        // Event reporting sits on the environment's reporting client base, not the service client
        // base the other clients use.
        return std::make_shared<BrevolaEventReportingApiClientImpl>(brandId, projectId, brandDc,
                                                                    environment.makeReportingClientBase());
    };
    // The feature's services (presenters, the legacy utilities and their URL session) are made by the
    // first start-up run that reaches the feature.
    struct LazyFeatureServices {
        // Guards the single call to makeFeatureServices across every run that uses this provider.
        std::once_flag made;
        // Empty until the first call succeeds; filled once and then only read.
        std::optional<FeatureServices> services;
    };
    // The state is reached through a shared_ptr because once_flag cannot be copied, while
    // std::function needs a copyable closure; copies of the provider share one flag and one set of
    // services.
    services.vocFeatureProvider = [environment, languageProvider, embeddedDataProcessor,
                                   lazy = std::make_shared<LazyFeatureServices>()](
                                      std::shared_ptr<uikit::UIWindow> window, const std::string& brandId,
                                      const std::string& projectId) -> std::shared_ptr<VoCFeature> {
        // Concurrent first calls wait until one builds the services; if makeFeatureServices
        // throws, the flag stays unset and the next call tries again.
        std::call_once(lazy->made, [&] {
            lazy->services.emplace(makeFeatureServices(environment, languageProvider, embeddedDataProcessor));
        });
        // Later runs reuse the services built on the first call, with their own window, brand and
        // project; each still gets a new feature, definition client and native-form presenter.
        return makeVoCFeature(environment, brandId, projectId, window, *lazy->services);
    };
    services.remoteLogInstaller = [environment](const std::string& brandId, const std::string& projectId) {
        // Each call installs a new remote log client for the given brand and project on the
        // environment's remote log.
        environment.remoteLog()->install(
            std::make_shared<RemoteLogClient>(brandId, projectId, environment.makeServiceClientBase()),
            {projectId, brandId}, makeNetworkStateProvider());
    };
    // Evaluation pacing takes the same clock as the rest of the run and the environment's source
    // of stored-data changes.
    services.evaluationPacing.clock = environment.clock;
    services.evaluationPacing.storedDataChanges = environment.storedDataChanges;
    return services;
}

std::shared_ptr<CoreOrchestrator> makeCoreOrchestrator(const Environment& environment) {
    return std::make_shared<CoreOrchestrator>(makeCoreServices(environment));
}

std::shared_ptr<CoreOrchestratorProtocol> makeCoreOrchestrator() {
    // The overload above takes any Environment; this one always builds on productionEnvironment().
    return makeCoreOrchestrator(productionEnvironment());
}

}  // namespace tvm
