#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/swiftui/PlatformVersion.hpp"
#include "platform/swiftui/ViewGraph.hpp"

using namespace swiftui;

namespace {

// A view model with one published counter, as a screen's model would have.
class Counter final : public ObservableObject {
public:
    // Built with its owner *this, so the set and binding().set calls in the first test reach the
    // views that observed the model and re-render them.
    Published<int> count{*this, 0};
};

// A preference key whose reduce keeps the largest value. The default of -1 is below every value
// the tests set, so reading -1 shows the key was never set.
struct LargestKey {
    using Value = double;
    static Value defaultValue() { return -1; }
    // Max does not depend on order, so leaves 3, 7 and 5 give 7 whatever order they are folded in.
    static void reduce(Value& current, Value next) { current = std::max(current, next); }
};

struct ThemeNameKey {  // a key of the kind SDK code adds, with a process-wide default
    using Value = std::string;
    // Has no reduce; the tests only write and read this key through the environment.
    static Value defaultValue() { return "default theme"; }
};

// Puts its subviews in one row, each offered `cell` points wide, `gap` apart.
class FixedCellRow final : public Layout {
public:
    FixedCellRow(CGFloat cell, CGFloat gap) : cell_(cell), gap_(gap) {}
    std::string name() const override { return "FixedCellRow"; }
    // Ignores the proposal. The width is count × cell plus one gap between each pair. The height
    // is the tallest subview when it is offered `cell` wide and no height. Two subviews at cell 40
    // and gap 10 give 2 × 40 + 1 × 10 = 90.
    CGSize sizeThatFits(const ProposedViewSize&, const LayoutSubviews& subviews) const override {
        CGFloat height = 0;
        for (const auto& subview : subviews)
            height = std::max(height, subview.sizeThatFits({cell_, {}}).height);
        const auto count = static_cast<CGFloat>(subviews.size());
        // The max with 0 keeps an empty row at width 0 rather than -gap.
        return {count * cell_ + std::max<CGFloat>(0, count - 1) * gap_, height};
    }
    // Offers each subview the same cell width that sizeThatFits measured with, so the heights it
    // placed match the heights it measured.
    void placeSubviews(const CGRect& bounds, const ProposedViewSize&,
                       const LayoutSubviews& subviews) const override {
        CGFloat x = bounds.origin.x;
        for (const auto& subview : subviews) {
            subview.place({x, bounds.origin.y}, UnitPoint::topLeading(), {cell_, {}});
            // Moves on by one cell and one gap: with cell 40 and gap 10, subviews start at x 0, 50
            // and 100 from the bounds' origin.
            x += cell_ + gap_;
        }
    }

private:
    CGFloat cell_;
    CGFloat gap_;
};

// Compares within an absolute 1e-9, so sums like 3 × 20.4 match despite rounding; on failure it
// prints both sizes.
testing::AssertionResult near(CGSize actual, CGSize expected) {
    if (std::abs(actual.width - expected.width) < 1e-9 && std::abs(actual.height - expected.height) < 1e-9) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << actual.width << "x" << actual.height << " is not " << expected.width << "x" << expected.height;
}

// Checks the origin first and reports only that, then leaves the size to the size overload.
testing::AssertionResult near(CGRect actual, CGRect expected) {
    if (std::abs(actual.origin.x - expected.origin.x) > 1e-9 ||
        std::abs(actual.origin.y - expected.origin.y) > 1e-9) {
        return testing::AssertionFailure() << "origin " << actual.origin.x << "," << actual.origin.y
                                           << " is not " << expected.origin.x << "," << expected.origin.y;
    }
    return near(actual.size, expected.size);
}

// On a miss it records a non-fatal failure with the whole outline and returns a shared empty Node.
// The caller's later checks then fail on that node instead of dereferencing null.
const Node& found(const Node& root, std::string_view identifier) {
    const auto* node = root.find(identifier);
    if (node == nullptr) {
        ADD_FAILURE() << "no node #" << identifier << " in\n" << outline(root);
        static const Node empty;
        return empty;
    }
    return *node;
}

}  // namespace

TEST(SwiftUIState, APublishedChangeReRendersTheViewsThatObserveIt) {
    auto model = std::make_shared<Counter>();
    ViewGraph graph(View::component("CounterView", [model](ViewContext& context) {
        context.observe(model);
        return View::text("count " + std::to_string(model->count.get())).accessibilityIdentifier("count");
    }));
    EXPECT_EQ(found(graph.root(), "count").text(), "count 0");
    // Taken after the first render, so the next check counts only the renders that the set causes.
    const auto renders = graph.renderCount();

    // A set alone must re-render at once, adding exactly one render.
    model->count.set(3);

    EXPECT_EQ(graph.renderCount(), renders + 1) << "the change renders at once";
    EXPECT_EQ(found(graph.root(), "count").text(), "count 3");
    // Writing through the binding changes the same published value and re-renders as well.
    model->count.binding().set(4);
    EXPECT_EQ(found(graph.root(), "count").text(), "count 4");
}

TEST(SwiftUIState, PerViewStateSurvivesReRendersAndStartsOverWhenTheIdChanges) {
    auto model = std::make_shared<Counter>();
    // A tapped counter kept as per-view state inside a view whose explicit id follows the model.
    const auto tally = View::component("Tally", [](ViewContext& context) {
        // Per-view state that starts at 0; the button action captures the handle, and the checks
        // below show its writes last across renders.
        auto taps = context.state<int>(0);
        return View::button([taps] { taps.set(taps.get() + 1); }, View::text(std::to_string(taps.get())))
            .accessibilityIdentifier("tally");
    });
    ViewGraph graph(View::component("Screen", [model, tally](ViewContext& context) {
        context.observe(model);
        // The id is "question-" plus count / 10. Counts 0 and 5 both give question-0, while 10
        // gives question-1; the two later checks rely on this.
        return View::vStack({tally.id("question-" + std::to_string(model->count.get() / 10)),
                             View::text(std::to_string(model->count.get()))});
    }));

    ASSERT_TRUE(graph.tap("tally"));
    // The first tap stored 1, so this second tap reads 1 and stores 2.
    ASSERT_TRUE(graph.tap("tally"));
    EXPECT_EQ(found(graph.root(), "tally").texts(), std::vector<std::string>{"2"});

    model->count.set(5);  // same id: the state stays
    EXPECT_EQ(found(graph.root(), "tally").texts(), std::vector<std::string>{"2"});

    model->count.set(10);  // another id: a new view, fresh state
    EXPECT_EQ(found(graph.root(), "tally").texts(), std::vector<std::string>{"0"});
}

TEST(SwiftUIPreferences, ValuesReduceUpTheTreeAndAnUnsetKeyReadsItsDefault) {
    std::vector<double> reported;
    // A clear colour that carries only the preference, so each leaf adds a value and nothing else.
    const auto leaf = [](double value) { return View::color(Color::clear()).preference<LargestKey>(value); };
    ViewGraph graph(
        View::vStack({leaf(3), View::hStack({leaf(7), leaf(5)}), View::text("no value")})
            .onPreferenceChange<LargestKey>([&](const double& value) { reported.push_back(value); })
            .accessibilityIdentifier("stack"));

    const auto& stack = found(graph.root(), "stack");
    // Leaves 3, 7 and 5 (the last two inside an hStack) reduce to 7 at the stack.
    EXPECT_EQ(stack.preferences.get<LargestKey>(), 7);
    EXPECT_EQ(reported, std::vector<double>{7}) << "called once the first value differs from the default";

    // Found by kind because this text carries no identifier.
    const auto* text = stack.findFirst(NodeKind::text);
    ASSERT_NE(text, nullptr);
    // contains tells an unset key apart from one set to its default, while get falls back to
    // defaultValue.
    EXPECT_FALSE(text->preferences.contains<LargestKey>());
    EXPECT_EQ(text->preferences.get<LargestKey>(), -1) << "an unset key reads its default";

    // Setting the same root again re-renders, and the callback must stay quiet because 7 has not
    // changed.
    graph.setRootView(graph.rootView());  // re-render with equal values: no call
    EXPECT_EQ(reported.size(), 1U);
}

TEST(SwiftUIPreferences, AnOuterPreferenceReplacesWhatItsDescendantsSet) {
    ViewGraph graph(View::vStack({View::color(Color::clear()).preference<LargestKey>(9)})
                        .preference<LargestKey>(2)
                        .accessibilityIdentifier("outer"));
    // The outer 2 wins over the inner 9 even though reduce keeps the largest, so a view's own
    // preference replaces its subtree's value rather than reducing with it.
    EXPECT_EQ(found(graph.root(), "outer").preferences.get<LargestKey>(), 2);
}

TEST(SwiftUILayout, ACustomLayoutPlacesItsSubviewsAtTheSizesItComputes) {
    // Offered 300 × 300, which FixedCellRow ignores.
    ViewGraph graph(View::layout(std::make_shared<FixedCellRow>(40, 10),
                                 {View::text("ab").accessibilityIdentifier("a"),           // 2 chars
                                  View::text("abcdefghij").accessibilityIdentifier("b")})  // wraps in 40
                        .accessibilityIdentifier("row"),
                    {}, ProposedViewSize{300, 300});
    const auto& root = graph.root();
    // Default measurer, body font 17: a character is 8.5 wide, a line 20.4 high; 40 points hold 4.
    EXPECT_TRUE(near(found(root, "row").frame.size, CGSize{90, 3 * 20.4}));
    // "ab" is 2 × 8.5 = 17 wide and one line high, placed in the first cell at x 0.
    EXPECT_TRUE(near(found(root, "a").frame, CGRect{{0, 0}, {17, 20.4}}));
    // The second cell starts at 40 + 10 = 50, and the wrapped text's widest line is 4 × 8.5 = 34.
    EXPECT_TRUE(near(found(root, "b").frame, CGRect{{50, 0}, {34, 3 * 20.4}}));
}

TEST(SwiftUILayout, ViewThatFitsShowsTheFirstChildThatFitsTheOfferedSize) {
    // A factory, so each row builds a fresh view for its own graph.
    const auto candidates = [] {
        return View::viewThatFits(
            {View::text("a wide row of text").accessibilityIdentifier("wide"),  // 18 chars
             View::text("narrow").accessibilityIdentifier("narrow"),            // 6 chars
             View::text("x").accessibilityIdentifier("last")},
            Axes::horizontal);
    };
    struct Row {
        CGFloat width;
        const char* shown;
    };
    // A character of the body font is 8.5 points wide: 153 and 51 points.
    for (const auto& row :
         {Row{200, "wide"}, Row{153, "wide"}, Row{152, "narrow"}, Row{51, "narrow"}, Row{20, "last"}}) {
        // A height of 100 is ample, so only the width decides, in line with Axes::horizontal.
        ViewGraph graph(candidates(), {}, ProposedViewSize{row.width, 100});
        const auto& root = graph.root();
        // At 153 the wide text (18 × 8.5) still fits, but at 152 it does not. Then narrow (6 × 8.5
        // = 51) is chosen, and at 20 only "x" at 8.5 is left.
        EXPECT_NE(root.find(row.shown), nullptr) << row.width << "\n" << outline(root);
        // texts() gathers every text in the tree, so a count of 1 means the other candidates were
        // not rendered.
        EXPECT_EQ(root.texts().size(), 1U) << "only the chosen child is rendered";
    }
}

TEST(SwiftUILayout, StacksPaddingAndFramesSizeTheirContent) {
    // Offers 200 wide and no height, so the card takes its ideal height. The spacing of 4 goes
    // between the three children, and the padding is horizontal only.
    ViewGraph graph(
        View::vStack({View::text("abcd").accessibilityIdentifier("t"), View::spacer(),
                      View::color(Color::black()).frame(std::nullopt, 10).accessibilityIdentifier("bar")},
                     4)
            .padding(Edges::horizontal, 12)
            .frame(View::FrameOptions{.minHeight = 48})
            .accessibilityIdentifier("card"),
        {}, ProposedViewSize{200, std::nullopt});
    const auto& root = graph.root();
    const auto& card = found(root, "card");
    // Ideal height: text 20.4 + spacer 8 + bar 10 + 2 × 4 spacing = 46.4, raised to the minimum 48.
    EXPECT_TRUE(near(card.frame.size, CGSize{200, 48}));
    // The bar gets 200 - 2 × 12 = 176. Its frame fixes only the height, so it takes the whole
    // width offered.
    EXPECT_TRUE(near(found(root, "bar").frame.size, CGSize{176, 10})) << "offered the width less the padding";
    // "abcd" keeps its natural 4 × 8.5 = 34 and does not stretch to the stack's width.
    EXPECT_TRUE(near(found(root, "t").frame.size, CGSize{34, 20.4}));
}

TEST(SwiftUIText, TheDefaultMeasurerWrapsAtTheProposedWidthAndAMeasurerCanBeInjected) {
    struct Row {
        const char* text;
        std::optional<CGFloat> width;
        std::optional<int> lineLimit;
        CGSize expected;
    };
    // Point size 10: a character 5 wide, a line 12 high.
    for (const auto& row :
         {Row{"", {}, {}, {0, 0}}, Row{"abcd", {}, {}, {20, 12}}, Row{"abcd", 10, {}, {10, 24}},
          Row{"abcde", 12, 1, {10, 12}}, Row{"ab\nabcdef", {}, {}, {30, 24}}, Row{"héé", {}, {}, {15, 12}}}) {
        // Ten points hold 2 characters, so "abcd" takes 2 lines (24 high). "abcde" at 12 would
        // take 3 lines but is cut to 1. A newline starts a new line, and the widest line sets the
        // width. "héé" is 3 characters and so 15 wide, not its UTF-8 byte count.
        EXPECT_TRUE(near(defaultTextMeasure(row.text, 10, row.width, row.lineLimit), row.expected))
            << row.text;
    }

    EnvironmentValues environment;
    // This measurer returns the point size as the width, so each frame's width shows the size the
    // text was measured at.
    environment.set<TextMeasurerKey>(
        [](std::string_view, CGFloat size, std::optional<CGFloat>, std::optional<int>) {
            return CGSize{size, 1};
        });
    // Doubles fonts that follow a text style.
    environment.set<TextSizeScaleKey>(2);
    ViewGraph graph(
        View::vStack({View::text("styled").font(Font::caption()).accessibilityIdentifier("scaled"),
                      View::text("fixed").font(Font::system(12)).accessibilityIdentifier("fixed")}),
        environment);
    EXPECT_EQ(found(graph.root(), "scaled").frame.size.width, 24) << "a text-style font grows with the scale";
    EXPECT_EQ(found(graph.root(), "fixed").frame.size.width, 12) << "a fixed size does not";
}

TEST(SwiftUIEnvironment, KeysReadTheirDefaultUntilAViewAboveWritesThem) {
    const auto reader = View::component("Reader", [](ViewContext& context) {
        // Appends ", disabled" only when IsEnabledKey reads false, so each reader's text shows
        // both keys where it sits in the tree.
        return View::text(context.get<ThemeNameKey>() + (context.get<IsEnabledKey>() ? "" : ", disabled"));
    });
    ViewGraph graph(
        View::vStack({reader.accessibilityIdentifier("plain"),
                      reader.environment<ThemeNameKey>("dark theme").accessibilityIdentifier("themed"),
                      View::vStack({reader.disabled(false)}).disabled(true).accessibilityIdentifier("off")}));
    const auto& root = graph.root();
    EXPECT_EQ(found(root, "plain").texts(), std::vector<std::string>{"default theme"});
    EXPECT_EQ(found(root, "themed").texts(), std::vector<std::string>{"dark theme"});
    EXPECT_EQ(found(root, "off").texts(), std::vector<std::string>{"default theme, disabled"})
        << "an inner disabled(false) cannot re-enable";
    // A fresh set of values reads this key's default, an empty optional.
    EXPECT_FALSE(EnvironmentValues().get<VerticalSizeClassKey>().has_value());
}

TEST(SwiftUIEnvironment, ALongRunOfWritesReadsTheNearestWriteOfEachKeyAndLeavesCopiesAsTheyWere) {
    // Past a few writes the stores are folded into one: every key once, the last write winning.
    EnvironmentValues values;
    values.set<ThemeNameKey>("first");
    values.set<IsEnabledKey>(false);
    std::vector<EnvironmentValues> copies;
    // Each iteration copies the values before it writes. So copies[i - 1] holds line limit i - 1
    // and the theme from the last multiple of 3 below i.
    for (int i = 1; i <= 20; ++i) {
        copies.push_back(values);
        values.set<LineLimitKey>(i);
        if (i % 3 == 0) values.set<ThemeNameKey>("theme " + std::to_string(i));
    }
    EXPECT_EQ(values.get<LineLimitKey>(), 20);
    // The last write with i % 3 == 0 is at 18.
    EXPECT_EQ(values.get<ThemeNameKey>(), "theme 18");
    EXPECT_FALSE(values.get<IsEnabledKey>()) << "a key written once, before every fold, is kept";
    EXPECT_EQ(values.get<TextSizeScaleKey>(), 1.0) << "a key never written reads its default";
    for (int i = 1; i <= 20; ++i) {
        const auto& copy = copies[static_cast<std::size_t>(i - 1)];
        // The first copy was taken before any line-limit write, so it reads the default, an empty
        // optional.
        EXPECT_EQ(copy.get<LineLimitKey>(), i == 1 ? std::nullopt : std::optional<int>(i - 1)) << i;
        // For i = 7, the copy was taken after the write at 6 and before the one at 7: (7 - 1) / 3
        // × 3 = 6. For i up to 3 no theme write has happened yet.
        EXPECT_EQ(copy.get<ThemeNameKey>(), i <= 3 ? "first" : "theme " + std::to_string((i - 1) / 3 * 3))
            << i;
    }
}

TEST(SwiftUIDrivers, TapsRunEnabledButtonsAndTheNearestTapGesture) {
    std::vector<std::string> ran;
    ViewGraph graph(
        View::vStack({View::button("Send", [&] { ran.emplace_back("send"); }).accessibilityIdentifier("send"),
                      View::button("Off", [&] { ran.emplace_back("off"); })
                          .disabled(true)
                          .accessibilityIdentifier("off"),
                      View::text("label").accessibilityIdentifier("label")})
            .onTapGesture([&] { ran.emplace_back("background"); }));

    // A button tap runs only the button's action: "send" is logged without the background gesture.
    EXPECT_TRUE(graph.tap("send"));
    // A disabled button neither runs nor passes the tap on to the gesture, and tap returns false.
    EXPECT_FALSE(graph.tap("off"));
    // The text has no action of its own, so its tap goes to the nearest tap gesture above it.
    EXPECT_TRUE(graph.tap("label"));
    // An unknown identifier returns false and runs nothing.
    EXPECT_FALSE(graph.tap("missing"));
    EXPECT_EQ(ran, (std::vector<std::string>{"send", "background"}));
}

TEST(SwiftUIDrivers, AScrollViewProxyRecordsItsRequests) {
    ViewGraph graph(View::component("Scroller", [](ViewContext& context) {
        // The button action captures the proxy, and each scrollTo appears in the graph's
        // scrollRequests().
        const auto proxy = context.scrollViewProxy();
        return View::scrollView(View::button("Jump", [proxy] {
                                    proxy.scrollTo("answer", UnitPoint::bottom());
                                }).accessibilityIdentifier("jump"));
    }));
    ASSERT_TRUE(graph.tap("jump"));
    EXPECT_EQ(graph.scrollRequests(), (std::vector<ScrollRequest>{{"answer", UnitPoint::bottom()}}));
}

TEST(SwiftUIOutline, ShowsOneNodeALineWithKindsIdentifiersAndTexts) {
    ViewGraph graph(
        View::vStack({View::text("Title")
                          .accessibilityAddTraits(AccessibilityTraits::isHeader)
                          .accessibilityIdentifier("title"),
                      View::button("Send", [] {}).disabled(true).accessibilityIdentifier("send").id("s1")})
            .background(Color::white()));
    // Each level of depth adds two spaces of indent. The identifier follows #, an explicit id
    // follows id=, traits and states go in brackets, and the background gets its own line under
    // the stack.
    EXPECT_EQ(graph.outline(),
              "VStack\n"
              "  Text \"Title\" #title [header]\n"
              "  Button #send id=s1 [disabled]\n"
              "    Text \"Send\"\n"
              "  background: Color\n");
}

TEST(SwiftUIPlatformVersion, IsTheNewestBranchUntilATestSetsAnother) {
    // With no override, the version is the newest branch, at least 16.4.
    EXPECT_TRUE(PlatformVersion::isAtLeast(16, 4));
    {
        // Overrides the version until the end of this block.
        ScopedPlatformVersion version({16, 0});
        EXPECT_TRUE(PlatformVersion::isAtLeast(16));
        EXPECT_FALSE(PlatformVersion::isAtLeast(16, 4));
        EXPECT_TRUE(PlatformVersion::isAtLeast(15));
    }
    // Leaving the block restores the default, so later tests see it.
    EXPECT_EQ(PlatformVersion::current(), PlatformVersion::defaultVersion());
}
