#pragma once

#include <functional>
#include <memory>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLog.hpp"
#include "PrivateSide/Common/Session/SessionStorage.hpp"
#include "PrivateSide/Common/Settings/ServiceSettings.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Storage/StoredDataChanges.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "PrivateSide/Legacy/Services/ResponsePostingSeams.hpp"
#include "PrivateSide/Legacy/Services/SDKUtils.hpp"
#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/RandomSource.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

/// What every service of the framework draws on. The composition root builds the services from one
/// environment and hands each its part, so no service reaches for a process-wide instance by itself:
/// a test (or a host) that gives another stream, clock or random source gets them used everywhere.
/// Every member is required. Only the environment knows the process-wide instances.
struct Environment {
    std::shared_ptr<TovenmarkLogProtocol> logger;
    std::shared_ptr<EventStreaming> eventStream;
    /// Dates (stamps, reports, events, conditions, zone offsets) and delays (pauses, flush delays, the
    /// view analysis delay): whoever reads time reads it here.
    std::shared_ptr<Clock> clock;
    std::shared_ptr<foundation::RandomSource> random;
    std::shared_ptr<PersistedStorage> customStorage;    // the host's properties
    std::shared_ptr<PersistedStorage> internalStorage;  // language, display stamps
    std::shared_ptr<SessionStorage> sessionStorage;
    /// Where the two storages above record their writes (see `recordingStoredWrites`): an evaluation
    /// that only a write can change waits for one. The one member that may be empty: such evaluations
    /// are then paced by the clock alone.
    std::shared_ptr<StoredDataChanges> storedDataChanges = nullptr;
    std::shared_ptr<ClientDetailsProviderProtocol> clientDetails;
    /// The version and service addresses; asked when a run makes its clients.
    std::function<ServiceSettings()> serviceSettings;
    /// A new network client; every service client gets one of its own.
    std::function<std::shared_ptr<NetworkClientProtocol>()> makeNetworkClient;
    /// The URL session the interaction reports go through, apart from the other clients' one: a flood of
    /// reports never takes the turns that a prompt's requests wait for. Asked when a reporting client is
    /// made, so that composing the framework opens no session.
    std::function<std::shared_ptr<foundation::URLSession>()> reportingSession;
    /// The main actor's executor, where detection starts and screens are presented.
    concurrency::Executor mainExecutor;
    /// Sends interaction reports with the client the current start-up run installs.
    std::shared_ptr<BrevolaEventReporter> interactionReporter;
    /// The host's application object, whose scenes hold the key window a run starts on.
    uikit::UIApplication* application = nullptr;
    /// Where the application's lifecycle notifications are posted.
    std::shared_ptr<foundation::NotificationCenter> notificationCenter;
    // The host may replace its main bundle and standard user defaults: each use asks for the current one.
    /// The host's main bundle.
    std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle;
    /// The host's standard user defaults.
    std::function<std::shared_ptr<foundation::UserDefaults>()> userDefaults;
    /// The device; the embedded dialog also sets its orientation.
    std::function<uikit::UIDevice&()> device;
    // Asked when first needed, so that composing the framework opens no session and reads no store:
    /// The remote error log each start-up run installs its client on.
    std::function<std::shared_ptr<RemoteLog>()> remoteLog;
    /// The older interface's utilities, which each feedback run configures for its project; its URL
    /// session and its store of surveys taken, which legacy-format forms post and stamp with; and where
    /// the host's dialog close listener lives.
    std::function<std::shared_ptr<SDKUtilsProtocol>()> legacyUtilities;
    std::function<std::shared_ptr<URLSessionProtocol>()> legacyUrlSession;
    std::function<std::shared_ptr<SurveyTakenStamping>()> surveyTakenStamps;
    std::function<std::shared_ptr<ClientCallbackUtils>()> dialogCloseListener;

    /// What a new service client holds: the client type, a network client of its own, the settings and
    /// the logger.
    ServiceClientBase makeServiceClientBase() const;
    /// The same, its network client sending through the reporting session.
    ServiceClientBase makeReportingClientBase() const;
};

/// `environment` with its custom and internal storages recording their writes in one new
/// `storedDataChanges`.
Environment recordingStoredWrites(Environment environment);

/// The one production environment of the process, made on first use and never destroyed: the main
/// entry point and the older interface's entry points reach the same one. It holds the process-wide
/// services as the host's framework uses them: the shared logger, event stream, storages and
/// interaction reporter, the system clock and random source, the framework bundle's settings, network
/// clients on the shared URL session (the reports' on the bulk one), the main loop, the host's application,
/// device, main bundle and notification centre, the remote error log and the older interface's shared parts.
const Environment& productionEnvironment();

}  // namespace tvm
