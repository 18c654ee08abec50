#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"
#include "PrivateSide/Common/Logger/LogTag.hpp"
#include "PrivateSide/Common/Logger/RemoteErrorLogging.hpp"
#include "PrivateSide/Common/NetworkState/NetworkStateMonitoring.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "PrivateSide/Common/RemoteLog/LogPayloadText.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLogClient.hpp"
#include "TovenmarkExperience/LogLevel.hpp"
#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

/// Sends sampled error lines, one request each, to the legacy service's log endpoint, wrapped in a JSON
/// payload that describes the project, the client and the device. The sampling draw is the logger's;
/// everything that reaches `log` is sent.
///
/// Nothing can be sent before a start-up run has installed a client, the project data and a network
/// state provider; until then every message is dropped. Each run replaces all three in one step.
class RemoteLog final : public RemoteErrorLogging {
public:
    static constexpr std::string_view unknown = "Unknown";
    static constexpr std::string_view failedToSerialize = "Failed to serialize log";

    struct ProjectData {
        std::string projectId;
        std::string brandId;
        friend bool operator==(const ProjectData&, const ProjectData&) = default;
    };

    /// The device whose system version and name each payload carries, read on the main actor.
    using DeviceProvider = std::function<const uikit::UIDevice&()>;

    /// `sdkVersion` none: "Unknown".
    RemoteLog(std::shared_ptr<ClientDetailsProviderProtocol> clientDetails,
              std::optional<std::string> sdkVersion, DeviceProvider device);
    RemoteLog(const RemoteLog&) = delete;
    RemoteLog& operator=(const RemoteLog&) = delete;

    /// The process-wide remote log, created on first use, never destroyed, and handed to the shared
    /// logger as its remote error log when created.
    static std::shared_ptr<RemoteLog> shared();

    /// Forwards one message: dropped while no client is installed; otherwise its payload is sent once
    /// and the outcome dropped (the network client logs failures). Never fails.
    concurrency::Task<void> log(std::string message, LogTag tag, LogMetadata metadata,
                                LogLevel level) override;

    /// The payload: the project metadata, then "logMessage" and "logTag" (existing members win), then
    /// the caller's metadata (which replaces any member), serialised pretty-printed with sorted keys.
    concurrency::Task<std::string> makeLogPayloadText(std::string message, LogTag tag, LogMetadata metadata);

    /// "networkType", "projectId" and "brandId" from what is installed, then the client details.
    concurrency::Task<LogPayloadMembers> makeProjectMetadata();

    /// "clientSource", "clientType", "clientTvmSdkVersion", the device's system version and name (read
    /// on the main actor) and the two React Native versions ("Unknown" when absent; empty stays empty).
    concurrency::Task<LogPayloadMembers> makeClientDetails();

    /// Replaces the client, the project data and the network state provider in one step. The replaced
    /// provider's monitoring is cancelled, so one provider monitors at a time.
    void install(std::shared_ptr<RemoteLogClient> client, ProjectData projectData,
                 NetworkStateMonitoring networkState);

    std::shared_ptr<RemoteLogClient> remoteLogClient() const;
    std::optional<ProjectData> projectData() const;
    std::shared_ptr<NetworkStateProviderProtocol> networkState() const;

private:
    struct Installed {
        std::shared_ptr<RemoteLogClient> client;
        std::optional<ProjectData> projectData;
        NetworkStateMonitoring networkState;
    };

    std::shared_ptr<ClientDetailsProviderProtocol> clientDetails_;
    std::optional<std::string> sdkVersion_;
    DeviceProvider device_;
    concurrency::CriticalSection<Installed> installed_;
};

}  // namespace tvm
