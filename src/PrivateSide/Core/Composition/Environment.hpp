#pragma once

#include <functional>
#include <memory>

#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/Session/SessionStorage.hpp"
#include "PrivateSide/Common/Settings/ServiceSettings.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/foundation/RandomSource.hpp"

namespace tvm {

/// What every service of the framework draws on. The composition root builds the services from one
/// environment and hands each its part, so no service reaches for a process-wide instance by itself:
/// a test (or a host) that gives another stream, clock or random source gets them used everywhere.
/// Every member is required.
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
    std::shared_ptr<ClientDetailsProviderProtocol> clientDetails;
    /// The version and service addresses; asked when a run makes its clients.
    std::function<ServiceSettings()> serviceSettings;
    /// A new network client; every service client gets one of its own.
    std::function<std::shared_ptr<NetworkClientProtocol>()> makeNetworkClient;
    /// A new network client for the interaction reports, on a URL session apart from the other clients'
    /// one: a flood of reports never takes the turns that a prompt's requests wait for.
    std::function<std::shared_ptr<NetworkClientProtocol>()> makeReportingNetworkClient;
    /// The main actor's executor, where detection starts and screens are presented.
    concurrency::Executor mainExecutor;
    /// Sends interaction reports with the client the current start-up run installs.
    std::shared_ptr<BrevolaEventReporter> interactionReporter;

    /// What a new service client holds: the client type, a network client of its own, the settings and
    /// the logger.
    ServiceClientBase makeServiceClientBase() const;
    /// The same with the reporting network client.
    ServiceClientBase makeReportingClientBase() const;
};

/// The process-wide services as the host's framework uses them: the shared logger, event stream,
/// storages and interaction reporter, the system clock and random source, the framework bundle's
/// settings, network clients on the shared URL session, and the main loop.
Environment makeProductionEnvironment();

}  // namespace tvm
