// Auto Layout, keyboard, orientation, animations, size transitions and scenes as the dialog screens
// use them.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/uikit/NSLayoutConstraint.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIKeyboard.hpp"
#include "platform/uikit/UIScrollView.hpp"
#include "platform/uikit/UITextMeasurement.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIViewControllerTransitionCoordinator.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

using namespace uikit;

namespace {

std::shared_ptr<UIView> autoLayoutView() {
    auto view = std::make_shared<UIView>();
    // With mask translation off, the frame comes only from the constraints activated on the view.
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    return view;
}

// A card pinned to the bottom of an 800-high screen, its top padding and bottom as the follow-up screen
// sets them, with a 48-high button 40 above its bottom.
struct Card {
    // The screen has a fixed frame and anchors the layout without constraints of its own.
    std::shared_ptr<UIView> screen = std::make_shared<UIView>(CGRect::make(0, 0, 390, 800));
    std::shared_ptr<UIView> card = autoLayoutView();
    std::shared_ptr<UIView> button = autoLayoutView();
    // Kept so tests can move the card by changing the constants of these constraints.
    std::shared_ptr<NSLayoutConstraint> top;
    std::shared_ptr<NSLayoutConstraint> bottom;

    Card() {
        screen->addSubview(card);
        card->addSubview(button);
        // The bottom is flush with the screen's and the top is 184 below the screen's top, so the
        // height is 800 - 184 = 616.
        bottom = card->bottomAnchor().constraint(screen->bottomAnchor(), 0);
        top = card->topAnchor().constraint(screen->topAnchor(), 184);
        // The button sits 16 in from each side (390 - 32 = 358 wide). Its top is 88 and its bottom
        // 40 above the card's bottom, so it is 48 high at y 616 - 88 = 528.
        NSLayoutConstraint::activate({card->leadingAnchor().constraint(screen->leadingAnchor()),
                                      card->trailingAnchor().constraint(screen->trailingAnchor()), bottom,
                                      top, button->leadingAnchor().constraint(card->leadingAnchor(), 16),
                                      button->trailingAnchor().constraint(card->trailingAnchor(), -16),
                                      button->topAnchor().constraint(card->bottomAnchor(), -88),
                                      button->bottomAnchor().constraint(card->bottomAnchor(), -40)});
    }
};

TEST(DialogLayout, EdgesPinnedToEachOtherGiveFrames) {
    Card stage;
    stage.card->layoutIfNeeded();
    EXPECT_EQ(stage.card->frame(), CGRect::make(0, 184, 390, 616));
    EXPECT_EQ(stage.button->frame(), CGRect::make(16, 528, 358, 48)) << "in the card's coordinates";
    // These four have the card as first item, its edges to the screen; the button's four have the
    // button first.
    EXPECT_EQ(stage.card->constraints().size(), 4U) << "installed on their first item";
}

TEST(DialogLayout, ChangedConstantsMoveTheCardAndDeactivationFreesIt) {
    Card stage;
    // Both constants drop by 300, so the card rises 300 at the same height: its top goes to 184 -
    // 300 = -116.
    stage.bottom->setConstant(-300);
    stage.top->setConstant(184 - 300);
    stage.screen->layoutIfNeeded();
    EXPECT_EQ(stage.card->frame(), CGRect::make(0, -116, 390, 616)) << "up by the keyboard, same size";

    stage.bottom->setConstant(0);
    // With the top constraint gone, the card's height needs another source: the height constraint
    // added next.
    NSLayoutConstraint::deactivate({stage.top});
    EXPECT_FALSE(stage.top->isActive());
    // The height is 0.3 times the screen's, 0.3 × 800 = 240. With the bottom back at 0, the top is
    // 800 - 240 = 560.
    auto height = stage.card->heightAnchor().constraint(stage.screen->heightAnchor(), 0.3);
    height->setActive(true);
    stage.screen->layoutIfNeeded();
    EXPECT_EQ(stage.card->frame(), CGRect::make(0, 560, 390, 240)) << "30 % of the screen, on its bottom";
}

TEST(DialogLayout, ScrollContentStacksNaturalSizesAndBoundsTheContentSize) {
    // Every text measures at the width it is given, or 500 with none, and 50 high. It is reset
    // after the layout so other tests keep the default.
    UITextMeasurement::setMeasurer(
        [](std::string_view, const UIFont&, std::optional<CGFloat> width, std::optional<int>) {
            return CGSize{width.value_or(500), 50};
        });
    auto container = std::make_shared<UIView>(CGRect::make(0, 0, 300, 200));
    auto scroll = autoLayoutView();
    auto scrollView = std::make_shared<UIScrollView>();
    scrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
    auto content = autoLayoutView();
    auto label = std::make_shared<UILabel>();
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setText("Tell us more");
    label->setNumberOfLines(0);
    auto input = std::make_shared<UITextView>();
    input->setTranslatesAutoresizingMaskIntoConstraints(false);
    container->addSubview(scrollView);
    scrollView->addSubview(content);
    content->addSubview(label);
    content->addSubview(input);
    // The content's left and right equal the container's, which fixes its width at 300 so the
    // label is measured at a definite width. The scroll view fills the container, and the content
    // is pinned to the scroll view's edges.
    NSLayoutConstraint::activate({
        container->leftAnchor().constraint(content->leftAnchor()),
        container->rightAnchor().constraint(content->rightAnchor()),
        scrollView->leftAnchor().constraint(container->leftAnchor()),
        scrollView->rightAnchor().constraint(container->rightAnchor()),
        scrollView->topAnchor().constraint(container->topAnchor()),
        scrollView->bottomAnchor().constraint(container->bottomAnchor()),
        content->leftAnchor().constraint(scrollView->leftAnchor()),
        content->rightAnchor().constraint(scrollView->rightAnchor()),
        content->topAnchor().constraint(scrollView->topAnchor()),
        content->bottomAnchor().constraint(scrollView->bottomAnchor()),
        label->leadingAnchor().constraint(content->leadingAnchor(), 16),
        label->trailingAnchor().constraint(content->trailingAnchor(), -16),
        label->topAnchor().constraint(content->topAnchor(), 40),
        input->leadingAnchor().constraint(content->leadingAnchor(), 20),
        input->trailingAnchor().constraint(content->trailingAnchor(), -20),
        input->topAnchor().constraint(label->bottomAnchor(), 8),
        input->heightAnchor().constraint(128),
        input->bottomAnchor().constraint(content->bottomAnchor()),
    });
    container->layoutIfNeeded();
    UITextMeasurement::setMeasurer(nullptr);

    EXPECT_EQ(scrollView->frame(), CGRect::make(0, 0, 300, 200));
    // The measurer receives 300 - 16 - 16 = 268 and returns that width at height 50.
    EXPECT_EQ(label->frame(), CGRect::make(16, 40, 268, 50)) << "measured at the width it was given";
    // y is 40 + 50 + 8 = 98, the width 300 - 40 = 260, and the height is fixed at 128.
    EXPECT_EQ(input->frame(), CGRect::make(20, 98, 260, 128));
    // The content's bottom is the input's bottom: 98 + 128 = 226, which is taller than the
    // 200-high scroll view.
    EXPECT_EQ(content->frame(), CGRect::make(0, 0, 300, 226));
    EXPECT_EQ(scrollView->contentSize(), (CGSize{300, 226})) << "taller than the view: it scrolls";
}

TEST(DialogLayout, OrientationChangesAreAnnounced) {
    auto& device = UIDevice::current();
    const auto original = device.orientation();
    int announced = 0;
    const auto token = foundation::NotificationCenter::defaultCenter()->addObserver(
        UIDevice::orientationDidChangeNotification, &device, [&announced](const auto&) { ++announced; });

    // Setting by raw value changes the orientation and announces it once.
    device.setOrientationValue(static_cast<int>(UIDeviceOrientation::landscapeLeft));
    EXPECT_EQ(device.orientation(), UIDeviceOrientation::landscapeLeft);
    // Setting the same orientation again announces nothing.
    device.setOrientation(UIDeviceOrientation::landscapeLeft);
    EXPECT_EQ(announced, 1) << "no change, no announcement";
    // 42 is not an orientation, so it is ignored and announces nothing.
    device.setOrientationValue(42);
    EXPECT_EQ(device.orientation(), UIDeviceOrientation::landscapeLeft) << "not an orientation";
    device.setOrientation(UIDeviceOrientation::portrait);
    EXPECT_EQ(announced, 2);

    // The device is shared, so the test removes its observer and puts back the orientation it
    // found.
    foundation::NotificationCenter::defaultCenter()->removeObserver(token);
    device.setOrientation(original);
}

TEST(DialogLayout, KeyboardNotificationsCarryTheEndFrame) {
    std::vector<std::pair<std::string, std::optional<CGRect>>> heard;
    const auto center = foundation::NotificationCenter::defaultCenter();
    // Reads the end frame from userInfo. The pointer form of any_cast leaves the frame empty if
    // the value is not a CGRect.
    const auto record = [&heard](const foundation::Notification& note) {
        std::optional<CGRect> frame;
        if (const auto found = note.userInfo.find(UIKeyboard::frameEndUserInfoKey);
            found != note.userInfo.end()) {
            if (const auto* rect = std::any_cast<CGRect>(&found->second)) frame = *rect;
        }
        heard.emplace_back(note.name, frame);
    };
    // A nullptr object hears the notification whoever posts it.
    const auto show = center->addObserver(UIKeyboard::willShowNotification, nullptr, record);
    const auto hide = center->addObserver(UIKeyboard::willHideNotification, nullptr, record);

    UIKeyboard::show(CGRect::make(0, 544, 390, 300));
    UIKeyboard::hide(CGRect::make(0, 844, 390, 300));
    // Removed before the asserts, so a failing assert cannot leave the observers registered.
    center->removeObserver(show);
    center->removeObserver(hide);

    ASSERT_EQ(heard.size(), 2U);
    EXPECT_EQ(heard[0].first, UIKeyboard::willShowNotification);
    EXPECT_EQ(heard[0].second, CGRect::make(0, 544, 390, 300));
    EXPECT_EQ(heard[1].first, UIKeyboard::willHideNotification);
}

TEST(DialogLayout, AnimationsRunAtOnceAndAreRecorded) {
    // The recorded animations are global, so clearing before and after keeps other tests' records
    // out.
    UIView::clearRecordedAnimations();
    std::vector<std::string> order;
    UIView::setAnimationsEnabled(false);
    // With animations disabled, the block and then the completion (given true) run before animate
    // returns.
    UIView::animate(
        0.5, [&] { order.emplace_back("animations"); },
        [&](bool done) { order.emplace_back(done ? "completed" : "cut short"); });
    UIView::setAnimationsEnabled(true);
    // Even when enabled, the block runs before the call returns, so "second" comes before
    // "returned".
    UIView::animate(0.25, [&] { order.emplace_back("second"); });
    order.emplace_back("returned");

    EXPECT_EQ(order, (std::vector<std::string>{"animations", "completed", "second", "returned"}));
    const auto records = UIView::recordedAnimations();
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].duration, 0.5);
    // Each record keeps the duration and whether animations were enabled at the call.
    EXPECT_FALSE(records[0].animationsEnabled);
    EXPECT_TRUE(records[1].animationsEnabled);
    UIView::clearRecordedAnimations();
}

// A screen that records its appearance and size messages and joins each size transition.
class Screen : public UIViewController {
public:
    // Built with a runtime subclass of UIViewController's class, named "DialogLayoutTestScreen".
    explicit Screen(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : UIViewController(objc::classNamed("DialogLayoutTestScreen", UIViewController::classObject())),
          name_(std::move(name)),
          log_(std::move(log)) {}

    void viewWillAppear(bool animated) override {
        log_->push_back(name_ + " will appear" + (animated ? " animated" : ""));
    }
    // Logs the new width, then gives the coordinator a completion that logs the view's width after
    // the resize.
    void viewWillTransition(
        CGSize size, const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator) override {
        log_->push_back(name_ + " will transition to " + std::to_string(static_cast<int>(size.width)));
        // The completion captures this, so the screen must outlive the transition; the test holds
        // both screens until it ends.
        coordinator->animateAlongsideTransition(nullptr, [this](const auto&) {
            log_->push_back(name_ + " completed at " +
                            std::to_string(static_cast<int>(view()->frame().size.width)));
        });
    }

private:
    std::string name_;
    std::shared_ptr<std::vector<std::string>> log_;
};

TEST(DialogLayout, SizeTransitionsReachThePresentedScreensAndCompleteAfterTheResize) {
    const auto log = std::make_shared<std::vector<std::string>>();
    auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 390, 844));
    window->setHidden(false);
    auto root = std::make_shared<Screen>("root", log);
    auto dialog = std::make_shared<Screen>("dialog", log);
    window->setRootViewController(root);
    dialog->setModalPresentationStyle(UIModalPresentationStyle::overFullScreen);
    root->present(dialog, true);
    // viewWillAppear has run by the time present returns; runPending then drains the main loop to
    // finish the presentation.
    EXPECT_EQ(*log, (std::vector<std::string>{"dialog will appear animated"})) << "before present returns";
    concurrency::MainLoop::shared().runPending();

    log->clear();
    // Both screens log their will-transition before any completion runs, and the completions see
    // the new width of 844.
    window->transition(CGSize{844, 390});
    EXPECT_EQ(*log, (std::vector<std::string>{"root will transition to 844", "dialog will transition to 844",
                                              "root completed at 844", "dialog completed at 844"}));
    // Dismissed and drained so that no presentation is left pending when the test ends.
    root->dismiss(false);
    concurrency::MainLoop::shared().runPending();
}

TEST(DialogLayout, EachWindowSceneHasAScreen) {
    auto scene = std::make_shared<UIWindowScene>();
    // A new scene's screen starts at 390 × 844.
    EXPECT_EQ(scene->screen()->bounds(), CGRect::make(0, 0, 390, 844));
    scene->screen()->setBounds(CGRect::make(0, 0, 440, 956));
    auto window = UIWindow::make(scene);
    // Makes the window the scene's key window, as the last check confirms.
    window->makeKey();
    EXPECT_EQ(window->windowScene()->screen()->bounds().size, (CGSize{440, 956}));
    EXPECT_EQ(scene->keyWindow(), window);
}

}  // namespace
