/*
 * Builds and runs the model behind one shown web survey. The factory functions supply the default
 * link opener and screen-reader check, and `make` wraps the dependencies in a shared object.
 * `onAppear` then wires the bridge's and the coordinator's callbacks back into the model. Bridge
 * events and load results arrive through those callbacks and update the published state, report
 * engagement, or close the survey through `onRequestDismiss`, which the presenter sets. `onAppear`
 * needs the model to be owned by a shared_ptr, since it takes a weak reference through
 * `shared_from_this`.
 */
#include "PrivateSide/WebSurvey/BTSViewModel.hpp"

#include <utility>

#include "PrivateSide/Common/Required.hpp"
#include "platform/uikit/UIAccessibility.hpp"
#include "platform/uikit/UIApplication.hpp"

namespace tvm {

BTSViewModel::ExternalURLOpener BTSViewModel::applicationURLOpener(uikit::UIApplication& application) {
    // The lambda holds `application` by reference, so the application must outlive every opener
    // made here. The URL is handed over as its absolute string, with empty options and no
    // completion.
    return [&application](const foundation::URL& url) { application.open(url.absoluteString(), {}, {}); };
}

BTSViewModel::VoiceOverCheck BTSViewModel::defaultVoiceOverCheck() {
    return [] { return uikit::UIAccessibility::isVoiceOverRunning(); };
}

// Always returns a shared_ptr, because `onAppear` calls `shared_from_this` and needs shared
// ownership to do so.
std::shared_ptr<BTSViewModel> BTSViewModel::make(Dependencies dependencies) {
    return std::make_shared<BTSViewModel>(std::move(dependencies));
}

BTSViewModel::BTSViewModel(Dependencies dependencies)
    : surveyRequest_(std::move(dependencies.surveyRequest)),
      javaScriptBridge_(std::move(dependencies.javaScriptBridge)),
      navigationCoordinator_(std::move(dependencies.navigationCoordinator)),
      btsId_(std::move(dependencies.btsId)),
      completionCloseMode_(dependencies.completionCloseMode),
      eventReporter_(std::move(dependencies.eventReporter)),
      externalURLOpener_(
          requiredCallable(std::move(dependencies.externalURLOpener), "a web survey needs its link opener")),
      isVoiceOverRunning_(std::move(dependencies.isVoiceOverRunning)),
      logger_(std::move(dependencies.logger)) {}

void BTSViewModel::onAppear() {
    if (logger_) logger_->logInfo(LogTag::voc, "BTS displayed.", {{"btsId", btsId_}});
    if (eventReporter_) eventReporter_->reportDisplay();

    // The callbacks hold the model only weakly, so the bridge and coordinator it owns form no
    // cycle back to it. Once the model is gone, each callback does nothing.
    const std::weak_ptr<BTSViewModel> weakSelf = std::static_pointer_cast<BTSViewModel>(shared_from_this());
    if (javaScriptBridge_) {
        javaScriptBridge_->setOnEvent([weakSelf](BTSBridgeEvent event) {
            if (auto self = weakSelf.lock()) self->handleBridgeEvent(event);
        });
    }
    if (navigationCoordinator_) {
        navigationCoordinator_->setOnLoadStateChange([weakSelf](BTSWebLoadState loadState) {
            if (auto self = weakSelf.lock()) self->handleLoadStateChange(loadState);
        });
        navigationCoordinator_->setOnOpenExternalURL([weakSelf](const foundation::URL& url) {
            if (auto self = weakSelf.lock(); self && self->externalURLOpener_) self->externalURLOpener_(url);
        });
    }
}

void BTSViewModel::handleBridgeEvent(BTSBridgeEvent event) {
    switch (event) {
        case BTSBridgeEvent::firstTap:
            didInteractWithWebView_ = true;
            if (eventReporter_) eventReporter_->reportEngage();
            return;
        case BTSBridgeEvent::endOfSurvey: {
            // An empty check counts as the screen reader being off. For example, in autoClose mode
            // with no check, endOfSurvey closes the survey; with the reader on, the survey stays
            // open for the user to close.
            const bool voiceOver = isVoiceOverRunning_ && isVoiceOverRunning_();
            if (!voiceOver && completionCloseMode_ == BTSCompletionCloseMode::autoClose) close();
            return;
        }
    }
}

void BTSViewModel::handleLoadStateChange(BTSWebLoadState loadState) {
    // Every state other than loaded becomes failed, and nothing here sets loading again.
    state.set(loadState == BTSWebLoadState::loaded ? ViewState::loaded : ViewState::failed);
}

void BTSViewModel::close() {
    if (logger_) logger_->logInfo(LogTag::voc, "BTS closed.", {{"btsId", btsId_}});
    if (onRequestDismiss) {
        // The callback is copied before the call, so the dismissal can reset or replace
        // `onRequestDismiss` without destroying the function while it runs.
        auto dismiss = onRequestDismiss;
        dismiss();
    }
}

}  // namespace tvm
