/*
 * Checks how automatic screen tracking names a view controller and publishes appear and disappear
 * events for it. screenIdentity is tested directly against a table of controllers and option sets.
 * The fixture tests drive the appearance callbacks of real controllers and compare what the
 * process-wide capture recorded with events built by expectedEvent. Every fixture test shares one
 * process capture, which SetUp resets before each test and which was started before these tests
 * run, including the failed and the repeated starts that the last two tests examine.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/swiftui/UIHostingController.hpp"
#include "support/CaptureTestSupport.hpp"

using namespace tvm;
using capturetest::EventRecorder;
using capturetest::processCapture;

namespace {

// Gives the controller its own runtime class name, which screenIdentity falls back to when both
// titles are empty or missing.
class CheckoutController final : public uikit::UIViewController {
public:
    CheckoutController() : uikit::UIViewController(objc::classNamed("CheckoutController", classObject())) {}
};

/// Overrides the appearance callback without calling the base implementation.
class SilentController final : public uikit::UIViewController {
public:
    SilentController() : uikit::UIViewController(objc::classNamed("SilentController", classObject())) {}
    // Counts its own calls, so the test can show the override ran even though neither an event nor
    // the appeared state follows.
    void viewDidAppear(bool) override { ++ownAppearances; }
    int ownAppearances = 0;
};

/// Overrides it and calls the base.
class PoliteController final : public uikit::UIViewController {
public:
    PoliteController() : uikit::UIViewController(objc::classNamed("PoliteController", classObject())) {}
    void viewDidAppear(bool animated) override { uikit::UIViewController::viewDidAppear(animated); }
};

// A subclass of the navigation container, to show that containers are skipped by kind and not by
// exact class.
class RootNavigationController final : public uikit::UINavigationController {
public:
    RootNavigationController()
        : uikit::UINavigationController(objc::classNamed("RootNavigationController", classObject())) {}
};

// A hosting controller subclass: its screens are named only by the navigation title and get the
// type SwiftUI.
class ProfileHost final : public swiftui::UIHostingController {
public:
    ProfileHost() : swiftui::UIHostingController(objc::classNamed("ProfileHost", classObject())) {}
};

// Sets the navigation-item title and the controller's own title separately, so the cases can tell
// a missing title (nullopt) from an empty one.
template <typename T>
std::shared_ptr<T> titled(std::optional<std::string> navigationTitle, std::optional<std::string> title) {
    auto controller = std::make_shared<T>();
    controller->navigationItem().setTitle(std::move(navigationTitle));
    controller->setTitle(std::move(title));
    return controller;
}

// Every expected event carries the same millisecond timestamp. The fixture's clock of
// 1,700,000,000.5009 s is 1,700,000,000,500.9 ms, and the tests expect 1,700,000,000,500, so the
// fraction is dropped rather than rounded. Each event names a single screen and is marked
// automatic.
ScreenChangeEvent expectedEvent(const std::string& name, const std::string& type, ScreenChangeType change) {
    return ScreenChangeEvent{1'700'000'000'500, {{name, type}}, change, DetectionType::automatic};
}

void expectEvents(const std::vector<ScreenChangeEvent>& actual,
                  const std::vector<ScreenChangeEvent>& expected) {
    // Checks the size first so the loop below never indexes past either vector. SCOPED_TRACE tags
    // each failure with the index that failed.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].timestamp, expected[i].timestamp);
        EXPECT_EQ(actual[i].screenHierarchy, expected[i].screenHierarchy);
        EXPECT_EQ(actual[i].changeType, expected[i].changeType);
        EXPECT_EQ(actual[i].detectionType, expected[i].detectionType);
    }
}

// The cases set out the naming order: a non-empty navigation title, then a non-empty title, then
// the runtime class name, each with type UIViewController and only under the uiKit option.
// Navigation, tab bar and split view containers, subclasses included, never get an identity.
// Hosting controllers need the swiftUI option and a non-empty navigation title, ignore the plain
// title, and get type SwiftUI. With no options, nothing is named.
TEST(ScreenIdentity, NamesScreensByTitlesThenClassAndSkipsContainersUnderTheOptions) {
    using Options = NavigationTrackingOptions;
    const Options uiKit{NavigationTrackingOption::uiKit};
    const Options swiftUI{NavigationTrackingOption::swiftUI};
    const Options both{NavigationTrackingOption::uiKit, NavigationTrackingOption::swiftUI};
    const ScreenIdentity checkout{"Checkout", "UIViewController"};
    const ScreenIdentity profile{"Profile", "SwiftUI"};

    struct Case {
        const char* name;
        std::shared_ptr<uikit::UIViewController> controller;
        Options options;
        std::optional<ScreenIdentity> identity;
    };
    const std::vector<Case> cases{
        {"navigation title first", titled<CheckoutController>("Checkout", "Pay"), uiKit, checkout},
        {"title without navigation title", titled<CheckoutController>(std::nullopt, "Checkout"), both,
         checkout},
        {"title when the navigation title is empty", titled<CheckoutController>("", "Checkout"), uiKit,
         checkout},
        {"runtime class name without titles", titled<CheckoutController>("", ""), uiKit,
         ScreenIdentity{"CheckoutController", "UIViewController"}},
        {"base class name", std::make_shared<uikit::UIViewController>(), uiKit,
         ScreenIdentity{"UIViewController", "UIViewController"}},
        {"UIKit screen without the UIKit option", titled<CheckoutController>("Checkout", ""), swiftUI,
         std::nullopt},
        {"navigation controller", titled<uikit::UINavigationController>("Nav", ""), both, std::nullopt},
        {"navigation controller subclass", titled<RootNavigationController>("Nav", ""), both, std::nullopt},
        {"tab bar controller", std::make_shared<uikit::UITabBarController>(), both, std::nullopt},
        {"split view controller", std::make_shared<uikit::UISplitViewController>(), both, std::nullopt},
        {"hosted screen with the SwiftUI option", titled<ProfileHost>("Profile", "Other"), swiftUI, profile},
        {"hosted screen under both options", titled<swiftui::UIHostingController>("Profile", ""), both,
         profile},
        {"hosted screen with only the UIKit option", titled<ProfileHost>("Profile", "Other"), uiKit,
         std::nullopt},
        {"hosted screen without navigation title", titled<ProfileHost>(std::nullopt, "Profile"), both,
         std::nullopt},
        {"hosted screen with an empty navigation title", titled<ProfileHost>("", "Profile"), both,
         std::nullopt},
        {"no options", titled<CheckoutController>("Checkout", ""), Options{}, std::nullopt},
        // Titles that are not UTF-8 read as a string of the platform holds them: U+FFFD for each
        // ill-formed sequence (a Latin-1 byte, a truncated sequence).
        {"navigation title that is not UTF-8", titled<CheckoutController>("Caf\xE9 screen", "Pay"), uiKit,
         ScreenIdentity{"Caf\uFFFD screen", "UIViewController"}},
        {"title that is not UTF-8", titled<CheckoutController>(std::nullopt, "Caf\xC3"), uiKit,
         ScreenIdentity{"Caf\uFFFD", "UIViewController"}},
        {"hosted navigation title that is not UTF-8", titled<ProfileHost>("Caf\xE9\xE2\x82", ""), swiftUI,
         ScreenIdentity{"Caf\uFFFD\uFFFD", "SwiftUI"}},
    };
    // One assertion serves every row, so the trace adds the row's name to any failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(screenIdentity(*c.controller, c.options), c.identity);
    }
}

class ScreenChangeCapture : public ::testing::Test {
protected:
    // Clears the shared capture's log and pins its clock, so each test sees only its own lines and
    // every event gets the same timestamp.
    void SetUp() override {
        processCapture().log->clear();
        processCapture().nowSeconds = 1'700'000'000.5009;
    }
    // The tests read every screen event published during the test from here; an empty list means
    // nothing was published.
    EventRecorder<ScreenChangeEvent> screens;
};

// Appearing, disappearing and appearing again yields three events in that order, and isAppeared
// shows the platform's own callback still runs around the capture.
TEST_F(ScreenChangeCapture, AppearanceAndDisappearanceBothPublishAndThePlatformStillRuns) {
    const auto checkout = titled<CheckoutController>("Checkout", std::nullopt);
    checkout->viewDidAppear(true);
    EXPECT_TRUE(checkout->isAppeared());  // the platform's own implementation ran after the capture
    checkout->viewDidDisappear(false);
    EXPECT_FALSE(checkout->isAppeared());
    checkout->viewDidAppear(false);

    const auto profile =
        titled<ProfileHost>("Profile", std::nullopt);  // the process capture tracks both kinds
    profile->viewDidAppear(false);
    // A hosted screen with only a plain title has no identity, so nothing is published for it, yet
    // it still appears on screen.
    const auto unnamedHost = titled<ProfileHost>(std::nullopt, "Profile");
    unnamedHost->viewDidAppear(false);
    EXPECT_TRUE(unnamedHost->isAppeared());

    expectEvents(screens.events(),
                 {
                     expectedEvent("Checkout", "UIViewController", ScreenChangeType::appear),
                     expectedEvent("Checkout", "UIViewController", ScreenChangeType::disappear),
                     expectedEvent("Checkout", "UIViewController", ScreenChangeType::appear),
                     expectedEvent("Profile", "SwiftUI", ScreenChangeType::appear),
                 });
}

// Only the children are published. Showing the navigation container makes its root Cart appear,
// and pushing Payment makes Cart disappear and Payment appear. The tab's child has neither title,
// so it is named by its runtime class.
TEST_F(ScreenChangeCapture, ContainersPassAppearanceToTheirChildrenWithoutEventsOfTheirOwn) {
    const auto navigation =
        uikit::UINavigationController::make(titled<CheckoutController>(std::nullopt, "Cart"));
    navigation->viewDidAppear(false);
    navigation->pushViewController(titled<CheckoutController>("Payment", std::nullopt), true);

    const auto tabs = std::make_shared<uikit::UITabBarController>();
    tabs->setViewControllers({titled<CheckoutController>(std::nullopt, std::nullopt)});
    tabs->viewDidAppear(false);

    expectEvents(screens.events(),
                 {
                     expectedEvent("Cart", "UIViewController", ScreenChangeType::appear),
                     expectedEvent("Cart", "UIViewController", ScreenChangeType::disappear),
                     expectedEvent("Payment", "UIViewController", ScreenChangeType::appear),
                     expectedEvent("CheckoutController", "UIViewController", ScreenChangeType::appear),
                 });
}

// The capture sits in the base callback. An override that never calls the base still runs (the
// counter reaches 1) but neither marks the controller appeared nor publishes. An override that
// calls the base is captured normally.
TEST_F(ScreenChangeCapture, AnOverrideThatSkipsItsBaseIsNotCaptured) {
    const auto silent = titled<SilentController>("Silent", std::nullopt);
    silent->viewDidAppear(false);
    EXPECT_EQ(silent->ownAppearances, 1);
    EXPECT_FALSE(silent->isAppeared());
    EXPECT_TRUE(screens.events().empty());

    titled<PoliteController>("Polite", std::nullopt)->viewDidAppear(false);
    expectEvents(screens.events(), {expectedEvent("Polite", "UIViewController", ScreenChangeType::appear)});
}

// A second startTracking changes nothing. It writes the error line to its own log, and its handler
// is never called. The first start's options still cover SwiftUI, although the second start asked
// for uiKit only. Swizzling again reports alreadyEnabled.
TEST_F(ScreenChangeCapture, ASecondStartLogsItsErrorAndKeepsTheFirstOptionsAndHandler) {
    auto secondLog = std::make_shared<tvmtest::RecordingLog>();
    int secondHandlerCalls = 0;
    startTracking(
        NavigationTrackingOptions{NavigationTrackingOption::uiKit},
        [&](const std::string&, const std::string&, ScreenChangeType) { ++secondHandlerCalls; }, *secondLog);
    EXPECT_EQ(secondLog->lines(),
              (std::vector<tvmtest::RecordedLine>{
                  {true, LogTag::navigation, "Automatic screen tracking is already started.", {}, true}}));

    titled<ProfileHost>("Profile", std::nullopt)->viewDidAppear(false);  // SwiftUI is still tracked
    titled<CheckoutController>("Checkout", std::nullopt)->viewDidAppear(false);
    EXPECT_EQ(secondHandlerCalls, 0);
    expectEvents(screens.events(),
                 {
                     expectedEvent("Profile", "SwiftUI", ScreenChangeType::appear),
                     expectedEvent("Checkout", "UIViewController", ScreenChangeType::appear),
                 });
    EXPECT_EQ(swizzleAppearanceMethods(), std::unexpected(SwizzlingError::alreadyEnabled));
}

// failedStartLines holds what an earlier failed start wrote, and exactly one failure line must be
// among them.
TEST_F(ScreenChangeCapture, AFailedMethodLookupLogsTheFailureLine) {
    const auto& lines = processCapture().failedStartLines;
    const tvmtest::RecordedLine failure{
        true, LogTag::navigation, "Automatic screen tracking failed to start.", {}, true};
    EXPECT_EQ(std::count(lines.begin(), lines.end(), failure), 1);
    // Nothing of the failed start is tracked: the events above come from the later, successful start only.
    const auto started = std::count_if(lines.begin(), lines.end(), [](const auto& line) {
        return line.message == "Automatic screen tracking started.";
    });
    EXPECT_EQ(started, 0);
}

}  // namespace
