/*
 * Tests the legacy pop-over screen: background dimming, the review, dismiss and target buttons,
 * and dialog layout. The fixture opens a key window with a home controller and gives each test its
 * own defaults file and properties on the system clock. It also supplies recording metric
 * services, a recording log, and a notification center whose observer records every posted name.
 * popOver assembles the services and builds a controller through makeForTesting. show presents it
 * and waits until it has appeared, and settleDismissal waits until home presents nothing.
 * Process-wide recorders for review requests and accessibility notices are reset on each
 * construction.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Legacy/TovenmarkPopOverViewController.hpp"
#include "PrivateSide/Common/Settings/FrameworkSettings.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/storekit/SKStoreReviewController.hpp"
#include "platform/uikit/UIAccessibility.hpp"
#include "platform/uikit/UIAccessibilityNotifications.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "support/FreshProcess.hpp"
#include "support/LegacyInterfaceTestSupport.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

using namespace tvm;
using uikit::CGRect;

namespace {

using tvmtest::settleUntil;

class PopOverTest : public ::testing::Test {
protected:
    // Combined with the process id, this counter gives every fixture instance, in any process, a
    // distinct file name.
    static inline int nextFileNumber = 0;

    PopOverTest() {
        defaults = std::make_shared<foundation::UserDefaults>(
            std::filesystem::temp_directory_path() /
            // One file per test: a store of an earlier test may still write its file behind.
            ("tvm-popover-" + std::to_string(::getpid()) + "-" + std::to_string(nextFileNumber++) +
             ".plist"));
        // The lambda captures the shared pointer by value rather than this, so the properties keep
        // the store alive by themselves.
        properties =
            std::make_shared<TovenmarkProperties>([d = defaults] { return d; }, tvm::SystemClock::shared());
        window->makeKeyAndVisible();
        window->setRootViewController(home);
        // Both recorders are global to the process and would otherwise carry requests and notices
        // over from earlier tests.
        storekit::SKStoreReviewController::resetRecordedRequests();
        uikit::UIAccessibilityNotifications::reset();
    }
    ~PopOverTest() override { std::filesystem::remove(defaults->filePath()); }

    // backgroundScreen sets the definition's dim style, and info becomes the main bundle's
    // dictionary, where tests place TovenmarkAppStoreID. appStoreAppUrl replaces the framework's
    // store address when given.
    std::shared_ptr<TovenmarkPopOverViewController> popOver(std::optional<std::string> interceptId,
                                                            std::optional<std::string> backgroundScreen = {},
                                                            foundation::PropertyListDictionary info = {},
                                                            std::optional<std::string> appStoreAppUrl = {}) {
        PopOverOptions options;
        options.sizeAndStyle.backgroundScreen = std::move(backgroundScreen);
        TovenmarkPopOverViewController::Services services;
        services.properties = properties;
        services.clickMetricService = clicks;
        services.userDefaults = defaults;
        services.mainBundle = foundation::Bundle::make(std::move(info));
        services.logger = log;
        services.notificationCenter = notifications;
        // The framework's setting unless the test gives another address.
        services.appStoreAppUrl = appStoreAppUrl.value_or(
            FrameworkSettings::shared().value(FrameworkSettings::Setting::appStoreAppUrl).value_or(""));
        services.application = &uikit::UIApplication::shared();
        services.device = []() -> const uikit::UIDevice& { return uikit::UIDevice::current(); };
        services.mainExecutor = concurrency::MainLoop::shared().executor();
        // Every pop-over uses creative CR_1. service is the service for failed stamps, while
        // clicks, set above, receives the click metrics; the two are checked separately.
        return TovenmarkPopOverViewController::makeForTesting(
            std::make_shared<PopOverCreativeDefinition>(options, "CR_1"), service, std::move(interceptId),
            services);
    }

    void show(const std::shared_ptr<TovenmarkPopOverViewController>& shown) {
        home->present(shown, true);
        // An ASSERT inside a void helper returns only from the helper, so a timeout here marks the
        // test failed but the caller keeps running.
        ASSERT_TRUE(settleUntil([&] { return shown->isAppeared(); }));
    }
    void settleDismissal() {
        ASSERT_TRUE(settleUntil([&] { return !home->presentedViewController(); }));
    }

    // nullopt means the review counter was never written.
    std::optional<double> reviewCount() const {
        return defaults->real(TovenmarkPopOverViewController::reviewCountKey);
    }

    std::vector<std::string> posted;
    std::shared_ptr<uikit::UIWindowScene> scene = std::make_shared<uikit::UIWindowScene>();
    std::shared_ptr<uikit::UIWindow> window = uikit::UIWindow::make(scene);
    std::shared_ptr<uikit::UIViewController> home = std::make_shared<uikit::UIViewController>();
    std::shared_ptr<foundation::UserDefaults> defaults;
    std::shared_ptr<TovenmarkProperties> properties;
    std::shared_ptr<tvmtest::RecordingVistrelService> service =
        std::make_shared<tvmtest::RecordingVistrelService>();
    std::shared_ptr<tvmtest::RecordingVistrelService> clicks =
        std::make_shared<tvmtest::RecordingVistrelService>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    // The lambda is invoked immediately. The observer is registered with no name and a null
    // object, so it records every notification posted on this center. posted is declared earlier,
    // so it is constructed before the observer can append to it.
    std::shared_ptr<foundation::NotificationCenter> notifications = [this] {
        auto center = std::make_shared<foundation::NotificationCenter>();
        center->addObserver(std::nullopt, nullptr,
                            [this](const foundation::Notification& n) { posted.push_back(n.name); });
        return center;
    }();
};

TEST_F(PopOverTest, AppearanceDimsTheBackgroundByTheDefinitionsExactValue) {
    // Only the exact lowercase names dim: light gives 26/255, medium 64/255 and dark 0.6.
    // "Medium", the empty string and no value all leave the background as it was.
    const std::vector<std::pair<std::optional<std::string>, std::optional<double>>> cases{
        {"light", 26.0 / 255.0},  {"medium", 64.0 / 255.0}, {"dark", 0.6},
        {"Medium", std::nullopt}, {"", std::nullopt},       {std::nullopt, std::nullopt},
    };
    for (const auto& [value, alpha] : cases) {
        SCOPED_TRACE(value.value_or("(none)"));
        const auto shown = popOver("SI_1", value);
        const auto before = shown->view()->backgroundColor();
        // viewDidAppear is called directly, without presenting, to isolate the dimming step.
        shown->viewDidAppear(false);
        if (alpha) {
            EXPECT_EQ(*uikit::UIColor::withCGColor(shown->view()->backgroundColor()),
                      *uikit::UIColor::black()->withAlphaComponent(*alpha));
        } else {
            EXPECT_EQ(shown->view()->backgroundColor(), before);
        }
    }
}

// The shared application's connected scene and opened addresses stay for the rest of the process: a
// process of its own, which removes its store's file itself (the fixture's clean-up runs here only).
TEST_F(PopOverTest, ReviewButtonAsksInAppBelowThreeRequestsThenOpensTheStore) {
    // Trace with the counter starting at 2: the first press makes an in-app request, raises the
    // count to 3, records one click with no action set and dismisses without animation. The second
    // press, at 3, opens the store's write-review address instead, leaving the request count at 1
    // and raising the count to 4. The third press swaps the store address.
    tvmtest::inFreshProcess([&] {
        // The in-app request is checked against this scene, so it must be connected and active in
        // the foreground first.
        uikit::UIApplication::shared().connectScene(scene);
        scene->setActivationState(uikit::UIScene::ActivationState::foregroundActive);
        defaults->set(foundation::PropertyListValue(2.0), TovenmarkPopOverViewController::reviewCountKey);
        auto shown = popOver("SI_1", {}, {{"TovenmarkAppStoreID", "123456"}});
        show(shown);
        // Sent by selector name, to show the host's message reaches the same action as the direct
        // call used below.
        EXPECT_TRUE(objc::send(*shown, "openAppReviewsPressed").has_value());
        settleDismissal();
        ASSERT_TRUE(settleUntil([] { return storekit::SKStoreReviewController::requestCount() == 1; }));
        EXPECT_EQ(storekit::SKStoreReviewController::recordedRequests()[0].lock(), scene);
        EXPECT_EQ(reviewCount(), 3.0);
        EXPECT_EQ(clicks->metrics, (std::vector<tvmtest::RecordingVistrelService::Metric>{
                                       {"T_Click", "SI_1", "CR_1", std::nullopt}}));
        EXPECT_EQ(shown->lastDismissalAnimated(), false);
        // A button stamp is stored under the prefix, then intercept, creative and action joined by
        // underscores.
        EXPECT_TRUE(defaults->real("Tovenmark_SI_1_CR_1_appreviews").has_value());

        // At three the store's write-review page opens instead.
        shown = popOver("SI_1", {}, {{"TovenmarkAppStoreID", "123456"}});
        show(shown);
        shown->openAppReviewsPressed();
        settleDismissal();
        EXPECT_EQ(uikit::UIApplication::shared().openedURLs(),
                  std::vector<std::string>{"https://apps.apple.com/app/id123456?mt=8&action=write-review"});
        EXPECT_EQ(storekit::SKStoreReviewController::requestCount(), 1U);
        EXPECT_EQ(reviewCount(), 4.0);
        EXPECT_EQ(clicks->metrics.size(), 2U);

        // The store's address is a setting of the framework, not of the screen.
        shown = popOver("SI_1", {}, {{"TovenmarkAppStoreID", "123456"}}, "https://store.example.test/app/id");
        show(shown);
        shown->openAppReviewsPressed();
        settleDismissal();
        EXPECT_EQ(uikit::UIApplication::shared().openedURLs().back(),
                  "https://store.example.test/app/id123456?mt=8&action=write-review");
        std::filesystem::remove(defaults->filePath());
    });
}

// The count stays at 3, so the missing-id check runs before the counter is raised and before any
// click is recorded.
TEST_F(PopOverTest, AtThreeWithoutAnAppStoreIdNothingIsCountedOrRecorded) {
    defaults->set(foundation::PropertyListValue(3.0), TovenmarkPopOverViewController::reviewCountKey);
    const auto shown = popOver("SI_1");
    show(shown);
    shown->openAppReviewsPressed();
    settleDismissal();
    EXPECT_EQ(reviewCount(), 3.0);
    EXPECT_TRUE(clicks->metrics.empty());
    EXPECT_EQ(log->messages(),
              std::vector<std::string>{
                  "No TovenmarkAppStoreID provided, unable to redirect to AppStore for app reviews"});
}

// Without an intercept id nothing is counted or clicked. The failed stamp reaches service, not
// clicks, with the missing intercept shown as an empty part of the message.
TEST_F(PopOverTest, WithoutAnInterceptIdTheReviewStopsAndTheFailedStampIsReported) {
    const auto shown = popOver(std::nullopt);
    show(shown);
    shown->openAppReviewsPressed();
    settleDismissal();
    EXPECT_EQ(log->messages(),
              std::vector<std::string>{"Unable to find interceptID in TovenmarkPopOverViewController"});
    EXPECT_FALSE(reviewCount().has_value());
    EXPECT_TRUE(clicks->metrics.empty());
    EXPECT_EQ(service->errors, std::vector<std::string>{
                                   "Tovenmark: Error intercept: , creative: CR_1, buttonAction: appreviews"});
}

TEST_F(PopOverTest, DismissAndTargetButtonsPostTheirNotificationsAfterTheDismissal) {
    // With VoiceOver reported as running and an element focused, the controller keeps that element
    // as its trigger and, after dismissal, posts one layout-changed notice pointing back to it.
    uikit::UIAccessibility::setVoiceOverRunning(true);
    auto focused = std::make_shared<uikit::UIView>();
    uikit::UIAccessibilityNotifications::setFocusedElement(focused);
    auto shown = popOver("SI_1", "dark");
    show(shown);
    EXPECT_EQ(shown->popOverTriggerElement, focused);
    shown->dismissPressed();
    // Pressing dismiss clears the dark 0.6 dim to fully transparent white at once, before the
    // dismissal completes.
    EXPECT_EQ(*uikit::UIColor::withCGColor(shown->view()->backgroundColor()),
              *uikit::UIColor::white()->withAlphaComponent(0));
    EXPECT_TRUE(posted.empty());  // not before the dismissal completes
    settleDismissal();
    EXPECT_EQ(posted, std::vector<std::string>{"TovenmarkSurveyDismissed"});
    // Dismiss dismisses with animation; the target button below dismisses without it.
    EXPECT_EQ(shown->lastDismissalAnimated(), true);
    EXPECT_TRUE(defaults->real("Tovenmark_SI_1_CR_1_dismiss").has_value());
    const auto notices = uikit::UIAccessibilityNotifications::posted();
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].notification, uikit::UIAccessibilityNotification::layoutChanged);
    // The notice holds its argument weakly, so it is read through lock().
    EXPECT_EQ(notices[0].argument.lock(), focused);

    posted.clear();
    shown = popOver("SI_1");
    show(shown);
    // The target button posts TovenmarkSurveyOpen after dismissal and stamps the target action.
    shown->openTargetPressed();
    settleDismissal();
    EXPECT_EQ(posted, std::vector<std::string>{"TovenmarkSurveyOpen"});
    EXPECT_EQ(shown->lastDismissalAnimated(), false);
    EXPECT_TRUE(defaults->real("Tovenmark_SI_1_CR_1_target").has_value());
}

// The dialog takes its x and width from the button stack, at 16 and 222. The title sits at y 20,
// and the message starts at 20 plus the title's height, which is the title's bottom edge. The
// stack starts 10 below the message, and the dialog's height is the stack's y plus its 40 height
// plus a 16 buffer.
TEST_F(PopOverTest, RelayoutStacksTitleMessageAndButtonsAndCentresTheDialog) {
    const auto shown = popOver("SI_1");
    show(shown);
    shown->popOverTitle->setText("Enjoying the app?");
    shown->message->setText("Tell us what you think of it so far.");
    shown->buttonStackView->setFrame(CGRect::make(16, 0, 222, 40));
    shown->dialog->setFrame(CGRect::make(0, 0, 254, 0));
    window->transition({844, 390});  // still portrait: the view is turned back to portrait

    // The dialog's centre (195, 422) is half of this portrait 390 by 844 view.
    EXPECT_EQ(shown->view()->frame().size, (uikit::CGSize{390, 844}));
    const auto title = shown->popOverTitle->frame();
    const auto message = shown->message->frame();
    const auto stack = shown->buttonStackView->frame();
    // Frames live in the layer model (position and bounds), so read-back origins may differ in the last bit.
    constexpr double kTolerance = 1e-9;
    EXPECT_EQ(title.origin.x, 16);
    EXPECT_NEAR(title.origin.y, 20, kTolerance);
    EXPECT_EQ(title.size.width, 222);
    EXPECT_GT(title.size.height, 0);
    EXPECT_EQ(message.origin.x, 16);
    EXPECT_NEAR(message.origin.y, title.size.height + 10 + 10, kTolerance);
    EXPECT_NEAR(stack.origin.y, message.origin.y + message.size.height + 10, kTolerance);
    EXPECT_EQ(shown->dialog->frame().size.width, 254);
    EXPECT_NEAR(shown->dialog->frame().size.height, stack.origin.y + 40 + 16, kTolerance);
    EXPECT_NEAR(shown->dialog->center().x, 195, kTolerance);
    EXPECT_NEAR(shown->dialog->center().y, 422, kTolerance);

    // Without title or message the buttons come first; a full-width style adds no bottom buffer.
    shown->popOverTitle->setText("");
    shown->message->setText(std::nullopt);
    // Switching to the full-width style and calling layOutDialog directly re-runs layout without a
    // window transition.
    shown->buttonStyleIsFull = true;
    shown->layOutDialog();
    // With the title empty and the message absent, the stack moves up to y 20, and the height is
    // 20 + 40 = 60, with no 16 buffer.
    EXPECT_NEAR(shown->buttonStackView->frame().origin.y, 20, kTolerance);
    EXPECT_NEAR(shown->dialog->frame().size.height, 60, kTolerance);
}

}  // namespace
