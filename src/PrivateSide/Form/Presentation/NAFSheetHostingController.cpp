/*
 * Builds the controller that hosts a form as a sheet. Its content view is wrapped in the theme and
 * the host's environment values. Its sheet refuses interactive dismissal, and a handler object
 * turns dismissal attempts and taps outside the content into hiding the keyboard. make constructs
 * the controller and only then configures the sheet, because configuration needs shared_from_this.
 * From 16.0 the view model's height callback drives updateContentDetent, which replaces the medium
 * detent with a custom one. The container's tap recognizer is installed at the first viewDidAppear
 * that finds a container view.
 */
#include "PrivateSide/Form/Presentation/NAFSheetHostingController.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "PrivateSide/Form/Presentation/NAFSheetContentView.hpp"
#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/swiftui/PlatformVersion.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIView.hpp"

namespace tvm {

using Detent = uikit::UISheetPresentationController::Detent;

const Detent::Identifier& nafContentDetentIdentifier() {
    // Made on the first call and shared from then on, so every custom detent carries the same
    // identifier.
    static const auto* identifier = new Detent::Identifier("nafContent");  // never destroyed
    return *identifier;
}

// The handler.

const objc::Class& NAFSheetBackgroundInteractionHandler::classObject() {
    // The runtime class is created once, on the first call, under the runtime's root class. It
    // gets the tap action method so that the recognizer's target-action call reaches
    // handleContainerTap.
    static const objc::Class& cls = []() -> const objc::Class& {
        auto& created = objc::classNamed("NAFSheetBackgroundInteractionHandler",
                                         *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
        created.addInstanceMethod(
            handleContainerTapSelector, [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                // The action receives its sender as the first argument. With no arguments, nothing
                // happens.
                if (arguments.empty()) return {};
                // Only a sender that is a shared gesture recognizer, received by an instance of
                // this handler, reaches handleContainerTap. Any other sender or receiver is
                // ignored.
                const auto* sender = std::any_cast<std::shared_ptr<objc::Object>>(&arguments.front());
                auto recognizer =
                    sender ? std::dynamic_pointer_cast<uikit::UIGestureRecognizer>(*sender) : nullptr;
                auto* handler = dynamic_cast<NAFSheetBackgroundInteractionHandler*>(&self);
                if (recognizer && handler) handler->handleContainerTap(*recognizer);
                return {};
            });
        return created;
    }();
    return cls;
}

NAFSheetBackgroundInteractionHandler::NAFSheetBackgroundInteractionHandler(
    std::function<void()> onBackgroundInteraction)
    : objc::Object(classObject()), onBackgroundInteraction(std::move(onBackgroundInteraction)) {}

void NAFSheetBackgroundInteractionHandler::handleContainerTap(uikit::UIGestureRecognizer& recognizer) {
    const auto container = recognizer.view();
    if (!container) return;
    const auto content = contentView.lock();
    // Before the content view is set, or once it has gone, no tap counts.
    if (!content) return;
    // The tap and the content's bounds are both expressed in the container's coordinates and then
    // compared. For example, with the content at (0, 400) sized 390×444, a tap at y=200 falls
    // outside and hides the keyboard, while a tap at y=500 is left to the content.
    const auto location = recognizer.location(container.get());
    const auto bounds = content->bounds();
    const auto origin = content->convert(bounds.origin, container.get());
    const auto frame = uikit::CGRect::make(origin.x, origin.y, bounds.size.width, bounds.size.height);
    if (!frame.contains(location) && onBackgroundInteraction) onBackgroundInteraction();
}

void NAFSheetBackgroundInteractionHandler::presentationControllerDidAttemptToDismiss(
    uikit::UISheetPresentationController& /*controller*/) {
    // Because modal-in-presentation is set, a swipe down or a tap on the dimmed area arrives here
    // instead of closing the sheet, and it only hides the keyboard.
    if (onBackgroundInteraction) onBackgroundInteraction();
}

bool NAFSheetBackgroundInteractionHandler::gestureRecognizerShouldRecognizeSimultaneouslyWith(
    uikit::UIGestureRecognizer& /*recognizer*/, uikit::UIGestureRecognizer& /*other*/) {
    return true;
}

// The controller.

const objc::Class& NAFSheetHostingController::classObject() {
    // A subclass of the hosting controller's runtime class, created on the first call.
    static const objc::Class& cls =
        objc::classNamed("NAFSheetHostingController", swiftui::UIHostingController::classObject());
    return cls;
}

// The content view is built here with its default measurements, inside the theme provider, with
// the host's bundle and services as environment values. The handler captures only the application,
// so it holds no reference to the controller.
NAFSheetHostingController::NAFSheetHostingController(Passkey, std::shared_ptr<NAFSheetViewModel> viewModel,
                                                     NAFTheme theme, swiftui::View content,
                                                     HostMainBundle mainBundle, HostServices host)
    : swiftui::UIHostingController(
          classObject(), NAFThemeProvider(std::move(theme), NAFSheetContentView{.viewModel = viewModel,
                                                                                .content = std::move(content),
                                                                                .closeButtonSize = 48,
                                                                                .closeButtonTopPadding = 24,
                                                                                .contentSpacing = 16,
                                                                                .bottomSpacing = 16}
                                                                .view())
                             .environment<HostMainBundleKey>(std::move(mainBundle))
                             .environment<HostServicesKey>(host)),
      viewModel_(std::move(viewModel)),
      backgroundInteractionHandler_(std::make_shared<NAFSheetBackgroundInteractionHandler>(
          [application = host.application] { dismissKeyboard(application); })) {}

std::shared_ptr<NAFSheetHostingController> NAFSheetHostingController::make(
    std::shared_ptr<NAFSheetViewModel> viewModel, NAFTheme theme, swiftui::View content,
    HostMainBundle mainBundle, HostServices host) {
    // Passkey keeps construction inside make, so the sheet configuration below is never skipped.
    auto controller = std::make_shared<NAFSheetHostingController>(Passkey{}, std::move(viewModel),
                                                                  std::move(theme), std::move(content),
                                                                  std::move(mainBundle), std::move(host));
    // The sheet presentation controller is made from the shared controller, so it is configured here,
    // once the controller is shared, and before anybody can present it.
    controller->configureSheetPresentation();
    return controller;
}

void NAFSheetHostingController::configureSheetPresentation() {
    // The platform then refuses interactive dismissal and tells the delegate of every attempt.
    setModalInPresentation(true);
    // The visible surface is drawn by the content view.
    view()->setBackgroundColor(uikit::UIColor::clear()->cgColor());
    // Without a sheet presentation controller, only the modal flag and the clear background apply.
    if (auto sheet = sheetPresentationController()) {
        sheet->setDelegate(backgroundInteractionHandler_);
        // Medium is the starting detent. From 16.0 it is replaced as soon as the content reports a
        // height.
        sheet->setDetents({Detent::medium()});
        sheet->setPrefersGrabberVisible(false);
    }
    if (swiftui::PlatformVersion::isAtLeast(16, 0) && viewModel_) {
        // A weak reference keeps the view model's callback from holding the controller, since the
        // controller holds the view model.
        std::weak_ptr<NAFSheetHostingController> weakSelf =
            std::dynamic_pointer_cast<NAFSheetHostingController>(shared_from_this());
        viewModel_->onContentHeightChange = [weakSelf](swiftui::CGFloat height) {
            if (auto self = weakSelf.lock()) self->updateContentDetent(height);
        };
    }
}

void NAFSheetHostingController::updateContentDetent(swiftui::CGFloat height) {
    // Zero, negative and NaN heights are ignored; the negated comparison also rejects NaN.
    if (!(height > 0)) return;
    auto sheet = sheetPresentationController();
    if (!sheet) return;
    // Inside animateChanges, the switch to the new detent is animated.
    sheet->animateChanges([&sheet, height] {
        sheet->setDetents(
            {Detent::custom(nafContentDetentIdentifier(), [height](const Detent::ResolutionContext& context) {
                // The detent resolves to the content's height, capped by the largest the platform
                // allows. With 404 requested and a maximum of 700 it resolves to 404; with 900
                // requested it resolves to 700.
                return std::optional<swiftui::CGFloat>(std::min(height, context.maximumDetentValue));
            })});
    });
}

void NAFSheetHostingController::viewDidAppear(bool animated) {
    swiftui::UIHostingController::viewDidAppear(animated);
    // Installed at appearance rather than at configuration, because the container may be absent
    // until the sheet has appeared.
    installBackgroundTapGestureIfNeeded();
}

void NAFSheetHostingController::installBackgroundTapGestureIfNeeded() {
    if (didInstallBackgroundTapGesture_) return;
    auto sheet = sheetPresentationController();
    auto container = sheet ? sheet->containerView() : nullptr;
    if (!container) return;  // tried again at the next appearance
    // Set only once a container exists, so a failed attempt is retried at the next appearance and
    // a success is never repeated.
    didInstallBackgroundTapGesture_ = true;
    // The handler learns which view counts as inside only at this point; until then it ignores
    // taps.
    backgroundInteractionHandler_->contentView = view();
    auto recognizer = std::make_shared<uikit::UITapGestureRecognizer>();
    recognizer->addTarget(backgroundInteractionHandler_,
                          NAFSheetBackgroundInteractionHandler::handleContainerTapSelector);
    // With cancelsTouchesInView off, tapped controls still receive their touches.
    recognizer->cancelsTouchesInView = false;
    // As delegate, the handler lets this recognizer fire alongside all the others.
    recognizer->setDelegate(backgroundInteractionHandler_);
    container->addGestureRecognizer(recognizer);
}

}  // namespace tvm
