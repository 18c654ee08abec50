#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/CGGeometry.hpp"

namespace uikit {

class UIView;

enum class NSLayoutAttribute {
    notAnAttribute,
    left,
    right,
    top,
    bottom,
    leading,
    trailing,
    width,
    height,
    centerX,
    centerY
};
enum class NSLayoutRelation { lessThanOrEqual = -1, equal = 0, greaterThanOrEqual = 1 };

/// One linear relation between two attributes of views: `first = multiplier x second + constant` (with
/// no second item: `first = constant`). Items are held weakly; an active constraint is installed on (held
/// by) its first item.
///
/// The solver (`UIView::layoutIfNeeded`) is an equality propagator, enough for screens built of edges,
/// sizes and centres pinned to each other: it knows the frames of views that do not use Auto Layout,
/// propagates active `equal` constraints in both directions until nothing more follows (for each axis
/// two of minimum, maximum, size and centre fix the rest), and then gives views with no size yet their
/// natural size (`intrinsicContentSize`; a view whose width is known is measured at that width). The
/// first value found for an attribute wins (conflicts are not reported); inequalities and priorities
/// are kept as data but not solved. Leading and trailing are left and right (left-to-right text).
/// Constraints between a scroll view's edges and views inside it bound the scroll view's content, whose
/// size becomes its `contentSize`.
class NSLayoutConstraint : public std::enable_shared_from_this<NSLayoutConstraint> {
public:
    NSLayoutConstraint(const std::shared_ptr<UIView>& firstItem, NSLayoutAttribute firstAttribute,
                       NSLayoutRelation relation, const std::shared_ptr<UIView>& secondItem,
                       NSLayoutAttribute secondAttribute, CGFloat multiplier, CGFloat constant);

    static void activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    static void deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);

    std::shared_ptr<UIView> firstItem() const { return firstItem_.lock(); }
    NSLayoutAttribute firstAttribute() const { return firstAttribute_; }
    NSLayoutRelation relation() const { return relation_; }
    std::shared_ptr<UIView> secondItem() const { return secondItem_.lock(); }
    NSLayoutAttribute secondAttribute() const { return secondAttribute_; }
    CGFloat multiplier() const { return multiplier_; }
    /// Can be changed while active; the next layout pass uses the new value.
    CGFloat constant() const { return constant_; }
    void setConstant(CGFloat constant) { constant_ = constant; }
    float priority() const { return priority_; }
    void setPriority(float priority) { priority_ = priority; }
    const std::optional<std::string>& identifier() const { return identifier_; }
    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }

    bool isActive() const { return active_; }
    /// Installs the constraint on its first item (or removes it from there). A constraint whose first
    /// item is gone cannot be activated.
    void setActive(bool active);

    /// "view.top = other.bottom x1 + 8", for test messages.
    std::string description() const;

private:
    std::weak_ptr<UIView> firstItem_;
    NSLayoutAttribute firstAttribute_;
    NSLayoutRelation relation_;
    std::weak_ptr<UIView> secondItem_;
    NSLayoutAttribute secondAttribute_;
    CGFloat multiplier_;
    CGFloat constant_;
    float priority_ = 1000;
    std::optional<std::string> identifier_;
    bool active_ = false;
};

/// An attribute of a view that constraints are made from. `Kind` keeps horizontal, vertical and size
/// anchors apart, as the platform's anchor types do.
template <typename Kind>
class NSLayoutAnchor {
public:
    NSLayoutAnchor(std::weak_ptr<UIView> item, NSLayoutAttribute attribute)
        : item_(std::move(item)), attribute_(attribute) {}

    std::shared_ptr<UIView> item() const { return item_.lock(); }
    NSLayoutAttribute attribute() const { return attribute_; }

    /// `constraint(equalTo:constant:)`, inactive.
    std::shared_ptr<NSLayoutConstraint> constraint(const Kind& other, CGFloat constant = 0) const {
        return make(NSLayoutRelation::equal, other, 1, constant);
    }
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqual(const Kind& other,
                                                                     CGFloat constant = 0) const {
        return make(NSLayoutRelation::greaterThanOrEqual, other, 1, constant);
    }
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqual(const Kind& other,
                                                                  CGFloat constant = 0) const {
        return make(NSLayoutRelation::lessThanOrEqual, other, 1, constant);
    }

protected:
    std::shared_ptr<NSLayoutConstraint> make(NSLayoutRelation relation, const Kind& other, CGFloat multiplier,
                                             CGFloat constant) const {
        return std::make_shared<NSLayoutConstraint>(item(), attribute_, relation, other.item(),
                                                    other.attribute(), multiplier, constant);
    }

private:
    std::weak_ptr<UIView> item_;
    NSLayoutAttribute attribute_;
};

class NSLayoutXAxisAnchor : public NSLayoutAnchor<NSLayoutXAxisAnchor> {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutYAxisAnchor : public NSLayoutAnchor<NSLayoutYAxisAnchor> {
public:
    using NSLayoutAnchor::NSLayoutAnchor;
};

class NSLayoutDimension : public NSLayoutAnchor<NSLayoutDimension> {
public:
    using NSLayoutAnchor::NSLayoutAnchor;

    /// `constraint(equalToConstant:)`, inactive.
    std::shared_ptr<NSLayoutConstraint> constraint(CGFloat constant) const {
        return std::make_shared<NSLayoutConstraint>(item(), attribute(), NSLayoutRelation::equal, nullptr,
                                                    NSLayoutAttribute::notAnAttribute, 0, constant);
    }
    /// `constraint(equalTo:multiplier:constant:)`, inactive.
    std::shared_ptr<NSLayoutConstraint> constraint(const NSLayoutDimension& other, CGFloat multiplier = 1,
                                                   CGFloat constant = 0) const {
        return make(NSLayoutRelation::equal, other, multiplier, constant);
    }
};

}  // namespace uikit
