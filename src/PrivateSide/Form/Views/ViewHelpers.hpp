#pragma once

// Small view helpers of the form's sheet and text-choice layout: reading a view's rendered height or
// width through preference keys, hiding the keyboard, and a shape that rounds only some corners.

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/swiftui/View.hpp"
#include "platform/uikit/UIBezierPath.hpp"

namespace uikit {
class UIApplication;
}  // namespace uikit

namespace tvm {

using swiftui::CGFloat;

/// A frame's maximum that takes all the room offered.
inline constexpr CGFloat kUnlimited = std::numeric_limits<CGFloat>::infinity();

/// A length in points whose several values combine to the largest.
struct LargestLengthPreference {
    using Value = CGFloat;
    static Value defaultValue() { return 0; }
    static void reduce(Value& current, Value next) { current = std::max(current, next); }
};

/// The height of the sheet's content (`readHeight`).
struct HeightPreferenceKey : LargestLengthPreference {};
/// The width of the widest text-choice button.
struct WidthPreferenceKey : LargestLengthPreference {};
/// The width available to the text-choice row.
struct ReportedWidthPreferenceKey : LargestLengthPreference {};

/// `view` with a clear geometry reader behind it, centred, carrying its height under
/// `HeightPreferenceKey`; `onChange` receives the height of the combined view (the largest height set
/// within it) whenever it changes.
swiftui::View readHeight(const swiftui::View& view, std::function<void(CGFloat)> onChange);

/// A clear geometry reader carrying the width it is given under the width key `Key`; placed behind a
/// view, it reports that view's width.
template <typename Key>
swiftui::View widthReader() {
    return swiftui::View::geometryReader([](const swiftui::GeometryProxy& proxy) {
        return swiftui::View::color(swiftui::Color::clear()).template preference<Key>(proxy.size.width);
    });
}

/// Hides the keyboard now: sends "resignFirstResponder" through the host's `application` with no target,
/// sender or event, so whichever view has the keyboard focus gives it up. Nothing happens when none has,
/// or without an application.
void dismissKeyboard(uikit::UIApplication* application);

/// `view` with a one-tap gesture that hides the keyboard through `application` (controls inside keep
/// their own taps).
swiftui::View hideKeyboardOnTap(const swiftui::View& view, uikit::UIApplication* application);

/// One view identity per item, in order, for items identified by ids that nothing keeps unique: an id
/// is its own identity at its first use, and a repeat gets its occurrence appended ("#1", "#2", ...,
/// further on while that is taken too). Items sharing an id would otherwise share one view, drawn once
/// and reached only through the first of them.
std::vector<std::string> distinctIdentities(const std::vector<std::string>& ids);

/// A rectangle whose `corners` are rounded by `radius` (both directions) and whose other corners are
/// square. A change is not animated.
class RoundedCornersShape final : public swiftui::Shape {
public:
    RoundedCornersShape(uikit::UIRectCorner corners, CGFloat radius) : corners(corners), radius(radius) {}

    std::string name() const override;
    uikit::UIBezierPath path(swiftui::CGRect rect) const override;

    uikit::UIRectCorner corners;
    CGFloat radius;
};

}  // namespace tvm
