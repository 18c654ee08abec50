/*
 * Builds a detached copy of a view hierarchy's layers for later comparison, with one new layer per
 * view, copied from either the view's model layer or its presentation layer. makeLayerSnapshot
 * walks the views depth first with an explicit stack and calls snapshotOfOneView for each. That
 * helper asks shouldMask whether to replace the view with a grey rounded rectangle that keeps only
 * its geometry. Otherwise it copies the layer state and, for image views, the tinted symbol or
 * template image. The subviews of a masked view are not visited, so nothing beneath it reaches the
 * snapshot.
 */
#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerSnapshot.hpp"

#include <regex>
#include <utility>
#include <vector>

#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITextInput.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace tvm {

namespace {

bool classNameMatches(const uikit::UIView& view, const std::regex& expression) {
    // regex_search matches anywhere in the runtime class name, so an unanchored pattern matches
    // any name that contains it.
    return std::regex_search(view.objcClass().name(), expression);
}

void copyGeometry(const uikit::CALayer& from, uikit::CALayer& to) {
    // The frame is derived from bounds, position, anchor point and transform, so copying those copies it.
    to.bounds = from.bounds;
    to.position = from.position;
    to.zPosition = from.zPosition;
    to.anchorPointZ = from.anchorPointZ;
    to.anchorPoint = from.anchorPoint;
    to.contentsScale = from.contentsScale;
}

// Copies every property group the comparator reads, plus shadows, filters, opacity and style,
// which it does not read. Geometry goes through copyGeometry, so masked and unmasked snapshots
// copy it the same way.
void copyState(const uikit::CALayer& from, uikit::CALayer& to) {
    // contents
    to.contents = from.contents;
    to.contentsRect = from.contentsRect;
    to.contentsCenter = from.contentsCenter;
    // appearance
    to.contentsGravity = from.contentsGravity;
    to.opacity = from.opacity;
    to.isHidden = from.isHidden;
    to.masksToBounds = from.masksToBounds;
    to.mask = from.mask;
    to.isDoubleSided = from.isDoubleSided;
    to.cornerRadius = from.cornerRadius;
    to.maskedCorners = from.maskedCorners;
    to.borderWidth = from.borderWidth;
    to.borderColor = from.borderColor;
    to.backgroundColor = from.backgroundColor;
    to.shadowOpacity = from.shadowOpacity;
    to.shadowRadius = from.shadowRadius;
    to.shadowOffset = from.shadowOffset;
    to.shadowColor = from.shadowColor;
    to.shadowPath = from.shadowPath;
    to.style = from.style;
    to.allowsEdgeAntialiasing = from.allowsEdgeAntialiasing;
    to.allowsGroupOpacity = from.allowsGroupOpacity;
    // filters
    to.filters = from.filters;
    to.backgroundFilters = from.backgroundFilters;
    to.compositingFilter = from.compositingFilter;
    to.minificationFilter = from.minificationFilter;
    to.minificationFilterBias = from.minificationFilterBias;
    to.magnificationFilter = from.magnificationFilter;
    // rendering flags
    to.isOpaque = from.isOpaque;
    to.edgeAntialiasingMask = from.edgeAntialiasingMask;
    to.isGeometryFlipped = from.isGeometryFlipped;
    to.drawsAsynchronously = from.drawsAsynchronously;
    to.shouldRasterize = from.shouldRasterize;
    to.rasterizationScale = from.rasterizationScale;
    copyGeometry(from, to);
    // transforms
    to.transform = from.transform;
    to.sublayerTransform = from.sublayerTransform;
}

std::shared_ptr<uikit::CALayer> snapshotOfOneView(
    const uikit::UIView& view, bool mask, bool usePresentationLayer,
    std::span<const objc::Class* const> additionalViewTypesToMask, bool& masked) {
    // The source is the view's own layer unless a presentation layer was requested and exists. The
    // presentation layer is held in `presentation` so the pointer stays valid while copying.
    const uikit::CALayer* source = view.layer().get();
    std::shared_ptr<uikit::CALayer> presentation;
    if (usePresentationLayer && (presentation = source->presentationLayer())) source = presentation.get();

    auto layer = std::make_shared<uikit::CALayer>();
    // Reported back to the caller, which uses it to decide whether to descend into this view's
    // subviews.
    masked = mask && shouldMask(view, additionalViewTypesToMask);
    if (masked) {
        // A masked view keeps its size and place, so layout changes still show, but it keeps none
        // of its content, colours or transform.
        copyGeometry(*source, *layer);
        layer->backgroundColor = snapshotMaskColor();
        layer->cornerRadius = 4.0;
        return layer;
    }
    copyState(*source, *layer);
    // Runs after copyState, so for symbol and template images the tinted bitmap replaces the
    // contents copied from the layer.
    if (const auto* imageView = dynamic_cast<const uikit::UIImageView*>(&view)) {
        copyTintedImageContents(*imageView, *layer);
    }
    return layer;
}

}  // namespace

const uikit::CGColorRef& snapshotMaskColor() {
    // Created on first use and never destroyed, so every masked layer refers to one colour object
    // that stays valid.
    static const auto* color =
        new uikit::CGColorRef(uikit::CGColor::rgb(188.0 / 255.0, 188.0 / 255.0, 188.0 / 255.0, 1.0));
    return *color;
}

std::shared_ptr<uikit::CALayer> makeLayerSnapshot(
    const uikit::UIView& view, bool mask, bool usePresentationLayer,
    std::span<const objc::Class* const> additionalViewTypesToMask) {
    bool masked = false;
    auto root = snapshotOfOneView(view, mask, usePresentationLayer, additionalViewTypesToMask, masked);
    // A masked root yields a single layer with no sublayers.
    if (masked) return root;
    // Depth first without recursion, so no depth of nesting can exhaust the stack. Subviews are pushed
    // last to first, so each parent receives its sublayers in subview order.
    std::vector<std::pair<const uikit::UIView*, uikit::CALayer*>> pending;
    const auto pushSubviews = [&pending](const uikit::UIView& parent, uikit::CALayer& parentLayer) {
        const auto& subviews = parent.subviews();
        for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
            pending.emplace_back(it->get(), &parentLayer);
    };
    pushSubviews(view, *root);
    while (!pending.empty()) {
        const auto [current, parentLayer] = pending.back();
        pending.pop_back();
        auto layer =
            snapshotOfOneView(*current, mask, usePresentationLayer, additionalViewTypesToMask, masked);
        parentLayer->addSublayer(layer);
        // `masked` was just set by this view's own snapshot, so a masked view contributes its grey
        // layer but no descendants.
        if (!masked) pushSubviews(*current, *layer);
    }
    return root;
}

bool shouldMask(const uikit::UIView& view, std::span<const objc::Class* const> additionalViewTypesToMask) {
    static const auto* shadowView = new std::regex("^_.*ShadowView.*");
    static const auto* alertActionView = new std::regex("_UIAlertControllerActionView");
    static const auto* interfaceAction = new std::regex("^_UIInterfaceAction*");

    // The first matching rule masks the view; the responder-chain walk runs only when all the type
    // and class-name checks miss.
    if (dynamic_cast<const uikit::UILabel*>(&view) != nullptr) return true;
    if (dynamic_cast<const uikit::UITextInput*>(&view) != nullptr) return true;
    // An image view is masked unless its class name starts with an underscore and contains
    // ShadowView.
    if (dynamic_cast<const uikit::UIImageView*>(&view) != nullptr && !classNameMatches(view, *shadowView)) {
        return true;
    }
    if (classNameMatches(view, *alertActionView) || classNameMatches(view, *interfaceAction)) return true;
    // Any view whose nearest controller is a SwiftUI hosting controller is masked, whatever its
    // own type.
    if (const auto controller = nearestViewController(view);
        dynamic_cast<const swiftui::AnyUIHostingViewController*>(controller.get()) != nullptr) {
        return true;
    }
    for (const objc::Class* cls : additionalViewTypesToMask) {
        // Null entries in the additional list are skipped; isKindOfClass also matches subclasses
        // of each listed class.
        if (cls != nullptr && view.isKindOfClass(*cls)) return true;
    }
    return false;
}

std::shared_ptr<uikit::UIViewController> nearestViewController(const uikit::UIView& view) {
    // Starts at the view's next responder and follows the chain until a view controller is found.
    for (auto responder = view.next(); responder; responder = responder->next()) {
        if (auto controller = std::dynamic_pointer_cast<uikit::UIViewController>(responder))
            return controller;
    }
    return nullptr;
}

void copyTintedImageContents(const uikit::UIImageView& imageView, uikit::CALayer& layer) {
    const auto& image = imageView.image();
    if (!image) return;
    // Ordinary bitmap images keep the contents copied from the layer; only symbol and
    // always-template images are redrawn with the tint.
    if (!image->isSymbolImage() && image->renderingMode() != uikit::UIImage::RenderingMode::alwaysTemplate)
        return;
    // A bitmap of the image's size at scale 1, drawn with the view's tint in the image's rendering mode.
    layer.contents = std::make_shared<const uikit::CGImage>(
        uikit::CGImage{image->name(), image->size(), imageView.tintColor()});
}

}  // namespace tvm
