/*
 * Tests LayoutOrientation, which reads the vertical size class from the environment. The first
 * test checks each size class in a table against isLandscape. The second renders a component
 * through a ViewGraph and changes the size class to show that views reading it are rendered again.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "PrivateSide/Form/Views/LayoutOrientation.hpp"
#include "platform/swiftui/ViewGraph.hpp"

using namespace tvm;
using swiftui::UserInterfaceSizeClass;

TEST(FormLayoutOrientation, OnlyACompactVerticalSizeClassIsLandscape) {
    struct Row {
        const char* name;
        std::optional<UserInterfaceSizeClass> sizeClass;
        bool landscape;
    };
    for (const auto& row : {Row{"compact (phone sideways)", UserInterfaceSizeClass::compact, true},
                            Row{"regular (phone upright, tablet)", UserInterfaceSizeClass::regular, false},
                            Row{"absent (outside a hierarchy)", std::nullopt, false}}) {
        swiftui::EnvironmentValues environment;
        // The key is set only when present, so the absent row leaves it at its default, as outside
        // a view hierarchy.
        if (row.sizeClass) environment.set<swiftui::VerticalSizeClassKey>(row.sizeClass);
        EXPECT_EQ(LayoutOrientation(environment).isLandscape(), row.landscape) << row.name;
    }
    // A default-constructed orientation has no environment and reports not landscape as well.
    EXPECT_FALSE(LayoutOrientation().isLandscape());
}

TEST(FormLayoutOrientation, RotatingReRendersTheViewsThatReadIt) {
    swiftui::ViewGraph graph(swiftui::View::component("Question", [](swiftui::ViewContext& context) {
        return swiftui::View::text(LayoutOrientation(context.environment()).isLandscape() ? "wide" : "tall");
    }));
    EXPECT_EQ(graph.root().texts(), std::vector<std::string>{"tall"});
    // Each setEnvironmentValue is followed by a fresh root(), whose text shows the component was
    // rendered again with the new value.
    graph.setEnvironmentValue<swiftui::VerticalSizeClassKey>(UserInterfaceSizeClass::compact);
    EXPECT_EQ(graph.root().texts(), std::vector<std::string>{"wide"});
    graph.setEnvironmentValue<swiftui::VerticalSizeClassKey>(UserInterfaceSizeClass::regular);
    EXPECT_EQ(graph.root().texts(), std::vector<std::string>{"tall"});
}
