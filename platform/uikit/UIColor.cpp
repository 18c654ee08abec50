/*
 * Implements colours as immutable shared values that either wrap a fixed CGColor or hold a
 * provider that picks a colour from a trait collection. Resolution follows providers up to a fixed
 * depth, and every path that needs concrete values (CG colour, components, description, equality)
 * resolves first. Components are read only for RGB spaces with four values and Gray spaces with
 * two, which are widened to red, green, blue and alpha. Named colours are built once and kept for
 * the life of the process.
 */
#include "platform/uikit/UIColor.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/UIImage.hpp"

namespace uikit {

namespace {

// A provider answering its own colour would otherwise loop for ever.
constexpr int kMaximumResolutionDepth = 8;

// The styles equality checks: two colours are equal only when they resolve alike under each of
// these.
constexpr UITraitCollection kEveryStyle[] = {
    {UIUserInterfaceStyle::unspecified}, {UIUserInterfaceStyle::light}, {UIUserInterfaceStyle::dark}};

CGFloat unitComponent(CGFloat value) {
    // NaN becomes 0 and other values are clamped: rgba(2, -1, NaN, 0.5) stores (1, 0, 0, 0.5).
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

// "1.0", "0.5", "0.392": short enough to read, one decimal at least so it reads as a fraction.
std::string describeComponent(CGFloat value) {
    std::string text = fmt::format("{:.3f}", value);
    if (text.find('.') == std::string::npos) return text;  // "nan", "inf"
    while (text.ends_with('0') && !text.ends_with(".0")) text.pop_back();
    return text;
}

bool isSpace(const CGColor& color, std::string_view family) {
    // Matched by substring, so any colour space whose name contains the family counts.
    return color.colorSpace().find(family) != std::string::npos;
}

}  // namespace

UIColor::UIColor(Token, CGColorRef color, Provider provider)
    : color_(std::move(color)), provider_(std::move(provider)) {}

UIColorRef UIColor::rgba(CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha) {
    return std::make_shared<const UIColor>(
        Token{},
        CGColor::rgb(unitComponent(red), unitComponent(green), unitComponent(blue), unitComponent(alpha)),
        nullptr);
}

UIColorRef UIColor::dynamic(Provider provider) {
    // With no provider, the answer is the clear colour instead of a colour that cannot resolve.
    if (!provider) return clear();
    return std::make_shared<const UIColor>(Token{}, nullptr, std::move(provider));
}

UIColorRef UIColor::withCGColor(CGColorRef color) {
    if (!color) return nullptr;
    return std::make_shared<const UIColor>(Token{}, std::move(color), nullptr);
}

UIColorRef UIColor::pattern(std::shared_ptr<const UIImage> image) {
    if (!image) return nullptr;
    // The CG colour carries the image's description and size, not its pixels; the image itself is
    // kept in `patternImage_`.
    auto cgImage = std::make_shared<const CGImage>(CGImage{image->description(), image->size(), nullptr});
    auto color =
        std::make_shared<UIColor>(Token{}, std::make_shared<const CGColor>(std::move(cgImage)), nullptr);
    color->patternImage_ = std::move(image);
    return color;
}

UIColorRef UIColor::withoutComponents() {
    return std::make_shared<const UIColor>(Token{}, std::make_shared<const CGColor>("", std::nullopt),
                                           nullptr);
}

UIColorRef UIColor::withAlphaComponent(CGFloat alpha) const {
    const auto rgba = rgbaComponents();
    // A colour without RGB or Gray components, such as a pattern, is answered unchanged with its
    // alpha untouched.
    if (!rgba) return shared_from_this();
    // A dynamic colour is resolved with the default traits here, so the result is a fixed colour.
    return UIColor::rgba((*rgba)[0], (*rgba)[1], (*rgba)[2], alpha);
}

UIColorRef UIColor::yellow() {
    static const auto* color = new UIColorRef(rgba(1, 1, 0, 1));  // never destroyed
    return *color;
}

UIColorRef UIColor::systemYellow() {
    static const auto* color = new UIColorRef(rgba(1, 204.0 / 255.0, 0, 1));  // never destroyed
    return *color;
}

UIColorRef UIColor::darkText() {
    static const auto* color = new UIColorRef(rgba(0, 0, 0, 1));  // never destroyed
    return *color;
}

UIColorRef UIColor::clear() {
    static const auto* color = new UIColorRef(rgba(0, 0, 0, 0));  // never destroyed
    return *color;
}

UIColorRef UIColor::black() {
    static const auto* color = new UIColorRef(rgba(0, 0, 0, 1));  // never destroyed
    return *color;
}

UIColorRef UIColor::white() {
    static const auto* color = new UIColorRef(rgba(1, 1, 1, 1));  // never destroyed
    return *color;
}

UIColorRef UIColor::systemBackground() {
    static const auto* color = new UIColorRef(dynamic([](const UITraitCollection& traits) {
        return traits.userInterfaceStyle == UIUserInterfaceStyle::dark ? black() : white();
    }));  // never destroyed
    return *color;
}

UIColorRef UIColor::label() {
    static const auto* color = new UIColorRef(dynamic([](const UITraitCollection& traits) {
        return traits.userInterfaceStyle == UIUserInterfaceStyle::dark ? white() : black();
    }));  // never destroyed
    return *color;
}

UIColorRef UIColor::resolvedColor(const UITraitCollection& traits) const {
    UIColorRef current = shared_from_this();
    // Each step asks the current provider; after eight steps a colour still dynamic resolves to
    // clear, as does a provider answering null.
    for (int depth = 0; depth < kMaximumResolutionDepth && current->isDynamic(); ++depth) {
        current = current->provider_(traits);
        if (!current) return clear();
    }
    return current->isDynamic() ? clear() : current;
}

CGColorRef UIColor::cgColor() const {
    if (!isDynamic()) return color_;
    // Resolved with an empty trait collection, so a dynamic colour gives the colour its provider
    // picks for unspecified style.
    return resolvedColor({})->color_;
}

std::optional<std::array<CGFloat, 4>> UIColor::rgbaComponents(const UITraitCollection& traits) const {
    const CGColorRef color = resolvedColor(traits)->color_;
    const auto& components = color->components();
    if (!components) return std::nullopt;
    if (components->size() == 4 && isSpace(*color, "RGB")) {
        return std::array<CGFloat, 4>{(*components)[0], (*components)[1], (*components)[2], (*components)[3]};
    }
    // Gray (w, a) is widened to (w, w, w, a): Gray 0.5 with alpha 1 reads (0.5, 0.5, 0.5, 1).
    if (components->size() == 2 && isSpace(*color, "Gray")) {
        const CGFloat white = (*components)[0];
        return std::array<CGFloat, 4>{white, white, white, (*components)[1]};
    }
    return std::nullopt;
}

std::string UIColor::description() const {
    if (isDynamic()) {
        // For example `systemBackground()` reads "UIColor(dynamic, light: UIColor(r: 1.0, g: 1.0,
        // b: 1.0, a: 1.0), dark: UIColor(r: 0.0, g: 0.0, b: 0.0, a: 1.0))".
        return fmt::format("UIColor(dynamic, light: {}, dark: {})",
                           resolvedColor({UIUserInterfaceStyle::light})->description(),
                           resolvedColor({UIUserInterfaceStyle::dark})->description());
    }
    if (const auto rgba = rgbaComponents()) {
        return fmt::format("UIColor(r: {}, g: {}, b: {}, a: {})", describeComponent((*rgba)[0]),
                           describeComponent((*rgba)[1]), describeComponent((*rgba)[2]),
                           describeComponent((*rgba)[3]));
    }
    // Tried only after components fail, so a pattern is described by its image name.
    if (const auto& image = color_->pattern()) return fmt::format("UIColor(pattern: {})", image->name);
    const auto& components = color_->components();
    if (!components || components->empty()) {
        return color_->colorSpace().empty() ? std::string("UIColor(no components)")
                                            : fmt::format("UIColor({})", color_->colorSpace());
    }
    std::string listed;
    for (const CGFloat component : *components) {
        if (!listed.empty()) listed += ", ";
        listed += describeComponent(component);
    }
    // Components of other spaces are listed as given, each trimmed the same way.
    return fmt::format("UIColor({}: {})", color_->colorSpace(), listed);
}

bool operator==(const UIColor& a, const UIColor& b) {
    if (&a == &b) return true;
    for (const UITraitCollection& traits : kEveryStyle) {
        const UIColorRef resolvedA = a.resolvedColor(traits);
        const UIColorRef resolvedB = b.resolvedColor(traits);
        const auto rgbaA = resolvedA->rgbaComponents(traits);
        const auto rgbaB = resolvedB->rgbaComponents(traits);
        // When either side has RGBA components, those decide the comparison, so Gray 0.5 and
        // rgba(0.5, 0.5, 0.5, 1) compare equal.
        if (rgbaA || rgbaB) {
            if (rgbaA != rgbaB) return false;
            continue;
        }
        const CGColor& colorA = *resolvedA->color_;
        const CGColor& colorB = *resolvedB->color_;
        // Without RGBA values, colours match only by colour space, raw components and pattern
        // image name and size.
        if (colorA.colorSpace() != colorB.colorSpace() || colorA.components() != colorB.components())
            return false;
        const auto& patternA = colorA.pattern();
        const auto& patternB = colorB.pattern();
        if (static_cast<bool>(patternA) != static_cast<bool>(patternB)) return false;
        if (patternA && (patternA->name != patternB->name || patternA->size != patternB->size)) return false;
    }
    return true;
}

}  // namespace uikit
