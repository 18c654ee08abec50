#pragma once

#include <memory>

#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UISheetPresentationController.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace swiftui {

/// Marks the controllers that host declarative content, whatever their content type, so a caller can
/// tell a hosted screen from a UIKit one with one cast.
class AnyUIHostingViewController {
public:
    virtual ~AnyUIHostingViewController() = default;

protected:
    AnyUIHostingViewController() = default;
    AnyUIHostingViewController(const AnyUIHostingViewController&) = default;
    AnyUIHostingViewController& operator=(const AnyUIHostingViewController&) = default;
};

/// A view controller that hosts declarative content: a root view rendered by its own `ViewGraph` with
/// the controller's environment, offered the size of the controller's view (its ideal size while that
/// view has no size), re-rendered on every change. Its runtime class is "UIHostingController"; a
/// subclass names its own through the protected constructor, as with `UIViewController`.
///
/// Presented with a sheet style (automatic or page sheet), it is shown as a sheet configured through
/// `sheetPresentationController()`. Main thread only.
class UIHostingController : public uikit::UIViewController, public AnyUIHostingViewController {
public:
    static const objc::Class& classObject();

    UIHostingController() : UIHostingController(classObject()) {}
    explicit UIHostingController(View rootView, EnvironmentValues environment = {})
        : UIHostingController(classObject(), std::move(rootView), std::move(environment)) {}

    const View& rootView() const { return graph_.rootView(); }
    void setRootView(View rootView) { graph_.setRootView(std::move(rootView)); }
    const EnvironmentValues& environment() const { return graph_.environment(); }
    void setEnvironment(EnvironmentValues environment) { graph_.setEnvironment(std::move(environment)); }

    /// The graph that renders the root view (for reading and driving the rendered tree).
    ViewGraph& graph() { return graph_; }
    /// The rendered tree, offered the view's size.
    const Node& renderedTree();
    /// The root view's size for `proposal` (the rendered tree stays as it is).
    CGSize sizeThatFits(const ProposedViewSize& proposal) { return graph_.sizeThatFits(proposal); }

    /// The sheet this controller is shown as, made on first use; null for the full-screen and
    /// current-context styles, which show no sheet.
    std::shared_ptr<uikit::UISheetPresentationController> sheetPresentationController();

protected:
    explicit UIHostingController(const objc::Class& objcClass, View rootView = {},
                                 EnvironmentValues environment = {})
        : uikit::UIViewController(objcClass), graph_(std::move(rootView), std::move(environment)) {
        // As on the device, a screen takes no touches while it is presented or dismissed.
        graph_.setInputGate([this] { return !isBeingPresented() && !isBeingDismissed(); });
    }

    void viewWillLayoutSubviews() override;

private:
    void offerViewSize();

    ViewGraph graph_;
    std::shared_ptr<uikit::UISheetPresentationController> sheet_;
};

}  // namespace swiftui
