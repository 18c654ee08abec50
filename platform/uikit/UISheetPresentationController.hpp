#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/objc/Object.hpp"
#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

class UIGestureRecognizer;
class UISheetPresentationController;
class UIView;
class UIViewController;

/// Hears about the user's attempts to dismiss a presented controller. Held weakly.
class UIAdaptivePresentationControllerDelegate {
public:
    virtual ~UIAdaptivePresentationControllerDelegate() = default;
    /// The user tried to dismiss interactively (a swipe down) a controller that is modal in presentation.
    virtual void presentationControllerDidAttemptToDismiss(UISheetPresentationController& controller) {
        (void)controller;
    }
    /// An interactive dismissal went through.
    virtual void presentationControllerDidDismiss(UISheetPresentationController& controller) {
        (void)controller;
    }
};

/// How a presented controller is shown as a sheet rising from the bottom of its container: the heights
/// it may rest at (detents), the grabber, and the delegate of dismissal attempts. Nothing is drawn: the
/// sheet is its frame in the container view. Held by `std::shared_ptr`. Main thread only.
class UISheetPresentationController : public objc::Object,
                                      public std::enable_shared_from_this<UISheetPresentationController> {
public:
    /// A height the sheet may rest at.
    class Detent {
    public:
        using Identifier = std::string;
        static constexpr const char* mediumIdentifier = "com.apple.UIKit.medium";
        static constexpr const char* largeIdentifier = "com.apple.UIKit.large";

        /// What a custom detent's resolver is told.
        struct ResolutionContext {
            CGFloat maximumDetentValue = 0;
        };
        /// Answers the detent's height, or none when the detent is not available now.
        using Resolver = std::function<std::optional<CGFloat>(const ResolutionContext&)>;

        /// Half of the maximum height.
        static Detent medium();
        /// The maximum height.
        static Detent large();
        static Detent custom(Identifier identifier, Resolver resolver);

        const Identifier& identifier() const { return identifier_; }
        /// The resolver's answer limited to 0...maximum; none when the resolver answers none or throws.
        std::optional<CGFloat> resolvedValue(const ResolutionContext& context) const noexcept;

    private:
        Detent(Identifier identifier, Resolver resolver)
            : identifier_(std::move(identifier)), resolver_(std::move(resolver)) {}
        Identifier identifier_;
        Resolver resolver_;
    };

    static const objc::Class& classObject();

    /// For the controller `presented` (held weakly), as its sheet presentation controller.
    explicit UISheetPresentationController(const std::shared_ptr<UIViewController>& presented);
    ~UISheetPresentationController() override;

    std::shared_ptr<UIViewController> presentedViewController() const { return presented_.lock(); }

    /// Large alone until set.
    const std::vector<Detent>& detents() const { return detents_; }
    void setDetents(std::vector<Detent> detents) { detents_ = std::move(detents); }
    const std::optional<Detent::Identifier>& selectedDetentIdentifier() const { return selected_; }
    void setSelectedDetentIdentifier(std::optional<Detent::Identifier> identifier) {
        selected_ = std::move(identifier);
    }
    bool prefersGrabberVisible() const { return prefersGrabberVisible_; }
    void setPrefersGrabberVisible(bool visible) { prefersGrabberVisible_ = visible; }

    std::shared_ptr<UIAdaptivePresentationControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIAdaptivePresentationControllerDelegate>& delegate) {
        delegate_ = delegate;
    }

    /// Runs `changes` now (they would be animated); an exception from it is logged and goes no further.
    void animateChanges(const std::function<void()>& changes) noexcept;
    /// How many times `animateChanges` ran.
    std::size_t animatedChangeCount() const { return animatedChanges_; }
    /// Asks for the detents' heights to be resolved again; counted.
    void invalidateDetents() { ++invalidations_; }
    std::size_t detentInvalidationCount() const { return invalidations_; }

    /// The tallest height a detent may have: the container's height (0 while not presented) unless a test
    /// set one.
    CGFloat maximumDetentValue() const;
    void setMaximumDetentValue(std::optional<CGFloat> value) { maximumDetentValue_ = value; }

    /// The resolved height of the detent `identifier` among the detents, or none.
    std::optional<CGFloat> resolvedDetentValue(const Detent::Identifier& identifier) const;
    /// The sheet's height: the selected detent's, else the first detent that resolves; 0 when none does.
    CGFloat currentHeight() const;

    /// The view the sheet sits in while its controller is presented (null otherwise): as large as the
    /// presented view's window (or the presenter's view); made on first use, kept while presented. It
    /// is a model only, put in no window.
    std::shared_ptr<UIView> containerView();
    /// The sheet in the container's coordinates: full width, `currentHeight()` high, at the bottom.
    CGRect frameOfPresentedViewInContainerView();

    // Test drivers.

    /// One tap at `point` (container coordinates). Outside the sheet it reaches the container's gesture
    /// recognizers; inside it belongs to the sheet's content and reaches none of them. Answers whether a
    /// container recognizer recognized it.
    bool tap(CGPoint point, double timestamp);
    /// The user swipes the sheet down. Refused when the presented controller is modal in presentation:
    /// the delegate then hears `presentationControllerDidAttemptToDismiss`, and false is answered. Else
    /// the controller is dismissed, animated, the delegate hears `presentationControllerDidDismiss` when
    /// the dismissal completes, and true is answered.
    bool attemptInteractiveDismissal();

    /// While the controller is presented, gives its view the sheet's frame (the container and the window
    /// share coordinates), as the platform lays a sheet out; done at presentation and after each
    /// `animateChanges`.
    void layoutPresentedView();

private:
    /// The container's bounds while the controller is presented.
    std::optional<CGRect> containerBounds() const;

    std::weak_ptr<UIViewController> presented_;
    std::vector<Detent> detents_;
    std::optional<Detent::Identifier> selected_;
    bool prefersGrabberVisible_ = false;
    std::weak_ptr<UIAdaptivePresentationControllerDelegate> delegate_;
    std::size_t animatedChanges_ = 0;
    std::size_t invalidations_ = 0;
    std::optional<CGFloat> maximumDetentValue_;
    std::shared_ptr<UIView> container_;
};

}  // namespace uikit
