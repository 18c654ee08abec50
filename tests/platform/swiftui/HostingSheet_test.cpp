/*
 * Tests a UIHostingController presented as a sheet. Medium and custom detents resolve against the
 * maximum detent value, and a tap outside the sheet reaches a recognizer on the container view.
 * Interactive dismissal is refused while the controller is modal in presentation, the environment
 * drives re-rendering, and input is blocked while presentation or dismissal is in progress. Stage
 * builds a visible 400 × 800 window whose root controller presents the hosting controller, and
 * present waits through settleUntil for the completion to run. Listener is an objc object whose
 * class gives handleTap: for target-action, and it counts delegate notices.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/objc/Runtime.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UISheetPresentationController.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/Wait.hpp"

using namespace swiftui;
using uikit::UISheetPresentationController;

namespace {

using tvmtest::settleUntil;

// Counts the taps its recognizer recognizes and the dismissal notices it hears.
class Listener final : public objc::Object, public uikit::UIAdaptivePresentationControllerDelegate {
public:
    static const objc::Class& classObject() {
        // The static local runs the registration on the first call only. Even without it,
        // classNamed would return an existing class rather than register a second one.
        static const objc::Class& cls = []() -> const objc::Class& {
            auto& created =
                objc::classNamed("HostingSheetTestListener",
                                 *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
            created.addInstanceMethod(
                "handleTap:", [](objc::Object& self, const objc::Arguments&) -> std::any {
                    // Casts the receiver back to Listener to count the tap.
                    ++static_cast<Listener&>(self).taps;
                    return {};
                });
            return created;
        }();
        return cls;
    }
    Listener() : objc::Object(classObject()) {}
    void presentationControllerDidAttemptToDismiss(UISheetPresentationController&) override { ++attempts; }
    void presentationControllerDidDismiss(UISheetPresentationController&) override { ++dismissals; }

    int taps = 0;
    int attempts = 0;
    int dismissals = 0;
};

// A window of 400 × 800 points whose root presents a hosting controller as a sheet.
struct Stage {
    std::shared_ptr<uikit::UIWindow> window =
        std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 400, 800));
    std::shared_ptr<uikit::UIViewController> home = std::make_shared<uikit::UIViewController>();
    std::shared_ptr<UIHostingController> sheet =
        std::make_shared<UIHostingController>(View::text("In a sheet").accessibilityIdentifier("content"));

    Stage() {
        window->setHidden(false);
        window->setRootViewController(home);
    }
    void present() {
        bool presented = false;
        // The completion runs later, once the presentation settles, so present polls for it with
        // settleUntil.
        home->present(sheet, true, [&] { presented = true; });
        EXPECT_TRUE(settleUntil([&] { return presented; }));
    }
};

}  // namespace

TEST(SwiftUIHostingSheet, CustomDetentsResolveAgainstTheMaximumAndTheMediumIsHalf) {
    Stage stage;
    auto sheet = stage.sheet->sheetPresentationController();
    ASSERT_NE(sheet, nullptr);
    // The custom detent resolves to min(500, maximum − 20), and the medium detent resolves to half
    // the maximum.
    sheet->setDetents(
        {UISheetPresentationController::Detent::medium(),
         UISheetPresentationController::Detent::custom(
             "content", [](const UISheetPresentationController::Detent::ResolutionContext& context) {
                 return std::optional<uikit::CGFloat>(
                     std::min<uikit::CGFloat>(500, context.maximumDetentValue - 20));
             })});
    sheet->setPrefersGrabberVisible(true);
    stage.present();

    EXPECT_EQ(sheet->maximumDetentValue(), 800) << "the container's height until a test sets one";
    EXPECT_EQ(sheet->resolvedDetentValue(UISheetPresentationController::Detent::mediumIdentifier), 400);
    // With the maximum at 800: min(500, 780) = 500.
    EXPECT_EQ(sheet->resolvedDetentValue("content"), 500);
    sheet->setMaximumDetentValue(300);
    // With the maximum at 300: min(500, 280) = 280, and the medium detent becomes 150.
    EXPECT_EQ(sheet->resolvedDetentValue("content"), 280);
    EXPECT_EQ(sheet->resolvedDetentValue(UISheetPresentationController::Detent::mediumIdentifier), 150);

    sheet->animateChanges([&] { sheet->setSelectedDetentIdentifier("content"); });
    EXPECT_EQ(sheet->animatedChangeCount(), 1U);
    EXPECT_EQ(sheet->currentHeight(), 280);
    EXPECT_TRUE(sheet->prefersGrabberVisible());
    // The container stays 800 tall, so a 280-point sheet starts at y = 800 − 280 = 520 and spans
    // the full 400-point width.
    EXPECT_EQ(sheet->frameOfPresentedViewInContainerView(), uikit::CGRect::make(0, 520, 400, 280));

    stage.sheet->setModalPresentationStyle(uikit::UIModalPresentationStyle::overFullScreen);
    EXPECT_EQ(stage.sheet->sheetPresentationController(), nullptr) << "a full-screen style shows no sheet";
}

TEST(SwiftUIHostingSheet, AnOutsideTapReachesTheContainersRecognizerAndAnInsideOneDoesNot) {
    Stage stage;
    auto sheet = stage.sheet->sheetPresentationController();
    sheet->setDetents({UISheetPresentationController::Detent::medium()});
    EXPECT_EQ(sheet->containerView(), nullptr) << "no container before the sheet is presented";
    stage.present();

    auto listener = std::make_shared<Listener>();
    auto recognizer = std::make_shared<uikit::UITapGestureRecognizer>();
    recognizer->addTarget(listener, "handleTap:");
    auto container = sheet->containerView();
    ASSERT_NE(container, nullptr);
    container->addGestureRecognizer(recognizer);

    // The medium sheet covers y from 400 to 800, so the point (200, 100) lies above it and reaches
    // the container's recognizer.
    EXPECT_TRUE(sheet->tap({200, 100}, 1.0)) << "above the medium sheet";
    EXPECT_EQ(listener->taps, 1);
    // The point (200, 600) falls on the sheet, which takes the touch, so tap returns false and the
    // handler does not run.
    EXPECT_FALSE(sheet->tap({200, 600}, 2.0)) << "inside the sheet";
    EXPECT_EQ(listener->taps, 1);
}

TEST(SwiftUIHostingSheet, AnInteractiveDismissalOfAModalSheetIsRefusedAndTheDelegateHearsTheAttempt) {
    Stage stage;
    auto sheet = stage.sheet->sheetPresentationController();
    auto listener = std::make_shared<Listener>();
    sheet->setDelegate(listener);
    stage.sheet->setModalInPresentation(true);
    stage.present();

    // While modal in presentation, the attempt is refused, the delegate hears about it, and the
    // sheet stays presented.
    EXPECT_FALSE(sheet->attemptInteractiveDismissal());
    EXPECT_EQ(listener->attempts, 1);
    EXPECT_EQ(stage.home->presentedViewController(), stage.sheet);

    stage.sheet->setModalInPresentation(false);
    // Once allowed, the dismissal goes through. didDismiss arrives later, hence settleUntil, and
    // no new attempt notice is sent.
    EXPECT_TRUE(sheet->attemptInteractiveDismissal());
    EXPECT_TRUE(settleUntil([&] { return listener->dismissals == 1; }));
    EXPECT_EQ(stage.home->presentedViewController(), nullptr);
    EXPECT_EQ(listener->attempts, 1);
}

TEST(SwiftUIHostingController, RendersItsRootWithItsEnvironmentAndReRendersOnChange) {
    // context.get returns defaultValue until the environment sets a value for this key.
    struct GreetingKey {
        using Value = std::string;
        static Value defaultValue() { return "hello"; }
    };
    auto controller =
        std::make_shared<UIHostingController>(View::component("Greeting", [](ViewContext& context) {
            return View::text(context.get<GreetingKey>()).accessibilityIdentifier("greeting");
        }));
    EXPECT_EQ(controller->renderedTree().find("greeting")->text(), "hello");
    auto environment = controller->environment();
    // The setting changes a copy, and it takes effect only once the copy is passed to
    // setEnvironment.
    environment.set<GreetingKey>("goedemorgen");
    controller->setEnvironment(environment);
    EXPECT_EQ(controller->renderedTree().find("greeting")->text(), "goedemorgen");
    EXPECT_EQ(controller->objcClass().name(), "UIHostingController");
    // The expected width is 11 × 8.5, matching the 11 characters of "goedemorgen", and the
    // expected height is 1.2 × 17.
    EXPECT_EQ(controller->sizeThatFits({}), (CGSize{11 * 8.5, 1.2 * 17}));
}

TEST(SwiftUIHostingController, TakesNoInputWhileItIsPresentedOrDismissed) {
    int taps = 0;
    Stage stage;
    stage.sheet->setRootView(View::vStack(
        {View::button([&] { ++taps; }, View::text("Tap")).accessibilityIdentifier("tap"),
         View::textField("Name", Binding<std::string>::constant("")).accessibilityIdentifier("name")}));
    // There is no completion and no wait here, so the controller is still mid-presentation during
    // the next checks.
    stage.home->present(stage.sheet, true);
    ASSERT_TRUE(stage.sheet->isBeingPresented());
    EXPECT_FALSE(stage.sheet->graph().tap("tap"));
    EXPECT_FALSE(stage.sheet->graph().focus("name"));
    EXPECT_FALSE(stage.sheet->graph().setPressed("tap", true));
    // Input is accepted only after the presentation has finished.
    ASSERT_TRUE(settleUntil([&] { return !stage.sheet->isBeingPresented(); }));
    EXPECT_TRUE(stage.sheet->graph().tap("tap"));
    EXPECT_EQ(taps, 1);

    stage.sheet->dismiss(true);
    // As soon as dismissal starts, input is blocked again.
    EXPECT_FALSE(stage.sheet->graph().tap("tap"));
    EXPECT_EQ(taps, 1);
}
