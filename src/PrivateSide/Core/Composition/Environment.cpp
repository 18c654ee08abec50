#include "PrivateSide/Core/Composition/Environment.hpp"

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Session/SessionStorageImpl.hpp"
#include "PrivateSide/Common/Storage/PersistedStorageImpl.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace tvm {

ServiceClientBase Environment::makeServiceClientBase() const {
    return ServiceClientBase{clientDetails->clientType(), makeNetworkClient(), serviceSettings(), logger};
}

ServiceClientBase Environment::makeReportingClientBase() const {
    return ServiceClientBase{clientDetails->clientType(), makeReportingNetworkClient(), serviceSettings(),
                             logger};
}

Environment makeProductionEnvironment() {
    std::shared_ptr<TovenmarkLogProtocol> logger = TovenmarkLog::shared();
    return Environment{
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
        .makeReportingNetworkClient = [logger]() -> std::shared_ptr<NetworkClientProtocol> {
            return std::make_shared<NetworkClient>(foundation::URLSession::bulk(), logger);
        },
        .mainExecutor = concurrency::MainLoop::shared().executor(),
        .interactionReporter = BrevolaEventReporterImpl::shared(),
    };
}

}  // namespace tvm
