#pragma once

#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/swiftui/Environment.hpp"
#include "platform/uikit/UIApplication.hpp"

namespace tvmtest {

/// What a presented screen hands its views in the process: the main loop the tests run and the
/// application object.
inline tvm::HostServices processHostServices() {
    return {.mainExecutor = concurrency::MainLoop::shared().executor(),
            .application = &uikit::UIApplication::shared()};
}

/// `environment` with the process's host services, as a presented screen has them.
inline swiftui::EnvironmentValues withHostServices(swiftui::EnvironmentValues environment = {}) {
    environment.set<tvm::HostServicesKey>(processHostServices());
    return environment;
}

}  // namespace tvmtest
