#pragma once

#include <memory>

#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerSnapshot.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace tvmtest {

/// A small window: a container holding a plain view (with one subview of its own), an image view and
/// a label.
struct ViewTree {
    std::shared_ptr<uikit::UIWindow> window =
        std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 400, 800));
    std::shared_ptr<uikit::UIView> container =
        std::make_shared<uikit::UIView>(uikit::CGRect::make(10, 10, 300, 300));
    std::shared_ptr<uikit::UIView> child =
        std::make_shared<uikit::UIView>(uikit::CGRect::make(20, 20, 50, 50));
    std::shared_ptr<uikit::UIView> grandchild =
        std::make_shared<uikit::UIView>(uikit::CGRect::make(1, 1, 10, 10));
    std::shared_ptr<uikit::UIImageView> imageView = std::make_shared<uikit::UIImageView>(
        std::make_shared<const uikit::UIImage>("photo", uikit::CGSize{40, 40}));
    std::shared_ptr<uikit::UILabel> label =
        std::make_shared<uikit::UILabel>(uikit::CGRect::make(10, 200, 200, 20));

    ViewTree() {
        window->addSubview(container);
        container->setBackgroundColor(uikit::CGColor::rgb(1, 0, 0, 1));
        container->addSubview(child);
        child->setBackgroundColor(uikit::CGColor::rgb(0, 0, 1, 1));
        child->layer()->borderWidth = 1;
        child->addSubview(grandchild);
        imageView->setFrame(uikit::CGRect::make(100, 20, 40, 40));
        container->addSubview(imageView);
        label->setText("Hello");
        container->addSubview(label);
    }

    /// As the view analyzer takes it: no masking, presentation layers preferred.
    std::shared_ptr<uikit::CALayer> snapshot() const {
        return tvm::makeLayerSnapshot(*window, false, true, {});
    }
};

}  // namespace tvmtest
