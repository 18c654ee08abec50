/*
 * Implements layout constraints and a small solver for equal constraints that
 * `UIView::layoutIfNeeded` runs over the whole tree from its root. The solver collects every view,
 * parents first, with the constraints installed on it. It keeps one box per view in root
 * coordinates, plus a content box per scroll view. Each axis holds optional min, max, size and
 * center values. Rounds fill these from the frames of views that translate their autoresizing mask
 * and from active constraints, and fall back to intrinsic sizes when a round learns nothing. At
 * the end, complete boxes are written back as frames relative to their parents. `setActive`
 * installs a constraint in its first item's list, which is where the solver finds it.
 */
#include "platform/uikit/NSLayoutConstraint.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include <fmt/format.h>

#include "platform/uikit/MainThreadChecker.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UIView.hpp"

namespace uikit {

namespace {

// Names used by `description`; a raw value outside the listed cases gives "?".
const char* attributeName(NSLayoutAttribute attribute) {
    switch (attribute) {
        case NSLayoutAttribute::notAnAttribute:
            return "none";
        case NSLayoutAttribute::left:
            return "left";
        case NSLayoutAttribute::right:
            return "right";
        case NSLayoutAttribute::top:
            return "top";
        case NSLayoutAttribute::bottom:
            return "bottom";
        case NSLayoutAttribute::leading:
            return "leading";
        case NSLayoutAttribute::trailing:
            return "trailing";
        case NSLayoutAttribute::width:
            return "width";
        case NSLayoutAttribute::height:
            return "height";
        case NSLayoutAttribute::centerX:
            return "centerX";
        case NSLayoutAttribute::centerY:
            return "centerY";
    }
    return "?";
}

// One axis of a box in the coordinates of the tree's root view: two of its four values fix the rest.
struct Axis {
    // min and max are the left/top and right/bottom edges, and center lies midway. A slot, once
    // known, keeps its value.
    std::optional<CGFloat> min;
    std::optional<CGFloat> max;
    std::optional<CGFloat> size;
    std::optional<CGFloat> center;

    bool complete() const { return min && max && size && center; }

    // Answers whether something new became known.
    bool set(std::optional<CGFloat>& slot, CGFloat value) {
        // The first value wins: a later constraint that disagrees is ignored without notice. A
        // non-finite value, such as an infinite constant, leaves the slot unknown.
        if (slot || !std::isfinite(value)) return false;
        slot = value;
        derive();
        return true;
    }

    void derive() {
        // Each pair of known values fills the other two; one known value alone fills nothing.
        // Example: min 10 and size 30 give max 40 and center 25.
        for (int round = 0; round < 2; ++round) {
            if (min && max) {
                size = size.value_or(*max - *min);
                center = center.value_or((*min + *max) / 2);
            }
            if (min && size) {
                max = max.value_or(*min + *size);
                center = center.value_or(*min + *size / 2);
            }
            if (max && size) {
                min = min.value_or(*max - *size);
                center = center.value_or(*max - *size / 2);
            }
            if (center && size) {
                min = min.value_or(*center - *size / 2);
                max = max.value_or(*center + *size / 2);
            }
            if (center && min) {
                max = max.value_or(2 * *center - *min);
                size = size.value_or(2 * (*center - *min));
            }
            if (center && max) {
                min = min.value_or(2 * *center - *max);
                size = size.value_or(2 * (*max - *center));
            }
        }
    }
};

struct Box {
    Axis x;
    Axis y;
};

// notAnAttribute falls to the vertical axis here and to center in `slotOf`.
bool isHorizontal(NSLayoutAttribute attribute) {
    switch (attribute) {
        case NSLayoutAttribute::left:
        case NSLayoutAttribute::right:
        case NSLayoutAttribute::leading:
        case NSLayoutAttribute::trailing:
        case NSLayoutAttribute::width:
        case NSLayoutAttribute::centerX:
            return true;
        default:
            return false;
    }
}

std::optional<CGFloat>& slotOf(Box& box, NSLayoutAttribute attribute) {
    Axis& axis = isHorizontal(attribute) ? box.x : box.y;
    // Leading and trailing share the slots of left and right, so no right-to-left layout arises.
    switch (attribute) {
        case NSLayoutAttribute::left:
        case NSLayoutAttribute::leading:
        case NSLayoutAttribute::top:
            return axis.min;
        case NSLayoutAttribute::right:
        case NSLayoutAttribute::trailing:
        case NSLayoutAttribute::bottom:
            return axis.max;
        case NSLayoutAttribute::width:
        case NSLayoutAttribute::height:
            return axis.size;
        default:
            return axis.center;
    }
}

bool setSlot(Box& box, NSLayoutAttribute attribute, CGFloat value) {
    Axis& axis = isHorizontal(attribute) ? box.x : box.y;
    return axis.set(slotOf(box, attribute), value);
}

class Solver {
public:
    explicit Solver(UIView& root) { collect(root, nullptr); }

    void solve() {
        // Each round fixes at least one value, so the rounds are bounded by the number of values.
        const std::size_t limit = 8 * (views_.size() + 1) + 16;
        // Example: three views allow 8 * 4 + 16 = 48 rounds. Natural sizes are consulted only once
        // propagation stalls, so frames and constraints take precedence over intrinsic sizes. The
        // loop ends when neither step learns anything.
        for (std::size_t round = 0; round < limit; ++round) {
            if (propagate()) continue;
            if (!applyNaturalSizes()) break;
        }
        // This runs even when the round limit cut solving short; views whose boxes are incomplete
        // keep their frames.
        apply();
    }

private:
    struct Entry {
        UIView* view;
        UIView* parent;
        Box outer;
        // outer is the view's own frame box, and inner is only filled for scroll views.
        Box inner;  // scroll views: their content, in the same root coordinates
    };

    void collect(UIView& view, UIView* parent) {
        entries_[&view] = Entry{&view, parent, {}, {}};
        views_.push_back(&view);
        // Only constraints installed on views of this tree are read. An item outside the tree has
        // no entry, so `boxFor` answers null and the constraint is skipped.
        for (const auto& constraint : view.constraints()) constraints_.push_back(constraint);
        for (const auto& sub : view.subviews()) collect(*sub, &view);
    }

    Entry* entry(UIView* view) {
        const auto found = entries_.find(view);
        return found == entries_.end() ? nullptr : &found->second;
    }

    // The box a constraint between `view` and `other` refers to: a scroll view's content when the other
    // item lies inside it.
    Box* boxFor(UIView* view, UIView* other) {
        Entry* found = entry(view);
        if (found == nullptr) return nullptr;
        // Example: a constraint between a scroll view's top and a label inside it pins the label
        // to the content's top, not to the scroll view's frame.
        if (other != nullptr && other != view && dynamic_cast<UIScrollView*>(view) != nullptr &&
            other->isDescendantOf(*view)) {
            return &found->inner;
        }
        return &found->outer;
    }

    // Where a child's frame origin is measured from: the parent's box (its content for a scroll view).
    Box* parentBox(Entry& child) {
        if (child.parent == nullptr) return nullptr;
        Entry* parent = entry(child.parent);
        if (parent == nullptr) return nullptr;
        return dynamic_cast<UIScrollView*>(child.parent) != nullptr ? &parent->inner : &parent->outer;
    }

    // One pass over frames, then over constraints. It answers whether any value became known, so
    // `solve` repeats it until nothing changes.
    bool propagate() {
        bool changed = false;
        for (UIView* view : views_) {
            Entry& current = entries_[view];
            // A scroll view's content starts at its own top-left corner (no scrolling is modelled).
            if (dynamic_cast<UIScrollView*>(view) != nullptr) {
                // Only the content's origin follows from the scroll view; its size must come from
                // constraints inside it.
                if (current.outer.x.min)
                    changed |= current.inner.x.set(current.inner.x.min, *current.outer.x.min);
                if (current.outer.y.min)
                    changed |= current.inner.y.set(current.inner.y.min, *current.outer.y.min);
            }
            // Auto Layout views take nothing from their current frame; their boxes come from
            // constraints and natural sizes.
            if (!view->translatesAutoresizingMaskIntoConstraints()) continue;
            const CGRect frame = view->frame();
            Box* origin = parentBox(current);
            CGFloat baseX = 0;
            CGFloat baseY = 0;
            if (origin != nullptr) {
                // The parent's origin is not known yet, so this view is tried again in a later
                // round.
                if (!origin->x.min || !origin->y.min) continue;
                const CGRect parentBounds = current.parent->bounds();
                // The base turns a frame in the parent's bounds coordinates into root coordinates.
                // Example: a parent min x of 100 and a bounds origin x of 20 give a base of 80, so
                // a frame x of 30 lands at 110.
                baseX = *origin->x.min - parentBounds.origin.x;
                baseY = *origin->y.min - parentBounds.origin.y;
            }
            changed |= current.outer.x.set(current.outer.x.min, baseX + frame.origin.x);
            changed |= current.outer.x.set(current.outer.x.size, frame.size.width);
            changed |= current.outer.y.set(current.outer.y.min, baseY + frame.origin.y);
            changed |= current.outer.y.set(current.outer.y.size, frame.size.height);
        }
        for (const auto& constraint : constraints_) {
            // Inequalities contribute nothing; only active equal constraints are solved.
            if (!constraint->isActive() || constraint->relation() != NSLayoutRelation::equal) continue;
            const auto first = constraint->firstItem();
            const auto second = constraint->secondItem();
            if (!first) continue;
            Box* firstBox = boxFor(first.get(), second.get());
            if (firstBox == nullptr) continue;
            auto& firstSlot = slotOf(*firstBox, constraint->firstAttribute());
            // Without a second item, the attribute is set to the constant, as for a fixed width or
            // height.
            if (!second || constraint->secondAttribute() == NSLayoutAttribute::notAnAttribute) {
                changed |= setSlot(*firstBox, constraint->firstAttribute(), constraint->constant());
                continue;
            }
            Box* secondBox = boxFor(second.get(), first.get());
            if (secondBox == nullptr) continue;
            auto& secondSlot = slotOf(*secondBox, constraint->secondAttribute());
            const CGFloat m = constraint->multiplier();
            const CGFloat c = constraint->constant();
            // first = m * second + c is solved in whichever direction has one side known. When
            // both sides are known, nothing is checked, and a zero multiplier is never inverted.
            // Example: m 2, c 10 and second 30 give first 70; first 70 with second unknown gives
            // (70 - 10) / 2 = 30.
            if (secondSlot && !firstSlot) {
                changed |= setSlot(*firstBox, constraint->firstAttribute(), m * *secondSlot + c);
            } else if (firstSlot && !secondSlot && m != 0) {
                changed |= setSlot(*secondBox, constraint->secondAttribute(), (*firstSlot - c) / m);
            }
        }
        return changed;
    }

    bool applyNaturalSizes() {
        bool changed = false;
        for (UIView* view : views_) {
            // Only Auto Layout views get natural sizes. An axis that reports
            // UIViewNoIntrinsicMetric stays unknown.
            if (view->translatesAutoresizingMaskIntoConstraints()) continue;
            Box& box = entries_[view].outer;
            if (box.x.size && box.y.size) continue;
            const CGSize natural = view->intrinsicContentSize();
            if (!box.x.size && natural.width != UIViewNoIntrinsicMetric) {
                changed |= box.x.set(box.x.size, natural.width);
            }
            if (!box.y.size && natural.height != UIViewNoIntrinsicMetric) {
                CGFloat height = natural.height;
                if (box.x.size) {
                    // Text wraps at the width it was given.
                    const CGSize fitted =
                        view->sizeThatFits(CGSize{*box.x.size, std::numeric_limits<CGFloat>::infinity()});
                    // A fitted height of zero or less keeps the intrinsic height.
                    if (fitted.height > 0) height = fitted.height;
                }
                changed |= box.y.set(box.y.size, height);
            }
        }
        return changed;
    }

    void apply() {
        for (UIView* view : views_) {
            Entry& current = entries_[view];
            if (auto* scroll = dynamic_cast<UIScrollView*>(view)) {
                // A scroll view gets a content size once both content sizes are known, whether or
                // not it translates its autoresizing mask.
                if (current.inner.x.size && current.inner.y.size) {
                    scroll->setContentSize(CGSize{*current.inner.x.size, *current.inner.y.size});
                }
            }
            if (view->translatesAutoresizingMaskIntoConstraints()) continue;
            const Box& box = current.outer;
            // Each Auto Layout view with complete boxes gets a frame, converted back to its
            // parent's bounds coordinates with the same base as in `propagate`.
            if (!box.x.complete() || !box.y.complete()) continue;
            CGFloat baseX = 0;
            CGFloat baseY = 0;
            if (Box* origin = parentBox(current)) {
                if (!origin->x.min || !origin->y.min) continue;
                const CGRect parentBounds = current.parent->bounds();
                baseX = *origin->x.min - parentBounds.origin.x;
                baseY = *origin->y.min - parentBounds.origin.y;
            }
            // Example: min x 110 with a base of 80 gives frame x 30.
            view->setFrame(CGRect::make(*box.x.min - baseX, *box.y.min - baseY, *box.x.size, *box.y.size));
        }
    }

    std::map<UIView*, Entry> entries_;
    std::vector<UIView*> views_;  // parents before children
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints_;
};

}  // namespace

// The first item is kept weakly; `setActive` locks it to find the list it installs into.
NSLayoutConstraint::NSLayoutConstraint(const std::shared_ptr<UIView>& firstItem,
                                       NSLayoutAttribute firstAttribute, NSLayoutRelation relation,
                                       const std::shared_ptr<UIView>& secondItem,
                                       NSLayoutAttribute secondAttribute, CGFloat multiplier,
                                       CGFloat constant)
    : firstItem_(firstItem),
      firstAttribute_(firstAttribute),
      relation_(relation),
      secondItem_(secondItem),
      secondAttribute_(secondAttribute),
      multiplier_(multiplier),
      constant_(constant) {}

// Null entries are skipped, here and in `deactivate`.
void NSLayoutConstraint::activate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints) {
        if (constraint) constraint->setActive(true);
    }
}

void NSLayoutConstraint::deactivate(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints) {
    for (const auto& constraint : constraints) {
        if (constraint) constraint->setActive(false);
    }
}

void NSLayoutConstraint::setActive(bool active) {
    checkMainThread("-[NSLayoutConstraint setActive:]");
    // Repeating the current state changes nothing, so a constraint is installed at most once.
    if (active == active_) return;
    const auto holder = firstItem_.lock();
    // With its first item gone, the constraint can only be inactive.
    if (!holder) {
        active_ = false;
        return;
    }
    if (active) {
        // The constraint must be owned by a shared_ptr for `shared_from_this`. The first item's
        // list is what the solver reads for each view it visits.
        holder->constraints_.push_back(shared_from_this());
    } else {
        std::erase_if(holder->constraints_,
                      [this](const auto& installed) { return installed.get() == this; });
    }
    active_ = active;
}

std::string NSLayoutConstraint::description() const {
    // Example output: "title.top = box.bottom x1 + 8". A view without an accessibility identifier
    // is named by its class name.
    const auto describe = [](const std::shared_ptr<UIView>& view) {
        if (!view) return std::string("nil");
        if (view->accessibilityIdentifier()) return *view->accessibilityIdentifier();
        return view->objcClass().name();
    };
    const char* relation = relation_ == NSLayoutRelation::equal             ? "="
                           : relation_ == NSLayoutRelation::lessThanOrEqual ? "<="
                                                                            : ">=";
    std::string text =
        fmt::format("{}.{} {} ", describe(firstItem()), attributeName(firstAttribute_), relation);
    if (const auto second = secondItem(); second && secondAttribute_ != NSLayoutAttribute::notAnAttribute) {
        text += fmt::format("{}.{} x{} + {}", describe(second), attributeName(secondAttribute_), multiplier_,
                            constant_);
    } else {
        text += fmt::format("{}", constant_);
    }
    return text;
}

// The view's side of Auto Layout.

namespace {

std::weak_ptr<UIView> weakView(UIView& view) {
    // The view must be owned by a shared_ptr, since `shared_from_this` throws otherwise.
    return std::static_pointer_cast<UIView>(view.shared_from_this());
}

}  // namespace

// Each anchor refers to this view weakly, together with one attribute.
NSLayoutXAxisAnchor UIView::leadingAnchor() {
    return {weakView(*this), NSLayoutAttribute::leading};
}
NSLayoutXAxisAnchor UIView::trailingAnchor() {
    return {weakView(*this), NSLayoutAttribute::trailing};
}
NSLayoutXAxisAnchor UIView::leftAnchor() {
    return {weakView(*this), NSLayoutAttribute::left};
}
NSLayoutXAxisAnchor UIView::rightAnchor() {
    return {weakView(*this), NSLayoutAttribute::right};
}
NSLayoutXAxisAnchor UIView::centerXAnchor() {
    return {weakView(*this), NSLayoutAttribute::centerX};
}
NSLayoutYAxisAnchor UIView::topAnchor() {
    return {weakView(*this), NSLayoutAttribute::top};
}
NSLayoutYAxisAnchor UIView::bottomAnchor() {
    return {weakView(*this), NSLayoutAttribute::bottom};
}
NSLayoutYAxisAnchor UIView::centerYAnchor() {
    return {weakView(*this), NSLayoutAttribute::centerY};
}
NSLayoutDimension UIView::widthAnchor() {
    return {weakView(*this), NSLayoutAttribute::width};
}
NSLayoutDimension UIView::heightAnchor() {
    return {weakView(*this), NSLayoutAttribute::height};
}

void UIView::layoutIfNeeded() {
    checkMainThread("-[UIView layoutIfNeeded]");
    UIView* root = this;
    // The solver starts from the topmost superview, so this lays out the whole tree, not just this
    // view's subtree.
    for (auto parent = superview(); parent; parent = parent->superview()) root = parent.get();
    Solver(*root).solve();
}

}  // namespace uikit
