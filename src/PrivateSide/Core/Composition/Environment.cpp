/*
 * Builds the framework's process-wide instances and the single production environment that hands
 * them to every service. Each shared() or custom()/internal() accessor keeps a function-local
 * static made on its first call. C++ runs that initializer once even when callers race.
 * makeProductionEnvironment puts these instances into an Environment, and recordingStoredWrites
 * then wraps its two storages so that their writes bump one StoredDataChanges. The older
 * interface's services further down read their parts from productionEnvironment(), so the first
 * call to any of them also composes the environment.
 */
#include "PrivateSide/Core/Composition/Environment.hpp"

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "PrivateSide/Kelvo/LegacyPublicSide/TovenmarkSR.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "PrivateSide/Legacy/Services/VistrelService.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

// The framework's own process-wide instances, each made on first use and never destroyed.

std::shared_ptr<TovenmarkLog> TovenmarkLog::shared() {
    // The shared_ptr lives on the heap and is never deleted, so static destruction at exit never
    // runs on it. Code that still logs during process teardown keeps reaching a live logger.
    static auto* instance = new std::shared_ptr<TovenmarkLog>(std::make_shared<TovenmarkLog>(
        LogLevel::info, std::make_shared<OSLoggers>(),
        TovenmarkLog::drawsFrom(foundation::RandomSource::system()), SystemClock::shared()));
    return *instance;
}

// The first call here also creates the logger through TovenmarkLog::shared(), because the stream
// is built on top of it.
std::shared_ptr<EventStream> EventStream::shared() {
    static auto* instance = new std::shared_ptr<EventStream>(
        std::make_shared<EventStream>(TovenmarkLog::shared(), SystemClock::shared()));
    return *instance;
}

// Unlike its neighbours, this accessor keeps a static const shared_ptr held by value. That copy is
// destroyed during static destruction at exit.
std::shared_ptr<BrevolaEventReporterImpl> BrevolaEventReporterImpl::shared() {
    static const auto instance =
        std::make_shared<BrevolaEventReporterImpl>(TovenmarkLog::shared(), SystemClock::shared());
    return instance;
}

// This is the host's store: keys carry customPrefix in the standard user defaults, and it takes
// reservedPropertyKeys() and internalRecordAliases(). internal() below passes an empty set and no
// aliases.
std::shared_ptr<PersistedStorageImpl> PersistedStorageImpl::custom() {
    static auto* instance = new std::shared_ptr<PersistedStorageImpl>(std::make_shared<PersistedStorageImpl>(
        std::string(customPrefix), foundation::UserDefaults::standard(), reservedPropertyKeys(),
        internalRecordAliases()));
    return *instance;
}

std::shared_ptr<PersistedStorageImpl> PersistedStorageImpl::internal() {
    static auto* instance = new std::shared_ptr<PersistedStorageImpl>(std::make_shared<PersistedStorageImpl>(
        std::string(internalPrefix), foundation::UserDefaults::standard(), std::set<std::string>{}));
    return *instance;
}

std::shared_ptr<RemoteLog> RemoteLog::shared() {
    // The immediately invoked lambda registers the remote log with the shared logger inside the
    // same one-time initialization that creates it. The logger therefore gets it exactly once, and
    // only after some caller first asks for the remote log.
    static auto* instance = [] {
        auto* created = new std::shared_ptr<RemoteLog>(std::make_shared<RemoteLog>(
            std::make_shared<ClientDetailsProvider>(foundation::UserDefaults::standard()),
            frameworkSdkVersion(), []() -> const uikit::UIDevice& { return uikit::UIDevice::current(); }));
        TovenmarkLog::shared()->setRemoteErrorLog(*created);
        return created;
    }();
    return *instance;
}

std::shared_ptr<TovenmarkSR> TovenmarkSR::shared() {
    static auto* instance = new std::shared_ptr<TovenmarkSR>(
        std::make_shared<TovenmarkSR>(TovenmarkLog::shared(), RemoteLog::shared()));
    return *instance;
}

// Every call makes a new NetworkClient on the shared URL session. The logger may be null:
// URLSessionProtocol::shared passes nullptr here.
std::shared_ptr<NetworkClientProtocol> makeDefaultNetworkClient(
    std::shared_ptr<TovenmarkLogProtocol> logger) {
    return std::make_shared<NetworkClient>(foundation::URLSession::shared(), std::move(logger));
}

// This calls makeNetworkClient and serviceSettings on each use, so every base gets a network
// client of its own and the settings as they stand at that moment.
ServiceClientBase Environment::makeServiceClientBase() const {
    return ServiceClientBase{clientDetails->clientType(), makeNetworkClient(), serviceSettings(), logger,
                             device};
}

ServiceClientBase Environment::makeReportingClientBase() const {
    ServiceClientBase base = makeServiceClientBase();
    // The fresh client is swapped for one bound to reportingSession(). The session is asked for
    // only now, so composing the environment opens no bulk session.
    base.networkClient = base.networkClient->withSession(reportingSession());
    return base;
}

namespace {

Environment makeProductionEnvironment() {
    std::shared_ptr<TovenmarkLogProtocol> logger = TovenmarkLog::shared();
    // Designated initializers must follow the member order of Environment. storedDataChanges is
    // omitted here and is filled in by recordingStoredWrites. Every other entry that names a
    // shared instance through a lambda is only called later, so building the environment never
    // re-enters productionEnvironment() from those accessors.
    return recordingStoredWrites(Environment{
        .logger = logger,
        .eventStream = EventStream::shared(),
        .clock = SystemClock::shared(),
        .random = foundation::RandomSource::system(),
        .customStorage = PersistedStorageImpl::custom(),
        .internalStorage = PersistedStorageImpl::internal(),
        .sessionStorage = std::make_shared<SessionStorageImpl>(),
        .clientDetails = std::make_shared<ClientDetailsProvider>(foundation::UserDefaults::standard()),
        .serviceSettings = [] { return ServiceSettings::framework(); },
        .makeNetworkClient = [logger] { return makeDefaultNetworkClient(logger); },
        .reportingSession = [] { return foundation::URLSession::bulk(); },
        .mainExecutor = concurrency::MainLoop::shared().executor(),
        .interactionReporter = BrevolaEventReporterImpl::shared(),
        .application = &uikit::UIApplication::shared(),
        .notificationCenter = foundation::NotificationCenter::defaultCenter(),
        .mainBundle = [] { return foundation::Bundle::main(); },
        .userDefaults = [] { return foundation::UserDefaults::standard(); },
        .device = []() -> uikit::UIDevice& { return uikit::UIDevice::current(); },
        .remoteLog = [] { return RemoteLog::shared(); },
        .legacyUtilities = []() -> std::shared_ptr<SDKUtilsProtocol> { return SDKUtils::shared(); },
        .legacyUrlSession = [] { return URLSessionProtocol::shared(); },
        .surveyTakenStamps = []() -> std::shared_ptr<SurveyTakenStamping> {
            // The explicit return type converts the TovenmarkProperties pointer to
            // SurveyTakenStamping. TovenmarkProperties::shared() reads productionEnvironment(),
            // which is why it must stay inside a closure and not run during composition.
            return TovenmarkProperties::shared();
        },
        .dialogCloseListener = [] { return ClientCallbackUtils::shared(); },
    });
}

}  // namespace

Environment recordingStoredWrites(Environment environment) {
    // One StoredDataChanges is shared by both wrappers, so a write to either the custom or the
    // internal storage advances the same version. Evaluations waiting for a write therefore wake
    // on both.
    auto changes = std::make_shared<StoredDataChanges>();
    environment.customStorage =
        std::make_shared<RecordingPersistedStorage>(environment.customStorage, changes);
    environment.internalStorage =
        std::make_shared<RecordingPersistedStorage>(environment.internalStorage, changes);
    environment.storedDataChanges = std::move(changes);
    return environment;
}

const Environment& productionEnvironment() {
    // The first caller builds the environment, and concurrent first callers wait for that single
    // initialization.
    static const auto* environment = new Environment(makeProductionEnvironment());  // never destroyed
    return *environment;
}

// The older interface's process-wide services. The host reaches them by name through the object runtime,
// so each is made on first use, wired from the production environment and never destroyed. (The older
// interface's own object and timer, above the private side, make theirs from these.)

std::shared_ptr<TovenmarkProperties> TovenmarkProperties::shared() {
    // This accessor reads the environment's userDefaults closure and clock, so its first call
    // composes the production environment if nothing has yet.
    static const auto* instance =
        new std::shared_ptr<TovenmarkProperties>(std::make_shared<TovenmarkProperties>(
            productionEnvironment().userDefaults, productionEnvironment().clock));
    return *instance;
}

std::shared_ptr<URLSessionProtocol> URLSessionProtocol::shared() {
    // This passes a null logger, so this session's network client is made without one.
    static const auto* session = new std::shared_ptr<URLSessionProtocol>(
        std::make_shared<PlatformURLSession>(makeDefaultNetworkClient(nullptr)));
    return *session;
}

std::shared_ptr<VistrelService> VistrelService::shared() {
    // The lambda builds the dependencies once inside the static initializer. It reuses the already
    // shared URL session and the environment's logger, bundle, clock and random source.
    static const auto* instance = [] {
        const Environment& environment = productionEnvironment();
        return new std::shared_ptr<VistrelService>(std::make_shared<VistrelService>(Dependencies{
            .urlSession = URLSessionProtocol::shared(),
            .logger = environment.logger,
            .mainBundle = environment.mainBundle,
            .device =
                [device = environment.device] {
                    // The captured device closure is called on each request, so systemVersion and
                    // model are read at that moment and not frozen at construction.
                    const auto& current = device();
                    return DeviceDescription{.systemVersion = current.systemVersion(),
                                             .model = current.model()};
                },
            .clock = environment.clock,
            .random = environment.random,
        }));
    }();
    return *instance;
}

std::shared_ptr<SDKUtils> SDKUtils::shared() {
    static const auto* instance = [] {
        const Environment& environment = productionEnvironment();
        // SDKUtils::shared also creates VistrelService::shared. The properties closure delays
        // TovenmarkProperties::shared() until SDKUtils asks for it.
        return new std::shared_ptr<SDKUtils>(std::make_shared<SDKUtils>(
            VistrelService::shared(), Sources{
                                          .mainBundle = environment.mainBundle,
                                          .properties = [] { return TovenmarkProperties::shared(); },
                                          .logger = environment.logger,
                                      }));
    }();
    return *instance;
}

std::shared_ptr<ClientCallbackUtils> ClientCallbackUtils::shared() {
    // The instance takes the production environment's main executor.
    static const auto* instance = new std::shared_ptr<ClientCallbackUtils>(
        std::make_shared<ClientCallbackUtils>(productionEnvironment().mainExecutor));
    return *instance;
}

}  // namespace tvm
