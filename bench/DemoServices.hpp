#pragma once

// The demo project's services for the benchmarks that run the whole SDK through its facade: the services
// emulator on the sample project's fixtures, and the legacy service's remote error log over TLS with a
// certificate the SDK's sessions trust; the framework's bundle names them.

#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bench/DemoFixtures.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "tools/emulator/Emulator.hpp"

namespace benchsupport {

/// A scratch home for one run, named after `name`: the SDK's defaults and device identifier stay out of
/// the user's folders. None when no folder can be made.
inline std::optional<std::filesystem::path> makeScratchHome(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
    std::filesystem::path home = pattern;
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    foundation::UserDefaults::setStandardFilePath(home / "defaults.plist");
    return home;
}

/// Launches the application with a key window as the demo host has one: 390 x 844 points on a
/// connected scene, with a plain root view controller.
inline std::shared_ptr<uikit::UIWindow> launchWithKeyWindow() {
    auto& application = uikit::UIApplication::shared();
    auto scene = std::make_shared<uikit::UIWindowScene>();
    application.connectScene(scene);
    auto window = uikit::UIWindow::make(scene);
    window->setFrame(uikit::CGRect::make(0, 0, 390, 844));
    window->setRootViewController(std::make_shared<uikit::UIViewController>());
    window->makeKeyAndVisible();
    application.finishLaunching();
    return window;
}

/// Names `services` in the framework's bundle for every service the SDK reaches, the legacy service's
/// remote error log at `remoteLogHostAndPort`.
inline void nameInTheFrameworkBundle(const emulator::Emulator& services,
                                     const std::string& remoteLogHostAndPort) {
    foundation::Bundle::registerBundle(foundation::Bundle::make(foundation::PropertyListDictionary{
        {"CFBundleIdentifier", std::string(foundation::Bundle::frameworkIdentifier)},
        {"CORE_API_BASE_URL", services.baseUrl()},
        {"VOC_API_BASE_URL", services.baseUrl()},
        {"SURVEY_BASE_URL", services.baseUrl()},
        {"ZELT_ENDPOINT_PATH", "http://zelt.localhost:" + std::to_string(services.port())},
        {"VI_ENDPOINT_PATH", remoteLogHostAndPort},
        {"TVM_SDK_VERSION", "1.0.0"},
    }));
}

class DemoServices {
public:
    /// Starts both emulators (the certificate authority's file is written into `home`), names them in
    /// the framework's bundle and has the shared URL session trust the certificate. Answers what failed.
    std::expected<void, std::string> start(
        const std::filesystem::path& home,
        std::function<void(const emulator::RecordedRequest&)> onRequest = {}) {
        const auto fixtures = demoFixtures();
        if (!fixtures) return std::unexpected("the sample project was not found");
        services_ = std::make_unique<emulator::Emulator>(emulator::Emulator::Options{
            .fixturesDir = fixtures->string(), .onRequest = std::move(onRequest)});
        if (!services_->start()) return std::unexpected("the services emulator did not start");

        const std::string remoteLogHost = "zndemo-demobrand.localhost";
        auto certificate = emulator::generateSelfSignedCertificate({remoteLogHost});
        if (!certificate) return std::unexpected("no certificate");
        const auto caFile = home / "ca.pem";
        std::ofstream(caFile) << certificate->certificatePem;
        remoteLog_ = std::make_unique<emulator::Emulator>(emulator::Emulator::Options{
            .tls = true,
            .certificatePem = certificate->certificatePem,
            .privateKeyPem = certificate->privateKeyPem,
        });
        remoteLog_->setFixture("remote-log.json", R"({"status":"Success"})");
        if (!remoteLog_->start()) return std::unexpected("the remote log emulator did not start");
        foundation::setSharedSessionConfiguration({.caFile = caFile.string()});

        nameInTheFrameworkBundle(*services_, "localhost:" + std::to_string(remoteLog_->port()));
        return {};
    }

    /// Valid after a successful `start`.
    emulator::Emulator& services() { return *services_; }
    emulator::Emulator& remoteLog() { return *remoteLog_; }

    /// The SDK stays for the process (it cannot be stopped); its requests end with the emulators.
    void stop() {
        if (services_) services_->stop();
        if (remoteLog_) remoteLog_->stop();
    }

private:
    std::unique_ptr<emulator::Emulator> services_;
    std::unique_ptr<emulator::Emulator> remoteLog_;
};

}  // namespace benchsupport
