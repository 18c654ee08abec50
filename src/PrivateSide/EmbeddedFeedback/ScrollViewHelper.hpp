#pragma once

#include <memory>
#include <optional>

#include "platform/uikit/NSLayoutConstraint.hpp"

namespace uikit {
class UIScrollView;
class UIView;
}  // namespace uikit

namespace tvm {

/// A vertically scrolling area filling a container: a scroll view pinned to the container's edges and a
/// content view exactly as wide as the container, whose height is the scrolled content's. Components
/// are stacked in the content view below `currentTopAnchor`, which moves down with each one placed.
class ScrollViewHelper {
public:
    /// Builds the scroll view and its content view inside `container`. Main thread.
    explicit ScrollViewHelper(const std::shared_ptr<uikit::UIView>& container);

    std::shared_ptr<uikit::UIView> contentView;
    std::shared_ptr<uikit::UIScrollView> scrollView;
    std::optional<uikit::NSLayoutYAxisAnchor> currentTopAnchor;
};

}  // namespace tvm
