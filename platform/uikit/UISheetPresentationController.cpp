/*
 * Models a sheet presentation without drawing anything. Detents turn a context that carries the
 * maximum height into a height. The controller takes the sheet's height from the selected detent,
 * or else from the first detent that resolves. It places the sheet at the bottom of a container
 * sized from the presented or presenting controller's window or view, and the container exists
 * only while the presented controller has a presenting controller. Taps outside the sheet go to
 * the container's enabled recognizers. Interactive dismissal either reports a refused attempt to
 * the weak delegate or dismisses and reports completion.
 */
#include "platform/uikit/UISheetPresentationController.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/objc/Runtime.hpp"
#include "platform/oslog/Logger.hpp"
#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace uikit {

namespace {

const oslog::Logger& sheetLog() {
    // Never deleted, so the logger stays usable even during static destruction.
    static const auto* logger = new oslog::Logger("com.tovenmark.platform.uikit", "presentation");
    return *logger;
}

}  // namespace

UISheetPresentationController::Detent UISheetPresentationController::Detent::medium() {
    return Detent(mediumIdentifier, [](const ResolutionContext& context) -> std::optional<CGFloat> {
        // With a maximum of 800 the medium detent resolves to 400.
        return context.maximumDetentValue / 2;
    });
}

UISheetPresentationController::Detent UISheetPresentationController::Detent::large() {
    return Detent(largeIdentifier, [](const ResolutionContext& context) -> std::optional<CGFloat> {
        return context.maximumDetentValue;
    });
}

UISheetPresentationController::Detent UISheetPresentationController::Detent::custom(Identifier identifier,
                                                                                    Resolver resolver) {
    return Detent(std::move(identifier), std::move(resolver));
}

std::optional<CGFloat> UISheetPresentationController::Detent::resolvedValue(
    const ResolutionContext& context) const noexcept {
    // A detent built from an empty resolver function is always unavailable.
    if (!resolver_) return std::nullopt;
    try {
        const auto value = resolver_(context);
        // NaN counts as unavailable. Otherwise the value is clamped to 0...maximum, with a
        // negative maximum first raised to 0 so the clamp's range stays ordered: with maximum 600,
        // 700 gives 600 and -10 gives 0.
        if (!value || std::isnan(*value)) return std::nullopt;
        return std::clamp(*value, CGFloat{0}, std::max(CGFloat{0}, context.maximumDetentValue));
    } catch (...) {
        // The throw is turned into none, so the noexcept promise holds and currentHeight just
        // skips this detent.
        sheetLog().fault("A detent resolver threw; the detent is unavailable.");
        return std::nullopt;
    }
}

const objc::Class& UISheetPresentationController::classObject() {
    static const objc::Class& cls = objc::classNamed(
        "UISheetPresentationController", *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
    return cls;
}

UISheetPresentationController::UISheetPresentationController(
    const std::shared_ptr<UIViewController>& presented)
    : objc::Object(classObject()), presented_(presented), detents_{Detent::large()} {}

UISheetPresentationController::~UISheetPresentationController() = default;

void UISheetPresentationController::animateChanges(const std::function<void()>& changes) noexcept {
    checkMainThread("-[UISheetPresentationController animateChanges:]");
    // Counted before the null check, so an empty function still counts but causes no relayout.
    ++animatedChanges_;
    if (!changes) return;
    try {
        changes();
    } catch (...) {
        sheetLog().fault("An exception left the changes of animateChanges; it was ignored.");
    }
    // Relaid out even after a caught exception, so a changed detent or selection moves the
    // presented view's frame.
    layoutPresentedView();
}

CGFloat UISheetPresentationController::maximumDetentValue() const {
    // A maximum set by a test wins; otherwise it is the container's height, or 0 while not
    // presented.
    if (maximumDetentValue_) return *maximumDetentValue_;
    const auto bounds = containerBounds();
    return bounds ? bounds->size.height : 0;
}

std::optional<CGFloat> UISheetPresentationController::resolvedDetentValue(
    const Detent::Identifier& identifier) const {
    const Detent::ResolutionContext context{maximumDetentValue()};
    for (const auto& detent : detents_) {
        // The first detent with the identifier answers even if it resolves to none; any later
        // detent with the same identifier is never consulted.
        if (detent.identifier() == identifier) return detent.resolvedValue(context);
    }
    return std::nullopt;
}

CGFloat UISheetPresentationController::currentHeight() const {
    // A selected identifier that is missing or unresolvable falls through: with detents [an
    // unavailable custom one, medium] and maximum 800, the height is 400.
    if (selected_) {
        if (const auto value = resolvedDetentValue(*selected_)) return *value;
    }
    const Detent::ResolutionContext context{maximumDetentValue()};
    for (const auto& detent : detents_) {
        if (const auto value = detent.resolvedValue(context)) return *value;
    }
    return 0;
}

std::optional<CGRect> UISheetPresentationController::containerBounds() const {
    const auto presented = presented_.lock();
    // Presented means the presented controller is still alive and has a presenting controller;
    // otherwise there is no container.
    const auto presenter = presented ? presented->presentingViewController() : nullptr;
    if (!presenter) return std::nullopt;
    CGRect bounds{};
    // Prefers the presented view's window, then the presenter's window, then the presenter's own
    // bounds; with no view loaded the size stays 0 x 0.
    if (auto view = presented->viewIfLoaded(); view && view->window()) {
        bounds = view->window()->bounds();
    } else if (auto presenterView = presenter->viewIfLoaded()) {
        bounds = presenterView->window() ? presenterView->window()->bounds() : presenterView->bounds();
    }
    // Only the size is kept and the origin is set to 0,0, so the container shares the window's
    // coordinates.
    return CGRect{{0, 0}, bounds.size};
}

std::shared_ptr<UIView> UISheetPresentationController::containerView() {
    checkMainThread("-[UISheetPresentationController containerView]");
    const auto bounds = containerBounds();
    if (!bounds) {
        // Dropped while not presented, so a later presentation gets a fresh view.
        container_.reset();
        return nullptr;
    }
    if (!container_) container_ = std::make_shared<UIView>();
    // The frame is refreshed on every call, so a resized window is followed.
    container_->setFrame(*bounds);
    return container_;
}

CGRect UISheetPresentationController::frameOfPresentedViewInContainerView() {
    const auto container = containerView();
    if (!container) return {};
    const auto size = container->bounds().size;
    // The height is capped by the container. In a 390 x 844 container, a height of 1000 gives (0,
    // 0, 390, 844) and 422 gives (0, 422, 390, 422).
    const auto height = std::min(currentHeight(), size.height);
    return CGRect::make(0, size.height - height, size.width, height);
}

bool UISheetPresentationController::tap(CGPoint point, double timestamp) {
    checkMainThread("-[UISheetPresentationController tap]");
    const auto container = containerView();
    if (!container || !container->bounds().contains(point)) return false;
    // Points inside the sheet belong to its content and reach no container recognizer.
    if (frameOfPresentedViewInContainerView().contains(point)) return false;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    for (const auto& recognizer : container->gestureRecognizers()) {
        // Disabled recognizers are left out; the tap counts as recognized when deliverTap returns
        // any recognizer.
        if (recognizer->isEnabled()) recognizers.push_back(recognizer);
    }
    return !UIGestureRecognizer::deliverTap(recognizers, point, timestamp).empty();
}

bool UISheetPresentationController::attemptInteractiveDismissal() {
    checkMainThread("-[UISheetPresentationController attemptInteractiveDismissal]");
    const auto presented = presented_.lock();
    if (!presented || !presented->presentingViewController()) return false;
    // The swipe is refused: the delegate hears of the attempt and nothing is dismissed.
    if (presented->isModalInPresentation()) {
        if (auto delegate = delegate_.lock()) delegate->presentationControllerDidAttemptToDismiss(*this);
        return false;
    }
    // Both are captured weakly, so the completion keeps neither alive. If either is gone when the
    // dismissal completes, nothing is reported; weak_from_this is empty unless the controller is
    // owned by a shared_ptr.
    std::weak_ptr<UIAdaptivePresentationControllerDelegate> weakDelegate = delegate_;
    std::weak_ptr<UISheetPresentationController> weakSelf = weak_from_this();
    presented->dismiss(true, [weakDelegate, weakSelf] {
        auto delegate = weakDelegate.lock();
        auto self = weakSelf.lock();
        if (delegate && self) delegate->presentationControllerDidDismiss(*self);
    });
    return true;
}

void UISheetPresentationController::layoutPresentedView() {
    const auto presented = presented_.lock();
    const auto view = presented ? presented->viewIfLoaded() : nullptr;
    // Skipped when the view is not loaded, the controller is no longer presented, or it is already
    // being dismissed, so a dismissing sheet keeps its frame.
    if (!view || !presented->presentingViewController() || presented->isBeingDismissed()) return;
    view->setFrame(frameOfPresentedViewInContainerView());
}

}  // namespace uikit
