/*
 * Tests how theme colours are read, built and mapped: hex texts parsed into static colours, light
 * and dark colours joined into one dynamic colour, the nine-role default palette and its shared
 * theme, and a sent colour theme mapped role by role or dropped whole for the default theme. The
 * helpers turn a colour into 8-bit components for one appearance (bytes) and a hex number into the
 * components it should give (rgb). They also list a theme's colours in a fixed role order (roles,
 * named by kRoleNames), so each check compares plain arrays. colorTheme puts light and dark
 * palettes into the base document and decodes it, the same path a sent definition takes.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSide/Form/Model/NAFDefinition.hpp"
#include "PrivateSide/Form/Model/NAFTheme.hpp"
#include "support/FormTestSupport.hpp"

using namespace tvm;
using namespace formtest;
using uikit::UITraitCollection;
using uikit::UIUserInterfaceStyle;

namespace {

using Components = std::array<double, 4>;

/// `color`'s components for `style`, in 8-bit steps (alpha too).
std::optional<std::array<int, 4>> bytes(const uikit::UIColorRef& color,
                                        UIUserInterfaceStyle style = UIUserInterfaceStyle::unspecified) {
    // A null colour gives nullopt, so a text that failed to parse compares equal to a case
    // expecting no colour.
    if (!color) return std::nullopt;
    // rgbaComponents can itself answer no value for the given trait collection, which is also
    // reported as no colour.
    const auto components = color->rgbaComponents(UITraitCollection{style});
    if (!components) return std::nullopt;
    std::array<int, 4> out{};
    // Rounds to nearest rather than truncating, so a component stored as 128/255 gives 128.0 + 0.5
    // and casts to 128 even if the product lands at 127.9999.
    for (std::size_t index = 0; index < 4; ++index)
        out[index] = static_cast<int>((*components)[index] * 255.0 + 0.5);
    return out;
}

// Splits 0xRRGGBB into bytes, e.g. 0x3C6090 gives {60, 96, 144, 255}; alpha is passed apart
// because these numbers hold only three bytes.
std::array<int, 4> rgb(std::uint32_t value, int alpha = 255) {
    return {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
            static_cast<int>(value & 0xFF), alpha};
}

/// The nine roles in their order.
std::array<uikit::UIColorRef, 9> roles(const NAFColors& colors) {
    // Tests index this array by position (accent is index 3), so its order must stay aligned with
    // kRoleNames and the expected tables.
    return {colors.surface,     colors.onSurface,       colors.onSurfaceVariant,  colors.accent,
            colors.onAccent,    colors.accentContainer, colors.onAccentContainer, colors.outline,
            colors.inputSurface};
}

constexpr const char* kRoleNames[] = {"surface",     "onSurface",       "onSurfaceVariant",  "accent",
                                      "onAccent",    "accentContainer", "onAccentContainer", "outline",
                                      "inputSurface"};

// The decoded colorTheme, ready to wrap in ApiNAFTheme for mapNAFTheme; any palette keys not given
// here come from the base document.
ApiNAFColorTheme colorTheme(const json& light, const json& dark) {
    json document = baseDocument();
    definitionOf(document)["theme"]["colorTheme"] = {{"light", light}, {"dark", dark}};
    return decodeDefinition(document).theme.colorTheme;
}

}  // namespace

// Valid texts are six or eight hex digits with at most one leading '#', in either letter case; the
// last pair of eight digits is alpha. Shorthand, whitespace, a 0x prefix, signs and non-hex or
// non-ASCII characters give no colour.
TEST(NAFTheme, HexTextsReadStrictly) {
    struct Case {
        const char* text;
        std::optional<std::array<int, 4>> expected;  // none: no colour
    };
    const std::vector<Case> cases{
        {"3C6090", rgb(0x3C6090)},
        {"#3C6090", rgb(0x3C6090)},
        {"#3c6090", rgb(0x3C6090)},
        {"3c6090", rgb(0x3C6090)},
        {"#000000", rgb(0x000000)},
        {"FFFFFF", rgb(0xFFFFFF)},
        {"3C609080", rgb(0x3C6090, 0x80)},
        {"#3c609080", rgb(0x3C6090, 0x80)},
        {"#11223300", rgb(0x112233, 0)},
        {"#112233FF", rgb(0x112233)},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"FFF", std::nullopt},
        {"#FFF", std::nullopt},
        {"1234567", std::nullopt},
        {"123456789", std::nullopt},
        {"##123456", std::nullopt},
        {"#12345#", std::nullopt},
        {" 123456", std::nullopt},
        {"123456 ", std::nullopt},
        {"0x123456", std::nullopt},
        {"0x12345678", std::nullopt},
        {"12345G", std::nullopt},
        {"-12345", std::nullopt},
        {"+12345", std::nullopt},
        {"12\u00E945", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto color = colorFromHex(c.text);
        EXPECT_EQ(bytes(color), c.expected);
        if (color) {
            // A colour read from one text is the same in every appearance.
            EXPECT_FALSE(color->isDynamic());
        }
    }
    // The alpha pair 80 is exactly 128/255.
    const auto half = colorFromHex("#00000080")->rgbaComponents();
    ASSERT_TRUE(half.has_value());
    // The component must be exactly 0x80 / 255, not a value rounded to fewer steps.
    EXPECT_DOUBLE_EQ((*half)[3], 128.0 / 255.0);
}

// The light colour answers for both unspecified and light styles; the dark one only for dark. The
// text form keeps the dark text's alpha (0x80).
TEST(NAFTheme, DynamicColoursShowDarkOnlyInTheDarkAppearance) {
    const auto fromNumbers = makeDynamicColor(0x102030u, 0xA0B0C0u);
    const auto fromTexts = makeDynamicColor("#102030", "A0B0C080");
    ASSERT_TRUE(fromTexts.has_value());
    // isDynamic is checked once per style row; the colour itself does not change between rows.
    for (const auto& [style, expected, expectedFromTexts] :
         std::vector<std::tuple<UIUserInterfaceStyle, std::array<int, 4>, std::array<int, 4>>>{
             {UIUserInterfaceStyle::unspecified, rgb(0x102030), rgb(0x102030)},
             {UIUserInterfaceStyle::light, rgb(0x102030), rgb(0x102030)},
             {UIUserInterfaceStyle::dark, rgb(0xA0B0C0), rgb(0xA0B0C0, 0x80)},
         }) {
        EXPECT_TRUE(fromNumbers->isDynamic());
        EXPECT_EQ(bytes(fromNumbers, style), expected);
        EXPECT_EQ(bytes(*fromTexts, style), expectedFromTexts);
    }
}

// Both texts are parsed, and the error names the first that fails, light before dark: with both
// bad, "bad light" is named.
TEST(NAFTheme, TheFirstTextThatIsNoColourFailsTheDynamicColourLightFirst) {
    struct Case {
        const char* light;
        const char* dark;
        const char* failing;  // null: a colour
    };
    const std::vector<Case> cases{
        {"#FFFFFF", "#000000", nullptr},
        {"#GGGGGG", "#000000", "#GGGGGG"},
        {"#FFFFFF", "000", "000"},
        {"bad light", "bad dark", "bad light"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.light) + " / " + c.dark);
        const auto made = makeDynamicColor(std::string_view(c.light), std::string_view(c.dark));
        if (c.failing == nullptr) {
            EXPECT_TRUE(made.has_value());
        } else {
            ASSERT_FALSE(made.has_value());
            // The error carries the offending text itself, so two different bad texts give
            // different errors.
            EXPECT_EQ(made.error(), NAFMappingError::invalidThemeColor(c.failing));
        }
    }
}

// Each pair is {light, dark} in roles() order.
TEST(NAFTheme, TheDefaultPaletteHoldsItsNineRolesInLightAndDark) {
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 9> expected{{
        {0xF9F9FF, 0x111318},
        {0x191C20, 0xE1E2E9},
        {0x43474E, 0xC3C6CF},
        {0x3C6090, 0xA6C8FF},
        {0xFFFFFF, 0x01315E},
        {0xD4E3FF, 0x224876},
        {0x224876, 0xD4E3FF},
        {0x74777F, 0x8D9199},
        {0xEDEDF4, 0x1D2024},
    }};
    const auto colors = roles(defaultNAFTheme().colors);
    for (std::size_t index = 0; index < colors.size(); ++index) {
        SCOPED_TRACE(kRoleNames[index]);
        EXPECT_EQ(bytes(colors[index], UIUserInterfaceStyle::unspecified), rgb(expected[index].first));
        EXPECT_EQ(bytes(colors[index], UIUserInterfaceStyle::light), rgb(expected[index].first));
        EXPECT_EQ(bytes(colors[index], UIUserInterfaceStyle::dark), rgb(expected[index].second));
    }
    // The theme is built from the palette, once.
    EXPECT_EQ(roles(defaultNAFTheme().colors), roles(defaultNAFColors()));
    // The same address on each call shows the theme is built once and kept.
    EXPECT_EQ(&defaultNAFTheme(), &defaultNAFTheme());
}

TEST(NAFTheme, ConcurrentFirstUseOfTheDefaultsAnswersOneTheme) {
    constexpr int kThreads = 8;
    std::array<const NAFTheme*, kThreads> seen{};
    {
        // The jthreads join when this vector leaves the inner block, so every slot of seen is
        // written before it is read below; each thread writes only its own index.
        std::vector<std::jthread> threads;
        for (int index = 0; index < kThreads; ++index)
            threads.emplace_back([&seen, index] { seen[index] = &defaultNAFTheme(); });
    }
    for (const auto* theme : seen) EXPECT_EQ(theme, seen[0]);
    // The one theme all threads saw is built from the default palette.
    EXPECT_EQ(roles(seen[0]->colors), roles(defaultNAFColors()));
}

TEST(NAFTheme, ASentThemeIsMappedRoleByRole) {
    // Every role is white in light and black in dark except accent, so any role mixed up with
    // another would show.
    json light = palette("#FFFFFF");
    json dark = palette("#000000");
    light["accent"] = "#0B6E4F";
    dark["accent"] = "7FD8B080";
    tvmtest::RecordingLog log;
    const auto theme = mapNAFTheme(ApiNAFTheme{colorTheme(light, dark)}, log);
    // A mapping that succeeds logs nothing.
    EXPECT_TRUE(log.lines().empty());
    const auto colors = roles(theme.colors);
    for (std::size_t index = 0; index < colors.size(); ++index) {
        SCOPED_TRACE(kRoleNames[index]);
        const bool accent = index == 3;
        EXPECT_EQ(bytes(colors[index], UIUserInterfaceStyle::light), accent ? rgb(0x0B6E4F) : rgb(0xFFFFFF));
        // rgb(0) is opaque black; the dark accent keeps its 0x80 alpha.
        EXPECT_EQ(bytes(colors[index], UIUserInterfaceStyle::dark), accent ? rgb(0x7FD8B0, 0x80) : rgb(0));
    }
}

// One bad text in any role or appearance throws away the whole sent palette. The error names the
// first bad text in role order, light before dark within a role. Thus "early" (dark surface) beats
// "late" (light inputSurface).
TEST(NAFTheme, OneBadColourFallsBackToTheWholeDefaultThemeAndNamesTheFirstFailingText) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> light;  // role -> text over a valid palette
        std::vector<std::pair<std::string, std::string>> dark;
        const char* failing;
    };
    const std::vector<Case> cases{
        {"light onSurface after a valid surface", {{"onSurface", "#12345"}}, {}, "#12345"},
        {"light and dark of one role: the light text",
         {{"outline", "light?"}},
         {{"outline", "dark?"}},
         "light?"},
        {"dark only", {}, {{"inputSurface", "0x000000"}}, "0x000000"},
        {"an earlier role before a later one", {{"inputSurface", "late"}}, {{"surface", "early"}}, "early"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json light = palette("#FFFFFF");
        json dark = palette("#000000");
        for (const auto& [role, text] : c.light) light[role] = text;
        for (const auto& [role, text] : c.dark) dark[role] = text;
        tvmtest::RecordingLog log;
        const auto theme = mapNAFTheme(ApiNAFTheme{colorTheme(light, dark)}, log);
        // The very colours of the default theme: nothing of the sent palette is used.
        EXPECT_EQ(roles(theme.colors), roles(defaultNAFTheme().colors));
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].error);
        // The failure is logged once, as an error, under the voc tag and marked to be sent
        // remotely.
        EXPECT_TRUE(lines[0].sendRemote);
        EXPECT_EQ(lines[0].tag, LogTag::voc);
        EXPECT_EQ(lines[0].message, "Failed to map NAF theme. Falling back to the default theme.");
        EXPECT_EQ(lines[0].metadata,
                  (LogMetadata{{"error", "invalidThemeColor(hex: \"" + std::string(c.failing) + "\")"}}));
    }
}

// mapNAFDefinition maps the definition's theme as well: a changed dark surface shows only in the
// dark appearance, and the light surface keeps the base document's white.
TEST(NAFTheme, TheDefinitionCarriesItsMappedTheme) {
    json document = baseDocument();
    definitionOf(document)["theme"]["colorTheme"]["dark"]["surface"] = "#222222";
    tvmtest::RecordingLog log;
    const auto definition = mapNAFDefinition(decodeDefinition(document), log);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(bytes(definition.theme.colors.surface, UIUserInterfaceStyle::dark), rgb(0x222222));
    EXPECT_EQ(bytes(definition.theme.colors.surface, UIUserInterfaceStyle::light), rgb(0xFFFFFF));

    // "blue" is no hex text, so this decoding falls back to the default theme.
    definitionOf(document)["theme"]["colorTheme"]["light"]["accent"] = "blue";
    const auto fallen = mapNAFDefinition(decodeDefinition(document), log);
    EXPECT_EQ(roles(fallen.theme.colors), roles(defaultNAFTheme().colors));
    // The same log is reused; one line in all means the first, valid mapping logged no failure.
    EXPECT_EQ(log.count("Failed to map NAF theme. Falling back to the default theme."), 1u);
}
