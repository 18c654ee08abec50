#pragma once

#include <functional>
#include <memory>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Core/Detectors/ButtonTapCapture.hpp"
#include "PrivateSide/Core/Detectors/ButtonTapDetector.hpp"
#include "PrivateSide/Core/Detectors/DeadTapSignalListener.hpp"
#include "PrivateSide/Core/Detectors/DetectorsConfiguration.hpp"
#include "PrivateSide/Core/Detectors/GestureDetector.hpp"
#include "PrivateSide/Core/Detectors/RageTapSignalListener.hpp"
#include "PrivateSide/Core/Detectors/ScreenChangeDetector.hpp"
#include "PrivateSide/Core/Detectors/TapInteractionListener.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalyzer.hpp"
#include "PrivateSide/Core/DetectorsOrchestrator.hpp"

namespace tvm {

/// Starts the automatic detectors on the host's window: gestures and the tap-signal listeners always,
/// screens and buttons as the capture switches say. Main actor.
class DetectorsOrchestratorImpl final : public DetectorsOrchestrator {
public:
    /// Main actor. Builds the analyzer that compares the window's content before and after a tap.
    using ViewAnalyzerProvider =
        std::function<std::shared_ptr<ViewAnalyzer>(std::shared_ptr<uikit::UIWindow> window)>;
    /// Main actor.
    using GestureDetectorProvider = std::function<std::shared_ptr<GestureDetector>()>;
    /// Starts button-tap capture on the application class with the handler (by default the
    /// process-wide capture, logging to this orchestrator's logger).
    using ButtonTapDetectionStart = std::function<void(ButtonTapHandler handler)>;

    DetectorsOrchestratorImpl(std::shared_ptr<ScreenChangeDetector> screenChangeDetector,
                              std::shared_ptr<ButtonTapDetector> buttonTapDetector,
                              std::shared_ptr<TovenmarkLogProtocol> logger,
                              ViewAnalyzerProvider viewAnalyzerProvider,
                              GestureDetectorProvider gestureDetectorProvider,
                              std::shared_ptr<DeadTapSignalListener> deadTapListener,
                              std::shared_ptr<RageTapSignalListener> rageTapSignalListener,
                              std::shared_ptr<TapInteractionListener> tapInteractionListener,
                              ButtonTapDetectionStart startButtonTapDetection = {});

    void startDetection(const TovenmarkConfiguration& configuration,
                        std::shared_ptr<uikit::UIWindow> window) override;

    /// The detector made by the first start, if any.
    std::shared_ptr<GestureDetector> gestureDetector() const { return gestureDetector_; }

private:
    void startGestureDetection(const std::shared_ptr<uikit::UIWindow>& window);
    void startSignalListeners(const std::shared_ptr<uikit::UIWindow>& window);
    void startScreenTracking(const TovenmarkConfiguration& configuration);
    void startButtonTracking(const TovenmarkConfiguration& configuration);

    std::shared_ptr<ScreenChangeDetector> screenChangeDetector_;
    std::shared_ptr<ButtonTapDetector> buttonTapDetector_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
    ViewAnalyzerProvider viewAnalyzerProvider_;
    GestureDetectorProvider gestureDetectorProvider_;
    std::shared_ptr<GestureDetector> gestureDetector_;
    std::shared_ptr<DeadTapSignalListener> deadTapListener_;
    std::shared_ptr<RageTapSignalListener> rageTapSignalListener_;
    std::shared_ptr<TapInteractionListener> tapInteractionListener_;
    ButtonTapDetectionStart startButtonTapDetection_;
};

}  // namespace tvm
