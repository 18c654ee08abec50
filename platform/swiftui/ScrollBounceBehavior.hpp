#pragma once

#include "platform/swiftui/Environment.hpp"
#include "platform/swiftui/View.hpp"

namespace swiftui {

/// Whether a scroll view bounces: always, or only when its content is larger than the view along the
/// axis (`basedOnSize`); `automatic` leaves it to the platform (bounces).
enum class ScrollBounceBehavior { automatic, always, basedOnSize };

/// The bounce behaviour scroll views below take along each axis; carried in the environment, as the
/// platform carries it, so a test reads it from the scroll view's node.
struct VerticalScrollBounceBehaviorKey {
    using Value = ScrollBounceBehavior;
    static Value defaultValue() { return ScrollBounceBehavior::automatic; }
};
struct HorizontalScrollBounceBehaviorKey {
    using Value = ScrollBounceBehavior;
    static Value defaultValue() { return ScrollBounceBehavior::automatic; }
};

/// `view` whose scroll views bounce as `behavior` says along `axes` (16.4 and later on the platform).
inline View scrollBounceBehavior(const View& view, ScrollBounceBehavior behavior, Axes axes = Axes::both) {
    View result = view;
    if ((static_cast<unsigned>(axes) & static_cast<unsigned>(Axes::vertical)) != 0)
        result = result.environment<VerticalScrollBounceBehaviorKey>(behavior);
    if ((static_cast<unsigned>(axes) & static_cast<unsigned>(Axes::horizontal)) != 0)
        result = result.environment<HorizontalScrollBounceBehaviorKey>(behavior);
    return result;
}

}  // namespace swiftui
