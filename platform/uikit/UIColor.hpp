#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/CGColor.hpp"
#include "platform/uikit/CGGeometry.hpp"
#include "platform/uikit/UITraitCollection.hpp"

namespace uikit {

class UIColor;
class UIImage;
using UIColorRef = std::shared_ptr<const UIColor>;

/// A colour as views use it: either a fixed colour (backed by one `CGColor`) or a dynamic one whose
/// provider picks a colour for a trait collection's user-interface style. Immutable and shared
/// (`UIColorRef`); compare colours with `*a == *b`, since `a == b` compares the pointers.
class UIColor : public std::enable_shared_from_this<UIColor> {
    struct Token {};  // every colour is made shared, so a fixed colour can resolve to itself

public:
    using Provider = std::function<UIColorRef(const UITraitCollection&)>;

    /// An sRGB colour. Components are clamped to 0...1 (the extended range is not modelled) and a NaN
    /// reads as 0.
    static UIColorRef rgba(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
    /// A colour that asks `provider` each time it is resolved (on the resolving thread; the provider must
    /// be safe to call from any thread that resolves). A provider that answers null, or a chain of dynamic
    /// colours deeper than eight levels (a provider answering its own colour), resolves to `clear()`. A
    /// null provider gives `clear()` itself.
    static UIColorRef dynamic(Provider provider);
    /// Wraps a Core Graphics colour, null for null. Grey colours read as RGB; colours of other spaces
    /// (patterns, CMYK) keep their components but answer no RGB components.
    static UIColorRef withCGColor(CGColorRef color);

    /// `UIColor(patternImage:)`: a colour that tiles `image`. It has no components; it keeps the image
    /// (`patternImage`). Null for a null image.
    static UIColorRef pattern(std::shared_ptr<const UIImage> image);
    /// `UIColor()`: a colour object made by the plain initializer, with no colour space components to
    /// read (`rgbaComponents` is none), drawn as nothing.
    static UIColorRef withoutComponents();

    // Named colours, each one shared instance.
    static UIColorRef clear();
    static UIColorRef black();
    static UIColorRef white();
    /// Pure yellow (1, 1, 0).
    static UIColorRef yellow();
    /// The system's yellow (255, 204, 0 of 255).
    static UIColorRef systemYellow();
    /// Text on light backgrounds: black.
    static UIColorRef darkText();
    /// White for light and unspecified appearances, black for dark.
    static UIColorRef systemBackground();
    /// Text: black for light and unspecified appearances, white for dark.
    static UIColorRef label();

    bool isDynamic() const noexcept { return static_cast<bool>(provider_); }
    /// The tiled image of a pattern colour, else null.
    const std::shared_ptr<const UIImage>& patternImage() const { return patternImage_; }
    /// The same colour with alpha `alpha`; a colour without RGB components is returned as it is.
    UIColorRef withAlphaComponent(CGFloat alpha) const;

    /// The fixed colour this colour shows with `traits`; a fixed colour answers itself. Never null.
    UIColorRef resolvedColor(const UITraitCollection& traits) const;
    /// The Core Graphics colour; a dynamic colour answers the one it resolves to for unspecified traits.
    CGColorRef cgColor() const;
    /// Red, green, blue and alpha once resolved for `traits`, or none for a colour without RGB
    /// components.
    std::optional<std::array<CGFloat, 4>> rgbaComponents(const UITraitCollection& traits = {}) const;

    /// "UIColor(r: 1.0, g: 0.0, b: 0.0, a: 1.0)" with at most three decimals; a dynamic colour lists its
    /// light and dark resolutions; a colour without RGB components names its colour space.
    std::string description() const;

    /// Two colours are equal when they resolve to equal components for every user-interface style
    /// (unspecified, light and dark): RGB components when both have them, otherwise the colour space and
    /// its components. So `systemBackground()` equals neither `white()` nor `black()`, and a dynamic
    /// colour that answers white everywhere equals `white()`.
    friend bool operator==(const UIColor& a, const UIColor& b);

    UIColor(Token, CGColorRef color, Provider provider);

private:
    CGColorRef color_;   // fixed colours only
    Provider provider_;  // dynamic colours only
    std::shared_ptr<const UIImage> patternImage_;
};

}  // namespace uikit
