/*
 * Implements the grid and the equal-width row. Each pass measures every subview at its ideal size
 * again. For the grid, `sizeThatFits` resolves a width from the proposal, derives the columns from
 * it, and stacks that many rows of the tallest item's height. `placeSubviews` derives the columns
 * again from the bounds width, so sizing and placing agree when the bounds get the claimed width.
 * The row sizes every item to the widest ideal width and claims the same size whatever is
 * proposed.
 */
#include "PrivateSide/Form/Views/Questions/TextChoiceLayouts.hpp"

#include <algorithm>
#include <cmath>

namespace tvm {

using swiftui::CGPoint;
using swiftui::CGRect;
using swiftui::CGSize;
using swiftui::LayoutSubviews;
using swiftui::ProposedViewSize;

namespace {

std::vector<CGSize> idealSizes(const LayoutSubviews& subviews) {
    std::vector<CGSize> sizes;
    sizes.reserve(subviews.size());
    for (const auto& subview : subviews)
        sizes.push_back(subview.sizeThatFits(ProposedViewSize::unspecified()));
    return sizes;
}

std::vector<CGFloat> widthsOf(const std::vector<CGSize>& sizes) {
    std::vector<CGFloat> widths;
    widths.reserve(sizes.size());
    for (const auto& size : sizes) widths.push_back(size.width);
    return widths;
}

CGFloat tallest(const std::vector<CGSize>& sizes) {
    CGFloat height = 0;
    for (const auto& size : sizes) height = std::max(height, size.height);
    return height;
}

bool isPositiveFinite(CGFloat value) {
    return std::isfinite(value) && value > 0;
}

}  // namespace

// TextChoiceGridLayout

int TextChoiceGridLayout::rowCount(int itemCount, int columns) {
    if (itemCount < 1 || columns < 1) return 0;
    // Example: 7 items in 3 columns take ceil(7/3) = 3 rows.
    return static_cast<int>(std::ceil(static_cast<double>(itemCount) / static_cast<double>(columns)));
}

int TextChoiceGridLayout::balancedColumns(int itemCount, int columns) {
    // Example: 5 items in 4 columns take 2 rows, and 5 items in 2 rows need ceil(5/2) = 3 columns,
    // giving rows of 3 and 2 instead of 4 and 1.
    return rowCount(itemCount, rowCount(itemCount, columns));
}

CGFloat TextChoiceGridLayout::cellWidth(const std::vector<CGFloat>& itemWidths) {
    CGFloat widest = 0;
    // Each width is raised to `minColumnWidth` before the comparison, so the result is at least 44
    // whenever there is an item.
    for (const auto width : itemWidths) widest = std::max(widest, std::max(width, minColumnWidth));
    return widest;
}

CGFloat TextChoiceGridLayout::idealWidth(const std::vector<CGFloat>& itemWidths) const {
    const auto count = static_cast<int>(itemWidths.size());
    if (count == 0) return 0;
    const int columns = balancedColumns(count, std::min(count, maxColumns));
    // Example: 5 items with a cell of 100 and spacing 16. min(5, 4) = 4 is balanced to 3 columns,
    // giving 3*100 + 2*16 = 332.
    return cellWidth(itemWidths) * columns + static_cast<CGFloat>(columns - 1) * spacing;
}

TextChoiceGridLayout::ColumnLayout TextChoiceGridLayout::columnLayout(const std::vector<CGFloat>& itemWidths,
                                                                      CGFloat availableWidth) const {
    const auto count = static_cast<int>(itemWidths.size());
    if (count == 0) return {};
    const CGFloat cell = cellWidth(itemWidths);
    if (!isPositiveFinite(availableWidth)) return {1, cell};
    // n cells with n-1 gaps fit when n*(cell+spacing) <= width+spacing, so the quotient below is
    // the number of columns that fit.
    CGFloat fit = availableWidth + spacing + fitTolerance;
    if (cell + spacing > 1) fit /= cell + spacing;
    fit = std::clamp<CGFloat>(fit, 1, maxColumns);
    // Example: width 400, cell 120, spacing 16 gives (400+16.001)/136 ≈ 3.06, truncated to 3; 7
    // items then stay at 3 balanced columns.
    const int columns = balancedColumns(count, static_cast<int>(std::trunc(fit)));
    // The columns share the whole width, so a cell can be wider than the widest item: 400 with 3
    // columns and spacing 16 gives (400-32)/3 ≈ 122.67.
    return {columns, (availableWidth - static_cast<CGFloat>(columns - 1) * spacing) / columns};
}

CGFloat TextChoiceGridLayout::resolvedWidth(const ProposedViewSize& proposal,
                                            const std::vector<CGSize>& itemSizes) const {
    const auto widths = widthsOf(itemSizes);
    if (!proposal.width || !std::isfinite(*proposal.width)) return idealWidth(widths);
    if (*proposal.width > 0) return *proposal.width;
    return cellWidth(widths);
}

CGSize TextChoiceGridLayout::sizeThatFits(const ProposedViewSize& proposal,
                                          const LayoutSubviews& subviews) const {
    const auto sizes = idealSizes(subviews);
    const CGFloat width = resolvedWidth(proposal, sizes);
    const auto layout = columnLayout(widthsOf(sizes), width);
    const int rows = rowCount(static_cast<int>(sizes.size()), layout.columns);
    // Without items there are 0 columns and 0 rows, so the grid claims the resolved width with a
    // height of 0.
    if (rows < 1) return {width, 0};
    return {width, tallest(sizes) * rows + static_cast<CGFloat>(rows - 1) * spacing};
}

void TextChoiceGridLayout::placeSubviews(const CGRect& bounds, const ProposedViewSize& /*proposal*/,
                                         const LayoutSubviews& subviews) const {
    const auto sizes = idealSizes(subviews);
    const auto layout = columnLayout(widthsOf(sizes), bounds.size.width);
    if (layout.columns < 1) return;
    const CGFloat rowHeight = tallest(sizes);
    // At least one column means there is at least one subview, so `front()` has an element here.
    const bool rightToLeft = subviews.front().layoutDirection() == swiftui::LayoutDirection::rightToLeft;
    const CGFloat minX = bounds.origin.x;
    const CGFloat maxX = bounds.origin.x + bounds.size.width;
    CGFloat y = bounds.origin.y;
    for (std::size_t rowStart = 0; rowStart < subviews.size(); rowStart += layout.columns) {
        CGFloat x = minX;
        const auto rowEnd = std::min(subviews.size(), rowStart + static_cast<std::size_t>(layout.columns));
        for (std::size_t i = rowStart; i < rowEnd; ++i) {
            // Mirrors each cell: the offset from `minX` is measured back from `maxX` instead, so
            // the first item sits at the right edge.
            const CGFloat left = rightToLeft ? maxX - (x - minX) - layout.columnWidth : x;
            subviews[i].place(CGPoint{left, y}, swiftui::UnitPoint::topLeading(),
                              ProposedViewSize::exactly(CGSize{layout.columnWidth, rowHeight}));
            x += layout.columnWidth + spacing;
        }
        y += rowHeight + spacing;
    }
}

// EqualWidthHStack

CGSize EqualWidthHStack::sizeThatFits(const ProposedViewSize& /*proposal*/,
                                      const LayoutSubviews& subviews) const {
    if (subviews.empty()) return {};
    const auto sizes = idealSizes(subviews);
    CGFloat itemWidth = minItemWidth;
    for (const auto& size : sizes) itemWidth = std::max(itemWidth, size.width);
    const auto count = static_cast<CGFloat>(sizes.size());
    // Example: 3 items with widest 100, `minItemWidth` 148 and spacing 24 claim 2*24 + 3*148 = 492
    // wide.
    return {(count - 1) * spacing + itemWidth * count, tallest(sizes)};
}

void EqualWidthHStack::placeSubviews(const CGRect& bounds, const ProposedViewSize& /*proposal*/,
                                     const LayoutSubviews& subviews) const {
    if (subviews.empty()) return;
    CGFloat itemWidth = minItemWidth;
    for (const auto& size : idealSizes(subviews)) itemWidth = std::max(itemWidth, size.width);
    CGFloat x = bounds.origin.x;
    for (const auto& subview : subviews) {
        subview.place(CGPoint{x, bounds.origin.y}, swiftui::UnitPoint::topLeading(),
                      ProposedViewSize::exactly(CGSize{itemWidth, bounds.size.height}));
        x += itemWidth + spacing;
    }
}

}  // namespace tvm
