// A render after a change works out only the views the change reaches (found by identity and by
// comparing inputs) and shares every other node with the tree before.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/swiftui/ViewGraph.hpp"

using namespace swiftui;

namespace {

// How often each named body was evaluated.
using Evaluations = std::shared_ptr<std::map<std::string, int>>;

// A component named `name` that counts its evaluations and shows `text`; the component is identified
// as `name`, its text as "name.text".
View countedText(const Evaluations& evaluations, const std::string& name, const std::string& text) {
    return View::component(name, [evaluations, name, text](ViewContext&) {
                ++(*evaluations)[name];
                return View::text(text).accessibilityIdentifier(name + ".text");
            })
        .accessibilityIdentifier(name);
}

// A component with a counter in its state, a button that adds one, and an inner component made anew
// by each evaluation of its body.
View countingPanel(const Evaluations& evaluations) {
    return View::component("panel", [evaluations](ViewContext& context) {
               ++(*evaluations)["panel"];
               const auto count = context.state<int>(0);
               return View::vStack({View::button("add", [count] { count.set(count.get() + 1); })
                                        .accessibilityIdentifier("add"),
                                    countedText(evaluations, "inner", std::string(count.get() + 1, '*'))});
           })
        .accessibilityIdentifier("panel");
}

class Model final : public ObservableObject {
public:
    Published<int> value{*this, 0};
};

View observing(const Evaluations& evaluations, const std::string& name, const std::shared_ptr<Model>& model) {
    return View::component(name, [evaluations, name, model](ViewContext& context) {
        ++(*evaluations)[name];
        context.observe(model);
        return View::text(std::to_string(model->value.get())).accessibilityIdentifier(name);
    });
}

struct AccentKey {
    using Value = std::string;
    static Value defaultValue() { return "plain"; }
};

struct TallestKey {
    using Value = double;
    static Value defaultValue() { return 0; }
    static void reduce(Value& current, Value next) { current = std::max(current, next); }
};

const Node& named(const Node& root, std::string_view identifier) {
    const auto* found = root.find(identifier);
    EXPECT_NE(found, nullptr) << identifier << " in\n" << outline(root);
    static const Node none;
    return found != nullptr ? *found : none;
}

}  // namespace

TEST(IncrementalRender, AStateChangeEvaluatesItsViewAndWhatItShowsAndSharesTheRest) {
    auto evaluations = std::make_shared<std::map<std::string, int>>();
    ViewGraph graph(View::vStack({countedText(evaluations, "above", "A"), countingPanel(evaluations),
                                  countedText(evaluations, "below", "C")}),
                    {}, ProposedViewSize{300, {}});
    const auto before = graph.tree();
    ASSERT_EQ(*evaluations, (std::map<std::string, int>{{"above", 1}, {"panel", 1}, {"inner", 1}, {"below", 1}}));

    ASSERT_TRUE(graph.tap("add"));
    const auto after = graph.tree();
    EXPECT_EQ(*evaluations, (std::map<std::string, int>{{"above", 1}, {"panel", 2}, {"inner", 2}, {"below", 1}}))
        << "only the panel, whose state changed, and what its body shows";
    EXPECT_EQ(named(*after, "inner.text").text(), "**");
    EXPECT_EQ(named(*before, "inner.text").text(), "*") << "the tree before stays as it was";
    EXPECT_EQ(&named(*after, "above"), &named(*before, "above")) << "an unchanged view keeps its node";
    EXPECT_EQ(&named(*after, "below"), &named(*before, "below")) << "and so does one in the same place";
    EXPECT_NE(&named(*after, "panel"), &named(*before, "panel"));
    EXPECT_EQ(graph.renderCount(), 2U);

    graph.setProposal(ProposedViewSize{4, {}});  // a narrow offer: laid out again, no body evaluated
    EXPECT_DOUBLE_EQ(named(graph.root(), "inner").frame.size.height, 2 * 20.4) << "one character a line";
    EXPECT_DOUBLE_EQ(named(graph.root(), "below").frame.origin.y,
                     named(graph.root(), "inner").frame.size.height + named(graph.root(), "add").frame.size.height +
                         named(graph.root(), "above").frame.size.height + 3 * 8)
        << graph.outline(true);
    EXPECT_EQ((*evaluations)["panel"], 2);
    EXPECT_EQ((*evaluations)["above"], 1);
}

TEST(IncrementalRender, AModelChangeEvaluatesTheViewsThatObserveIt) {
    auto evaluations = std::make_shared<std::map<std::string, int>>();
    auto first = std::make_shared<Model>();
    auto second = std::make_shared<Model>();
    ViewGraph graph(View::hStack({observing(evaluations, "one", first), observing(evaluations, "two", second),
                                  observing(evaluations, "both", first)}));
    graph.root();
    second->value.set(5);
    EXPECT_EQ(named(graph.root(), "two").text(), "5");
    EXPECT_EQ(*evaluations, (std::map<std::string, int>{{"one", 1}, {"two", 2}, {"both", 1}}));
    first->value.set(7);
    EXPECT_EQ(named(graph.root(), "one").text(), "7");
    EXPECT_EQ(named(graph.root(), "both").text(), "7");
    EXPECT_EQ(*evaluations, (std::map<std::string, int>{{"one", 2}, {"two", 2}, {"both", 2}}));
}

TEST(IncrementalRender, ANewIdentityStartsOverWhileTheSameIdentityKeepsItsState) {
    auto evaluations = std::make_shared<std::map<std::string, int>>();
    auto model = std::make_shared<Model>();
    // The panel's identity follows the model's value; its counter lives under that identity.
    ViewGraph graph(View::component("screen", [evaluations, model](ViewContext& context) {
        context.observe(model);
        return View::vStack({View::text("v" + std::to_string(model->value.get())),
                             countingPanel(evaluations).id("panel" + std::to_string(model->value.get() / 10))});
    }));
    graph.root();
    ASSERT_TRUE(graph.tap("add"));
    ASSERT_TRUE(graph.tap("add"));
    EXPECT_EQ(named(graph.root(), "inner.text").text(), "***");
    model->value.set(1);  // same identity ("panel0"): evaluated again, state kept
    EXPECT_EQ(named(graph.root(), "inner.text").text(), "***");
    model->value.set(10);  // "panel1": a new view, its counter from the start
    EXPECT_EQ(named(graph.root(), "inner.text").text(), "*");
    model->value.set(0);  // back to "panel0": that state went when it stopped showing
    EXPECT_EQ(named(graph.root(), "inner.text").text(), "*");
}

TEST(IncrementalRender, EnvironmentChangesReachEveryViewBelowThatReadsThem) {
    auto reads = std::make_shared<int>(0);
    const auto reader = View::component("reader", [reads](ViewContext& context) {
        ++*reads;
        return View::text(context.get<AccentKey>()).accessibilityIdentifier("reader");
    });
    // The same reader view, below a component that writes the key from its own state.
    const auto shared = View::vStack({View::text("title"), reader});
    ViewGraph graph(View::component("writer", [shared](ViewContext& context) {
        const auto accent = context.state<std::string>("warm");
        return View::vStack({View::button("cool", [accent] { accent.set("cool"); }).accessibilityIdentifier("cool"),
                             shared.environment<AccentKey>(accent.get())});
    }));
    EXPECT_EQ(named(graph.root(), "reader").text(), "warm");
    ASSERT_TRUE(graph.tap("cool"));
    EXPECT_EQ(named(graph.root(), "reader").text(), "cool") << "the same view, another environment";
    graph.setEnvironmentValue<TextSizeScaleKey>(2);  // the graph's own environment
    EXPECT_EQ(named(graph.root(), "reader").text(), "cool");
    EXPECT_EQ(*reads, 3);
    graph.setProposal(ProposedViewSize{200, 100});
    graph.root();
    EXPECT_EQ(*reads, 3) << "a new size evaluates no body";
}

TEST(IncrementalRender, PreferencesAndSizesOfAChangedViewReachItsAncestors) {
    std::vector<double> seen;
    auto evaluations = std::make_shared<std::map<std::string, int>>();
    const auto grower = View::component("grower", [](ViewContext& context) {
        const auto lines = context.state<int>(1);
        std::string text = "x";
        for (int i = 1; i < lines.get(); ++i) text += "\nx";
        return View::vStack({View::button("grow", [lines] { lines.set(lines.get() + 1); })
                                 .accessibilityIdentifier("grow"),
                             View::text(text).accessibilityIdentifier("lines")})
            .preference<TallestKey>(lines.get());
    });
    ViewGraph graph(View::vStack({grower, countedText(evaluations, "after", "z")})
                        .accessibilityIdentifier("column")
                        .onPreferenceChange<TallestKey>([&seen](const double& value) { seen.push_back(value); }));
    const auto height = named(graph.root(), "column").frame.size.height;
    ASSERT_TRUE(graph.tap("grow"));
    ASSERT_TRUE(graph.tap("grow"));
    EXPECT_EQ(seen, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(named(graph.root(), "column").preferences.get<TallestKey>(), 3);
    EXPECT_DOUBLE_EQ(named(graph.root(), "column").frame.size.height, height + 2 * 20.4);
    EXPECT_DOUBLE_EQ(named(graph.root(), "after").frame.origin.y,
                     named(graph.root(), "lines").frame.size.height + 8 + 20.4 + 8)
        << "the view below moved down; " << graph.outline(true);
    EXPECT_EQ((*evaluations)["after"], 1) << "moved, not evaluated again";
}

namespace {

// A cell made with declared inputs: its body reads nothing else (the counter is shared, compared by
// identity). It shows its mark and an inner component of its own, and keeps a tap count in its state.
struct Cell {
    Evaluations evaluations;
    int index = 0;
    bool chosen = false;
    friend bool operator==(const Cell&, const Cell&) = default;
};

View cellBody(const Cell& cell, ViewContext& context) {
    const auto name = "cell" + std::to_string(cell.index);
    ++(*cell.evaluations)[name];
    const auto taps = context.state<int>(0);
    return View::vStack({View::button(std::string(cell.chosen ? "[x]" : "[ ]") + std::to_string(taps.get()),
                                      [taps] { taps.set(taps.get() + 1); })
                             .accessibilityIdentifier(name),
                         countedText(cell.evaluations, name + ".inner", "inner")});
}

// Cells 0 to 2 with declared inputs; the chosen one is marked, and the column narrows as the choice
// moves down, so every cell is offered another width. The last cell holds a tap gesture, which is no
// data to compare.
View chooser(const Evaluations& evaluations) {
    return View::component("chooser", [evaluations](ViewContext& context) {
        const auto chosen = context.state<int>(0);
        std::vector<View> cells;
        for (int i = 0; i < 3; ++i) {
            auto cell = View::component("Cell", Cell{evaluations, i, chosen.get() == i}, &cellBody)
                            .id(std::to_string(i));
            if (i == 2) cell = cell.onTapGesture([] {});
            cells.push_back(cell);
        }
        cells.push_back(
            View::button("next", [chosen] { chosen.set(chosen.get() + 1); }).accessibilityIdentifier("next"));
        return View::vStack(std::move(cells)).frame(CGFloat(300 - 100 * chosen.get()), std::nullopt);
    });
}

}  // namespace

TEST(IncrementalRender, AComponentWhoseDeclaredInputsAreEqualIsKeptBelowABodyEvaluatedAgain) {
    auto evaluations = std::make_shared<std::map<std::string, int>>();
    ViewGraph graph(chooser(evaluations));
    graph.root();
    ASSERT_TRUE(graph.tap("cell0"));  // the cell's own state: it alone renders again
    EXPECT_EQ(named(graph.root(), "cell0").texts(), std::vector<std::string>{"[x]1"});
    EXPECT_EQ((*evaluations)["cell0"], 2);
    EXPECT_EQ((*evaluations)["cell0.inner"], 2) << "a plain component below a body evaluated again";

    ASSERT_TRUE(graph.tap("next"));  // the choice moves from cell 0 to cell 1; the column narrows
    EXPECT_EQ(named(graph.root(), "cell0").texts(), std::vector<std::string>{"[ ]1"}) << "its state kept";
    EXPECT_EQ(named(graph.root(), "cell1").texts(), std::vector<std::string>{"[x]0"});
    EXPECT_EQ(*evaluations, (std::map<std::string, int>{{"cell0", 3},
                                                        {"cell0.inner", 3},
                                                        {"cell1", 2},
                                                        {"cell1.inner", 2},
                                                        {"cell2", 2},
                                                        {"cell2.inner", 2}}))
        << "cells whose inputs changed, and the one whose modifiers cannot be compared";

    const auto before = graph.tree();
    ASSERT_TRUE(graph.tap("next"));  // from cell 1 to cell 2: cell 0's inputs stay as they were
    EXPECT_EQ((*evaluations)["cell0"], 3) << "kept, though offered another width";
    EXPECT_EQ((*evaluations)["cell0.inner"], 3) << "and what its body made, compared by identity";
    EXPECT_EQ((*evaluations)["cell1"], 3);
    EXPECT_NE(&named(graph.root(), "cell0"), &named(*before, "cell0")) << "laid out again for the new width";

    ASSERT_TRUE(graph.tap("cell1"));  // a sibling's own state: the column is worked out again, not made
    EXPECT_EQ((*evaluations)["cell0"], 3) << "still kept: it was made by the body before last";
    EXPECT_EQ((*evaluations)["cell1"], 4);

    ASSERT_TRUE(graph.tap("cell0"));  // a kept cell still follows its own state
    EXPECT_EQ(named(graph.root(), "cell0").texts(), std::vector<std::string>{"[ ]2"});
}

namespace {

struct ActionKey {
    using Value = std::function<void()>;
    static Value defaultValue() { return {}; }
};

}  // namespace

TEST(IncrementalRender, AnEnvironmentWrittenAnewWithEqualValuesKeepsWhatIsBelow) {
    struct Case {
        const char* name;
        // What the writer's body writes over the cell's column at its `bumps`th evaluation.
        std::function<View(const View&, int bumps)> write;
        bool kept;
    };
    const Case cases[] = {
        {"an equal value", [](const View& view, int) { return view.environment<AccentKey>("warm"); }, true},
        {"another value",
         [](const View& view, int bumps) {
             return view.environment<AccentKey>(bumps == 0 ? "warm" : "cool");
         },
         false},
        {"a value that cannot be compared",
         [](const View& view, int) { return view.environment<ActionKey>([] {}); }, false},
    };
    for (const auto& each : cases) {
        auto evaluations = std::make_shared<std::map<std::string, int>>();
        ViewGraph graph(View::component("writer", [&each, evaluations](ViewContext& context) {
            const auto bumps = context.state<int>(0);
            const auto cell = View::component("Cell", Cell{evaluations, 0, false}, &cellBody).id("0");
            return View::vStack({View::button("bump", [bumps] { bumps.set(bumps.get() + 1); })
                                     .accessibilityIdentifier("bump"),
                                 each.write(View::vStack({cell}), bumps.get())});
        }));
        const auto before = graph.tree();
        ASSERT_TRUE(graph.tap("bump")) << each.name;
        EXPECT_EQ((*evaluations)["cell0"], each.kept ? 1 : 2) << each.name;
        EXPECT_EQ(&named(graph.root(), "cell0") == &named(*before, "cell0"), each.kept) << each.name;
    }
}
