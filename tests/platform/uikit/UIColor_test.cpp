/*
 * Tests UIColor as fixed colours, made from RGBA values or wrapped Core Graphics colours, and as
 * dynamic colours whose provider is asked for a colour per interface style. Fixed colours resolve
 * to themselves; dynamic ones are resolved through the provider, follow chains of dynamic answers
 * and fall back to clear when the provider answers null, is null or keeps answering its own
 * colour. Further tests cover the caching of cgColor, equality that compares resolved components
 * in every style, and the named colours as shared instances. The three trait constants and
 * styleColor give each style a distinct colour so a wrong resolution is visible.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIColor.hpp"

using namespace uikit;

namespace {

using Components = std::optional<std::array<CGFloat, 4>>;

constexpr UITraitCollection kUnspecified{UIUserInterfaceStyle::unspecified};
constexpr UITraitCollection kLight{UIUserInterfaceStyle::light};
constexpr UITraitCollection kDark{UIUserInterfaceStyle::dark};

// A colour in a space without an RGB reading; the cases pass five components, four inks then
// alpha.
CGColorRef cmyk(std::vector<CGFloat> components) {
    return std::make_shared<const CGColor>("kCGColorSpaceGenericCMYK", std::move(components));
}

// Three colours that tell the styles apart.
UIColorRef styleColor(UIUserInterfaceStyle style) {
    switch (style) {
        case UIUserInterfaceStyle::unspecified:
            return UIColor::rgba(0.5, 0.5, 0.5, 1);
        case UIUserInterfaceStyle::light:
            return UIColor::rgba(1, 0.75, 0.5, 1);
        case UIUserInterfaceStyle::dark:
            return UIColor::rgba(0, 0.25, 0.5, 1);
    }
    // Reached only for a style value outside the three enumerators.
    return nullptr;
}

}  // namespace

TEST(UIColorTest, FixedColorsAnswerTheirComponentsAndDescribeThem) {
    constexpr CGFloat nan = std::numeric_limits<CGFloat>::quiet_NaN();
    struct Case {
        const char* label;
        UIColorRef color;
        Components components;
        std::string description;
    };
    // Descriptions round to three decimals (100 / 255 = 0.39215... prints 0.392); components are
    // clamped to 0...1 with NaN read as 0, so (-0.5, 1.5, NaN, 2) becomes (0, 1, 0, 1); grey
    // spreads its one value over r, g and b.
    const Case cases[] = {
        {"red", UIColor::rgba(1, 0, 0, 1), {{1, 0, 0, 1}}, "UIColor(r: 1.0, g: 0.0, b: 0.0, a: 1.0)"},
        {"fractions to three decimals",
         UIColor::rgba(0.2, 0.25, 100.0 / 255, 0.5),
         {{0.2, 0.25, 100.0 / 255, 0.5}},
         "UIColor(r: 0.2, g: 0.25, b: 0.392, a: 0.5)"},
        {"clamped to 0...1, NaN as 0",
         UIColor::rgba(-0.5, 1.5, nan, 2),
         {{0, 1, 0, 1}},
         "UIColor(r: 0.0, g: 1.0, b: 0.0, a: 1.0)"},
        {"grey reads as RGB",
         UIColor::withCGColor(CGColor::gray(0.25, 0.5)),
         {{0.25, 0.25, 0.25, 0.5}},
         "UIColor(r: 0.25, g: 0.25, b: 0.25, a: 0.5)"},
        {"CMYK has no RGB components", UIColor::withCGColor(cmyk({0.1, 0.2, 0.3, 0.4, 1})), std::nullopt,
         "UIColor(kCGColorSpaceGenericCMYK: 0.1, 0.2, 0.3, 0.4, 1.0)"},
        {"a pattern has no components at all",
         UIColor::withCGColor(std::make_shared<const CGColor>("kCGColorSpacePattern", std::nullopt)),
         std::nullopt, "UIColor(kCGColorSpacePattern)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(c.color, nullptr);
        EXPECT_FALSE(c.color->isDynamic());
        EXPECT_EQ(c.color->resolvedColor(kDark), c.color);  // a fixed colour resolves to itself
        for (const auto& traits : {kUnspecified, kLight, kDark})
            EXPECT_EQ(c.color->rgbaComponents(traits), c.components);
        EXPECT_EQ(c.color->description(), c.description);
    }
    // Wrapping a null Core Graphics colour gives no UIColor at all rather than an empty one.
    EXPECT_EQ(UIColor::withCGColor(nullptr), nullptr);
}

TEST(UIColorTest, AnRGBAColorIsBackedByOneSRGBColor) {
    const auto color = UIColor::rgba(0.1, 0.2, 0.3, 0.4);
    const CGColorRef cg = color->cgColor();
    ASSERT_NE(cg, nullptr);
    EXPECT_EQ(cg->colorSpace(), "kCGColorSpaceSRGB");
    EXPECT_EQ(cg->components(), (std::vector<CGFloat>{0.1, 0.2, 0.3, 0.4}));
    // Pointer equality across calls shows the Core Graphics colour is built once and kept.
    EXPECT_EQ(color->cgColor(), cg);  // made once, not per call

    const auto gray = CGColor::gray(0.5);
    // Pointer equality shows the given colour itself is wrapped, not a copy.
    EXPECT_EQ(UIColor::withCGColor(gray)->cgColor(), gray);  // wrapped as given
}

TEST(UIColorTest, DynamicColorsResolvePerInterfaceStyle) {
    // Records each style the provider is called with; held through a pointer because the provider
    // lambda is stored inside the colour.
    auto asked = std::make_shared<std::vector<UIUserInterfaceStyle>>();
    const auto custom = UIColor::dynamic([asked](const UITraitCollection& traits) {
        asked->push_back(traits.userInterfaceStyle);
        return styleColor(traits.userInterfaceStyle);
    });
    ASSERT_TRUE(custom->isDynamic());
    for (const auto& traits : {kUnspecified, kLight, kDark}) {
        SCOPED_TRACE(static_cast<int>(traits.userInterfaceStyle));
        const auto expected = styleColor(traits.userInterfaceStyle);
        EXPECT_EQ(custom->rgbaComponents(traits), expected->rgbaComponents());
        const auto resolved = custom->resolvedColor(traits);
        EXPECT_FALSE(resolved->isDynamic());
        // Compared by value because styleColor builds a fresh instance on every call.
        EXPECT_EQ(*resolved, *expected);
    }
    // The Core Graphics colour of a dynamic colour is its unspecified resolution.
    asked->clear();
    // Clearing asked first isolates this call, which must ask the provider exactly once, with the
    // unspecified style.
    EXPECT_EQ(custom->cgColor()->components(), (std::vector<CGFloat>{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(*asked, std::vector<UIUserInterfaceStyle>{UIUserInterfaceStyle::unspecified});

    struct Case {
        const char* label;
        UIColorRef color;
        UIColorRef unspecified, light, dark;
    };
    // The named dynamic colours resolve to the named fixed instances themselves, compared by
    // pointer: systemBackground is white except in dark, label is black except in dark.
    const Case named[] = {
        {"systemBackground", UIColor::systemBackground(), UIColor::white(), UIColor::white(),
         UIColor::black()},
        {"label", UIColor::label(), UIColor::black(), UIColor::black(), UIColor::white()},
    };
    for (const Case& c : named) {
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(c.color->isDynamic());
        EXPECT_EQ(c.color->resolvedColor(kUnspecified), c.unspecified);
        EXPECT_EQ(c.color->resolvedColor(kLight), c.light);
        EXPECT_EQ(c.color->resolvedColor(kDark), c.dark);
        EXPECT_EQ(c.color->cgColor(), c.unspecified->cgColor());
        EXPECT_EQ(c.color->rgbaComponents(kDark), c.dark->rgbaComponents());
    }
    // A dynamic colour describes only its light and dark resolutions, not the unspecified one.
    EXPECT_EQ(UIColor::systemBackground()->description(),
              "UIColor(dynamic, light: UIColor(r: 1.0, g: 1.0, b: 1.0, a: 1.0), dark: UIColor(r: 0.0, g: "
              "0.0, b: 0.0, a: 1.0))");
}

TEST(UIColorTest, ResolutionFollowsChainsAndEndsClearWhenItCannot) {
    // A dynamic colour answering another dynamic colour is resolved through it.
    const auto chained = UIColor::dynamic([](const UITraitCollection&) { return UIColor::label(); });
    EXPECT_EQ(chained->resolvedColor(kDark), UIColor::white());
    EXPECT_EQ(chained->resolvedColor(kLight), UIColor::black());

    // A provider answering null resolves to the shared clear colour.
    const auto answersNull = UIColor::dynamic([](const UITraitCollection&) { return UIColorRef(); });
    EXPECT_EQ(answersNull->resolvedColor(kLight), UIColor::clear());

    // A provider answering its own colour: resolution stops instead of looping.
    auto self = std::make_shared<std::weak_ptr<const UIColor>>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    const auto loop = UIColor::dynamic([self, calls](const UITraitCollection&) {
        ++*calls;
        return self->lock();
    });
    *self = loop;
    EXPECT_EQ(loop->resolvedColor(kDark), UIColor::clear());
    // More than one call shows resolution followed the self answer at least once; at most eight
    // shows it gives up instead of looping.
    EXPECT_GT(calls->load(), 1);
    EXPECT_LE(calls->load(), 8);
    // The default-traits component query meets the same loop and also ends as clear.
    EXPECT_EQ(loop->rgbaComponents(), (Components{{0, 0, 0, 0}}));

    // A null provider yields the shared clear instance rather than a dynamic colour.
    EXPECT_EQ(UIColor::dynamic(nullptr), UIColor::clear());
}

TEST(UIColorTest, EqualityComparesResolvedComponentsInEveryStyle) {
    const auto alwaysWhite = UIColor::dynamic([](const UITraitCollection&) { return UIColor::white(); });
    const auto lightOrDark = UIColor::dynamic([](const UITraitCollection& traits) {
        const CGFloat value = traits.userInterfaceStyle == UIUserInterfaceStyle::dark ? 0 : 1;
        return UIColor::rgba(value, value, value, 1);  // fresh instances, not the named ones
    });
    // Matches systemBackground in the unspecified and light styles and differs only in dark, so it
    // shows equality checks the dark style too.
    const auto darkOnlyDiffers = UIColor::dynamic([](const UITraitCollection& traits) {
        return traits.userInterfaceStyle == UIUserInterfaceStyle::dark ? UIColor::rgba(0, 0, 0, 0.5)
                                                                       : UIColor::white();
    });
    struct Case {
        const char* label;
        UIColorRef a, b;
        bool equal;
    };
    // Comparisons run in both directions and through != as well; a CMYK colour equals only one
    // with the same CMYK components, and even a full-key CMYK black differs from RGB black.
    const Case cases[] = {
        {"same components, two instances", UIColor::rgba(1, 0, 0, 1), UIColor::rgba(1, 0, 0, 1), true},
        {"alpha differs", UIColor::rgba(1, 0, 0, 1), UIColor::rgba(1, 0, 0, 0.5), false},
        {"clamping happens before comparing", UIColor::rgba(1.5, 0, 0, 1), UIColor::rgba(1, 0, 0, 1), true},
        {"grey and RGB alike", UIColor::withCGColor(CGColor::gray(1, 1)), UIColor::white(), true},
        {"dynamic but white everywhere", alwaysWhite, UIColor::white(), true},
        {"two providers, same resolutions", lightOrDark, UIColor::systemBackground(), true},
        {"systemBackground is not white", UIColor::systemBackground(), UIColor::white(), false},
        {"systemBackground is not black", UIColor::systemBackground(), UIColor::black(), false},
        {"dark alone differs", darkOnlyDiffers, UIColor::systemBackground(), false},
        {"background and label", UIColor::systemBackground(), UIColor::label(), false},
        {"same CMYK", UIColor::withCGColor(cmyk({0, 1, 0, 0, 1})),
         UIColor::withCGColor(cmyk({0, 1, 0, 0, 1})), true},
        {"other CMYK", UIColor::withCGColor(cmyk({0, 1, 0, 0, 1})),
         UIColor::withCGColor(cmyk({1, 0, 0, 0, 1})), false},
        {"CMYK against RGB", UIColor::withCGColor(cmyk({0, 0, 0, 1, 1})), UIColor::black(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(*c.a == *c.b, c.equal);
        EXPECT_EQ(*c.b == *c.a, c.equal);
        EXPECT_EQ(*c.a != *c.b, !c.equal);
    }
}

TEST(UIColorTest, NamedColorsAreSharedInstances) {
    struct Case {
        const char* label;
        UIColorRef (*make)();
        Components unspecified;
    };
    const Case cases[] = {
        {"clear", &UIColor::clear, {{0, 0, 0, 0}}},
        {"black", &UIColor::black, {{0, 0, 0, 1}}},
        {"white", &UIColor::white, {{1, 1, 1, 1}}},
        {"systemBackground", &UIColor::systemBackground, {{1, 1, 1, 1}}},
        {"label", &UIColor::label, {{0, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Two calls return the same pointer, so each named colour is one shared object.
        EXPECT_EQ(c.make(), c.make());
        EXPECT_EQ(c.make()->rgbaComponents(), c.unspecified);
    }
}
