/*
 * Tests ViewGraph appearance and hit testing. onAppear runs once per view identity, after the
 * render that first shows the view, and a state set inside onAppear causes one more render.
 * allowsHitTesting(false) keeps taps from reaching the views it contains. Toggle is an observable
 * model whose Published setters re-render the components that observe it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/swiftui/ViewGraph.hpp"

using namespace swiftui;

namespace {

class Toggle final : public ObservableObject {
public:
    Published<bool> showsDetail{*this, true};
    Published<int> page{*this, 0};
};

TEST(ViewAppearance, RunsOncePerIdentityAfterTheRenderThatShowsIt) {
    auto model = std::make_shared<Toggle>();
    std::vector<std::string> appeared;
    // The component observes model, so each set on its Published properties re-renders it.
    const auto root = View::component("Screen", [&, model](ViewContext& context) {
        context.observe(model);
        std::vector<View> children{View::text("Title").onAppear([&] { appeared.push_back("title"); })};
        if (model->showsDetail.get()) {
            children.push_back(View::text("Detail").onAppear([&] { appeared.push_back("detail"); }));
        }
        // The stack's id includes page, so changing page gives the whole subtree a new identity.
        return View::vStack(std::move(children)).id("page" + std::to_string(model->page.get())).onAppear([&] {
            appeared.push_back("page");
        });
    });
    ViewGraph graph(root);
    graph.root();
    EXPECT_EQ(appeared, (std::vector<std::string>{"page", "title", "detail"})) << "outer views first";

    model->showsDetail.set(true);  // a re-render of what already shows
    EXPECT_EQ(appeared.size(), 3u);
    model->showsDetail.set(false);
    model->showsDetail.set(true);  // the detail shows anew
    EXPECT_EQ(appeared.back(), "detail");
    EXPECT_EQ(appeared.size(), 4u);
    model->page.set(1);  // a new identity: everything below appears again
    EXPECT_EQ(appeared,
              (std::vector<std::string>{"page", "title", "detail", "detail", "page", "title", "detail"}));
}

TEST(ViewAppearance, AStateSetOnAppearanceRendersOnceMore) {
    const auto root = View::component("Focus", [](ViewContext& context) {
        const auto focus = context.focusState();
        return View::text(focus.get() ? "focused" : "not yet")
            .accessibilityFocused(focus.binding())
            .onAppear([focus] { focus.set(true); });
    });
    ViewGraph graph(root);
    EXPECT_EQ(graph.root().texts(), std::vector<std::string>{"focused"});
    EXPECT_NE(graph.outline().find("[accessibilityFocused]"), std::string::npos) << graph.outline();
}

TEST(ViewHitTesting, AViewThatTakesNoTouchesPassesNoTapToWhatItHolds) {
    int taps = 0;
    bool enabled = true;
    const auto make = [&] {
        return View::vStack(
                   {View::button("Inner", [&] { ++taps; }).accessibilityIdentifier("inner"),
                    View::text("Label").onTapGesture([&] { ++taps; }).accessibilityIdentifier("label")})
            .allowsHitTesting(enabled);
    };
    ViewGraph graph(make());
    EXPECT_TRUE(graph.tap("inner"));
    EXPECT_TRUE(graph.tap("label"));
    EXPECT_EQ(taps, 2);
    enabled = false;
    graph.setRootView(make());
    // A blocked tap returns false and runs neither closure.
    EXPECT_FALSE(graph.tap("inner"));
    EXPECT_FALSE(graph.tap("label"));
    EXPECT_EQ(taps, 2);
}

}  // namespace
