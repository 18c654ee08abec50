#pragma once

#include <memory>
#include <vector>

#include "platform/uikit/UIView.hpp"

namespace uikit {

/// A view that lines up its arranged subviews along one axis. Headless, it keeps the arrangement as
/// state (axis, spacing, distribution, arranged views, each also a subview); it places nothing itself.
class UIStackView : public UIView {
public:
    enum class Axis { horizontal, vertical };
    enum class Distribution { fill, fillEqually, fillProportionally, equalSpacing, equalCentering };

    static const objc::Class& classObject();
    UIStackView() : UIView(classObject()) {}

    Axis axis() const { return axis_; }
    void setAxis(Axis axis) { axis_ = axis; }
    CGFloat spacing() const { return spacing_; }
    void setSpacing(CGFloat spacing) { spacing_ = spacing; }
    Distribution distribution() const { return distribution_; }
    void setDistribution(Distribution distribution) { distribution_ = distribution; }

    const std::vector<std::shared_ptr<UIView>>& arrangedSubviews() const { return arranged_; }
    /// Appends `view` to the arrangement and to the subviews.
    void addArrangedSubview(const std::shared_ptr<UIView>& view);

private:
    Axis axis_ = Axis::horizontal;
    CGFloat spacing_ = 0;
    Distribution distribution_ = Distribution::fill;
    std::vector<std::shared_ptr<UIView>> arranged_;
};

}  // namespace uikit
