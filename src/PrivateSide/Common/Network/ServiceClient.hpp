#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Properties/ClientType.hpp"
#include "PrivateSide/Common/Settings/ServiceSettings.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLQueryItem.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

/// What every service client of a run holds. Clients keep it by value and copy it into each request's
/// task, so a request never depends on its client staying alive.
struct ServiceClientBase {
    ClientType clientType = ClientType::TvmSdkIOS;
    std::shared_ptr<NetworkClientProtocol> networkClient;
    ServiceSettings settings;
    std::shared_ptr<TovenmarkLogProtocol> logger;
    /// The device whose system version each request carries; required.
    std::function<const uikit::UIDevice&()> device;
};

/// The base header of the framework's own services: "x-client-id" = "tvm-sdk".
HeaderDictionary serviceBaseHeaders();

/// How "T_CLIENT_VERSION" is sent when the framework has no version: as a bare name (the core, feedback
/// and survey-taking services), or as "Unknown" (the legacy log endpoint).
enum class MissingVersion { bareItem, unknownText };

/// The project a request speaks for: "T_PROJECT_ID", then "T_BRAND_ID".
struct ProjectIdentity {
    std::string projectId;
    std::string brandId;
};

/// The state of a client that speaks for one brand and project, copied into each request's task.
struct ProjectClientState {
    std::string brandId;
    std::string projectId;
    ServiceClientBase base;

    ProjectIdentity identity() const { return ProjectIdentity{projectId, brandId}; }
};

/// What every client of one project has: its state, and the accessors that tests read.
class ProjectClient {
public:
    const std::string& brandId() const noexcept { return state_.brandId; }
    const std::string& projectId() const noexcept { return state_.projectId; }
    const ServiceClientBase& base() const noexcept { return state_.base; }

protected:
    ProjectClient(std::string brandId, std::string projectId, ServiceClientBase base)
        : state_{std::move(brandId), std::move(projectId), std::move(base)} {}

    ProjectClientState state_;
};

/// The query items every service request starts with, in order: "T_CLIENT_VERSION",
/// "T_DEVICE_OS_VERSION" (the base's device's system version, read on the main actor), "T_CLIENT_TYPE", and
/// the project's two items when `project` is given. Await it at once: it reads its arguments where they are
/// (g++ 12 mishandles class-type coroutine parameters built from temporaries).
concurrency::Task<std::vector<foundation::URLQueryItem>> makeBaseQueryItems(const ServiceClientBase& base,
                                                                            const ProjectIdentity* project,
                                                                            MissingVersion missingVersion);

/// A request to `baseUrl` followed by `path`. Refused as an address that does not form a URL ("Invalid
/// URL." from the factory, `invalidURL`) when there is no base address or when the caller found the
/// path unsafe, so nothing is sent.
std::expected<foundation::URLRequest, ApiError> makeServiceRequest(
    const RequestFactory& factory, const std::optional<std::string>& baseUrl, std::string_view path,
    std::string_view method, const std::vector<foundation::URLQueryItem>& queryItems,
    const HeaderDictionary& headers, bool pathIsSafe = true);

}  // namespace tvm
