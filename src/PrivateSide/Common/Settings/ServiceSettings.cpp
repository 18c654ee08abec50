/*
 * Copies the shared framework settings into a ServiceSettings value, turning a missing legacy
 * service domain into the empty string, which forms no host.
 */
#include "PrivateSide/Common/Settings/ServiceSettings.hpp"

#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"

namespace tvm {

ServiceSettings ServiceSettings::framework() {
    const FrameworkSettings& settings = FrameworkSettings::shared();
    return ServiceSettings{
        .sdkVersion = settings.frameworkSdkVersion(),
        .coreApiBaseUrl = settings.coreApiBaseUrl(),
        .vocApiBaseUrl = settings.vocApiBaseUrl(),
        .surveyBaseUrl = settings.surveyBaseUrl(),
        .legacyServiceDomain = settings.legacyServiceDomain().value_or(std::string()),
    };
}

}  // namespace tvm
