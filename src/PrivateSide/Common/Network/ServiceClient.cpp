/*
 * Supplies what the framework's service requests share: the client-id header, the leading query
 * items built from the client base and an optional project, and a request builder. That builder
 * refuses the request before it reaches the factory when there is no base address or the caller
 * found the path unsafe.
 */
#include "PrivateSide/Common/Network/ServiceClient.hpp"

#include <utility>

#include "PrivateSide/Common/Required.hpp"
#include "platform/concurrency/MainActor.hpp"

namespace tvm {

HeaderDictionary serviceBaseHeaders() {
    return {{"x-client-id", "tvm-sdk"}};
}

concurrency::Task<std::vector<foundation::URLQueryItem>> makeBaseQueryItems(const ServiceClientBase& base,
                                                                            const ProjectIdentity* project,
                                                                            MissingVersion missingVersion) {
    auto readSystemVersion = [device = requiredCallable(base.device, "a service client needs the device")] {
        return device().systemVersion();
    };
    // This is the only suspension: every query item is built after the system version has come
    // back.
    std::string systemVersion = co_await concurrency::onMain(std::move(readSystemVersion));

    std::optional<std::string> version = base.settings.sdkVersion;
    // An empty version counts as none. With bareItem the item then carries no value and is sent as
    // a bare name; with unknownText it becomes "Unknown".
    if (version && version->empty()) version.reset();
    if (!version && missingVersion == MissingVersion::unknownText) version = "Unknown";

    std::vector<foundation::URLQueryItem> items{
        {"T_CLIENT_VERSION", std::move(version)},
        {"T_DEVICE_OS_VERSION", std::move(systemVersion)},
        {"T_CLIENT_TYPE", std::string(toRaw(base.clientType))},
    };
    if (project) {
        items.push_back({"T_PROJECT_ID", project->projectId});
        items.push_back({"T_BRAND_ID", project->brandId});
    }
    co_return items;
}

std::expected<foundation::URLRequest, ApiError> makeServiceRequest(
    const RequestFactory& factory, const std::optional<std::string>& baseUrl, std::string_view path,
    std::string_view method, const std::vector<foundation::URLQueryItem>& queryItems,
    const HeaderDictionary& headers, bool pathIsSafe) {
    // An absent base URL leaves just the path, which then serves only as the address in the
    // refusal's log line.
    const std::string base = baseUrl.value_or(std::string());
    const std::string address = base + std::string(path);
    // A bare path would parse as a relative reference and only fail in the session.
    if (base.empty() || !pathIsSafe) return factory.refuseAddress(address);
    return factory.makeRequest(address, std::string(method), queryItems, headers);
}

}  // namespace tvm
