/*
 * Forwards error lines to the remote log endpoint. `install` swaps in the client, the project data
 * and the network monitoring under one lock, and `log` builds a JSON payload and sends it through
 * whichever client is installed at that moment. The payload is built in layers: client details,
 * then network type and project identifiers, then message and tag, then the caller's metadata,
 * after which `serializeLogPayload` writes the text. Installed state is copied out under the lock,
 * so no lock is held across an await, and the device is read on the main actor.
 */
#include "PrivateSide/Common/RemoteLog/RemoteLog.hpp"

#include <exception>
#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/NetworkState/NetworkType.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

RemoteLog::RemoteLog(std::shared_ptr<ClientDetailsProviderProtocol> clientDetails,
                     std::optional<std::string> sdkVersion, DeviceProvider device)
    : clientDetails_(std::move(clientDetails)),
      sdkVersion_(std::move(sdkVersion)),
      device_(requiredCallable(std::move(device), "the remote log needs the device")) {}

void RemoteLog::install(std::shared_ptr<RemoteLogClient> client, ProjectData projectData,
                        NetworkStateMonitoring networkState) {
    std::shared_ptr<RemoteLogClient> replacedClient;
    NetworkStateMonitoring replacedNetworkState;
    // All three are replaced inside one lock, so a reader never pairs a client from one run with
    // project data from another.
    installed_.withLock([&](Installed& installed) {
        replacedClient = std::exchange(installed.client, std::move(client));
        installed.projectData = std::move(projectData);
        replacedNetworkState = std::exchange(installed.networkState, std::move(networkState));
    });
    // The replaced ones go here, outside the lock: ending the old monitoring cancels its monitor.
}

std::shared_ptr<RemoteLogClient> RemoteLog::remoteLogClient() const {
    return installed_.withLock([](const Installed& installed) { return installed.client; });
}

std::optional<RemoteLog::ProjectData> RemoteLog::projectData() const {
    return installed_.withLock([](const Installed& installed) { return installed.projectData; });
}

std::shared_ptr<NetworkStateProviderProtocol> RemoteLog::networkState() const {
    // Only the provider is handed out; the monitoring itself stays installed until the next
    // `install` replaces it.
    return installed_.withLock([](const Installed& installed) { return installed.networkState.provider(); });
}

concurrency::Task<void> RemoteLog::log(std::string message, LogTag tag, LogMetadata metadata,
                                       LogLevel level) {
    // Everything from the client lookup to the send sits inside the try, so this task never ends
    // in an exception.
    try {
        // Checked first: without a client the payload would only be thrown away, and building it
        // visits the main actor.
        auto client = remoteLogClient();
        if (!client) co_return;
        auto payload = co_await makeLogPayloadText(std::move(message), tag, std::move(metadata));
        // The level travels as its raw text, next to the payload rather than inside it.
        auto sent = co_await client->sendLog(std::move(payload), std::string(LogLevelRawValue(level)));
        (void)sent;  // failures were logged by the network client; nothing is retried
    } catch (...) {
        // A forwarded line never fails anybody.
    }
}

concurrency::Task<std::string> RemoteLog::makeLogPayloadText(std::string message, LogTag tag,
                                                             LogMetadata metadata) {
    auto members = co_await makeProjectMetadata();
    // `emplace` leaves an existing member untouched, while the `insert_or_assign` below lets
    // caller metadata replace even "logMessage" or "logTag".
    members.emplace("logMessage", std::move(message));
    members.emplace("logTag", std::string(toRaw(tag)));
    for (auto& [key, value] : metadata) members.insert_or_assign(std::move(key), std::move(value));
    // If serialisation throws, the fixed `failedToSerialize` text is sent in place of the payload.
    try {
        co_return serializeLogPayload(members);
    } catch (const std::exception&) {
        co_return std::string(failedToSerialize);
    }
}

concurrency::Task<LogPayloadMembers> RemoteLog::makeProjectMetadata() {
    auto provider = networkState();
    auto project = projectData();
    LogPayloadMembers members;
    if (provider) {
        // The connection type is awaited from the installed provider; without one the member reads
        // the raw value of `NetworkType::unknown`.
        const NetworkType type = co_await provider->connectionType();
        members.emplace("networkType", std::string(toRaw(type)));
    } else {
        members.emplace("networkType", std::string(toRaw(NetworkType::unknown)));
    }
    // Before any `install`, the project data is none and both identifiers read "Unknown".
    members.emplace("projectId", project ? project->projectId : std::string(unknown));
    members.emplace("brandId", project ? project->brandId : std::string(unknown));
    auto details = co_await makeClientDetails();
    // `merge` moves over only the keys not already present; on a clash the detail's entry is left
    // behind in `details`.
    members.merge(details);  // the three above win on a clash
    co_return members;
}

concurrency::Task<LogPayloadMembers> RemoteLog::makeClientDetails() {
    LogPayloadMembers members;
    members.emplace("clientSource", "tvm-sdk");
    members.emplace("clientType", std::string(toRaw(clientDetails_->clientType())));
    members.emplace("clientTvmSdkVersion", sdkVersion_.value_or(std::string(unknown)));
    // The lambda copies the provider, and only two strings come back from the main actor, so the
    // device reference is never used off it.
    auto readDevice = [read = device_] {
        const auto& device = read();
        return std::pair<std::string, std::string>(device.systemVersion(), device.name());
    };
    auto device = co_await concurrency::onMain(std::move(readDevice));
    members.emplace("deviceOsVersion", std::move(device.first));
    members.emplace("deviceName", std::move(device.second));
    // `value_or` replaces only an absent version; a stored empty text is sent as empty.
    members.emplace("clientReactNativeVersion",
                    clientDetails_->reactNativeVersion().value_or(std::string(unknown)));
    members.emplace("clientTvmSdkReactNativeVersion",
                    clientDetails_->reactNativeSdkVersion().value_or(std::string(unknown)));
    co_return members;
}

}  // namespace tvm
