#pragma once

// The values views are styled with: colours, fonts, alignments, edge insets, shapes, and the text
// measurer that every size derived from text comes from.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/swiftui/Environment.hpp"
#include "platform/uikit/UIBezierPath.hpp"
#include "platform/uikit/UIColor.hpp"

namespace swiftui {

using uikit::CGPoint;
using uikit::CGRect;
using uikit::CGSize;

/// A colour of a view, backed by a `uikit::UIColor`. Equal when the colours are (`*a == *b`).
class Color {
public:
    /// Clear.
    Color() : Color(uikit::UIColor::clear()) {}
    explicit Color(uikit::UIColorRef color) : color_(color ? std::move(color) : uikit::UIColor::clear()) {}

    static Color clear() { return Color(uikit::UIColor::clear()); }
    static Color black() { return Color(uikit::UIColor::black()); }
    static Color white() { return Color(uikit::UIColor::white()); }
    static Color rgba(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha = 1) {
        return Color(uikit::UIColor::rgba(red, green, blue, alpha));
    }

    const uikit::UIColorRef& uiColor() const { return color_; }
    std::string description() const { return color_->description(); }
    friend bool operator==(const Color& a, const Color& b) { return *a.color_ == *b.color_; }

private:
    uikit::UIColorRef color_;
};

/// The text styles of Dynamic Type.
enum class TextStyle {
    largeTitle,
    title,
    headline,
    body,
    callout,
    subheadline,
    footnote,
    caption,
    title2,
    title3
};

/// A font as a descriptor. A text-style font grows with the environment's text-size scale; a font of a
/// fixed size does not.
struct Font {
    enum class Weight { regular, medium, semibold, bold };

    CGFloat size = 17;
    Weight weight = Weight::regular;
    std::optional<TextStyle> textStyle;

    static Font system(CGFloat size, Weight weight = Weight::regular) { return Font{size, weight, {}}; }
    static Font body() { return Font{17, Weight::regular, TextStyle::body}; }
    static Font headline() { return Font{17, Weight::semibold, TextStyle::headline}; }
    static Font title() { return Font{28, Weight::regular, TextStyle::title}; }
    static Font caption() { return Font{12, Weight::regular, TextStyle::caption}; }
    static Font footnote() { return Font{13, Weight::regular, TextStyle::footnote}; }
    static Font title2() { return Font{22, Weight::regular, TextStyle::title2}; }
    static Font title3() { return Font{20, Weight::regular, TextStyle::title3}; }

    Font withWeight(Weight newWeight) const { return Font{size, newWeight, textStyle}; }
    /// The size text is measured and shown at in `environment`.
    CGFloat pointSize(const EnvironmentValues& environment) const {
        return textStyle ? size * environment.get<TextSizeScaleKey>() : size;
    }
    std::string description() const;
    friend bool operator==(const Font&, const Font&) = default;
};

enum class HorizontalAlignment { leading, center, trailing };
enum class VerticalAlignment { top, center, bottom };
enum class TextAlignment { leading, center, trailing };

struct Alignment {
    HorizontalAlignment horizontal = HorizontalAlignment::center;
    VerticalAlignment vertical = VerticalAlignment::center;

    static constexpr Alignment center() { return {}; }
    static constexpr Alignment top() { return {HorizontalAlignment::center, VerticalAlignment::top}; }
    static constexpr Alignment bottom() { return {HorizontalAlignment::center, VerticalAlignment::bottom}; }
    static constexpr Alignment leading() { return {HorizontalAlignment::leading, VerticalAlignment::center}; }
    static constexpr Alignment trailing() {
        return {HorizontalAlignment::trailing, VerticalAlignment::center};
    }
    static constexpr Alignment topLeading() { return {HorizontalAlignment::leading, VerticalAlignment::top}; }
    friend bool operator==(const Alignment&, const Alignment&) = default;
};

/// Which edges a padding applies to (bit set).
enum class Edges : unsigned {
    top = 1,
    leading = 2,
    bottom = 4,
    trailing = 8,
    horizontal = 10,
    vertical = 5,
    all = 15,
};
constexpr bool hasEdge(Edges set, Edges edge) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(edge)) != 0;
}

struct EdgeInsets {
    CGFloat top = 0;
    CGFloat leading = 0;
    CGFloat bottom = 0;
    CGFloat trailing = 0;

    static EdgeInsets on(Edges edges, CGFloat length) {
        return EdgeInsets{
            hasEdge(edges, Edges::top) ? length : 0, hasEdge(edges, Edges::leading) ? length : 0,
            hasEdge(edges, Edges::bottom) ? length : 0, hasEdge(edges, Edges::trailing) ? length : 0};
    }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

/// A shape: a path for any rectangle. Immutable and shared.
class Shape {
public:
    virtual ~Shape() = default;
    /// For outlines: "RoundedRectangle(6, continuous)".
    virtual std::string name() const = 0;
    virtual uikit::UIBezierPath path(CGRect rect) const = 0;
};
using ShapeRef = std::shared_ptr<const Shape>;

enum class RoundedCornerStyle { circular, continuous };

class Rectangle final : public Shape {
public:
    std::string name() const override { return "Rectangle"; }
    uikit::UIBezierPath path(CGRect rect) const override {
        return uikit::UIBezierPath::roundedRect(rect, uikit::UIRectCorner{}, {});
    }
};

/// Every corner rounded by `cornerRadius` (the continuous style is recorded; paths do not model it).
class RoundedRectangle final : public Shape {
public:
    explicit RoundedRectangle(CGFloat cornerRadius, RoundedCornerStyle style = RoundedCornerStyle::circular)
        : cornerRadius(cornerRadius), style(style) {}
    std::string name() const override;
    uikit::UIBezierPath path(CGRect rect) const override {
        return uikit::UIBezierPath::roundedRect(rect, uikit::UIRectCorner::allCorners,
                                                {cornerRadius, cornerRadius});
    }

    CGFloat cornerRadius;
    RoundedCornerStyle style;
};

/// Measures text: its size at `font` (already scaled) when offered `proposedWidth` (none: as wide as it
/// wants) and shown on at most `lineLimit` lines.
using TextMeasurer =
    std::function<CGSize(std::string_view text, CGFloat pointSize, std::optional<CGFloat> proposedWidth,
                         std::optional<int> lineLimit)>;

/// The default measurer, deterministic so sizes can be fixed in tests: every character (Unicode code
/// point) is 0.5 × the point size wide and a line is 1.2 × the point size high. Each line of the text
/// (split at "\n") wraps at the proposed width, at any character, at least one character a line; the
/// width is that of the widest line and the height the number of lines (capped by the line limit) times
/// the line height. Empty text measures 0 × 0.
CGSize defaultTextMeasure(std::string_view text, CGFloat pointSize, std::optional<CGFloat> proposedWidth,
                          std::optional<int> lineLimit);

struct TextMeasurerKey {
    using Value = TextMeasurer;
    static Value defaultValue() { return &defaultTextMeasure; }
};

}  // namespace swiftui
