#pragma once

#include <memory>
#include <span>

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/UIView.hpp"

namespace uikit {
class UIImageView;
class UIViewController;
}  // namespace uikit

namespace tvm {

/// The opaque grey that stands in for masked views (188/255 in each channel), created once.
const uikit::CGColorRef& snapshotMaskColor();

/// A detached copy of `view`'s layer tree: one new layer per view, holding a copy of the view's layer
/// state (of its presentation layer when `usePresentationLayer` and one exists), with the snapshots of
/// the subviews as sublayers in subview order. Layers that belong to no subview are not copied; contents,
/// mask, colours, paths and filters are shared with the source. With `mask` on, views that may show
/// personal content (see `shouldMask`) become plain grey rectangles. Main thread.
std::shared_ptr<uikit::CALayer> makeLayerSnapshot(
    const uikit::UIView& view, bool mask, bool usePresentationLayer,
    std::span<const objc::Class* const> additionalViewTypesToMask);

/// Whether a masking snapshot hides `view`: labels, text inputs, image views (except the system's
/// shadow views), alert action views, views shown by a SwiftUI hosting controller, and kinds of the
/// additional classes.
bool shouldMask(const uikit::UIView& view, std::span<const objc::Class* const> additionalViewTypesToMask);

/// The first view controller along `view`'s responder chain, or null.
std::shared_ptr<uikit::UIViewController> nearestViewController(const uikit::UIView& view);

/// Replaces `layer`'s contents with `imageView`'s image drawn tinted with the view's tint colour, when
/// the image is a symbol or always drawn as a template; leaves them otherwise.
void copyTintedImageContents(const uikit::UIImageView& imageView, uikit::CALayer& layer);

}  // namespace tvm
