/*
 * Tests a UIKit-style view layer. The areas covered are how layer geometry yields frames, how
 * subviews mirror into sublayers, hit testing and point conversion, how view controller appearance
 * reaches the runtime method table, target-action through the application's sendAction, and how
 * gesture recognizers order and conflict. Recorder is a runtime-backed action target that appends
 * "name<senderClass" lines to a shared log, so the tests check the order of dispatch by comparing
 * logs. MethodHook swaps a runtime method for an observing one for the life of the guard, and
 * recordAppearance builds on it. Because the hook is scoped, each test leaves the class's method
 * table as it found it.
 */
#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/objc/Runtime.hpp"
#include "platform/uikit/CALayer.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIEvent.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

using namespace uikit;

namespace {

using Log = std::vector<std::string>;

// Compares the four rectangle components one by one with a tolerance, because frames computed
// through cos and sin carry tiny rounding errors. The label tags every failing component so the
// failing case can be told apart.
void expectRectNear(const CGRect& actual, const CGRect& expected, const std::string& label) {
    constexpr double tolerance = 1e-9;
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance) << label;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance) << label;
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance) << label;
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance) << label;
}

// Fills only the upper-left 2x2 block, which rotates about the z axis. The other entries keep the
// default-constructed values, which the identity cases ({}) rely on. At π/2, m11 and m22 come out
// near 6e-17 rather than exactly 0, which is why frames are compared with expectRectNear.
CATransform3D rotation(double radians) {
    CATransform3D t;
    t.m11 = std::cos(radians);
    t.m12 = std::sin(radians);
    t.m21 = -std::sin(radians);
    t.m22 = std::cos(radians);
    return t;
}

// Flattens the optional list of owning pointers into raw pointers for comparison. A layer with no
// list and a layer with an emptied list both give an empty vector, so tests that care about the
// difference check sublayers().has_value() separately.
std::vector<CALayer*> sublayersOf(const CALayer& layer) {
    std::vector<CALayer*> out;
    if (layer.sublayers()) {
        for (const auto& sub : *layer.sublayers()) out.push_back(sub.get());
    }
    return out;
}

// A target of actions: its runtime class answers "record:" by appending its name and the sender's
// runtime class name to a shared log.
class Recorder : public objc::Object {
public:
    // Selector of the one method the runtime class registers; the trailing colon marks its single
    // sender argument.
    static constexpr const char* action = "record:";
    // Passes the runtime class to the base, so objcClass().name() reports "ViewsTestRecorder", as
    // the sendAction log expects.
    Recorder(std::string name, std::shared_ptr<Log> log)
        : objc::Object(classObject()), name_(std::move(name)), log_(std::move(log)) {}

    // Registers the runtime class once; the function-local static runs the lambda on the first
    // call only. Later calls reuse the same class, so repeated tests never register the selector
    // twice.
    static const objc::Class& classObject() {
        static const objc::Class& cls = []() -> const objc::Class& {
            objc::Class& created =
                objc::classNamed("ViewsTestRecorder", *objc::Runtime::shared().lookUpClass("NSObject"));
            created.addInstanceMethod(
                action, [](objc::Object& self, const objc::Arguments& arguments) -> std::any {
                    // The reference form of dynamic_cast throws std::bad_cast if the message
                    // reaches an object that is not a Recorder.
                    auto& recorder = dynamic_cast<Recorder&>(self);
                    // "?" stands when there are no arguments, when the first argument is not an
                    // object pointer, or when that pointer is null. For example, a sendAction with
                    // a nullptr sender logs "target<?".
                    std::string sender = "?";
                    if (!arguments.empty()) {
                        // The pointer form of std::any_cast yields null on a type mismatch instead
                        // of throwing.
                        if (const auto* object = std::any_cast<std::shared_ptr<objc::Object>>(&arguments[0]);
                            object && *object) {
                            sender = (*object)->objcClass().name();
                        }
                    }
                    // For example, a button tap gives "target<UIButton".
                    recorder.log_->push_back(recorder.name_ + "<" + sender);
                    return {};
                });
            return created;
        }();
        return cls;
    }

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

std::shared_ptr<UIWindow> visibleWindow() {
    // A 400x800 window at the origin, large enough for every tap point used below.
    auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 400, 800));
    window->setHidden(false);  // windows start hidden, and a hidden window is not hit
    return window;
}

// Exchanges `selector` of `cls` with a recording implementation for the life of the guard; the
// recorder calls the original implementation (now under the recording selector), as a capture hook does.
class MethodHook {
public:
    using Observer = std::function<void(objc::Object& self, const objc::Arguments& arguments)>;
    // Adds a method under "viewsTestHook_<selector>" whose body calls the observer and then sends
    // that same hook selector. After the exchange, the hook selector holds the original
    // implementation, so a send of selector runs the observer first and then the original. The
    // lambda captures cls by reference, so the class object must outlive the hook; the
    // classObject() functions keep it in a static.
    MethodHook(const objc::Class& cls, const std::string& selector, Observer observe) {
        // classObject() hands out a const reference, but adding methods needs a mutable class.
        auto& mutableClass = const_cast<objc::Class&>(cls);
        const std::string hookSelector = "viewsTestHook_" + selector;
        mutableClass.removeInstanceMethod(hookSelector);  // a previous test's hook, in the same process
        mutableClass.addInstanceMethod(
            hookSelector,
            [&cls, hookSelector, observe](objc::Object& self, const objc::Arguments& arguments) {
                observe(self, arguments);
                // Runs the original implementation, which the exchange has placed under the hook
                // selector; an empty reply becomes an empty std::any.
                auto original = objc::sendFrom(cls, self, hookSelector, arguments);
                return original ? *original : std::any();
            });
        // Both lookups are dereferenced unchecked, so selector must already be an instance method
        // of cls.
        original_ = cls.instanceMethod(selector);
        hook_ = cls.instanceMethod(hookSelector);
        objc::exchangeImplementations(*original_, *hook_);
    }
    // Exchanging again restores the original table. Copying is deleted because a second copy would
    // swap the pair back a second time.
    ~MethodHook() { objc::exchangeImplementations(*original_, *hook_); }
    MethodHook(const MethodHook&) = delete;
    MethodHook& operator=(const MethodHook&) = delete;

private:
    objc::Method* original_ = nullptr;
    objc::Method* hook_ = nullptr;
};

// Records every appearance message that reaches `UIViewController`'s method table, by title.
std::unique_ptr<MethodHook> recordAppearance(const std::shared_ptr<Log>& log, const char* selector,
                                             const char* tag) {
    // Each observed call logs "<tag> <title>", falling back to the runtime class name when no
    // title is set. For example, an untitled PoliteController gives "appear PoliteController".
    return std::make_unique<MethodHook>(
        UIViewController::classObject(), selector, [log, tag](objc::Object& self, const objc::Arguments&) {
            auto& controller = dynamic_cast<UIViewController&>(self);
            log->push_back(std::string(tag) + " " +
                           controller.title().value_or(controller.objcClass().name()));
        });
}

std::shared_ptr<UIViewController> titled(const std::string& title) {
    auto controller = std::make_shared<UIViewController>();
    controller->setTitle(title);
    return controller;
}

// A screen whose override does not call its base, so the platform never hears of its appearance.
class SilentController : public UIViewController {
public:
    // Registers its own runtime class, a subclass of UIViewController's class. The hook therefore
    // sees it under the name "SilentController".
    SilentController()
        : UIViewController(objc::classNamed("SilentController", UIViewController::classObject())) {}
    // Counts locally only; because the base is never called, the hooked method table entry and the
    // base's bookkeeping never run.
    void viewDidAppear(bool) override { ++appearances; }
    int appearances = 0;
};

// A screen whose override calls its base.
class PoliteController : public UIViewController {
public:
    PoliteController()
        : UIViewController(objc::classNamed("PoliteController", UIViewController::classObject())) {}
    // Calling the base is what routes the message through the method table, so both the hook and
    // isAppeared() see it.
    void viewDidAppear(bool animated) override {
        ++appearances;
        UIViewController::viewDidAppear(animated);
    }
    int appearances = 0;
};

// Sets the tap count and adds a "record:" target. The caller must keep the target alive, because
// recognizers hold targets weakly.
std::shared_ptr<UITapGestureRecognizer> tapRecognizer(std::size_t taps,
                                                      const std::shared_ptr<objc::Object>& target) {
    auto recognizer = std::make_shared<UITapGestureRecognizer>();
    recognizer->numberOfTapsRequired = taps;
    recognizer->addTarget(target, Recorder::action);
    return recognizer;
}

// Answers yes for every pair, so whichever recognizer carries it lets both recognize the same
// touches.
struct AllowEverything : UIGestureRecognizerDelegate {
    bool gestureRecognizerShouldRecognizeSimultaneouslyWith(UIGestureRecognizer&,
                                                            UIGestureRecognizer&) override {
        return true;
    }
};

}  // namespace

// Each case derives origin = position − anchor × size, after the transform is applied about the
// anchor. Centre anchor: 200 − 0.5 × 100 = 150 and 100 − 0.5 × 50 = 75. Scale (2,3): the size
// becomes 200x150 and the origin is 200 − 100 = 100 and 100 − 75 = 25. Translated: the origin is
// (210, 80), and z has no effect. Rotated: the box turns 50 wide and 100 tall about (200, 100),
// giving (175, 50). Mirrored: x flips to −100…0.
TEST(UIKitLayers, TheFrameIsDerivedFromPositionBoundsAnchorAndTransform) {
    const double quarter = std::acos(0.0);  // 90 degrees
    const struct {
        const char* label;
        CGSize size;
        CGPoint position;
        CGPoint anchor;
        CATransform3D transform;
        CGRect frame;
    } cases[] = {
        {"centre anchor", {100, 50}, {200, 100}, {0.5, 0.5}, {}, CGRect::make(150, 75, 100, 50)},
        {"top-left anchor", {100, 50}, {200, 100}, {0, 0}, {}, CGRect::make(200, 100, 100, 50)},
        {"bottom-right anchor", {100, 50}, {200, 100}, {1, 1}, {}, CGRect::make(100, 50, 100, 50)},
        {"scaled about the anchor",
         {100, 50},
         {200, 100},
         {0.5, 0.5},
         CATransform3D::scale(2, 3, 1),
         CGRect::make(100, 25, 200, 150)},
        {"translated",
         {100, 50},
         {200, 100},
         {0, 0},
         CATransform3D::translation(10, -20, 5),
         CGRect::make(210, 80, 100, 50)},
        {"rotated: the bounding box",
         {100, 50},
         {200, 100},
         {0.5, 0.5},
         rotation(quarter),
         CGRect::make(175, 50, 50, 100)},
        {"mirrored",
         {100, 50},
         {0, 0},
         {0, 0},
         CATransform3D::scale(-1, 1, 1),
         CGRect::make(-100, 0, 100, 50)},
    };
    for (const auto& c : cases) {
        // A fresh layer per case, so no property leaks from one case into the next.
        CALayer layer;
        layer.bounds.size = c.size;
        layer.position = c.position;
        layer.anchorPoint = c.anchor;
        layer.transform = c.transform;
        expectRectNear(layer.frame(), c.frame, c.label);
    }

    // Setting a frame places the untransformed layer: position follows the anchor point.
    CALayer layer;
    layer.anchorPoint = {0.25, 1};
    layer.bounds.origin = {7, 9};  // the bounds origin is the layer's own coordinate space, not moved
    // Position = origin + anchor × size: 10 + 0.25 × 40 = 20 and 20 + 1 × 80 = 100. The bounds
    // take the new size but keep their (7, 9) origin.
    layer.setFrame(CGRect::make(10, 20, 40, 80));
    EXPECT_EQ(layer.position, (CGPoint{20, 100}));
    EXPECT_EQ(layer.bounds, CGRect::make(7, 9, 40, 80));
    EXPECT_EQ(layer.frame(), CGRect::make(10, 20, 40, 80));
}

TEST(UIKitViews, GeometryAndAppearanceLiveInTheLayer) {
    // The view's geometry is read back from its layer. With the default centre anchor, frame (10,
    // 20, 100, 50) gives position (60, 45), and the bounds origin resets to 0.
    UIView view(CGRect::make(10, 20, 100, 50));
    const auto& layer = *view.layer();
    EXPECT_EQ(layer.position, (CGPoint{60, 45}));
    EXPECT_EQ(view.center(), (CGPoint{60, 45}));
    EXPECT_EQ(view.bounds(), CGRect::make(0, 0, 100, 50));

    view.layer()->transform = CATransform3D::scale(2, 2, 1);  // a layer change is a view change
    // Scaling by 2 about the centre (60, 45) gives a 200x100 frame at 60 − 100 = −40 and 45 − 50 =
    // −5.
    EXPECT_EQ(view.frame(), CGRect::make(-40, -5, 200, 100));
    view.layer()->transform = {};
    view.setCenter({0, 0});
    // Centre (0, 0) with size 100x50 puts the frame origin at (−50, −25).
    EXPECT_EQ(view.frame(), CGRect::make(-50, -25, 100, 50));
    view.setBounds(CGRect::make(5, 5, 20, 10));
    // Only the bounds size moves the frame; the (5, 5) bounds origin does not. A 20x10 size about
    // (0, 0) gives (−10, −5).
    EXPECT_EQ(view.frame(), CGRect::make(-10, -5, 20, 10));

    // The view setters write straight through to the layer's isHidden, opacity and
    // backgroundColor.
    view.setHidden(true);
    view.setAlpha(0.25);
    view.setBackgroundColor(CGColor::gray(0.5));
    EXPECT_TRUE(layer.isHidden);
    EXPECT_FLOAT_EQ(layer.opacity, 0.25F);
    ASSERT_TRUE(layer.backgroundColor);
    EXPECT_EQ(layer.backgroundColor->colorSpace(), "kCGColorSpaceGenericGrayGamma2_2");
}

TEST(UIKitViews, SubviewsAreMirroredAsSublayers) {
    auto root = std::make_shared<UIView>();
    auto other = std::make_shared<UIView>();
    auto a = std::make_shared<UIView>(), b = std::make_shared<UIView>(), c = std::make_shared<UIView>();
    EXPECT_FALSE(root->layer()->sublayers().has_value());  // never had sublayers: none, not empty

    root->addSubview(a);
    root->addSubview(b);
    // Index 1 lands c between a and b, and the sublayer order follows the same index.
    root->insertSubview(c, 1);
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{a, c, b}));
    EXPECT_EQ(sublayersOf(*root->layer()),
              (std::vector<CALayer*>{a->layer().get(), c->layer().get(), b->layer().get()}));
    EXPECT_EQ(c->layer()->superlayer(), root->layer());
    EXPECT_EQ(c->superview(), root);

    other->addSubview(c);  // moving a view moves its layer
    EXPECT_EQ(sublayersOf(*root->layer()), (std::vector<CALayer*>{a->layer().get(), b->layer().get()}));
    EXPECT_EQ(sublayersOf(*other->layer()), (std::vector<CALayer*>{c->layer().get()}));

    root->addSubview(a);  // re-adding brings it to the front
    EXPECT_EQ(root->subviews(), (std::vector<std::shared_ptr<UIView>>{b, a}));
    EXPECT_EQ(sublayersOf(*root->layer()), (std::vector<CALayer*>{b->layer().get(), a->layer().get()}));

    a->addSubview(root);  // an ancestor cannot become a subview
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_TRUE(a->subviews().empty());
    // A view added to itself is refused, leaving root's two subviews as they were.
    root->addSubview(root);
    EXPECT_EQ(root->subviews().size(), 2U);

    a->removeFromSuperview();
    b->removeFromSuperview();
    EXPECT_TRUE(root->subviews().empty());
    ASSERT_TRUE(root->layer()->sublayers().has_value());  // emptied, still a list
    EXPECT_TRUE(root->layer()->sublayers()->empty());
    EXPECT_EQ(b->layer()->superlayer(), nullptr);
    // c is still under other after the removals, because it left root at the move above.
    EXPECT_TRUE(c->isDescendantOf(*other));
    EXPECT_FALSE(c->isDescendantOf(*root));
}

// The panel's bounds origin (0, 20) shifts its children: window (x, y) becomes panel (x − 50, y −
// 100 + 20). For (60, 110) this is panel (10, 30), which is inside back (y 20…120) but left of
// front (x 50…150). For (120, 150) it is (70, 70), inside both, and front wins as the later
// subview. (60, 290) maps to (10, 210), inside the panel but under no subview. (400, 10) lies on
// the window's far edge and hits nothing.
TEST(UIKitViews, HitTestingFindsTheFrontMostInteractiveViewAndConvertFollowsFramesAndBounds) {
    auto window = visibleWindow();
    auto panel = std::make_shared<UIView>(CGRect::make(50, 100, 200, 200));
    panel->setBounds(CGRect::make(0, 20, 200, 200));  // scrolled down by 20
    auto back = std::make_shared<UIView>(CGRect::make(0, 20, 100, 100));
    auto front = std::make_shared<UIView>(CGRect::make(50, 20, 100, 100));
    window->addSubview(panel);
    panel->addSubview(back);
    panel->addSubview(front);

    const struct {
        const char* label;
        CGPoint point;
        std::shared_ptr<UIView> hit;
    } cases[] = {
        {"only the back view", {60, 110}, back},          {"overlap: the front one", {120, 150}, front},
        {"panel outside its subviews", {60, 290}, panel}, {"window outside the panel", {10, 10}, window},
        {"far edge is outside", {400, 10}, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(window->hitTest(c.point), c.hit) << c.label;

    // Each of hidden, zero alpha and disabled interaction takes front out of hit testing, so the
    // overlap falls through to back.
    front->setHidden(true);
    EXPECT_EQ(window->hitTest({120, 150}), back);
    front->setHidden(false);
    front->setAlpha(0.0);
    EXPECT_EQ(window->hitTest({120, 150}), back);
    front->setAlpha(1.0);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest({120, 150}), back);
    panel->setUserInteractionEnabled(false);  // takes its subtree with it
    EXPECT_EQ(window->hitTest({60, 110}), window);

    // front's (0,0) is at panel (50,20), which is window (100,100) once the panel's scroll is taken off.
    EXPECT_EQ(front->convert({0, 0}, nullptr), (CGPoint{100, 100}));
    EXPECT_EQ(front->convert({0, 0}, window.get()), (CGPoint{100, 100}));
    // Front (5, 5) is panel (55, 25), which is back (55, 25 − 20) = (55, 5).
    EXPECT_EQ(front->convert({5, 5}, back.get()), (CGPoint{55, 5}));
    EXPECT_EQ(window->convert({100, 100}, front.get()), (CGPoint{0, 0}));
    EXPECT_EQ(front->window(), window);
}

TEST(UIKitViewControllers, AppearanceReachesTheMethodTableOnlyThroughTheBaseImplementation) {
    auto log = std::make_shared<Log>();
    {
        // The hook lives only in this block; its destructor restores the table before the check
        // after the block.
        const auto hook = recordAppearance(log, UIViewController::viewDidAppearSelector, "appear");
        auto silent = std::make_shared<SilentController>();
        auto polite = std::make_shared<PoliteController>();
        auto plain = titled("Plain");
        silent->viewDidAppear(false);
        polite->viewDidAppear(true);
        plain->viewDidAppear(false);

        // The silent controller is missing because its override never reached the hooked entry.
        // Plain logs its title, and the untitled polite controller logs its class name.
        EXPECT_EQ(*log, (Log{"appear PoliteController", "appear Plain"}));
        EXPECT_EQ(silent->appearances, 1);
        EXPECT_FALSE(silent->isAppeared());  // the platform's own bookkeeping did not run either
        EXPECT_TRUE(polite->isAppeared());   // the hook passed on to the original implementation
        // The hook sits on UIViewController's class, yet it caught the subclass's call through the
        // runtime class "PoliteController".
        EXPECT_EQ(polite->objcClass().name(), "PoliteController");
    }
    log->clear();
    titled("After")->viewDidAppear(false);  // the hook is gone again
    EXPECT_TRUE(log->empty());
}

TEST(UIKitViewControllers, ContainersPassAppearanceToTheControllersTheyShow) {
    auto log = std::make_shared<Log>();
    const auto appear = recordAppearance(log, UIViewController::viewDidAppearSelector, "+");
    const auto disappear = recordAppearance(log, UIViewController::viewDidDisappearSelector, "-");

    auto first = titled("First");
    auto navigation = UINavigationController::make(first);
    navigation->setTitle("Nav");
    // The navigation controller has not appeared yet, so pushing passes no appearance on to the
    // pushed controller.
    navigation->pushViewController(titled("Hidden"), false);  // not on screen yet: no appearance
    EXPECT_TRUE(log->empty());
    navigation->popViewController(false);
    // Appearing logs the container first and then its top controller: "+ Nav", "+ First".
    navigation->viewDidAppear(false);
    // Pushing while on screen hides the old top before showing the new one ("- First", "+
    // Second"). Popping reverses that ("- Second", "+ First").
    navigation->pushViewController(titled("Second"), true);
    ASSERT_EQ(navigation->popViewController(true)->title(), "Second");
    EXPECT_EQ(navigation->popViewController(false), nullptr);  // the root stays
    EXPECT_EQ(*log, (Log{"+ Nav", "+ First", "- First", "+ Second", "- Second", "+ First"}));
    EXPECT_EQ(first->navigationController(), navigation);

    log->clear();
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setTitle("Tabs");
    tabs->setViewControllers({titled("A"), titled("B")});
    // The container appears first, then the selected child. Switching to index 1 hides A and then
    // shows B.
    tabs->viewDidAppear(false);
    tabs->setSelectedIndex(1);
    tabs->setSelectedIndex(5);  // out of range: nothing
    // On the way out, the container's own disappearance is logged before its selected child's ("-
    // Tabs", "- B").
    tabs->viewDidDisappear(false);
    EXPECT_EQ(*log, (Log{"+ Tabs", "+ A", "- A", "+ B", "- Tabs", "- B"}));

    log->clear();
    auto split = std::make_shared<UISplitViewController>();
    split->setTitle("Split");
    split->setViewControllers({titled("Primary"), titled("Secondary")});
    split->viewDidAppear(false);
    // A split controller passes its appearance to both children, in list order.
    EXPECT_EQ(*log, (Log{"+ Split", "+ Primary", "+ Secondary"}));
}

TEST(UIKitControls, TargetActionGoesThroughTheApplicationsSendAction) {
    auto log = std::make_shared<Log>();
    std::vector<std::string> seen;
    // Sees every action before it is delivered. The four arguments are action, target, sender and
    // event, in that order; a null target, sender or event prints as "nil" or is left out.
    const MethodHook hook(
        UIApplication::classObject(), UIApplication::sendActionSelector,
        [&seen](objc::Object&, const objc::Arguments& arguments) {
            const auto& action = std::any_cast<const std::string&>(arguments.at(0));
            const auto& target = std::any_cast<const std::shared_ptr<objc::Object>&>(arguments.at(1));
            const auto& sender = std::any_cast<const std::shared_ptr<objc::Object>&>(arguments.at(2));
            const auto& event = std::any_cast<const std::shared_ptr<UIEvent>&>(arguments.at(3));
            seen.push_back(action + " to " + (target ? target->objcClass().name() : "nil") + " from " +
                           (sender ? sender->objcClass().name() : "nil") +
                           (event ? " at " + std::to_string(static_cast<int>(event->timestamp())) : ""));
        });

    auto target = std::make_shared<Recorder>("target", log);
    auto window = visibleWindow();
    auto button = std::make_shared<UIButton>(CGRect::make(0, 0, 100, 40));
    window->addSubview(button);
    button->addTarget(target, Recorder::action, UIControlEvents::touchUpInside);
    // An action no target answers still goes through sendAction, which the seen log shows, but it
    // adds nothing to the recorder's log.
    button->addTarget(target, "noSuchAction:", UIControlEvents::touchUpInside);
    button->addTarget(target, Recorder::action, UIControlEvents::valueChanged);  // another event: not sent
    std::shared_ptr<objc::Object> actionSender;
    // A closure action is sent like any other, as "performWithSender:" to the UIAction, after the
    // two selector targets in registration order.
    button->addAction(
        std::make_shared<UIAction>([&actionSender](const auto& sender) { actionSender = sender; }),
        UIControlEvents::touchUpInside);

    // Tapping (10, 10) hits the button; the returned event carries the timestamp passed in, 42.
    const auto event = window->tap({10, 10}, 42);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->timestamp(), 42);
    EXPECT_EQ(*log, (Log{"target<UIButton"}));
    // Both sides are converted to objc::Object pointers so they compare as the same object.
    EXPECT_EQ(actionSender, std::static_pointer_cast<objc::Object>(std::static_pointer_cast<UIView>(button)));
    EXPECT_EQ(seen, (std::vector<std::string>{"record: to ViewsTestRecorder from UIButton at 42",
                                              "noSuchAction: to ViewsTestRecorder from UIButton at 42",
                                              "performWithSender: to UIAction from UIButton at 42"}));

    // The answer says whether the action reached a target.
    EXPECT_TRUE(UIApplication::shared().sendAction(Recorder::action, target, nullptr, nullptr));
    EXPECT_FALSE(UIApplication::shared().sendAction("noSuchAction:", target, nullptr, nullptr));
    EXPECT_FALSE(UIApplication::shared().sendAction(Recorder::action, nullptr, nullptr, nullptr));
    // The first direct send had a null sender, so the recorder logged "?".
    EXPECT_EQ(log->back(), "target<?");

    log->clear();
    seen.clear();
    button->setEnabled(false);  // a disabled control sends nothing
    window->tap({10, 10}, 43);
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(seen.empty());

    // A bar item is no view and gets no tap from the window. Its own tap still goes through
    // sendAction with the item as sender, stamped 44.
    auto item = std::make_shared<UIBarButtonItem>("Done", target, Recorder::action);
    item->tap(44);
    EXPECT_EQ(*log, (Log{"target<UIBarButtonItem"}));
    EXPECT_EQ(seen, (std::vector<std::string>{"record: to ViewsTestRecorder from UIBarButtonItem at 44"}));
}

TEST(UIKitGestures, RecognizersSeeTheTouchBeforeTheControlAndOnlyACancellingOneStopsIt) {
    auto log = std::make_shared<Log>();
    auto window = visibleWindow();
    auto container = std::make_shared<UIView>(CGRect::make(100, 100, 200, 200));
    auto button = std::make_shared<UIButton>(CGRect::make(10, 10, 100, 40));
    window->addSubview(container);
    container->addSubview(button);
    auto buttonTarget = std::make_shared<Recorder>("button", log);
    button->addTarget(buttonTarget, Recorder::action, UIControlEvents::touchUpInside);

    auto windowGestures = std::make_shared<Recorder>("window-gesture", log);
    auto containerGestures = std::make_shared<Recorder>("container-gesture", log);
    auto onWindow = tapRecognizer(1, windowGestures);
    auto onContainer = tapRecognizer(1, containerGestures);
    // Recognizing does not cancel the touch here, so the button still receives touchUpInside after
    // the recognizers.
    onWindow->cancelsTouchesInView = false;
    onContainer->cancelsTouchesInView = false;
    const auto allow = std::make_shared<AllowEverything>();
    onWindow->setDelegate(allow);
    window->addGestureRecognizer(onWindow);
    container->addGestureRecognizer(onContainer);

    // (120, 120) is container (20, 20), which lands inside the button frame (10…110, 10…50).
    // Recognizers fire from the nearest view outward, container before window, and both fire
    // because the window's delegate allows simultaneous recognition. The button comes last.
    window->tap({120, 120}, 1);  // on the button
    EXPECT_EQ(*log, (Log{"container-gesture<UITapGestureRecognizer", "window-gesture<UITapGestureRecognizer",
                         "button<UIButton"}));
    // The location is kept in window coordinates and converted on request.
    EXPECT_EQ(onWindow->location(nullptr), (CGPoint{120, 120}));
    // Window (120, 120) minus the container origin (100, 100) and the button origin (10, 10) gives
    // (10, 10).
    EXPECT_EQ(onWindow->location(button.get()), (CGPoint{10, 10}));

    log->clear();
    window->tap({20, 20}, 2);  // outside the container: only the window's recognizer sees it
    EXPECT_EQ(*log, (Log{"window-gesture<UITapGestureRecognizer"}));

    log->clear();
    onContainer->cancelsTouchesInView = true;  // the default: a recognized tap cancels the touch
    // The container's recognizer now cancels the touch, so the button stays silent. The window's
    // recognizer still recognizes because its delegate allows both.
    window->tap({120, 120}, 3);
    EXPECT_EQ(*log,
              (Log{"container-gesture<UITapGestureRecognizer", "window-gesture<UITapGestureRecognizer"}));

    log->clear();
    // Removing a recognizer also clears its view, and with both recognizers out the tap reaches
    // only the button.
    onContainer->setEnabled(false);  // a disabled recognizer sees nothing and cancels nothing
    window->removeGestureRecognizer(onWindow);
    EXPECT_EQ(onWindow->view(), nullptr);
    window->tap({120, 120}, 4);
    EXPECT_EQ(*log, (Log{"button<UIButton"}));
}

// The cases bracket the limits. A gap of 0.3 s and an offset of 2 points still count as part of
// the sequence, while 0.36 s or 46 points apart does not. A tap that breaks the sequence becomes
// the first of a new count: in "a slow tap starts over", the tap at 0.5 opens a new run, and that
// run completes at index 5.
TEST(UIKitGestures, AFourTapRecognizerCountsQuickNearbyTapsAndStartsOverOtherwise) {
    const struct {
        const char* label;
        std::vector<std::pair<CGPoint, double>> taps;
        std::vector<int> recognizedAt;  // indices of the taps that completed a sequence
    } cases[] = {
        {"four quick taps", {{{50, 50}, 0.0}, {{50, 50}, 0.3}, {{52, 48}, 0.6}, {{50, 50}, 0.9}}, {3}},
        {"three are not enough", {{{50, 50}, 0.0}, {{50, 50}, 0.1}, {{50, 50}, 0.2}}, {}},
        {"taps just too far apart in time",
         {{{50, 50}, 0.0}, {{50, 50}, 0.36}, {{50, 50}, 0.72}, {{50, 50}, 1.08}},
         {}},
        {"taps just too far apart in space",
         {{{0, 50}, 0.0}, {{46, 50}, 0.1}, {{92, 50}, 0.2}, {{138, 50}, 0.3}},
         {}},
        {"a slow tap starts over",
         {{{50, 50}, 0.0},
          {{50, 50}, 0.1},
          {{50, 50}, 0.5},
          {{50, 50}, 0.6},
          {{50, 50}, 0.7},
          {{50, 50}, 0.8}},
         {5}},
        {"a distant tap starts over",
         {{{50, 50}, 0.0},
          {{50, 50}, 0.1},
          {{150, 50}, 0.2},
          {{150, 50}, 0.3},
          {{150, 50}, 0.4},
          {{150, 50}, 0.5}},
         {5}},
        {"time going back starts over",
         {{{50, 50}, 1.0},
          {{50, 50}, 1.1},
          {{50, 50}, 0.5},
          {{50, 50}, 0.6},
          {{50, 50}, 0.7},
          {{50, 50}, 0.8}},
         {5}},
        {"after a recognition the count restarts",
         {{{50, 50}, 0.0},
          {{50, 50}, 0.1},
          {{50, 50}, 0.2},
          {{50, 50}, 0.3},
          {{50, 50}, 0.4},
          {{50, 50}, 0.5},
          {{50, 50}, 0.6},
          {{50, 50}, 0.7}},
         {3, 7}},
    };
    for (const auto& c : cases) {
        auto log = std::make_shared<Log>();
        auto window = visibleWindow();
        // Kept alive for the whole case, because the recognizer holds it weakly only.
        const auto target = std::make_shared<Recorder>("four", log);  // targets are held weakly
        auto recognizer = tapRecognizer(4, target);
        window->addGestureRecognizer(recognizer);
        std::vector<int> recognizedAt;
        for (std::size_t i = 0; i < c.taps.size(); ++i) {
            // A recognition is detected by the log growing during that one tap.
            const auto before = log->size();
            window->tap(c.taps[i].first, c.taps[i].second);
            if (log->size() > before) recognizedAt.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(recognizedAt, c.recognizedAt) << c.label;
        // After every sequence, whether recognized or broken off, the recognizer is back in the
        // possible state.
        EXPECT_EQ(recognizer->state(), UIGestureRecognizerState::possible) << c.label;
    }
}

TEST(UIKitGestures, OfTwoConflictingRecognizersTheLongerSequenceWinsUnlessADelegateAllowsBoth) {
    for (const bool allowed : {false, true}) {
        auto log = std::make_shared<Log>();
        auto window = visibleWindow();
        const auto one = std::make_shared<Recorder>("one", log);
        const auto four = std::make_shared<Recorder>("four", log);
        auto single = tapRecognizer(1, one);
        auto quadruple = tapRecognizer(4, four);
        const auto allow = std::make_shared<AllowEverything>();
        if (allowed) quadruple->setDelegate(allow);  // either side's delegate is enough
        window->addGestureRecognizer(single);
        window->addGestureRecognizer(quadruple);
        // Four taps at one point, 0.1 s apart.
        for (int i = 0; i < 4; ++i) window->tap({30, 30}, 0.1 * i);

        const Log together{"one<UITapGestureRecognizer", "one<UITapGestureRecognizer",
                           "one<UITapGestureRecognizer", "one<UITapGestureRecognizer",
                           "four<UITapGestureRecognizer"};
        // Without permission, the single-tap recognizer fires for three taps only. On the fourth,
        // the four-tap sequence completes and takes the touch alone.
        const Log exclusive{"one<UITapGestureRecognizer", "one<UITapGestureRecognizer",
                            "one<UITapGestureRecognizer", "four<UITapGestureRecognizer"};
        EXPECT_EQ(*log, allowed ? together : exclusive) << (allowed ? "allowed" : "exclusive");
    }

    // The delegate's default answer is no.
    UIGestureRecognizerDelegate plain;
    UITapGestureRecognizer a, b;
    EXPECT_FALSE(plain.gestureRecognizerShouldRecognizeSimultaneouslyWith(a, b));
}
