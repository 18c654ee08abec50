/*
 * Proposes the controller's view size to the hosted graph before the rendered tree is read or laid
 * out, and makes the sheet presentation controller lazily. An unloaded or zero-sized view proposes
 * nothing, so the root takes its ideal size.
 */
#include "platform/swiftui/UIHostingController.hpp"

#include "platform/uikit/UIView.hpp"

namespace swiftui {

const objc::Class& UIHostingController::classObject() {
    static const objc::Class& cls =
        objc::classNamed("UIHostingController", uikit::UIViewController::classObject());
    return cls;
}

const Node& UIHostingController::renderedTree() {
    offerViewSize();
    return graph_.root();
}

void UIHostingController::viewWillLayoutSubviews() {
    // Runs before offerViewSize, so the size offered is read after the sheet has laid out its
    // presented view.
    if (sheet_) sheet_->layoutPresentedView();
    offerViewSize();
    graph_.root();  // what is laid out on screen is drawn, so its views appear (and their tasks start)
}

void UIHostingController::offerViewSize() {
    const auto view = viewIfLoaded();
    const auto size = view ? view->bounds().size : CGSize{};
    // Any nonzero width or height gets an exact proposal; only 0 × 0, or a view not yet loaded,
    // falls back to the unspecified proposal.
    graph_.setProposal(size.width > 0 || size.height > 0 ? ProposedViewSize::exactly(size)
                                                         : ProposedViewSize{});
}

std::shared_ptr<uikit::UISheetPresentationController> UIHostingController::sheetPresentationController() {
    const auto style = modalPresentationStyle();
    // These over-styles show no sheet, so none is made, and a sheet made earlier is not handed out
    // while they are set.
    if (style == uikit::UIModalPresentationStyle::overFullScreen ||
        style == uikit::UIModalPresentationStyle::overCurrentContext) {
        return nullptr;
    }
    if (!sheet_) {
        auto self = std::dynamic_pointer_cast<uikit::UIViewController>(shared_from_this());
        if (!self) return nullptr;  // not held by a shared_ptr: nothing could present it
        // The sheet is kept, so later calls return the same one.
        sheet_ = std::make_shared<uikit::UISheetPresentationController>(self);
    }
    return sheet_;
}

}  // namespace swiftui
