/*
 * Tests the shared application object: finding key windows through its connected window scenes,
 * windows that move between scenes and refer to them weakly, background and foreground
 * notifications, launch hooks, and UI calls made off the main thread. Every test works on the one
 * instance from UIApplication::shared(), so scenes a test connects would otherwise stay connected
 * for the next. The fixture's TearDown disconnects them, which is why keyWindows() can start empty
 * in each test. Notifications are observed on the default center and removed again before the test
 * ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/NotificationCenter.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

using namespace uikit;

namespace {

class UIApplicationTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Disconnect whatever scenes the test left connected so the shared application holds none
        // when the next test starts.
        for (const auto& scene : app.connectedScenes()) app.disconnectScene(scene);
    }

    // A reference to the process-wide singleton, not a fresh object, so any state besides scenes
    // carries over between tests.
    UIApplication& app = UIApplication::shared();
};

// The key windows among the windows of the connected window scenes.
std::vector<std::shared_ptr<UIWindow>> keyWindows() {
    std::vector<std::shared_ptr<UIWindow>> found;
    for (const auto& scene : UIApplication::shared().connectedScenes()) {
        // The cast yields null for a scene that is not a UIWindowScene, so such scenes contribute
        // no windows; the first test relies on this for plainScene.
        if (auto windowScene = std::dynamic_pointer_cast<UIWindowScene>(scene)) {
            for (const auto& window : windowScene->windows())
                if (window->isKeyWindow()) found.push_back(window);
        }
    }
    return found;
}

}  // namespace

TEST_F(UIApplicationTest, TheKeyWindowIsFoundThroughTheConnectedScenes) {
    using Windows = std::vector<std::shared_ptr<UIWindow>>;
    // Empty at the start only because TearDown of earlier tests disconnected their scenes.
    EXPECT_TRUE(keyWindows().empty());

    auto plainScene = std::make_shared<UIScene>();  // not a window scene: skipped
    auto scene = std::make_shared<UIWindowScene>();
    app.connectScene(plainScene);
    app.connectScene(scene);
    // UIWindow::make adds each window to the scene in creation order, so windows() later lists
    // background before main.
    auto background = UIWindow::make(scene);
    auto main = UIWindow::make(scene);
    auto controller = std::make_shared<UIViewController>();
    controller->setTitle("Home");
    main->setRootViewController(controller);
    EXPECT_TRUE(keyWindows().empty());  // windows, but none is key yet

    // One call both makes main the scene's key window and unhides it, as the next checks show.
    main->makeKeyAndVisible();
    ASSERT_EQ(keyWindows(), Windows{main});
    EXPECT_FALSE(main->isHidden());
    EXPECT_EQ(main->rootViewController()->title(), "Home");
    EXPECT_EQ(scene->windows(), (std::vector<std::shared_ptr<UIWindow>>{background, main}));

    // Making another window of the same scene key takes the status from main, so keyWindows()
    // still finds exactly one.
    background->makeKey();  // one key window per scene: the previous one resigns
    EXPECT_TRUE(background->isKeyWindow());
    EXPECT_FALSE(main->isKeyWindow());
    EXPECT_EQ(keyWindows(), Windows{background});

    // Disconnecting also returns the scene to the unattached activation state, checked below.
    app.disconnectScene(scene);  // a window of a disconnected scene is not found
    EXPECT_TRUE(keyWindows().empty());
    EXPECT_EQ(scene->activationState(), UIScene::ActivationState::unattached);
}

TEST_F(UIApplicationTest, WindowsMoveBetweenScenesAndReferToThemWeakly) {
    auto first = std::make_shared<UIWindowScene>();
    auto second = std::make_shared<UIWindowScene>();
    auto window = UIWindow::make(first);
    window->makeKey();
    ASSERT_TRUE(window->isKeyWindow());

    // Moving the window removes it from first's list and clears first's key window along with the
    // window's own key status.
    window->setWindowScene(second);
    EXPECT_TRUE(first->windows().empty());
    EXPECT_EQ(first->keyWindow(), nullptr);  // leaving a scene ends its key status there
    EXPECT_FALSE(window->isKeyWindow());
    EXPECT_EQ(second->windows(), std::vector<std::shared_ptr<UIWindow>>{window});
    EXPECT_EQ(window->windowScene(), second);

    std::weak_ptr<UIWindowScene> weakScene = second;
    // The window refers to its scene weakly, so dropping the last strong reference here destroys
    // the scene and windowScene() then answers null.
    second.reset();  // the scene dies although its window lives on
    EXPECT_TRUE(weakScene.expired());
    EXPECT_EQ(window->windowScene(), nullptr);
    window->makeKey();  // without a scene: an ordinary window
    EXPECT_FALSE(window->isKeyWindow());

    UIWindow unowned;  // not held by a shared_ptr: it cannot join a scene
    unowned.setWindowScene(first);
    // first was already empty after window left it, so this only shows that unowned was not added.
    EXPECT_TRUE(first->windows().empty());
}

TEST_F(UIApplicationTest, LifecycleNotificationsAreTransitionsPostedOnTheDefaultCenter) {
    auto scene = std::make_shared<UIWindowScene>();
    app.connectScene(scene);
    // Launching with a connected scene makes the application active and the scene foregroundActive
    // before any observer is installed.
    app.finishLaunching();
    ASSERT_EQ(app.applicationState(), UIApplicationState::active);
    EXPECT_EQ(scene->activationState(), UIScene::ActivationState::foregroundActive);

    std::vector<std::string> heard;
    const auto center = foundation::NotificationCenter::defaultCenter();
    // Each notification must name the application as its object; the suffix records the state at
    // posting time, and both entries expected below carry "(in background)", so the background
    // notification comes after the state change and the foreground one before it.
    auto record = [&](const foundation::Notification& n) {
        EXPECT_EQ(n.object, &app);
        heard.push_back(n.name +
                        (app.applicationState() == UIApplicationState::background ? " (in background)" : ""));
    };
    // The tokens are kept so both observers can be removed before record, which captures locals by
    // reference, goes out of scope.
    const auto tokens = {
        center->addObserver(UIApplication::didEnterBackgroundNotification, nullptr, record),
        center->addObserver(UIApplication::willEnterForegroundNotification, nullptr, record)};

    // Of these four calls only the first enterBackground and the final enterForeground change
    // state, so exactly two notifications are expected.
    app.enterForeground();  // not in the background: nothing happens
    app.enterBackground();
    EXPECT_EQ(scene->activationState(), UIScene::ActivationState::background);
    app.enterBackground();  // already there
    app.enterForeground();
    for (const auto token : tokens) center->removeObserver(token);

    EXPECT_EQ(heard,
              (std::vector<std::string>{"UIApplicationDidEnterBackgroundNotification (in background)",
                                        "UIApplicationWillEnterForegroundNotification (in background)"}));
    EXPECT_EQ(app.applicationState(), UIApplicationState::active);
    EXPECT_EQ(scene->activationState(), UIScene::ActivationState::foregroundActive);
}

TEST_F(UIApplicationTest, FinishingLaunchRunsTheLoadHooksOnce) {
    // The counter is shared through a pointer so it stays valid for any copy of load kept by the
    // runtime.
    auto runs = std::make_shared<int>(0);
    auto load = [runs](const objc::Class&, const objc::Arguments&) -> std::any {
        ++*runs;
        return {};
    };
    // A class registered under the root class with an implementation for the load selector; two
    // launches must run it only once.
    ASSERT_TRUE(objc::Runtime::shared().registerClass(
        "UIApplicationTest.AutoStart", objc::Runtime::rootClassName, {{objc::Runtime::loadSelector, load}}));
    app.finishLaunching();
    app.finishLaunching();
    EXPECT_EQ(*runs, 1);
}

TEST_F(UIApplicationTest, UseOffTheMainThreadIsReportedNotFatal) {
#ifdef NDEBUG
    // In release builds the checker is absent and the messages below would never appear.
    GTEST_SKIP() << "the main thread checker is part of debug builds";
#endif
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    // The capturing sink replaces the log output only while installed is in scope.
    oslog::ScopedLogSink installed(sink);
    auto scene = std::make_shared<UIWindowScene>();
    app.connectScene(scene);
    auto window = UIWindow::make(scene);

    std::size_t scenes = 0;
    // Both calls are reported as they happen, in call order, yet still take effect, as the checks
    // after join show.
    std::thread([&] {
        scenes = UIApplication::shared().connectedScenes().size();
        window->makeKey();
    }).join();

    EXPECT_EQ(scenes, 1u);  // the call still did its work
    EXPECT_TRUE(window->isKeyWindow());
    const auto messages = sink->messages("UIKit");
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0],
              "Main Thread Checker: UI API called on a background thread: -[UIApplication connectedScenes]");
    EXPECT_EQ(messages[1],
              "Main Thread Checker: UI API called on a background thread: -[UIWindow makeKeyWindow]");
    // Every message the checker wrote is logged at error level, not as a fault.
    for (const auto& entry : sink->entries()) EXPECT_EQ(entry.type, oslog::OSLogType::error);

    // Clearing first means any entry seen afterwards could only come from the main-thread call
    // below.
    sink->clear();
    (void)window->isKeyWindow();  // on the main thread: silent
    EXPECT_TRUE(sink->entries().empty());
}
