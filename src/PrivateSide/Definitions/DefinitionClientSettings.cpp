/*
 * Shared plumbing for the definition clients: settings taken from the framework, the client query
 * items, and a GET request aimed at the core service's base address. The query items come from an
 * awaited task because the OS version has to be read on the main actor. The request builder is
 * synchronous and refuses, through the factory, any address without a base or with a path the
 * caller judged unsafe.
 */
#include "PrivateSide/Definitions/DefinitionClientSettings.hpp"

#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace tvm {

DefinitionClientSettings DefinitionClientSettings::framework() {
    return DefinitionClientSettings{tvm::frameworkSdkVersion(), tvm::coreApiBaseUrl()};
}

concurrency::Task<std::vector<foundation::URLQueryItem>> makeClientQueryItems(
    DefinitionClientSettings settings, ClientType clientType) {
    auto readSystemVersion = [] { return uikit::UIDevice::current().systemVersion(); };
    // The system version is read through onMain, so this coroutine suspends until the main actor
    // has run the lambda and handed back its string.
    std::string systemVersion = co_await concurrency::onMain(std::move(readSystemVersion));
    co_return std::vector<foundation::URLQueryItem>{
        {"T_CLIENT_VERSION", std::move(settings.sdkVersion)},
        {"T_DEVICE_OS_VERSION", std::move(systemVersion)},
        {"T_CLIENT_TYPE", std::string(toRaw(clientType))},
    };
}

std::expected<foundation::URLRequest, ApiError> makeCoreServiceRequest(
    const RequestFactory& factory, const DefinitionClientSettings& settings, std::string_view path,
    const std::vector<foundation::URLQueryItem>& queryItems, const HeaderDictionary& headers,
    bool pathIsSafe) {
    const std::string base = settings.coreApiBaseUrl.value_or(std::string());
    const std::string address = base + std::string(path);
    // A bare path would parse as a relative reference and only fail in the session.
    if (base.empty() || !pathIsSafe) return factory.refuseAddress(address);
    return factory.makeRequest(address, "GET", queryItems, headers);
}

}  // namespace tvm
