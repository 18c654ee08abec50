/*
 * Tests the form view helpers: keyboard dismissal through the shared application, a tap-to-dismiss
 * wrapper, the width and height preference keys with their readers, and a shape that rounds chosen
 * corners. The keyboard tests depend on process-wide first-responder state, so each starts with no
 * responder and gives focus to a text field the test creates. textField puts that field into the
 * view tree under the identifier field. The preference tests render through ViewGraph and record
 * every value the readers report.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PrivateSide/Form/Views/ViewHelpers.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIResponder.hpp"
#include "platform/uikit/UITextViews.hpp"

using namespace tvm;
using swiftui::View;
using swiftui::ViewGraph;

namespace {

// A text field in the view tree, made by the test so it can give it the keyboard focus.
View textField(const std::shared_ptr<uikit::UITextField>& field) {
    return View::representable("UITextField", [field](swiftui::ViewContext&) { return field; })
        .accessibilityIdentifier("field");
}

}  // namespace

TEST(FormViewHelpersKeyboard, DismissKeyboardMakesTheFirstResponderResignAndDoesNothingWithoutOne) {
    auto* application = &uikit::UIApplication::shared();
    // The first responder is global, so one left over from another test would make the no-focus
    // case meaningless.
    ASSERT_EQ(uikit::UIResponder::currentFirstResponder(), nullptr);
    dismissKeyboard(application);  // nothing has the focus: nothing to change, nothing to fail
    EXPECT_EQ(uikit::UIResponder::currentFirstResponder(), nullptr);

    auto field = std::make_shared<uikit::UITextField>();
    ASSERT_TRUE(field->becomeFirstResponder());
    dismissKeyboard(nullptr);
    EXPECT_TRUE(field->isFirstResponder()) << "no application to send through: the keyboard stays";
    dismissKeyboard(application);
    EXPECT_FALSE(field->isFirstResponder());
}

TEST(FormViewHelpersKeyboard, ATapOnTheViewEndsEditingWhileInnerButtonsKeepTheirOwnTaps) {
    auto field = std::make_shared<uikit::UITextField>();
    int sent = 0;
    ViewGraph graph(hideKeyboardOnTap(
        View::vStack({View::text("Question").accessibilityIdentifier("question"), textField(field),
                      View::button("Send", [&] { ++sent; }).accessibilityIdentifier("send")}),
        &uikit::UIApplication::shared()));
    // The field has to be part of the rendered tree before it takes the focus, so later taps act
    // on a hierarchy that contains it.
    ASSERT_NE(graph.root().find("field"), nullptr);
    ASSERT_TRUE(field->becomeFirstResponder());

    // The button handles the tap itself, so sent counts 1 and the field keeps its focus; only a
    // tap on plain content such as the question text reaches the wrapper and ends editing.
    ASSERT_TRUE(graph.tap("send"));
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(field->isFirstResponder()) << "the button took the tap";

    ASSERT_TRUE(graph.tap("question"));
    EXPECT_FALSE(field->isFirstResponder());
}

TEST(FormViewHelpersPreferences, TheWidthAndHeightKeysDefaultToZeroAndKeepTheLargestValue) {
    const swiftui::PreferenceValues unset;
    EXPECT_EQ(unset.get<HeightPreferenceKey>(), 0);
    EXPECT_EQ(unset.get<WidthPreferenceKey>(), 0);
    EXPECT_EQ(unset.get<ReportedWidthPreferenceKey>(), 0);

    swiftui::PreferenceValues first;
    first.set<WidthPreferenceKey>(120);
    swiftui::PreferenceValues second;
    second.set<WidthPreferenceKey>(80);
    second.set<HeightPreferenceKey>(30);
    // reduce keeps the larger width, 120 over 80, and takes the height that only the second set,
    // so each key is combined on its own.
    first.reduce(second);
    EXPECT_EQ(first.get<WidthPreferenceKey>(), 120);
    EXPECT_EQ(first.get<HeightPreferenceKey>(), 30);
    EXPECT_EQ(first.get<ReportedWidthPreferenceKey>(), 0) << "the keys are distinct";
}

TEST(FormViewHelpersPreferences, ReadHeightReportsTheHeightAndANestedReaderTheLarger) {
    std::vector<CGFloat> inner;
    std::vector<CGFloat> outer;
    // Body font 17: a line is 20.4 high; the inner view is three lines, its outer frame only 10 high.
    const auto measured =
        readHeight(View::text("one\ntwo\nthree"), [&](CGFloat height) { inner.push_back(height); });
    // The outer reader wraps the inner view in a 10-point frame yet must report 61.2, the inner
    // view's 3 × 20.4, so the nested reading wins over the smaller outer one.
    ViewGraph graph(
        readHeight(measured.frame(std::nullopt, 10), [&](CGFloat height) { outer.push_back(height); }), {},
        swiftui::ProposedViewSize{300, 600});
    (void)graph.root();

    ASSERT_EQ(inner.size(), 1U);
    EXPECT_NEAR(inner.front(), 3 * 20.4, 1e-9);
    ASSERT_EQ(outer.size(), 1U);
    EXPECT_NEAR(outer.front(), 3 * 20.4, 1e-9) << "not the outer view's own 10 points";

    graph.setProposal(swiftui::ProposedViewSize{300, 500});  // same heights: no new report
    // A new proposal that leaves the height unchanged triggers no report, so the count stays at 1.
    EXPECT_EQ(inner.size(), 1U);
}

TEST(FormViewHelpersPreferences, AWidthReaderReportsTheWidthOfTheViewItSitsBehind) {
    CGFloat widest = 0;
    // Both texts report into one key whose reduction keeps the larger, so widest ends at the
    // longer text's 93.5 rather than the 42.5 of "short".
    ViewGraph graph(
        View::vStack({View::text("short").background(widthReader<WidthPreferenceKey>()),
                      View::text("much longer").background(widthReader<WidthPreferenceKey>())})
            .onPreferenceChange<WidthPreferenceKey>([&](const CGFloat& width) { widest = width; }));
    (void)graph.root();
    EXPECT_NEAR(widest, 11 * 8.5, 1e-9);  // 11 characters of 8.5 points
}

TEST(FormViewHelpersShape, RoundedCornersShapeRoundsOnlyTheGivenCorners) {
    const RoundedCornersShape shape(uikit::UIRectCorner::topLeft | uikit::UIRectCorner::topRight, 12);
    const auto rect = uikit::CGRect::make(0, 0, 390, 400);
    const auto path = shape.path(rect);
    // The shape's path must equal UIKit's rounded-rect path for the same corners and 12 by 12
    // radii, so both bottom corners stay square and the bounds match the rect.
    EXPECT_EQ(path, uikit::UIBezierPath::roundedRect(
                        rect, uikit::UIRectCorner::topLeft | uikit::UIRectCorner::topRight, {12, 12}));
    EXPECT_FALSE(uikit::containsCorners(path.corners(), uikit::UIRectCorner::bottomLeft));
    EXPECT_FALSE(uikit::containsCorners(path.corners(), uikit::UIRectCorner::bottomRight));
    EXPECT_EQ(path.cornerRadii(), (uikit::CGSize{12, 12}));
    EXPECT_EQ(path.bounds(), rect);
}
