/*
 * Tests how the form's theme and scroll action travel through the view environment. surfaceReader
 * renders a text holding the red component of the surface colour under light and dark traits, so a
 * test can compare rendered strings with colours computed directly. allRed gives a theme whose
 * colours are all pure red, so readings inside a provider are 1 in both styles. The scroll test
 * renders one component twice, once bare and once with ScrollToVisibleKey set, and checks the
 * order of the calls it records.
 */
#include "PrivateSide/Form/Views/FormEnvironment.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UIColor.hpp"

namespace {

using namespace tvm;
using swiftui::View;
using swiftui::ViewContext;

/// A view that shows the light and dark red component of the surface colour it reads.
View surfaceReader(const std::string& id) {
    return View::component(id, [id](ViewContext& context) {
        const auto surface = nafTheme(context.environment()).colors.surface;
        const auto light =
            surface->rgbaComponents(uikit::UITraitCollection{uikit::UIUserInterfaceStyle::light});
        const auto dark =
            surface->rgbaComponents(uikit::UITraitCollection{uikit::UIUserInterfaceStyle::dark});
        // std::to_string prints six decimals, so full red reads as 1.000000; the expected strings
        // in the tests are built the same way.
        return View::text(id + " " + std::to_string((*light)[0]) + " " + std::to_string((*dark)[0]));
    });
}

NAFTheme allRed() {
    const auto red = uikit::UIColor::rgba(1, 0, 0, 1);
    // All nine colour slots get the same red, so whichever slot the theme uses for surface, a
    // reader inside the provider sees 1 in light and in dark.
    return NAFTheme{NAFColors{red, red, red, red, red, red, red, red, red}};
}

TEST(FormEnvironment, ViewsOutsideAProviderDrawWithTheDefaultThemeInLightAndDark) {
    const auto& surface = *NAFThemeEnvironmentKey::defaultValue().colors.surface;
    EXPECT_EQ(surface, *defaultNAFTheme().colors.surface);
    const auto light = surface.rgbaComponents(uikit::UITraitCollection{uikit::UIUserInterfaceStyle::light});
    const auto dark = surface.rgbaComponents(uikit::UITraitCollection{uikit::UIUserInterfaceStyle::dark});
    // Both components must exist before they are dereferenced below; their inequality is what lets
    // the rendered text show that the appearance is honoured.
    ASSERT_TRUE(light && dark);
    EXPECT_NE(*light, *dark);  // the default palette adapts to the appearance

    swiftui::ViewGraph graph(surfaceReader("outside"));
    EXPECT_EQ(graph.root().texts(), (std::vector<std::string>{"outside " + std::to_string((*light)[0]) + " " +
                                                              std::to_string((*dark)[0])}))
        << graph.outline();
}

TEST(FormEnvironment, EveryViewInsideTheProviderSeesItsThemeAndNothingOutsideDoes) {
    const auto& surface = *defaultNAFTheme().colors.surface;
    const auto light = surface.rgbaComponents(uikit::UITraitCollection{uikit::UIUserInterfaceStyle::light});
    const auto dark = surface.rgbaComponents(uikit::UITraitCollection{uikit::UIUserInterfaceStyle::dark});
    // The provider wraps a stack holding a nested stack, so the theme must reach grandchildren,
    // while the sibling after the provider must fall back to the default.
    swiftui::ViewGraph graph(View::vStack({
        NAFThemeProvider(allRed(),
                         View::vStack({surfaceReader("inner"), View::vStack({surfaceReader("deep")})})),
        surfaceReader("sibling"),
    }));
    EXPECT_EQ(graph.root().texts(),
              (std::vector<std::string>{
                  "inner 1.000000 1.000000", "deep 1.000000 1.000000",
                  "sibling " + std::to_string((*light)[0]) + " " + std::to_string((*dark)[0])}))
        << graph.outline();
}

TEST(FormEnvironment, TheScrollActionIsTheSheetsOrDoesNothing) {
    std::vector<std::string> requests;
    auto reader = View::component("input", [&requests](ViewContext& context) {
        // The action runs during rendering, before "rendered" is recorded, which fixes the order
        // expected below.
        scrollToVisible(context.environment())("answer", swiftui::UnitPoint::bottom());
        requests.push_back("rendered");
        return View::text("input");
    });
    swiftui::ViewGraph outside(reader);  // no sheet: the default action is called and does nothing
    outside.root();
    EXPECT_EQ(requests, std::vector<std::string>{"rendered"});

    requests.clear();
    ScrollToVisibleAction action = [&requests](const std::string& id, swiftui::UnitPoint anchor) {
        requests.push_back(id + (anchor == swiftui::UnitPoint::bottom() ? " bottom" : " elsewhere"));
    };
    // The same component value is reused with only the environment modifier added, so any change
    // in the recorded calls comes from the key alone.
    swiftui::ViewGraph inside(reader.environment<ScrollToVisibleKey>(action));
    inside.root();
    EXPECT_EQ(requests, (std::vector<std::string>{"answer bottom", "rendered"}));
}

}  // namespace
