/*
 * Builds the scroll area the dialog's screens stack components in. A scroll view fills the
 * container, and a content view is pinned to its four edges and to the container's sides, so
 * content can only scroll vertically.
 */
#include "PrivateSide/EmbeddedFeedback/ScrollViewHelper.hpp"

#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UIView.hpp"

namespace tvm {

ScrollViewHelper::ScrollViewHelper(const std::shared_ptr<uikit::UIView>& container)
    : contentView(std::make_shared<uikit::UIView>()), scrollView(std::make_shared<uikit::UIScrollView>()) {
    // With autoresizing masks off, only the constraints below place these views.
    scrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Both views are added first because the constraints join them to the container, and UIKit
    // requires a common ancestor before they are activated.
    container->addSubview(scrollView);
    scrollView->addSubview(contentView);

    // Left and right, not leading and trailing: the content never mirrors.
    uikit::NSLayoutConstraint::activate({
        container->leftAnchor().constraint(contentView->leftAnchor()),
        container->rightAnchor().constraint(contentView->rightAnchor()),
    });
    uikit::NSLayoutConstraint::activate({
        scrollView->leftAnchor().constraint(container->leftAnchor()),
        scrollView->rightAnchor().constraint(container->rightAnchor()),
        scrollView->topAnchor().constraint(container->topAnchor()),
        scrollView->bottomAnchor().constraint(container->bottomAnchor()),
    });
    // The content view's edges bound the scrolled content.
    uikit::NSLayoutConstraint::activate({
        contentView->leftAnchor().constraint(scrollView->leftAnchor()),
        contentView->rightAnchor().constraint(scrollView->rightAnchor()),
        contentView->topAnchor().constraint(scrollView->topAnchor()),
        contentView->bottomAnchor().constraint(scrollView->bottomAnchor()),
    });
    // The first component is placed at the content view's top.
    currentTopAnchor = contentView->topAnchor();
}

}  // namespace tvm
