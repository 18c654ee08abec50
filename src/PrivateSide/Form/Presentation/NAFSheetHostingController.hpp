#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Form/Model/NAFTheme.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetViewModel.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "platform/objc/Object.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UISheetPresentationController.hpp"

namespace uikit {
class UIView;
}  // namespace uikit

namespace tvm {

/// The identifier of the sheet's detent that follows its content ("nafContent"), one for every sheet.
const uikit::UISheetPresentationController::Detent::Identifier& nafContentDetentIdentifier();

/// Answers the platform's attempts to dismiss the sheet and the taps around it: both only end text
/// editing (`onBackgroundInteraction`), the sheet stays. Its runtime class has the method
/// "handleContainerTap:", the action of the container's tap recognizer. Main thread only.
class NAFSheetBackgroundInteractionHandler final : public objc::Object,
                                                   public uikit::UIAdaptivePresentationControllerDelegate,
                                                   public uikit::UIGestureRecognizerDelegate {
public:
    static constexpr const char* handleContainerTapSelector = "handleContainerTap:";
    static const objc::Class& classObject();

    explicit NAFSheetBackgroundInteractionHandler(std::function<void()> onBackgroundInteraction);

    std::function<void()> onBackgroundInteraction;
    /// The sheet's own view, whose frame counts as inside; none until the sheet is first shown.
    std::weak_ptr<uikit::UIView> contentView;

    /// A tap on the container outside the content's frame ends editing; one inside does nothing here.
    void handleContainerTap(uikit::UIGestureRecognizer& recognizer);
    void presentationControllerDidAttemptToDismiss(uikit::UISheetPresentationController& controller) override;
    /// Always: the container's recognizer never blocks the platform's or the content's gestures.
    bool gestureRecognizerShouldRecognizeSimultaneouslyWith(uikit::UIGestureRecognizer& recognizer,
                                                            uikit::UIGestureRecognizer& other) override;
};

/// Hosts a form's content as a sheet that the user cannot swipe away or close by tapping around it:
/// such attempts only end text editing. From 16.0 on, the sheet's height follows its content (up to
/// the largest the platform allows); before, it stays at the medium detent and the content scrolls.
/// Made only through `make`; main thread only.
class NAFSheetHostingController final : public swiftui::UIHostingController {
    struct Passkey {};

public:
    static const objc::Class& classObject();

    /// The controller around `content` with `theme`, its sheet configured; its views translate with the
    /// host's `mainBundle`, defer work to `host`'s main actor and hide the keyboard through its
    /// application.
    static std::shared_ptr<NAFSheetHostingController> make(std::shared_ptr<NAFSheetViewModel> viewModel,
                                                           NAFTheme theme, swiftui::View content,
                                                           HostMainBundle mainBundle, HostServices host);

    NAFSheetHostingController(Passkey, std::shared_ptr<NAFSheetViewModel> viewModel, NAFTheme theme,
                              swiftui::View content, HostMainBundle mainBundle, HostServices host);

    const std::shared_ptr<NAFSheetViewModel>& viewModel() const { return viewModel_; }
    const std::shared_ptr<NAFSheetBackgroundInteractionHandler>& backgroundInteractionHandler() const {
        return backgroundInteractionHandler_;
    }
    bool didInstallBackgroundTapGesture() const { return didInstallBackgroundTapGesture_; }

    void viewDidAppear(bool animated) override;

private:
    void configureSheetPresentation();
    void installBackgroundTapGestureIfNeeded();
    void updateContentDetent(swiftui::CGFloat height);

    std::shared_ptr<NAFSheetViewModel> viewModel_;
    std::shared_ptr<NAFSheetBackgroundInteractionHandler> backgroundInteractionHandler_;
    bool didInstallBackgroundTapGesture_ = false;
};

}  // namespace tvm
