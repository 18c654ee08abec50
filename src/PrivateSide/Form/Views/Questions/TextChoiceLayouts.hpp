#pragma once

// The two containers that place a text-choice question's option buttons where custom layouts exist:
// a balanced grid of up to four equal columns (landscape) and one row of equally wide items whose fixed
// size lets an enclosing `ViewThatFits` fall back to a list. Both measure their items anew in every
// pass (their ideal sizes, for an unspecified proposal) and keep nothing between passes.

#include <string>
#include <vector>

#include "platform/swiftui/Layout.hpp"

namespace tvm {

using swiftui::CGFloat;

/// Options in a grid of at most four equal columns: as many as fit beside the widest option, then
/// balanced so the rows are as even as possible. Every cell is one column wide and as tall as the
/// tallest option; right to left, the columns are mirrored.
class TextChoiceGridLayout final : public swiftui::Layout {
public:
    static constexpr CGFloat minColumnWidth = 44;
    static constexpr int maxColumns = 4;
    /// Added to the available width in the fit test, so a width made of whole columns keeps them
    /// despite rounding.
    static constexpr CGFloat fitTolerance = 0.001;

    struct ColumnLayout {
        int columns = 0;
        CGFloat columnWidth = 0;
        friend bool operator==(const ColumnLayout&, const ColumnLayout&) = default;
    };

    explicit TextChoiceGridLayout(CGFloat spacing) : spacing(spacing) {}

    /// The rows `itemCount` items take in `columns` columns (rounded up); 0 when either is below 1.
    static int rowCount(int itemCount, int columns);
    /// The fewest columns that keep the row count `columns` gives `itemCount` items.
    static int balancedColumns(int itemCount, int columns);
    /// The widest ideal width, every width counted as at least `minColumnWidth`; 0 without items.
    static CGFloat cellWidth(const std::vector<CGFloat>& itemWidths);
    /// The width of up to four balanced columns of `cellWidth`; 0 without items.
    CGFloat idealWidth(const std::vector<CGFloat>& itemWidths) const;
    /// The columns for `availableWidth`, sharing all of it. A width that is not a positive finite number
    /// gives one column of `cellWidth`.
    ColumnLayout columnLayout(const std::vector<CGFloat>& itemWidths, CGFloat availableWidth) const;
    /// The width the grid claims for `proposal`: the ideal width when none (or no finite one) is
    /// proposed, the proposed width when positive, else `cellWidth`.
    CGFloat resolvedWidth(const swiftui::ProposedViewSize& proposal,
                          const std::vector<swiftui::CGSize>& itemSizes) const;

    std::string name() const override { return "TextChoiceGridLayout"; }
    swiftui::CGSize sizeThatFits(const swiftui::ProposedViewSize& proposal,
                                 const swiftui::LayoutSubviews& subviews) const override;
    void placeSubviews(const swiftui::CGRect& bounds, const swiftui::ProposedViewSize& proposal,
                       const swiftui::LayoutSubviews& subviews) const override;

    /// Between neighbouring columns and between rows.
    CGFloat spacing;
};

/// All items in one row, each as wide as the widest (and at least `minItemWidth`), left to right
/// whatever the layout direction. It claims that one size whatever it is offered, so a `ViewThatFits`
/// around it can tell whether the row fits. Used by the text-choice views only.
class EqualWidthHStack final : public swiftui::Layout {
public:
    EqualWidthHStack(CGFloat spacing, CGFloat minItemWidth) : spacing(spacing), minItemWidth(minItemWidth) {}

    std::string name() const override { return "EqualWidthHStack"; }
    swiftui::CGSize sizeThatFits(const swiftui::ProposedViewSize& proposal,
                                 const swiftui::LayoutSubviews& subviews) const override;
    void placeSubviews(const swiftui::CGRect& bounds, const swiftui::ProposedViewSize& proposal,
                       const swiftui::LayoutSubviews& subviews) const override;

    CGFloat spacing;
    CGFloat minItemWidth;
};

}  // namespace tvm
