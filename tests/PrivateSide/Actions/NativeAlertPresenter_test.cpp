/*
 * Tests the native alert presenter and the preferred-button tint rule. preferredTintColor looks
 * only at preferred buttons, and the last one decides; its tint must be "#" followed by six
 * characters read as hexadecimal with scanner rules, or the tint is cleared. AlertRig puts the
 * real presenter, running on the main loop, into a VoCFeatureImpl built from FeatureRig's doubles,
 * starts displayNativeAlert on the global executor, and pumps the main loop until a display report
 * or the end of the task. The tests cover taps, view identifiers at onShown, refusal by a root
 * that is already presenting, cancellation while shown, and cancellation racing a tap.
 */
#include "PrivateSide/Actions/NativeAlertPresenter.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Actions/VoCFeatureImpl.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/ActionsTestSupport.hpp"
#include "support/FakeClock.hpp"
#include "support/RecordingLog.hpp"

namespace {

using namespace tvm;
using namespace actionstest;
using namespace std::chrono_literals;
using Variant = NativeAlertButtonVariant;
using Tint = std::optional<std::array<double, 3>>;

NativeAlertButton button(std::string id, Variant variant, std::optional<std::string> tint = std::nullopt,
                         std::string label = "") {
    // The label falls back to the id, so a tap by title can use the id when no label is given.
    return NativeAlertButton{id, label.empty() ? id : label, variant, std::move(tint)};
}

TEST(NativeAlertTint, TheLastPreferredButtonDecidesWithTheScannersHexRules) {
    struct Case {
        const char* name;
        std::vector<NativeAlertButton> buttons;
        Tint expected;
    };
    // The expected components are channel values over 255; "#FF0000" gives 1, 0, 0.
    const Tint red = std::array<double, 3>{1, 0, 0};
    // The digits are read as one number, then split into red, green and blue bytes: "#12ZZZZ"
    // stops at Z and reads 0x12, which lands in blue; "#0x1234" reads 0x1234, giving green 0x12
    // and blue 0x34.
    const std::vector<Case> cases{
        {"one preferred red", {button("p", Variant::preferred, "#FF0000")}, red},
        {"lower case",
         {button("p", Variant::preferred, "#00ff80")},
         std::array<double, 3>{0, 1, 128.0 / 255}},
        {"a later preferred button without tint clears it",
         {button("p", Variant::preferred, "#FF0000"), button("q", Variant::preferred)},
         std::nullopt},
        {"a later preferred button with a bad tint clears it",
         {button("p", Variant::preferred, "#FF0000"), button("q", Variant::preferred, "#F00")},
         std::nullopt},
        {"a later preferred button wins",
         {button("p", Variant::preferred, "#FF0000"), button("q", Variant::preferred, "#0000FF")},
         std::array<double, 3>{0, 0, 1}},
        {"default and cancel buttons never count",
         {button("p", Variant::preferred, "#FF0000"), button("d", Variant::defaultVariant, "#00FF00"),
          button("c", Variant::cancel, "#0000FF")},
         red},
        {"only default buttons", {button("d", Variant::defaultVariant, "#00FF00")}, std::nullopt},
        {"three digits", {button("p", Variant::preferred, "#F00")}, std::nullopt},
        {"eight digits", {button("p", Variant::preferred, "#FF0000FF")}, std::nullopt},
        {"without the hash", {button("p", Variant::preferred, "FF0000")}, std::nullopt},
        {"no hexadecimal digit", {button("p", Variant::preferred, "#GG0000")}, std::nullopt},
        {"digits up to the first other character",
         {button("p", Variant::preferred, "#12ZZZZ")},
         std::array<double, 3>{0, 0, 0x12 / 255.0}},
        {"the scanner's prefix",
         {button("p", Variant::preferred, "#0x1234")},
         std::array<double, 3>{0, 0x12 / 255.0, 0x34 / 255.0}},
        {"white space skipped before the digits",
         {button("p", Variant::preferred, "#  12AB")},
         std::array<double, 3>{0, 0x12 / 255.0, 0xAB / 255.0}},
        {"six characters, seven bytes",
         {button("p", Variant::preferred, "#12345\xC3\xA9")},
         std::array<double, 3>{0x01 / 255.0, 0x23 / 255.0, 0x45 / 255.0}},
        {"six bytes, three characters",
         {button("p", Variant::preferred, "#\xC3\xA9\xC3\xA9\xC3\xA9")},
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(preferredTintColor(c.buttons), c.expected) << c.name;
}

/// A window whose root controller shows alerts through the real presenter, as the feature would.
struct AlertRig {
    // The root is installed in a window that is made key and visible before any alert is shown.
    AlertRig() {
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }

    /// Starts the feature's display of `builder`'s alert on the global executor and waits until the
    /// alert is on screen.
    concurrency::TaskHandle<std::expected<NativeAlertInteraction, std::string>> show(
        const NativeAlertConfigBuilder& builder) {
        // The feature pointer is copied into the task so it stays alive for as long as the task
        // runs.
        auto feature = this->feature;
        auto display = [feature,
                        builder]() -> concurrency::Task<std::expected<NativeAlertInteraction, std::string>> {
            auto answer = co_await feature->displayNativeAlert(builder, "I1", "node-1");
            co_return answer;
        };
        auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(display));
        // A refusal ends the task without a display report, so finishing counts as a stop too; a
        // timeout is not checked here and shows up in the assertions that follow.
        concurrency::MainLoop::shared().runUntil([&] { return shownCount() > 0 || handle.isFinished(); },
                                                 10s);
        return handle;
    }

    std::shared_ptr<uikit::UIAlertController> alert() const {
        // Null when nothing is presented or the presented controller is not an alert.
        return std::dynamic_pointer_cast<uikit::UIAlertController>(root->presentedViewController());
    }
    std::size_t shownCount() const {
        std::size_t count = 0;
        // Each matching report adds one, since the bool converts to 0 or 1.
        for (const auto& report : reports->reports()) count += report.starts_with("display:");
        return count;
    }
    template <typename Handle>
    auto finish(const Handle& handle) {
        EXPECT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return handle.isFinished(); }, 10s));
        return handle.result();
    }

    // Declared first: the members below copy their pointers from rig during initialisation.
    FeatureRig rig;
    std::shared_ptr<tvmtest::RecordingLog> log = rig.log;
    std::shared_ptr<RecordingReports> reports = rig.reports;
    std::shared_ptr<uikit::UIViewController> root = rig.root;
    std::shared_ptr<uikit::UIWindow> window = rig.window;
    std::shared_ptr<VoCFeatureImpl> feature = [this] {
        auto services = rig.services();
        // Only the alert presenter is swapped for the real one; the other services stay doubles.
        services.nativeAlertPresenter =
            std::make_shared<NativeAlertPresenter>(rig.log, concurrency::MainLoop::shared().executor());
        return std::make_shared<VoCFeatureImpl>(std::move(services));
    }();
};

// Three buttons in the order default, cancel, preferred; labels are keyed by button id, next to
// the title and message.
NativeAlertConfigBuilder rateAlert() {
    NativeAlertConfigBuilder builder;
    builder.buttonConfigs = {{"later", Variant::defaultVariant, std::nullopt},
                             {"no", Variant::cancel, std::nullopt},
                             {"rate", Variant::preferred, "#FF0000"}};
    builder.defaultLabels = {
        {"title", "Rate us"}, {"message", "Please"}, {"later", "Later"}, {"no", "No"}, {"rate", "Rate"}};
    return builder;
}

TEST(NativeAlertPresenter, EachButtonAnswersItsInteractionWithItsReportAndTheImpressionStamp) {
    struct Case {
        const char* title;
        std::expected<NativeAlertInteraction, std::string> expected;
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases{
        {"Later", NativeAlertButtonClicked{"later"}, {"display:I1", "engage:I1"}},
        {"No", NativeAlertDismissed{}, {"display:I1", "dismiss:I1"}},
        {"Rate", NativeAlertButtonClicked{"rate"}, {"display:I1", "engage:I1"}},
    };
    // A new rig for each case, so reports, storage and the root's presented controller start
    // empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        AlertRig rig;
        auto handle = rig.show(rateAlert());
        const auto alert = rig.alert();
        ASSERT_TRUE(alert);
        // Actions keep the button order: the cancel button is at index 1 and the preferred button
        // at index 2, and the alert view takes the red tint with alpha 1.
        ASSERT_EQ(alert->actions().size(), 3u);
        EXPECT_EQ(alert->actions()[1]->style(), uikit::UIAlertAction::Style::cancel);
        EXPECT_EQ(alert->preferredAction(), alert->actions()[2]);
        ASSERT_TRUE(alert->view()->tintColor());
        EXPECT_EQ(alert->view()->tintColor()->components(), (std::vector<uikit::CGFloat>{1, 0, 0, 1}));

        // Tapping by title: the cancel button answers a dismissal with a dismiss report; the
        // others answer their button id with an engage report.
        ASSERT_TRUE(alert->tapAction(std::string_view(c.title)));
        const auto result = rig.finish(handle);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.expected);
        EXPECT_EQ(rig.reports->reports(), c.reports);
        // Every answered interaction writes the impression stamp for intercept I1, and nothing
        // else.
        EXPECT_EQ(rig.rig.storage->keys(), (std::vector<std::string>{"lastInterceptImpression:I1"}));
        EXPECT_EQ(rig.root->presentedViewController(), nullptr);
        EXPECT_TRUE(rig.log->errors().empty());
    }
}

TEST(NativeAlertPresenter, IdentifiersAreOnTheAlertsViewsBeforeItCountsAsShown) {
    FeatureRig featureRig;
    featureRig.window->makeKeyAndVisible();
    // Driven directly, without the feature, on the main loop's executor.
    NativeAlertPresenter presenter(featureRig.log, concurrency::MainLoop::shared().executor());
    NativeAlertConfig config{std::nullopt,
                             "Please",
                             {button("y", Variant::defaultVariant, std::nullopt, "Yes"),
                              button("n", Variant::cancel, std::nullopt, "No")}};
    std::vector<std::string> seen;  // identifiers found when `onShown` ran
    auto root = featureRig.root;
    // Walks the presented alert's whole view tree, noting each identifier with whether it sits on
    // a label, an accessibility element or a plain view.
    auto onShown = [&seen, root] {
        std::vector<std::shared_ptr<uikit::UIView>> pending{root->presentedViewController()->view()};
        while (!pending.empty()) {
            auto view = pending.back();
            pending.pop_back();
            if (const auto& id = view->accessibilityIdentifier()) {
                const auto label = std::dynamic_pointer_cast<uikit::UILabel>(view);
                // Buttons are named on their accessibility element, never on the bare label.
                seen.push_back(*id + (label                            ? " label"
                                      : view->isAccessibilityElement() ? " element"
                                                                       : " view"));
            }
            for (const auto& sub : view->subviews()) pending.push_back(sub);
        }
    };
    auto present = [&presenter, config, root,
                    onShown]() -> concurrency::Task<std::optional<NativeAlertInteraction>> {
        auto answer = co_await presenter.present(config, root, onShown);
        co_return answer;
    };
    auto handle = concurrency::spawn(concurrency::MainLoop::shared().executor(), std::move(present));
    // Waits until onShown has run; the identifiers it saw are the ones in place at that moment.
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return !seen.empty(); }, 10s));
    // Sorted, so the traversal order of the walk does not matter.
    std::sort(seen.begin(), seen.end());
    // No title: no title identifier; the buttons are numbered in their order.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"t_tvm_popOverBody view", "t_tvm_popOverButton1 element",
                                        "t_tvm_popOverButton2 element", "t_tvm_popOverDescription label"}));
    // The alert gets no answer, so the task is cancelled and waited for to let it end.
    handle.cancel();
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return handle.isFinished(); }, 10s));
}

TEST(NativeAlertPresenter, ARootThatIsAlreadyPresentingIsRefusedWithItsLine) {
    AlertRig rig;
    // Presented without animation; the wait below makes sure the presentation has finished before
    // the alert is tried.
    rig.root->present(std::make_shared<uikit::UIViewController>(), false);
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil(
        [&] { return !rig.root->presentedViewController()->isBeingPresented(); }, 10s));
    auto handle = rig.show(rateAlert());
    const auto result = rig.finish(handle);
    ASSERT_TRUE(result);
    // The refusal reaches the feature as this failure text, logged once with sendRemote set, with
    // no display report and no stamp.
    EXPECT_EQ(*result, (std::expected<NativeAlertInteraction, std::string>(std::unexpect,
                                                                           "NativeAlert display failed")));
    ASSERT_EQ(rig.log->errors().size(), 1u);
    EXPECT_EQ(rig.log->errors()[0].message,
              "Cannot present NativeAlert: view controller is already presenting");
    EXPECT_TRUE(rig.log->errors()[0].sendRemote);
    EXPECT_TRUE(rig.reports->reports().empty());
    EXPECT_TRUE(rig.rig.storage->keys().empty());
}

TEST(NativeAlertPresenter, CancellationWhileShownAnswersNothingAndTakesTheAlertAwayWithoutAnimation) {
    AlertRig rig;
    auto handle = rig.show(rateAlert());
    const auto alert = rig.alert();
    ASSERT_TRUE(alert);
    // Cancelled while the alert is on screen and before any tap.
    handle.cancel();
    const auto result = rig.finish(handle);
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (std::expected<NativeAlertInteraction, std::string>(std::unexpect,
                                                                           "NativeAlert display failed")));
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil(
        [&] { return rig.root->presentedViewController() == nullptr; }, 10s));
    // The alert is taken away without animation, and the display report stays while no impression
    // is stamped.
    EXPECT_EQ(alert->lastDismissalAnimated(), false);
    EXPECT_EQ(rig.reports->reports(), (std::vector<std::string>{"display:I1"}));
    EXPECT_TRUE(rig.rig.storage->keys().empty());
    EXPECT_TRUE(rig.log->errors().empty());
}

TEST(NativeAlertPresenter, ACancellationRacingATapResumesOnceAndLogsTheLoser) {
    AlertRig rig;
    auto handle = rig.show(rateAlert());
    const auto alert = rig.alert();
    ASSERT_TRUE(alert);
    // The tap's handler runs once the alert's dismissal completes, on a later turn: the cancellation in
    // between settles the wait first.
    ASSERT_TRUE(alert->tapAction(std::string_view("Rate")));
    handle.cancel();
    const auto result = rig.finish(handle);
    // The loser's line is logged after the task ends, so its arrival is awaited separately.
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return !rig.log->errors().empty(); }, 10s));
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, (std::expected<NativeAlertInteraction, std::string>(std::unexpect,
                                                                           "NativeAlert display failed")));
    ASSERT_EQ(rig.log->errors().size(), 1u);
    EXPECT_EQ(rig.log->errors()[0].message, "NativeAlert continuation already resumed");
    // The cancellation won, so the tap's engage report is never made.
    EXPECT_EQ(rig.reports->reports(), (std::vector<std::string>{"display:I1"}));
}

}  // namespace
