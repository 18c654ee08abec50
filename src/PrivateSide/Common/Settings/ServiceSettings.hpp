#pragma once

#include <optional>
#include <string>

namespace tvm {

/// What the service clients take from the framework's settings: the version they report and the
/// addresses they talk to. A base address that is none refuses every request to its service as an
/// invalid address.
struct ServiceSettings {
    std::optional<std::string> sdkVersion{};      // none: "T_CLIENT_VERSION" goes without a value
    std::optional<std::string> coreApiBaseUrl{};  // configuration, definitions, reporting, survey taking
    std::optional<std::string> vocApiBaseUrl{};   // action definitions
    std::optional<std::string> surveyBaseUrl{};   // web surveys
    std::string legacyServiceDomain{};            // `name[:port]` of the legacy service; empty forms no host

    /// The framework bundle's settings (read once per process, on first use).
    static ServiceSettings framework();
};

}  // namespace tvm
