/*
 * Checks how a ViewGraph drives representable views, appearance tasks and two modifiers. A
 * representable's companion factory runs before its make callback, the update callback runs after
 * make and on each later render, and dismantle runs when the view leaves the tree or the graph is
 * destroyed. A task attached with task() runs on a later main loop turn, once for each appearance,
 * and not at all if its view is gone before that turn. Each test hides or shows a view by flipping
 * a shared flag and then calling setRootView(rootView()) so that the body is evaluated again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UIView.hpp"

using namespace swiftui;

namespace {

// Counts the make calls that reached this companion; the update events print this count, so
// "update 1" shows the companion existed before make and is the same one at each update.
struct Companion {
    int made = 0;
};

// A representable whose companion, making and dismantling are recorded in `events`.
View recordedRepresentable(std::shared_ptr<std::vector<std::string>> events) {
    return View::representable(
        "Recorded",
        [events]() -> std::shared_ptr<void> {
            events->push_back("coordinator");
            return std::make_shared<Companion>();
        },
        [events](ViewContext& context) -> std::shared_ptr<uikit::UIView> {
            // The companion is already there at make, which is why "coordinator" comes before
            // "make" in the events.
            ++context.coordinator<Companion>()->made;
            events->push_back("make");
            return std::make_shared<uikit::UIView>();
        },
        [events](uikit::UIView&, ViewContext& context) {
            events->push_back("update " + std::to_string(context.coordinator<Companion>()->made));
        },
        [events](uikit::UIView&, const std::shared_ptr<void>& companion) {
            events->push_back(companion ? "dismantle" : "dismantle without companion");
        });
}

}  // namespace

TEST(Representable, MakesItsCompanionFirstKeepsItAndDismantlesWhenItLeavesTheTree) {
    auto events = std::make_shared<std::vector<std::string>>();
    auto shown = std::make_shared<bool>(true);
    {
        ViewGraph graph(View::component("Screen", [events, shown](ViewContext&) {
            return *shown ? recordedRepresentable(events) : View::text("gone");
        }));
        graph.root();
        // This render gives the second "update 1"; the first follows make, and no second "make"
        // appears.
        graph.setEnvironmentValue<ColorSchemeKey>(ColorScheme::dark);  // re-render: updated, not made again
        const auto* node = graph.root().findFirst(NodeKind::representable);
        ASSERT_NE(node, nullptr);
        EXPECT_NE(node->get<RepresentableProps>()->coordinator, nullptr);
        *shown = false;
        // The flag is read only inside the body, so setting the same root view again is what makes
        // the body see it.
        graph.setRootView(graph.rootView());
        graph.root();
        EXPECT_EQ(*events,
                  (std::vector<std::string>{"coordinator", "make", "update 1", "update 1", "dismantle"}));
        *shown = true;
        graph.setRootView(graph.rootView());
        graph.root();
    }
    // Made again after leaving, and dismantled with the graph.
    EXPECT_EQ(events->size(), 9u);
    EXPECT_EQ(events->back(), "dismantle");
}

TEST(ViewTask, RunsOnALaterTurnEachTimeItsViewAppears) {
    auto runs = std::make_shared<int>(0);
    auto shown = std::make_shared<bool>(true);
    ViewGraph graph(View::component("Screen", [runs, shown](ViewContext&) {
        return *shown ? View::text("hello").task([runs] { ++*runs; }) : View::text("bye");
    }));
    auto& loop = concurrency::MainLoop::shared();
    graph.root();
    EXPECT_EQ(*runs, 0);
    // root() only queues the task; runUntil pumps the main loop until the first run, for up to
    // five seconds.
    ASSERT_TRUE(loop.runUntil([&] { return *runs == 1; }, std::chrono::seconds(5)));
    graph.setEnvironmentValue<ColorSchemeKey>(ColorScheme::dark);
    graph.root();
    // Drains any queued work, so a run wrongly queued by the re-render would show in the count.
    loop.runPending();
    EXPECT_EQ(*runs, 1) << "a re-render is not an appearance";
    *shown = false;
    graph.setRootView(graph.rootView());
    graph.root();
    *shown = true;
    graph.setRootView(graph.rootView());
    graph.root();
    // Leaving and coming back counts as a new appearance, giving the second run.
    ASSERT_TRUE(loop.runUntil([&] { return *runs == 2; }, std::chrono::seconds(5)));

    // A view that is gone before its turn comes does not run.
    *shown = false;
    graph.setRootView(graph.rootView());
    graph.root();
    *shown = true;
    graph.setRootView(graph.rootView());
    graph.root();
    *shown = false;
    graph.setRootView(graph.rootView());
    graph.root();
    // The view appeared and then left before this drain, so its queued task is dropped and the
    // count stays at 2.
    loop.runPending();
    EXPECT_EQ(*runs, 2);
}

TEST(ViewModifiers, PreferredColorSchemeReachesTheSubtreeAndImageOptionsAreKept) {
    ViewGraph graph(
        View::vStack({View::image("WarningIcon").renderingModeTemplate().resizable().scaledToFit()})
            .preferredColorScheme(ColorScheme::light));
    // Dark is set for the whole graph, but preferredColorScheme above the image overrides it with
    // light for its subtree.
    graph.setEnvironmentValue<ColorSchemeKey>(ColorScheme::dark);
    const auto* image = graph.root().findFirst(NodeKind::image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->environment.get<ColorSchemeKey>(), ColorScheme::light);
    const auto* props = image->get<ImageProps>();
    EXPECT_TRUE(props->isTemplate && props->resizable && props->scaledToFit);
    // Image options on a text leave it a text node.
    EXPECT_EQ(View::text("x").resizable().kind(), NodeKind::text);
    const auto outline = graph.outline();
    EXPECT_NE(outline.find("Image \"WarningIcon\""), std::string::npos) << outline;
}
