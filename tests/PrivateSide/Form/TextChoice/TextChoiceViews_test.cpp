/*
 * Renders text-choice questions in a swiftui::ViewGraph and checks the result node by node. The
 * checks cover which arrangement holds the options for each orientation, platform version and
 * question layout, and where the option buttons and the title land. They also cover how an
 * open-text option swaps its button for a text input, how taps select, switch and clear, which
 * nodes an answer rebuilds, and how the version-15 row measures itself before it shows. The
 * side-by-side fit rule, label truncation and the 250-character input limit are checked too.
 * Helpers build a model with a recording log, wrap TextChoiceContentView in a graph with only a
 * width proposed, and find nodes by accessibility identifier, summing frames to get root
 * coordinates.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceArrangements.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceContentView.hpp"
#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/swiftui/PlatformVersion.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using swiftui::CGFloat;
using swiftui::CGPoint;
using swiftui::CGRect;
using swiftui::Node;
using swiftui::NodeKind;
using swiftui::PlatformVersion;
using swiftui::ProposedViewSize;
using swiftui::ScopedPlatformVersion;

namespace {

// The two platform versions switched between with ScopedPlatformVersion: 16 gets the grid and the
// EqualWidthHStack row, and 15.4 gets the measured hStack row or the stacked view, as the
// arrangement table shows.
constexpr PlatformVersion kIOS16{16, 0};
constexpr PlatformVersion kIOS15{15, 4};
constexpr CGFloat kButtonHeight = 48;  // the button style's minimum; the labels are one short line

// Ids c0, c1 and so on, with labels of a few characters, so every button stays at its minimum
// size; none is open text.
std::vector<TextChoiceOption> shortOptions(int count) {
    std::vector<TextChoiceOption> options;
    for (int i = 0; i < count; ++i)
        options.push_back({"c" + std::to_string(i), "L" + std::to_string(i), false});
    return options;
}

std::shared_ptr<TextChoiceQuestionViewModel> makeModel(
    std::vector<TextChoiceOption> options, TextChoiceLayout layout = TextChoiceLayout::vertical,
    TextChoiceButtonVariant variant = TextChoiceButtonVariant::outline) {
    return std::make_shared<TextChoiceQuestionViewModel>(
        TextChoiceQuestion{"Q", "Question?", variant, layout, std::move(options)},
        std::make_shared<tvmtest::RecordingLog>());
}

// Orientation is given only through the vertical size class: compact stands for landscape, regular
// for portrait.
swiftui::EnvironmentValues environmentFor(bool landscape) {
    swiftui::EnvironmentValues environment;
    environment.set<swiftui::VerticalSizeClassKey>(landscape ? swiftui::UserInterfaceSizeClass::compact
                                                             : swiftui::UserInterfaceSizeClass::regular);
    return environment;
}

// Only the width is proposed; the height stays open so the content takes the height it needs.
std::unique_ptr<swiftui::ViewGraph> contentGraph(const std::shared_ptr<TextChoiceQuestionViewModel>& model,
                                                 bool landscape, CGFloat width) {
    return std::make_unique<swiftui::ViewGraph>(TextChoiceContentView{model}.view(),
                                                environmentFor(landscape),
                                                ProposedViewSize{width, std::nullopt});
}

// The frame of the node with `identifier` in the root's coordinates.
CGRect absoluteFrame(const Node& root, std::string_view identifier) {
    // pathTo lists the nodes from the root down to the match; an empty path means no match and
    // gives a zero rect.
    const auto path = root.pathTo(identifier);
    if (path.empty()) return {};
    CGPoint origin{};
    for (std::size_t i = 0; i < path.size(); ++i) {
        origin.x += path[i]->frame.origin.x;
        origin.y += path[i]->frame.origin.y;
        // Each ancestor adds its frame origin and the offset at which its children start; the
        // target adds only its frame, because its own content offset moves its children, not
        // itself. For root, stack and button that is root.frame + root.content + stack.frame +
        // stack.content + button.frame.
        if (i + 1 < path.size()) {
            origin.x += path[i]->contentOrigin.x;
            origin.y += path[i]->contentOrigin.y;
        }
    }
    return {origin, path.back()->frame.size};
}

// How the option with `identifier` is arranged: the nearest arrangement above it.
std::string arrangementOf(const Node& root, std::string_view identifier) {
    // Walks up from the option so that the closest arrangement wins; within one node a layout is
    // checked before an hStack, and an hStack before the stacked component, and "none" comes back
    // when no ancestor matches.
    const auto path = root.pathTo(identifier);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const Node& node = **it;
        if (const auto* layout = node.get<swiftui::LayoutProps>()) {
            if (layout->layout->name() == "TextChoiceGridLayout") return "grid";
            if (layout->layout->name() == "EqualWidthHStack") return "row";
        }
        if (node.kind == NodeKind::hStack) return "measured row";
        if (const auto* component = node.get<swiftui::ComponentProps>();
            component && component->name == "TextChoiceStackedView")
            return "stacked";
    }
    return "none";
}

// Plain options are identified by their position in the question; the open-text option uses _other
// instead, as the checks below rely on.
std::string optionId(std::size_t index) {
    return "t_tvm_naf_textChoice_" + std::to_string(index);
}

}  // namespace

// Each row sets orientation, version, question layout, option count and width, and gives the
// expected arrangement and cell frames; dy is measured from the first option so the title's height
// drops out.
TEST(TextChoiceViews, ArrangementByOrientationPlatformAndPortraitLayout) {
    struct Cell {
        CGFloat x;
        CGFloat dy;  // below the first option
        CGFloat width;
    };
    struct Row {
        std::string name;
        bool landscape;
        PlatformVersion version;
        TextChoiceLayout layout;
        int options;
        CGFloat width;
        std::string arrangement;
        std::vector<Cell> cells;
    };
    // Three columns in 400 with two 16-point gaps, about 122.67 points each, as in the grid layout
    // checks.
    const CGFloat column = (400 - 32) / 3.0;
    const std::vector<Cell> grid{{0, 0, column},
                                 {column + 16, 0, column},
                                 {2 * (column + 16), 0, column},
                                 {0, kButtonHeight + 16, column},
                                 {column + 16, kButtonHeight + 16, column}};
    const auto stacked = [](int count, CGFloat width) {
        std::vector<Cell> cells;
        // Stacked options take the full width, each 48 + 16 = 64 below the one before.
        for (int i = 0; i < count; ++i) cells.push_back({0, i * (kButtonHeight + 16), width});
        return cells;
    };
    // Two 148-point buttons 24 apart (320 points), centred.
    const auto pair = [](CGFloat width) {
        // At 390 that is (390 − 320) / 2 = 35, and the second button starts at 35 + 172 = 207.
        const CGFloat left = (width - 320) / 2;
        return std::vector<Cell>{{left, 0, 148}, {left + 148 + 24, 0, 148}};
    };
    const auto horizontal = TextChoiceLayout::horizontal;
    const auto vertical = TextChoiceLayout::vertical;
    // Landscape on 16 uses the grid whatever the question layout; on 15, vertical questions and
    // horizontal ones too wide for a row are stacked, and portrait uses a row only for horizontal
    // questions whose buttons fit, three needing 3 × 148 + 2 × 24 = 492.
    const std::vector<Row> rows{
        {"landscape, 16, horizontal: the grid", true, kIOS16, horizontal, 5, 400, "grid", grid},
        {"landscape, 16, vertical: the grid", true, kIOS16, vertical, 5, 400, "grid", grid},
        {"landscape, 15, horizontal: the measured row", true, kIOS15, horizontal, 2, 400, "measured row",
         pair(400)},
        {"landscape, 15, horizontal, too many for a row: stacked", true, kIOS15, horizontal, 3, 400,
         "stacked", stacked(3, 400)},
        {"landscape, 15, vertical: stacked", true, kIOS15, vertical, 5, 400, "stacked", stacked(5, 400)},
        {"portrait, 16, horizontal, two short options fit 390 (320): the row", false, kIOS16, horizontal, 2,
         390, "row", pair(390)},
        {"portrait, 16, horizontal, three need 492 of 390: stacked", false, kIOS16, horizontal, 3, 390,
         "stacked", stacked(3, 390)},
        {"portrait, 15, horizontal, two: the measured row", false, kIOS15, horizontal, 2, 390, "measured row",
         pair(390)},
        {"portrait, 15, horizontal, three: stacked", false, kIOS15, horizontal, 3, 390, "stacked",
         stacked(3, 390)},
        {"portrait, 16, vertical: stacked", false, kIOS16, vertical, 2, 390, "stacked", stacked(2, 390)},
        {"portrait, 15, vertical: stacked", false, kIOS15, vertical, 3, 390, "stacked", stacked(3, 390)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ScopedPlatformVersion version(row.version);
        auto model = makeModel(shortOptions(row.options), row.layout);
        auto graph = contentGraph(model, row.landscape, row.width);
        const auto& root = graph->root();
        EXPECT_EQ(arrangementOf(root, optionId(0)), row.arrangement) << graph->outline(true);
        // One button per option; the measured form also has its hidden measuring copy of each.
        const bool measuredForm = row.version < kIOS16 && row.layout == horizontal;
        const auto buttons = root.findAll([](const Node& node) { return node.kind == NodeKind::button; });
        EXPECT_EQ(buttons.size(), static_cast<std::size_t>(row.options) * (measuredForm ? 2 : 1));
        // The first option's frame is the origin for dy and for the title check below.
        const auto first = absoluteFrame(root, optionId(0));
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            const auto frame = absoluteFrame(root, optionId(i));
            EXPECT_NEAR(frame.origin.x, row.cells[i].x, 1e-9) << "option " << i << "\n"
                                                              << graph->outline(true);
            EXPECT_NEAR(frame.origin.y - first.origin.y, row.cells[i].dy, 1e-9) << "option " << i;
            EXPECT_NEAR(frame.size.width, row.cells[i].width, 1e-9) << "option " << i;
        }
        // The title: 24 below it (plus its top spacing of 8) come the options; centred only in landscape.
        const auto* title = root.findFirst(NodeKind::text);
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), "Question?");
        EXPECT_TRUE(swiftui::contains(title->accessibilityTraits(), swiftui::AccessibilityTraits::isHeader));
        const auto& titleFrame = title->frame;
        const CGFloat titleWidth = titleFrame.size.width;
        // The title's frame modifier sets its alignment, centred in landscape and leading in
        // portrait, while the title itself spans the whole proposed width in both.
        const auto* titleFrameModifier = title->modifier<swiftui::modifier::Frame>();
        ASSERT_NE(titleFrameModifier, nullptr);
        EXPECT_EQ(
            titleFrameModifier->options.alignment.horizontal,
            row.landscape ? swiftui::HorizontalAlignment::center : swiftui::HorizontalAlignment::leading);
        EXPECT_EQ(titleWidth, row.width);
        // Options start after the title's 8-point top spacing, its content height and a 24-point
        // gap.
        EXPECT_NEAR(first.origin.y, 8 + title->contentSize.height + 24, 1e-9);
    }
}

// The open-text option has no position id, so the plain ones keep _0 and _1 whether its button is
// shown or not.
TEST(TextChoiceViews, AnOpenTextOptionGivesWayWhileChosenAndIdentifiersKeepTheirPositions) {
    const ScopedPlatformVersion version(kIOS16);
    auto model = makeModel({{"a", "Apple", false}, {"b", "Pear", false}, {"c", "Other", true}});
    std::vector<NAFQuestionEvent> events;
    model->onEvent = [&events](const NAFQuestionEvent& event) { events.push_back(event); };
    auto graph = contentGraph(model, false, 390);

    EXPECT_NE(graph->root().find("t_tvm_naf_textChoice_0"), nullptr);
    EXPECT_NE(graph->root().find("t_tvm_naf_textChoice_1"), nullptr);
    EXPECT_NE(graph->root().find("t_tvm_naf_textChoice_other"), nullptr);
    EXPECT_EQ(graph->root().find("t_tvm_naf_textChoice_2"), nullptr) << "an open-text option has no position";

    // Tapping it selects c and replaces its button with the input, so the _other node disappears.
    ASSERT_TRUE(graph->tap("t_tvm_naf_textChoice_other"));
    EXPECT_EQ(model->selectedId(), "c");
    EXPECT_EQ(graph->root().find("t_tvm_naf_textChoice_other"), nullptr) << graph->outline();
    EXPECT_NE(graph->root().find("t_tvm_naf_textChoice_0"), nullptr);
    EXPECT_NE(graph->root().find("t_tvm_naf_textChoice_1"), nullptr) << "positions do not shift";

    ASSERT_TRUE(graph->tap("t_tvm_naf_textChoice_1"));
    EXPECT_EQ(model->selectedId(), "b");
    EXPECT_NE(graph->root().find("t_tvm_naf_textChoice_other"), nullptr) << "the button is back";
    // Choosing the open-text option reports an empty text; the plain choice after it reports none.
    EXPECT_EQ(events,
              (std::vector<NAFQuestionEvent>{
                  NAFQuestionEvent::answered("Q", NAFAnswer{NAFAnswer::Choices{{"c"}, ""}}),
                  NAFQuestionEvent::answered("Q", NAFAnswer{NAFAnswer::Choices{{"b"}, std::nullopt}})}));
}

// With filled buttons the label is onAccent when not chosen and onAccentContainer when chosen, and
// the isSelected trait follows the choice.
TEST(TextChoiceViews, TapsFollowTheTapRuleAndTheChosenButtonIsSelectedInTheThemesColours) {
    const ScopedPlatformVersion version(kIOS16);
    auto model = makeModel(shortOptions(2), TextChoiceLayout::horizontal, TextChoiceButtonVariant::filled);
    std::vector<NAFQuestionEvent> events;
    model->onEvent = [&events](const NAFQuestionEvent& event) { events.push_back(event); };
    auto graph = contentGraph(model, false, 390);
    const auto colors = defaultNAFTheme().colors;
    // The colour of the first text inside the option's button, or none when either of them is
    // missing.
    const auto labelColor = [&](std::size_t index) {
        const auto* button = graph->root().find(optionId(index));
        const auto* text = button ? button->findFirst(NodeKind::text) : nullptr;
        return text ? text->get<swiftui::TextProps>()->color : std::nullopt;
    };
    const auto selected = [&](std::size_t index) {
        return swiftui::contains(graph->root().find(optionId(index))->accessibilityTraits(),
                                 swiftui::AccessibilityTraits::isSelected);
    };

    EXPECT_FALSE(selected(0));
    EXPECT_EQ(labelColor(0), swiftui::Color(colors.onAccent)) << "filled, not selected";
    ASSERT_TRUE(graph->tap(optionId(0)));
    EXPECT_TRUE(selected(0)) << graph->outline();
    EXPECT_FALSE(selected(1));
    EXPECT_EQ(labelColor(0), swiftui::Color(colors.onAccentContainer));
    EXPECT_EQ(labelColor(1), swiftui::Color(colors.onAccent));
    ASSERT_TRUE(graph->tap(optionId(1)));
    EXPECT_FALSE(selected(0));
    EXPECT_TRUE(selected(1));
    // Tapping the chosen option again deselects it and sends a cleared event.
    ASSERT_TRUE(graph->tap(optionId(1)));
    EXPECT_FALSE(selected(1)) << "a second tap takes the choice back";
    EXPECT_EQ(model->selectedId(), std::nullopt);
    EXPECT_EQ(events,
              (std::vector<NAFQuestionEvent>{
                  NAFQuestionEvent::answered("Q", NAFAnswer{NAFAnswer::Choices{{"c0"}, std::nullopt}}),
                  NAFQuestionEvent::answered("Q", NAFAnswer{NAFAnswer::Choices{{"c1"}, std::nullopt}}),
                  NAFQuestionEvent::cleared("Q")}));
}

// An answer renders again the options it selects or unselects; the others keep the nodes they had.
TEST(TextChoiceViews, AnAnswerLeavesTheOptionsItDoesNotChangeAsTheyWere) {
    const ScopedPlatformVersion version(kIOS16);
    struct Case {
        std::size_t chosenBefore;  // the option tapped first; none: no answer yet
        std::size_t tapped;
    };
    // The cases: a first answer, with 4 lying past the last of the four options; a switch from
    // option 1 to option 3; and a second tap on option 2, which takes the choice back.
    for (const auto& c : {Case{4, 1}, Case{1, 3}, Case{2, 2}}) {
        SCOPED_TRACE(testing::Message() << "chosen " << c.chosenBefore << ", tapped " << c.tapped);
        auto model = makeModel(shortOptions(4));
        auto graph = contentGraph(model, false, 390);
        if (c.chosenBefore < 4) {
            ASSERT_TRUE(graph->tap(optionId(c.chosenBefore)));
        }
        const auto before = graph->tree();  // kept, so no node of it is freed and made again
        ASSERT_TRUE(graph->tap(optionId(c.tapped)));
        for (std::size_t index = 0; index < 4; ++index) {
            // Only the tapped option and the one chosen before it are expected to render again;
            // with 4 as chosenBefore, no index matches it.
            const bool changed = index == c.tapped || index == c.chosenBefore;
            const auto* was = before->find(optionId(index));
            ASSERT_NE(was, nullptr) << index;
            // Compared by node identity, not by equality: an unchanged option must be the very
            // node of the earlier tree.
            EXPECT_EQ(graph->root().find(optionId(index)) == was, !changed) << index;
        }
    }
}

// On version 15 a horizontal question is first shown invisible and stacked while a hidden row
// measures the buttons; the reported width then switches it to the measured row.
TEST(TextChoiceViews, BeforeCustomLayoutsTheRowIsInvisibleUntilMeasuredAndFollowsTheWidth) {
    const ScopedPlatformVersion version(kIOS15);
    auto model = makeModel(shortOptions(2), TextChoiceLayout::horizontal);
    std::shared_ptr<const Node> firstRender;
    // Starts empty so the watch can be attached before the real view's first render.
    swiftui::ViewGraph graph(swiftui::View(), {}, ProposedViewSize{390, std::nullopt});
    // An outer watch runs within the same round as the view's own ones, before the render they cause:
    // the tree it reads is the first render.
    graph.setRootView(TextChoiceSideBySideView{model}.view().onPreferenceChange<ReportedWidthPreferenceKey>(
        [&](const CGFloat&) {
            // Only the first call is kept, which holds the tree from before measurement changed
            // anything.
            if (!firstRender) firstRender = graph.tree();
        }));
    const auto& measured = graph.root();
    ASSERT_NE(firstRender, nullptr);
    // The view's component node; its first child is the visible body, which starts at opacity 0.
    const auto* before = firstRender->findFirst(NodeKind::component);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->children.front()->opacity(), 0) << swiftui::outline(*firstRender);
    EXPECT_EQ(arrangementOf(*firstRender, optionId(0)), "stacked") << "nothing measured yet";

    // Once the graph settles, the same body is shown and the options sit in the measured row at
    // 148 each.
    const auto* body = measured.findFirst(NodeKind::component)->children.front().get();
    EXPECT_EQ(body->opacity(), 1);
    EXPECT_EQ(arrangementOf(measured, optionId(0)), "measured row") << graph.outline(true);
    EXPECT_EQ(absoluteFrame(measured, optionId(1)).size.width, 148);
    // The measuring row: hidden, out of accessibility, every button at its ideal width.
    const auto hiddenButtons =
        measured.findAll([](const Node& node) { return node.kind == NodeKind::button && node.isHidden(); });
    EXPECT_TRUE(hiddenButtons.empty()) << "hidden is set on the row, not on each button";
    // The body's second attachment is the measuring row; at() throws if it is absent.
    const auto* measuringRow = body->attachments.at(1).node.get();
    EXPECT_TRUE(measuringRow->isHidden());
    ASSERT_NE(measuringRow->modifier<swiftui::modifier::AccessibilityHidden>(), nullptr);
    EXPECT_TRUE(measuringRow->modifier<swiftui::modifier::AccessibilityHidden>()->hidden);

    // A narrower arrangement is measured again and stacks; a wider one brings the row back.
    auto narrow = TextChoiceSideBySideView{model}.view();
    // A separate graph shows the arrangement following the proposed width both ways: stacked at
    // 300, then measured again and back in a row at 390.
    swiftui::ViewGraph other(narrow, {}, ProposedViewSize{300, std::nullopt});
    EXPECT_EQ(arrangementOf(other.root(), optionId(0)), "stacked") << "320 points do not fit in 300";
    other.setProposal(ProposedViewSize{390, std::nullopt});
    EXPECT_EQ(arrangementOf(other.root(), optionId(0)), "measured row") << other.outline(true);
}

// Two 148-point buttons with a 24-point gap need exactly 320, so 320 fits and 319.9 does not,
// while 160 each would need 344; three need 492. No buttons, no room or negative room never fit.
TEST(TextChoiceViews, SideBySideFitsWhenTheButtonsAndTheirGapsFitTheMeasuredWidth) {
    const TextChoiceSideBySideView view{makeModel(shortOptions(2))};
    struct Row {
        std::size_t count;
        CGFloat widest;
        CGFloat available;
        bool fits;
    };
    for (const auto& row : {Row{2, 148, 320, true}, Row{2, 148, 319.9, false}, Row{2, 0, 320, true},
                            Row{2, 160, 320, false}, Row{2, 100, 320, true}, Row{3, 148, 492, true},
                            Row{0, 148, 390, false}, Row{2, 148, 0, false}, Row{1, 148, -5, false}}) {
        EXPECT_EQ(view.fitsSideBySide(row.count, row.widest, row.available), row.fits)
            << row.count << " buttons, widest " << row.widest << ", " << row.available << " available";
    }
}

// A label far wider than 148 points is held to one line, 18 × 1.2 = 21.6 points tall, and its
// button stays at 148 in the equal-width row.
TEST(TextChoiceViews, ALongLabelIsCutToOneLine) {
    const ScopedPlatformVersion version(kIOS16);
    auto model = makeModel(
        {{"a", "A label much too long to fit into a button of 148 points", false}, {"b", "Short", false}},
        TextChoiceLayout::horizontal);
    auto graph = contentGraph(model, false, 390);
    EXPECT_EQ(arrangementOf(graph->root(), optionId(0)), "row");
    const auto* label = graph->root().find(optionId(0))->findFirst(NodeKind::text);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get<swiftui::TextProps>()->lineLimit, 1);
    EXPECT_NEAR(label->contentSize.height, 18 * 1.2, 1e-9) << "one line of the button's font";
    EXPECT_EQ(absoluteFrame(graph->root(), optionId(0)).size.width, 148);
}

namespace {

// The frame of the text input box holding the editing area `identifier`, in the root's coordinates.
CGRect inputFrame(const Node& root, std::string_view identifier) {
    // Unlike absoluteFrame, stops at the TovenmarkTextInputView that holds the editing area and
    // returns that box's frame. Content offsets are added only after a node is checked, so the
    // box's own inner offset is left out. If no box is found, the check fails and a zero rect
    // comes back.
    const auto path = root.pathTo(identifier);
    CGPoint origin{};
    for (const auto* node : path) {
        origin.x += node->frame.origin.x;
        origin.y += node->frame.origin.y;
        if (const auto* component = node->get<swiftui::ComponentProps>();
            component && component->name == "TovenmarkTextInputView")
            return {origin, node->frame.size};
        origin.x += node->contentOrigin.x;
        origin.y += node->contentOrigin.y;
    }
    ADD_FAILURE() << "no text input holds " << identifier;
    return {};
}

}  // namespace

// In both orientations the input appears only while the open-text option is chosen; it starts
// below the last plain option, 16 points down in portrait and 8 in landscape, and spans the
// question's full 400 width.
TEST(TextChoiceViews, TheOpenTextInputShowsUnderTheListWhileItsOptionIsChosen) {
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        const ScopedPlatformVersion version(kIOS16);
        auto model = makeModel({{"a", "Apple", false}, {"b", "Pear", false}, {"c", "Other", true}});
        std::vector<NAFQuestionEvent> events;
        model->onEvent = [&events](const NAFQuestionEvent& event) { events.push_back(event); };
        auto graph = contentGraph(model, landscape, 400);
        EXPECT_EQ(graph->root().find("t_tvm_naf_otherText"), nullptr);

        ASSERT_TRUE(graph->tap("t_tvm_naf_textChoice_other"));
        const auto& root = graph->root();
        ASSERT_NE(root.find("t_tvm_naf_otherText"), nullptr) << graph->outline();
        // optionId(1) is the last plain option, since the open-text option has no position.
        const auto lastOption = absoluteFrame(root, optionId(1));
        const auto box = inputFrame(root, "t_tvm_naf_otherText");
        EXPECT_NEAR(box.origin.y, lastOption.origin.y + lastOption.size.height + (landscape ? 8 : 16), 1e-9)
            << graph->outline(true);
        EXPECT_EQ(box.origin.x, 0);
        EXPECT_EQ(box.size.width, 400) << "as wide as the question";
        EXPECT_GE(box.size.height, 120);

        // Typed one character at a time: the open text keeps the blanks, and the last answer
        // reports "hi" trimmed.
        ASSERT_TRUE(graph->typeText("t_tvm_naf_otherText", " hi\n"));
        EXPECT_EQ(model->openText(), " hi\n");
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), NAFQuestionEvent::answered("Q", NAFAnswer{NAFAnswer::Choices{{"c"}, "hi"}}));
        EXPECT_EQ(events.size(), 5U) << "the choice, then one answer per typed character";

        ASSERT_TRUE(graph->tap(optionId(0)));
        EXPECT_EQ(graph->root().find("t_tvm_naf_otherText"), nullptr) << "another choice removes the input";
        EXPECT_NE(graph->root().find("t_tvm_naf_textChoice_other"), nullptr) << "and brings the button back";
        // Coming back to the open-text option after another choice shows an empty field.
        ASSERT_TRUE(graph->tap("t_tvm_naf_textChoice_other"));
        const auto* field = graph->root().find("t_tvm_naf_otherText");
        ASSERT_NE(field, nullptr);
        const auto* editing = field->get<swiftui::TextFieldProps>();
        ASSERT_NE(editing, nullptr) << graph->outline();
        EXPECT_EQ(editing->value, "") << "the typed text was dropped";
    }
}

// The field is filled to 250 characters and the earlier events are dropped, so only the effects of
// typing one more character are compared.
TEST(TextChoiceViews, TheOpenTextInputKeepsAtMost250Characters) {
    const ScopedPlatformVersion version(kIOS16);
    auto model = makeModel({{"c", "Other", true}});
    std::vector<NAFQuestionEvent> events;
    model->onEvent = [&events](const NAFQuestionEvent& event) { events.push_back(event); };
    auto graph = contentGraph(model, false, 390);
    ASSERT_TRUE(graph->tap("t_tvm_naf_textChoice_other"));
    ASSERT_TRUE(graph->replaceText("t_tvm_naf_otherText", std::string(250, 'x')));
    events.clear();
    ASSERT_TRUE(graph->typeText("t_tvm_naf_otherText", "y"));
    const auto answer = [](const std::string& text) {
        return NAFQuestionEvent::answered("Q", NAFAnswer{NAFAnswer::Choices{{"c"}, text}});
    };
    // Typing past 250 first reports the 251-character text, then the text cut back to 250, which
    // is what the model keeps.
    EXPECT_EQ(events, (std::vector<NAFQuestionEvent>{answer(std::string(250, 'x') + "y"),
                                                     answer(std::string(250, 'x'))}))
        << "the longer text, then the text cut to 250 characters";
    EXPECT_EQ(model->openText(), std::string(250, 'x'));
}
