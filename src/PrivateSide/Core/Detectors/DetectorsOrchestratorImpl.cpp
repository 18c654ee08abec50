/*
 * Starts automatic detection on the host's window in a fixed order: the gesture detector is made
 * once and attached, the three tap listeners subscribe to its stream, then screen and button
 * capture start as the configuration's switches allow. Each collaborator may be absent. Without a
 * gesture detector, both gesture steps are skipped while screens and buttons still start. The
 * screen and button callbacks hold their detectors weakly, so once those are released, later
 * changes and taps are dropped.
 */
#include "PrivateSide/Core/Detectors/DetectorsOrchestratorImpl.hpp"

#include "PrivateSide/Core/Detectors/ButtonTapDetector.hpp"
#include "PrivateSide/Core/Detectors/Gestures/DeadTapSignalListenerImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/GestureDetectorImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/RageTapSignalListenerImpl.hpp"
#include "PrivateSide/Core/Detectors/Gestures/TapInteractionListenerImpl.hpp"
#include "PrivateSide/Core/Detectors/ScreenChangeDetector.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalysis/ViewAnalyzerImpl.hpp"
#include "platform/foundation/Date.hpp"

namespace tvm {

DetectorsOrchestratorImpl::DetectorsOrchestratorImpl(
    std::shared_ptr<ScreenChangeDetector> screenChangeDetector,
    std::shared_ptr<ButtonTapDetector> buttonTapDetector, std::shared_ptr<TovenmarkLogProtocol> logger,
    ViewAnalyzerProvider viewAnalyzerProvider, GestureDetectorProvider gestureDetectorProvider,
    std::shared_ptr<DeadTapSignalListener> deadTapListener,
    std::shared_ptr<RageTapSignalListener> rageTapSignalListener,
    std::shared_ptr<TapInteractionListener> tapInteractionListener,
    ButtonTapDetectionStart startButtonTapDetection)
    : screenChangeDetector_(std::move(screenChangeDetector)),
      buttonTapDetector_(std::move(buttonTapDetector)),
      logger_(std::move(logger)),
      viewAnalyzerProvider_(std::move(viewAnalyzerProvider)),
      gestureDetectorProvider_(std::move(gestureDetectorProvider)),
      deadTapListener_(std::move(deadTapListener)),
      rageTapSignalListener_(std::move(rageTapSignalListener)),
      tapInteractionListener_(std::move(tapInteractionListener)),
      startButtonTapDetection_(std::move(startButtonTapDetection)) {
    // An empty start function is replaced by the process-wide capture. The lambda copies the
    // logger pointer rather than `this`, so it does not depend on the orchestrator's lifetime.
    if (!startButtonTapDetection_) {
        startButtonTapDetection_ = [logger = logger_](ButtonTapHandler handler) {
            tvm::startButtonTapDetection(std::move(handler), logger);
        };
    }
}

void DetectorsOrchestratorImpl::startDetection(const TovenmarkConfiguration& configuration,
                                               std::shared_ptr<uikit::UIWindow> window) {
    // The detector is made only by the first start that finds a provider. A later start reuses it
    // and attaches the same recognizers again.
    if (!gestureDetector_ && gestureDetectorProvider_) gestureDetector_ = gestureDetectorProvider_();
    startGestureDetection(window);
    // The listeners run after attach and use the same detector, so every listener sees every
    // gesture the window's recognizers produce.
    startSignalListeners(window);
    startScreenTracking(configuration);
    startButtonTracking(configuration);
    logger_->logInfo(LogTag::detection, "Detection started.");
}

void DetectorsOrchestratorImpl::startGestureDetection(const std::shared_ptr<uikit::UIWindow>& window) {
    if (!gestureDetector_) return;
    gestureDetector_->attach(window);
    logger_->logInfo(LogTag::detection, "Gesture detection has been started.");
}

void DetectorsOrchestratorImpl::startSignalListeners(const std::shared_ptr<uikit::UIWindow>& window) {
    if (!gestureDetector_) return;
    // A fresh analyzer is built for this window on each start. With no provider the dead-tap
    // listener gets null and then ignores every tap.
    auto viewAnalyzer = viewAnalyzerProvider_ ? viewAnalyzerProvider_(window) : nullptr;
    // One publisher feeds all three listeners, and each keeps only its own variant: single taps
    // for dead taps and interactions, quadruple taps for rage taps.
    const auto gestures = gestureDetector_->gestures();
    if (deadTapListener_) deadTapListener_->start(gestures, std::move(viewAnalyzer));
    if (rageTapSignalListener_) rageTapSignalListener_->start(gestures);
    if (tapInteractionListener_) tapInteractionListener_->start(gestures);
    logger_->logInfo(LogTag::detection, "Signal listeners started.");
}

void DetectorsOrchestratorImpl::startScreenTracking(const TovenmarkConfiguration& configuration) {
    NavigationTrackingOptions options;
    if (configuration.screenAutoCaptureUIKit()) options.insert(NavigationTrackingOption::uiKit);
    if (configuration.screenAutoCaptureSwiftUI()) options.insert(NavigationTrackingOption::swiftUI);
    // Both switches off gives an empty set and nothing is tracked. UIKit on with SwiftUI off gives
    // {uiKit}.
    if (options.empty() || !screenChangeDetector_) return;
    const auto sourceType = screenChangeDetector_->screenChangeSourceType();
    // Without a source type, tracking does not start and no start message is logged.
    if (!sourceType) return;
    // The capture outlives this orchestrator; once the detector is gone, changes are dropped.
    std::weak_ptr<ScreenChangeDetector> weak = screenChangeDetector_;
    sourceType->startTracking(options, [weak](const std::string& screenName, const std::string& screenType,
                                              ScreenChangeType changeType) {
        if (auto detector = weak.lock()) detector->handleScreenChange(screenName, screenType, changeType);
    });
    logger_->logInfo(LogTag::detection, "Automatic screen tracking has been started.");
}

void DetectorsOrchestratorImpl::startButtonTracking(const TovenmarkConfiguration& configuration) {
    // Only the UIKit switch controls button capture.
    if (!configuration.buttonAutoCaptureUIKit()) return;
    // The capture may keep the handler. A weak reference keeps it from holding the detector alive.
    std::weak_ptr<ButtonTapDetector> weak = buttonTapDetector_;
    startButtonTapDetection_([weak](const std::string& identifier) {
        if (auto detector = weak.lock()) detector->handleButtonTap(identifier);
    });
    // Written also when the exchange failed: the capture logs its own failure.
    logger_->logInfo(LogTag::detection, "Automatic button tracking has been started.");
}

}  // namespace tvm
