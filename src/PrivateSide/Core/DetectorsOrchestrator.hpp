#pragma once

#include <memory>

#include "TovenmarkExperience/TovenmarkConfiguration.hpp"

namespace uikit {
class UIWindow;
}  // namespace uikit

namespace tvm {

/// Automatic capture of screens, button taps and tap signals on the host's window.
class DetectorsOrchestrator {
public:
    virtual ~DetectorsOrchestrator() = default;
    /// Called once, on the main actor, with the capture switches and the window the framework started on.
    virtual void startDetection(const TovenmarkConfiguration& configuration,
                                std::shared_ptr<uikit::UIWindow> window) = 0;
};

/// Captures nothing: the framework runs on the host's own reports alone.
class NoDetectorsOrchestrator final : public DetectorsOrchestrator {
public:
    void startDetection(const TovenmarkConfiguration&, std::shared_ptr<uikit::UIWindow>) override {}
};

}  // namespace tvm
