/*
 * Checks the two option layouts, TextChoiceGridLayout and EqualWidthHStack, by running them over
 * fake subviews that answer a proposal with their ideal size for any unspecified dimension and
 * record the placement they get. Each layout check goes through layOut, which asks for a size and
 * then places in a rect of that size, the order a parent view uses. The grid checks cover row and
 * column arithmetic, the size claimed for unspecified, infinite, NaN, zero and negative widths,
 * right-to-left mirroring and equal row heights; one repeats the mirroring with real views in a
 * ViewGraph. The equal-width row check shows the proposal never changes its size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Form/Views/Questions/TextChoiceLayouts.hpp"
#include "platform/swiftui/ViewGraph.hpp"

using namespace tvm;
using swiftui::CGPoint;
using swiftui::CGRect;
using swiftui::CGSize;
using swiftui::LayoutDirection;
using swiftui::LayoutSubview;
using swiftui::ProposedViewSize;

namespace {

// Passed as a proposed width, like kNaN below, to check that the grid then claims the same size as
// for an unspecified width.
constexpr CGFloat kInfinity = std::numeric_limits<CGFloat>::infinity();
constexpr CGFloat kNaN = std::numeric_limits<CGFloat>::quiet_NaN();

// Subviews of given ideal sizes that take whatever they are proposed, and record where they are put.
struct Items {
    // Handed to the layout; each subview shares its placement slot with the matching entry in
    // placements.
    swiftui::LayoutSubviews subviews;
    // Each slot starts empty and is filled only when the layout places that subview, so origin and
    // proposal throw for an item the layout skipped.
    std::vector<std::shared_ptr<std::optional<LayoutSubview::Placement>>> placements;

    explicit Items(const std::vector<CGSize>& ideals,
                   LayoutDirection direction = LayoutDirection::leftToRight) {
        for (const auto& ideal : ideals) {
            // The slot is pushed first so that placements.back() is the one this subview writes
            // to.
            placements.push_back(std::make_shared<std::optional<LayoutSubview::Placement>>());
            subviews.emplace_back(
                [ideal](const ProposedViewSize& proposal) {
                    // Proposed dimensions win and only missing ones fall back to the ideal: ideal
                    // {40, 48} proposed {122.7, nil} reports {122.7, 48}.
                    return proposal.replacingUnspecifiedDimensions(ideal);
                },
                placements.back(), direction);
        }
    }
    // Every item gets the same height, 48 by default, so row heights depend only on row count and
    // spacing.
    static Items ofWidths(const std::vector<CGFloat>& widths, CGFloat height = 48) {
        std::vector<CGSize> sizes;
        for (const auto width : widths) sizes.push_back({width, height});
        return Items(sizes);
    }

    CGPoint origin(std::size_t i) const { return placements.at(i)->value().position; }
    ProposedViewSize proposal(std::size_t i) const { return placements.at(i)->value().proposal; }
};

// Lays `items` out as a view would: asks for the size, then places in that size.
CGSize layOut(const swiftui::Layout& layout, const ProposedViewSize& proposal, const Items& items) {
    // The same proposal is passed on to placement, and the bounds start at the origin so positions
    // can be compared directly.
    const auto size = layout.sizeThatFits(proposal, items.subviews);
    layout.placeSubviews(CGRect{{0, 0}, size}, proposal, items.subviews);
    return size;
}

}  // namespace

// rowCount rounds up, and balancedColumns is the fewest columns that still hold the items in that
// many rows: 7 items in 4 columns need 2 rows, and 2 rows need 4 columns, while 5 items in 2 rows
// need only 3. A zero on either side gives 0 rows and 0 columns.
TEST(TextChoiceGrid, RowsAndBalancedColumns) {
    struct Row {
        int items;
        int columns;
        int rows;
        int balanced;
    };
    for (const auto& row : {Row{5, 4, 2, 3}, Row{6, 4, 2, 3}, Row{7, 4, 2, 4}, Row{9, 4, 3, 3},
                            Row{2, 4, 1, 2}, Row{1, 1, 1, 1}, Row{0, 4, 0, 0}, Row{4, 0, 0, 0}}) {
        SCOPED_TRACE(std::to_string(row.items) + " items in " + std::to_string(row.columns) + " columns");
        EXPECT_EQ(TextChoiceGridLayout::rowCount(row.items, row.columns), row.rows);
        EXPECT_EQ(TextChoiceGridLayout::balancedColumns(row.items, row.columns), row.balanced);
    }
    // cellWidth is the widest ideal width but never under 44, and 0 with no widths; 71.5 shows
    // that a value above the floor is kept as it is.
    EXPECT_EQ(TextChoiceGridLayout::cellWidth({}), 0);
    EXPECT_EQ(TextChoiceGridLayout::cellWidth({10, 30}), 44) << "no column is narrower than 44";
    EXPECT_EQ(TextChoiceGridLayout::cellWidth({10, 71.5, 30}), 71.5);
}

TEST(TextChoiceGrid, FiveNarrowOptionsIn400PointsMakeThreeColumnsSharingTheWidth) {
    const TextChoiceGridLayout grid(16);
    const auto items = Items::ofWidths({40, 30, 44, 20, 10});
    const auto size = layOut(grid, ProposedViewSize{400, std::nullopt}, items);
    // The grid claims the whole proposed width; the height is two rows of 48 with one 16-point
    // gap, 112.
    EXPECT_EQ(size.width, 400);
    EXPECT_EQ(size.height, 48 * 2 + 16);
    // Two gaps of 16 leave 368 points for three columns, about 122.67 each; that is not exact in
    // binary, hence EXPECT_NEAR for x while y stays exact.
    const CGFloat column = (400 - 32) / 3.0;
    EXPECT_EQ(grid.columnLayout({40, 30, 44, 20, 10}, 400), (TextChoiceGridLayout::ColumnLayout{3, column}));
    // The second row starts at 48 + 16 = 64.
    const std::vector<CGPoint> expected{
        {0, 0}, {column + 16, 0}, {2 * (column + 16), 0}, {0, 64}, {column + 16, 64}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_NEAR(items.origin(i).x, expected[i].x, 1e-9);
        EXPECT_EQ(items.origin(i).y, expected[i].y);
        EXPECT_EQ(items.proposal(i), ProposedViewSize::exactly({column, 48})) << "every cell the same size";
        // Cells are anchored at their top-leading corner, so the recorded position is the cell's
        // top-left.
        EXPECT_EQ(items.placements[i]->value().anchor, swiftui::UnitPoint::topLeading());
    }
}

// Each row gives one proposed width with the size, column count and column width expected for it;
// columnLayout is then checked at the width the grid itself claimed.
TEST(TextChoiceGrid, ClaimedWidthAndColumnsForEveryKindOfProposal) {
    struct Row {
        std::string name;
        std::vector<CGFloat> widths;
        std::optional<CGFloat> proposed;
        CGSize size;
        int columns;
        CGFloat columnWidth;
    };
    const CGFloat exact = 3 * 44.3 + 2 * 16.0;  // not a whole 3 × (44.3 + 16) − 16 once rounded
    // A width of 0 or below still claims one cell width, the widest option's 70, with a row per
    // option; with no options the height is 0 while a finite proposed width is still claimed.
    const std::vector<Row> rows{
        {"one option takes the whole width", {60}, 300, {300, 48}, 1, 300},
        {"an option wider than the width: one column of that width",
         {200, 50},
         150,
         {150, 48 * 2 + 16},
         1,
         150},
        {"unspecified: 4 columns balanced to 3 of the widest",
         {100, 20, 30, 40, 50, 60},
         std::nullopt,
         {100 * 3 + 2 * 16, 48 * 2 + 16},
         3,
         100},
        {"infinite: as unspecified", {100, 20, 30, 40, 50, 60}, kInfinity, {332, 112}, 3, 100},
        {"not a number: as unspecified", {100, 20, 30, 40, 50, 60}, kNaN, {332, 112}, 3, 100},
        {"exactly three cells wide: the tolerance keeps three columns",
         {44.3, 1, 1, 1, 1, 1},
         exact,
         {exact, 112},
         3,
         44.3},
        {"width 0: one column of the cell width, a row per option",
         {50, 60, 70},
         0,
         {70, 48 * 3 + 2 * 16},
         1,
         70},
        {"a negative width: as 0", {50, 60, 70}, -20, {70, 176}, 1, 70},
        {"two options never spread over four columns", {30, 30}, 1000, {1000, 48}, 2, (1000 - 16) / 2.0},
        {"no options, unspecified", {}, std::nullopt, {0, 0}, 0, 0},
        {"no options, a width", {}, 250, {250, 0}, 0, 0},
    };
    const TextChoiceGridLayout grid(16);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto items = Items::ofWidths(row.widths);
        // A height of 500 is proposed in every row to show that it is ignored.
        const auto size = layOut(grid, ProposedViewSize{row.proposed, 500}, items);
        EXPECT_EQ(size.width, row.size.width);
        EXPECT_EQ(size.height, row.size.height) << "the proposed height plays no part";
        // Asked again at the claimed width, columnLayout must give the columns the placement used:
        // for the unspecified row that is 332, three columns of 100.
        const auto layout = grid.columnLayout(row.widths, size.width);
        EXPECT_EQ(layout.columns, row.columns);
        EXPECT_NEAR(layout.columnWidth, row.columnWidth, 1e-9);
        for (std::size_t i = 0; i < items.placements.size(); ++i) {
            ASSERT_TRUE(items.placements[i]->has_value()) << "item " << i;
            // value_or(-1) turns a missing proposed width into a plain mismatch instead of a
            // throw.
            EXPECT_NEAR(items.proposal(i).width.value_or(-1), row.columnWidth, 1e-9) << "item " << i;
            // The row index times 48 + 16; with no options the loop never runs, so the zero column
            // count is never divided by.
            EXPECT_NEAR(items.origin(i).y, static_cast<CGFloat>(i / row.columns) * (48 + 16), 1e-9)
                << "item " << i;
        }
    }
    // The same widths in the fit test without the tolerance would give two columns.
    EXPECT_LT((exact + 16) / (44.3 + 16), 3.0);
}

// Mirroring maps each left-to-right cell x to 400 − x − column: the second column's column + 16
// becomes 400 − 2 × column − 16, and the third column lands at 0.
TEST(TextChoiceGrid, RightToLeftMirrorsTheColumns) {
    const TextChoiceGridLayout grid(16);
    // Here the direction reaches the layout only through the subviews.
    const Items items(std::vector<CGSize>(5, CGSize{40, 48}), LayoutDirection::rightToLeft);
    layOut(grid, ProposedViewSize{400, std::nullopt}, items);
    const CGFloat column = (400 - 32) / 3.0;
    const std::vector<CGFloat> expected{400 - column, 400 - 2 * column - 16, 0, 400 - column,
                                        400 - 2 * column - 16};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(items.origin(i).x, expected[i], 1e-9) << "item " << i;
    }
    EXPECT_NEAR(items.origin(2).x, 0, 1e-9) << "the first row's last option sits at the left edge";
}

// The tallest option sets the height of every row, not just its own: both rows are 90 tall, so the
// size is 2 × 90 + 16 = 196 and the second row starts at 106.
TEST(TextChoiceGrid, EveryRowIsAsTallAsTheTallestOptionOfAllRows) {
    const TextChoiceGridLayout grid(16);
    const Items items({{40, 48}, {40, 48}, {40, 48}, {40, 90}});  // the tall one is alone in row 2
    const auto size = layOut(grid, ProposedViewSize{400, std::nullopt}, items);
    EXPECT_EQ(grid.columnLayout({40, 40, 40, 40}, 400).columns, 2)
        << "4 options in 4 columns, balanced to 2 rows of 2";
    EXPECT_EQ(size.height, 90 * 2 + 16);
    // An option of ideal height 48 in the first row is still proposed 90.
    EXPECT_EQ(items.proposal(0).height, 90);
    EXPECT_EQ(items.origin(2).y, 90 + 16);
}

// The same grid through a real view graph: right-to-left comes from the environment, the options
// carry identifiers o0 to o4, and their frames are read from the graph's nodes.
TEST(TextChoiceGrid, PlacesRealViewsMirroredInARightToLeftEnvironment) {
    std::vector<swiftui::View> options;
    for (int i = 0; i < 5; ++i) {
        options.push_back(swiftui::View::color(swiftui::Color::black())
                              .frame(swiftui::View::FrameOptions{.idealWidth = 40, .idealHeight = 48})
                              .accessibilityIdentifier("o" + std::to_string(i)));
    }
    swiftui::EnvironmentValues environment;
    environment.set<swiftui::LayoutDirectionKey>(LayoutDirection::rightToLeft);
    swiftui::ViewGraph graph(swiftui::View::layout(std::make_shared<TextChoiceGridLayout>(16), options),
                             environment, ProposedViewSize{400, std::nullopt});
    const CGFloat column = (400 - 32) / 3.0;
    const auto& first = graph.root().find("o0")->frame;
    EXPECT_NEAR(first.origin.x, 400 - column, 1e-9) << graph.outline(true);
    EXPECT_NEAR(first.size.width, column, 1e-9);
    EXPECT_EQ(first.size.height, 48);
    // o3 opens the second row, so when mirrored it sits at the right edge like o0, one row down at
    // 64.
    EXPECT_NEAR(graph.root().find("o3")->frame.origin.x, 400 - column, 1e-9);
    EXPECT_EQ(graph.root().find("o3")->frame.origin.y, 64);
    // The root takes the grid's size: the full width of 400 and two rows, 112.
    EXPECT_EQ(graph.root().frame.size, (CGSize{400, 112}));
}

// As the expected sizes show, 24 is the spacing and 148 a per-item minimum width: items of 90, 120
// and 60 all become 148, and the row is 3 × 148 + 2 × 24 = 492 wide and as tall as its tallest
// item, 50, whatever is proposed.
TEST(EqualWidthRow, ClaimsOneFixedSizeWhateverItIsOfferedAndGivesEveryItemTheWidestWidth) {
    const EqualWidthHStack row(24, 148);
    for (const auto& proposal : {ProposedViewSize{}, ProposedViewSize{100, 10}, ProposedViewSize{1000, 1000},
                                 ProposedViewSize{0, 0}}) {
        const Items items({{90, 40}, {120, 50}, {60, 30}});
        const auto size = layOut(row, proposal, items);
        EXPECT_EQ(size, (CGSize{3 * 148 + 2 * 24, 50}));
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(items.origin(i), (CGPoint{static_cast<CGFloat>(i) * (148 + 24), 0})) << "item " << i;
            EXPECT_EQ(items.proposal(i), ProposedViewSize::exactly({148, 50})) << "item " << i;
        }
    }

    const Items wide({{90, 40}, {200, 40}, {60, 40}}, LayoutDirection::rightToLeft);
    // An item wider than 148 raises every item to its width, 200, and the row claims 648 even
    // though only 390 was proposed.
    EXPECT_EQ(layOut(row, ProposedViewSize{390, std::nullopt}, wide), (CGSize{3 * 200 + 2 * 24, 40}));
    EXPECT_EQ(wide.origin(0).x, 0) << "the layout direction is not consulted";
    EXPECT_EQ(wide.origin(2).x, 2 * (200 + 24));
    EXPECT_EQ(wide.proposal(1).width, 200);

    // With no items the row claims a zero size.
    const Items none({});
    EXPECT_EQ(layOut(row, ProposedViewSize{390, std::nullopt}, none), (CGSize{0, 0}));
}
