/*
 * Tests TovenmarkButtonStyle by rendering a button styled with it in a ViewGraph and inspecting
 * the resulting nodes. kColors gives four colours with distinct red parts, so each expected colour
 * can be told apart. body finds the label inside the style's component, and layers collects the
 * shape backgrounds attached to it. The tests cover the colours and border chosen per variant and
 * selection, the opacity for disabled and pressed states, and the height, width and hit shape as
 * the text size scales.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Form/Views/TovenmarkButtonStyle.hpp"
#include "platform/swiftui/ViewGraph.hpp"

using namespace tvm;
using swiftui::Color;
using swiftui::Node;
using swiftui::NodeKind;
using swiftui::View;
using Variant = TovenmarkButtonStyle::Variant;

namespace {

const TovenmarkButtonStyle::Colors kColors{Color::rgba(0.1, 0, 0), Color::rgba(0.2, 0, 0),
                                           Color::rgba(0.3, 0, 0), Color::rgba(0.4, 0, 0)};

View styledButton(Variant variant, bool selected) {
    return View::button("Option", [] {})
        .buttonStyle(std::make_shared<TovenmarkButtonStyle>(variant, kColors, selected))
        .accessibilityIdentifier("option");
}

// The rendered body of the button: the label with the style's modifiers.
const Node* body(const Node& root) {
    const auto* view = root.findFirst(NodeKind::component);
    if (view == nullptr || view->children.empty()) {
        // ADD_FAILURE is non-fatal, so the helper returns nullptr and each caller asserts on the
        // result before using it.
        ADD_FAILURE() << "no TovenmarkButtonView in\n" << swiftui::outline(root);
        return nullptr;
    }
    return view->children.front().get();
}

// The two background layers: the fill and, for an outline button, the border.
std::vector<const swiftui::ShapeProps*> layers(const Node& label) {
    std::vector<const swiftui::ShapeProps*> found;
    // Shapes come from the children of every attachment in attachment order, so the fill layer is
    // expected first and the border, when present, second.
    for (const auto& attachment : label.attachments) {
        for (const auto& child : attachment.node->children) {
            if (const auto* shape = child->get<swiftui::ShapeProps>()) found.push_back(shape);
        }
    }
    return found;
}

}  // namespace

TEST(FormButtonStyle, FillLabelAndBorderFollowTheVariantAndTheSelection) {
    struct Row {
        Variant variant;
        bool selected;
        Color fill;
        Color label;
        std::optional<Color> border;
    };
    // An outline button is clear with a tint label and border when not selected, but takes the
    // selected fill and draws its border in the label colour when selected; filled buttons never
    // have a border.
    for (const auto& row :
         {Row{Variant::filled, false, kColors.tint, kColors.onTint, std::nullopt},
          Row{Variant::filled, true, kColors.selectedTint, kColors.onSelectedTint, std::nullopt},
          Row{Variant::outline, false, Color::clear(), kColors.tint, kColors.tint},
          Row{Variant::outline, true, kColors.selectedTint, kColors.onSelectedTint,
              kColors.onSelectedTint}}) {
        const auto name = std::string(row.variant == Variant::filled ? "filled" : "outline") +
                          (row.selected ? ", selected" : ", not selected");
        swiftui::ViewGraph graph(styledButton(row.variant, row.selected));
        const auto* label = body(graph.root());
        ASSERT_NE(label, nullptr) << name;
        ASSERT_NE(label->get<swiftui::TextProps>(), nullptr) << name;
        EXPECT_EQ(label->get<swiftui::TextProps>()->color, row.label) << name;
        const auto shapes = layers(*label);
        // A border adds a second layer, so the count is 2 with a border and 1 without; asserting
        // it first keeps shapes[1] in range.
        ASSERT_EQ(shapes.size(), row.border ? 2U : 1U) << name << "\n" << graph.outline();
        EXPECT_EQ(shapes[0]->fill, row.fill) << name;
        if (row.border) {
            EXPECT_EQ(shapes[1]->stroke, row.border) << name;
            EXPECT_EQ(shapes[1]->lineWidth, 1.33) << name;
            EXPECT_TRUE(shapes[1]->strokeInside) << name << ": drawn inside the rounded rectangle";
        }
        const auto* rounded =
            std::dynamic_pointer_cast<const swiftui::RoundedRectangle>(shapes[0]->shape).get();
        ASSERT_NE(rounded, nullptr) << name;
        EXPECT_EQ(rounded->cornerRadius, 6) << name;
        // The static look must agree with what was rendered, so each row checks both paths against
        // the same colours.
        EXPECT_EQ(TovenmarkButtonStyle::look(row.variant, kColors, row.selected),
                  (TovenmarkButtonStyle::Look{row.fill, row.label, row.border}))
            << name;
    }
}

TEST(FormButtonStyle, DisabledOpacityWinsOverPressed) {
    struct Row {
        bool disabled;
        bool pressed;
        double opacity;
    };
    // Disabled gives 0.4 whether pressed or not; pressing alone gives 0.7, and neither gives 1.
    for (const auto& row :
         {Row{false, false, 1.0}, Row{false, true, 0.7}, Row{true, false, 0.4}, Row{true, true, 0.4}}) {
        swiftui::ViewGraph graph(styledButton(Variant::filled, false).disabled(row.disabled));
        // The button must be in the rendered tree before setPressed can press it by its
        // identifier.
        ASSERT_NE(graph.root().find("option"), nullptr);
        if (row.pressed) {
            ASSERT_TRUE(graph.setPressed("option", true));
        }
        const auto* label = body(graph.root());
        ASSERT_NE(label, nullptr);
        EXPECT_DOUBLE_EQ(label->opacity(), row.opacity)
            << "disabled " << row.disabled << ", pressed " << row.pressed;
    }
}

TEST(FormButtonStyle, IsAtLeast48HighGrowsWithTheTextSizeAndHitsInItsRoundedRectangle) {
    struct Row {
        swiftui::CGFloat scale;
        swiftui::CGFloat pointSize;
        swiftui::CGFloat height;
    };
    // The label is one line of "Option" (6 characters): 0.5 × 6 × size wide and 1.2 × size high.
    for (const auto& row : {Row{1, 18, 48}, Row{2, 36, 43.2}, Row{3, 54, 64.8}}) {
        // Traced through the label size above: at scale 1 the point size is 18, so the label is
        // 21.6 high and the button keeps its 48 minimum; scale 2 gives 43.2, still under 48; only
        // scale 3, at 64.8, grows past it.
        swiftui::EnvironmentValues environment;
        environment.set<swiftui::TextSizeScaleKey>(row.scale);
        swiftui::ViewGraph graph(styledButton(Variant::outline, false), environment);
        const auto* label = body(graph.root());
        ASSERT_NE(label, nullptr);
        EXPECT_DOUBLE_EQ(label->get<swiftui::TextProps>()->pointSize, row.pointSize);
        const auto& size = graph.root().find("option")->frame.size;
        EXPECT_NEAR(size.height, std::max<swiftui::CGFloat>(48, row.height), 1e-9) << "scale " << row.scale;
        // At 18 points the label is 3 × 18 = 54 wide, so the button is 54 + 24 = 78.
        EXPECT_NEAR(size.width, 3 * row.pointSize + 2 * 12, 1e-9) << "the label plus 12 on either side";
        // The content shape makes taps count inside the same rounded rectangle that holds the
        // fill.
        const auto* hitArea = label->modifier<swiftui::modifier::ContentShape>();
        ASSERT_NE(hitArea, nullptr);
        EXPECT_EQ(hitArea->shape->name(), "RoundedRectangle(6, continuous)");
    }
}
