#pragma once

// What several benchmark programs share: a log and a form reporter that keep nothing, a shown window,
// durations in milliseconds and the process's memory figures.

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/Actions/ActionPresenters.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace benchsupport {

class QuietLog final : public tvm::TovenmarkLogProtocol {
public:
    void logInfo(tvm::LogTag, std::string_view, const tvm::LogMetadata&) override {}
    void logError(tvm::LogTag, std::string_view, const tvm::LogMetadata&, bool) override {}
    void logLifecycle(bool, std::string_view) override {}
};

class QuietReporter final : public tvm::NAFEventReporting {
public:
    void reportDisplay() override {}
    void reportEngage() override {}
    void reportSubmit() override {}
    void reportDismiss() override {}
};

/// A shown window of 390 × 844 points whose root controller presents.
struct ShownWindow {
    std::shared_ptr<uikit::UIViewController> root = std::make_shared<uikit::UIViewController>();
    std::shared_ptr<uikit::UIWindow> window = [this] {
        auto made = std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 390, 844));
        made->setHidden(false);
        made->setRootViewController(root);
        return made;
    }();
};

inline double milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

/// A value of /proc/self/status in KiB ("VmRSS", "VmHWM"), or nothing when it cannot be read.
inline std::optional<double> statusKiB(std::string_view key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == ':')
            return std::stod(line.substr(key.size() + 1));
    }
    return std::nullopt;
}

}  // namespace benchsupport
