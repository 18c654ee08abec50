/*
 * Supplies the pieces the benchmarks build on: two interface implementations whose overrides have
 * empty bodies, a helper that wires the production form factory and presenter onto a caller's
 * session and log, a window that is already showing with a root controller, and readers for
 * durations and /proc/self/status. formPresenter writes a default reply into the session before
 * building anything that sends through it. The factory and the presenter both run on the main
 * loop's executor.
 */
#pragma once

// What several benchmark programs share: a log and a form reporter that keep nothing, a shown window,
// durations in milliseconds and the process's memory figures.

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Form/Flow/NAFFormFactoryImpl.hpp"
#include "PrivateSide/Form/Flow/NAFFormViewModel.hpp"
#include "PrivateSide/Form/Presentation/NAFPresenter.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetViewModel.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace benchsupport {

// Every override discards its arguments, so code under measurement pays only for the virtual call,
// not for formatting or writing lines.
class QuietLog final : public tvm::TovenmarkLogProtocol {
public:
    void logInfo(tvm::LogTag, std::string_view, const tvm::LogMetadata&) override {}
    void logError(tvm::LogTag, std::string_view, const tvm::LogMetadata&, bool) override {}
    void logLifecycle(bool, std::string_view) override {}
};

// Form events get the same treatment: each report is accepted and dropped.
class QuietReporter final : public tvm::NAFEventReporting {
public:
    void reportDisplay() override {}
    void reportEngage() override {}
    void reportSubmit() override {}
    void reportDismiss() override {}
};

/// The production form factory and presenter over `session`, which answers every survey-taking
/// request with an opened session.
inline std::shared_ptr<tvm::NAFPresenter> formPresenter(
    const std::shared_ptr<foundation::FakeURLSession>& session,
    const std::shared_ptr<tvm::TovenmarkLogProtocol>& log) {
    foundation::FakeURLSession::Reply opened;
    opened.body = R"({"sessionId":"FS_bench"})";
    // Set before the factory exists, so the first request made through any client built below
    // already finds this reply.
    session->setDefault(opened);
    // Each call of makeBase builds a new ServiceClientBase with its own NetworkClient, all over
    // the one session and log it captured.
    auto makeBase = [session, log] {
        return tvm::ServiceClientBase{
            tvm::ClientType::TvmSdkIOS, std::make_shared<tvm::NetworkClient>(session, log),
            tvm::ServiceSettings{.sdkVersion = "1.0",
                                 .coreApiBaseUrl = "https://core.example",
                                 .vocApiBaseUrl = "https://voc.example",
                                 .surveyBaseUrl = "https://survey.example",
                                 .legacyServiceDomain = ""},
            log, []() -> const uikit::UIDevice& { return uikit::UIDevice::current(); }};
    };
    auto factory = std::make_shared<tvm::NAFFormFactoryImpl>("brand", "project", log, makeBase,
                                                             tvm::SystemClock::shared(),
                                                             concurrency::MainLoop::shared().executor());
    auto sheetViewModels = [log] { return std::make_shared<tvm::NAFSheetViewModel>(log); };
    return std::make_shared<tvm::NAFPresenter>(
        factory, sheetViewModels, log, [] { return foundation::Bundle::main(); },
        tvm::HostServices{.mainExecutor = concurrency::MainLoop::shared().executor(),
                          .application = &uikit::UIApplication::shared()});
}

/// A shown window of 390 × 844 points whose root controller presents.
struct ShownWindow {
    // Declared before window because members initialize in declaration order, so the lambda below
    // sees a constructed root; swapping the two would hand the window a null root controller.
    std::shared_ptr<uikit::UIViewController> root = std::make_shared<uikit::UIViewController>();
    std::shared_ptr<uikit::UIWindow> window = [this] {
        auto made = std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 390, 844));
        made->setHidden(false);
        made->setRootViewController(root);
        return made;
    }();
};

// Converts any steady_clock duration to fractional milliseconds; for example, 1,500,000 ns gives
// 1.5.
inline double milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

/// A value of /proc/self/status in KiB ("VmRSS", "VmHWM"), or nothing when it cannot be read.
inline std::optional<double> statusKiB(std::string_view key) {
    // If the file cannot be opened, the first getline fails, the loop never runs, and nullopt is
    // returned.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon must follow the key directly, so a key does not match a longer name that
        // shares its prefix. For "VmRSS:   123456 kB", stod skips the spaces and stops at " kB",
        // giving 123456.
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
            return std::stod(line.substr(key.size() + 1));
    }
    return std::nullopt;
}

}  // namespace benchsupport
