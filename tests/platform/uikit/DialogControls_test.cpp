// Buttons, tags, text sizes, colours and images as the UIKit screens built in code use them.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/objc/Runtime.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIEvent.hpp"
#include "platform/uikit/UIGestureRecognizer.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITextMeasurement.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewOutline.hpp"
#include "platform/uikit/UIWindow.hpp"

using namespace uikit;

namespace {

using Log = std::vector<std::string>;

// A target whose runtime class answers "down:", "inside:" and "outside:" by logging the action and the
// sender's tag.
class Target : public objc::Object {
public:
    // Created with the shared runtime class, so messages sent to the three selectors reach the
    // lambdas below.
    explicit Target(std::shared_ptr<Log> log) : objc::Object(classObject()), log_(std::move(log)) {}

    // Builds the runtime class once, on first use, through a function-local static; every Target
    // built later shares it.
    static const objc::Class& classObject() {
        static const objc::Class& cls = []() -> const objc::Class& {
            // A subclass of the runtime's root class, named "DialogControlsTestTarget".
            objc::Class& created =
                objc::classNamed("DialogControlsTestTarget",
                                 *objc::Runtime::shared().lookUpClass(objc::Runtime::rootClassName));
            // Adds one method per selector. Each logs the selector name, followed by the sender's
            // tag when the sender is a view.
            for (const char* selector : {"down:", "inside:", "outside:"}) {
                created.addInstanceMethod(
                    selector, [selector](objc::Object& self, const objc::Arguments& args) {
                        // A dynamic_cast to a reference throws std::bad_cast if the receiver is
                        // not a Target.
                        auto& target = dynamic_cast<Target&>(self);
                        std::string entry = selector;
                        if (!args.empty()) {
                            // The sender is the first argument, held in a std::any. The pointer
                            // form of any_cast gives null for any other type, so a missing sender
                            // or one that is not a view logs the bare selector.
                            if (const auto* sender = std::any_cast<std::shared_ptr<objc::Object>>(&args[0])) {
                                if (const auto* view = dynamic_cast<const UIView*>(sender->get())) {
                                    entry += std::to_string(view->tag());
                                }
                            }
                        }
                        // Written through the shared log, so the test reads entries such as
                        // "down:3" after the calls.
                        target.log_->push_back(entry);
                        // The method returns an empty std::any.
                        return std::any{};
                    });
            }
            return created;
        }();
        return cls;
    }

private:
    std::shared_ptr<Log> log_;
};

// Gives the sizes a screen's layout expects, whatever the text.
class FixedMeasurer {
public:
    // Installs the measurer for every text measured while this object lives.
    explicit FixedMeasurer(UITextMeasurer measurer) { UITextMeasurement::setMeasurer(std::move(measurer)); }
    // Resets to nullptr at scope exit, so later tests measure with the default again.
    ~FixedMeasurer() { UITextMeasurement::setMeasurer(nullptr); }
    // Not copyable, so each install is reset exactly once.
    FixedMeasurer(const FixedMeasurer&) = delete;
    FixedMeasurer& operator=(const FixedMeasurer&) = delete;
};

// A named image descriptor with a square size, 40 by default.
std::shared_ptr<const UIImage> image(const char* name, CGFloat side = 40) {
    return std::make_shared<const UIImage>(name, CGSize{side, side});
}

TEST(DialogControls, ButtonStatesFallBackToNormal) {
    auto button = std::make_shared<UIButton>(UIButton::ButtonType::custom);
    button->setTitle("Yes", UIControlStateNormal);
    button->setTitleColor(UIColor::rgba(0, 0, 1, 1), UIControlStateNormal);
    button->setImage(image("thumbsup"), UIControlStateNormal);
    button->setImage(image("thumbsup-dark"), UIControlStateHighlighted);

    EXPECT_EQ(button->currentTitle(), "Yes");
    EXPECT_EQ(button->currentImage()->name(), "thumbsup");
    // While highlighted, the highlighted image replaces the normal one.
    button->setHighlighted(true);
    EXPECT_EQ(button->currentImage()->name(), "thumbsup-dark");
    EXPECT_EQ(button->currentTitle(), "Yes") << "no highlighted title: the normal one shows";
    EXPECT_EQ(*button->currentTitleColor(), *UIColor::rgba(0, 0, 1, 1));
    button->setHighlighted(false);
    // Selected has no image of its own, so the normal image shows again.
    button->setSelected(true);
    EXPECT_EQ(button->currentImage()->name(), "thumbsup");
    EXPECT_EQ(button->backgroundImage(UIControlStateNormal), nullptr);
    // A button built with no arguments is expected to have a white normal title colour.
    EXPECT_EQ(*UIButton().titleColor(UIControlStateNormal), *UIColor::white())
        << "custom buttons: white titles";
}

TEST(DialogControls, TouchDriversSendTheirEventsAndHighlight) {
    const auto log = std::make_shared<Log>();
    const auto target = std::make_shared<Target>(log);
    auto button = std::make_shared<UIButton>();
    button->setTag(3);
    button->addTarget(target, "down:", UIControlEvents::touchDown);
    button->addTarget(target, "inside:", UIControlEvents::touchUpInside);
    button->addTarget(target, "outside:", UIControlEvents::touchUpOutside);

    // Touching down alone highlights the button and sends down:3.
    button->touchDown();
    EXPECT_TRUE(button->isHighlighted());
    // Ends the highlight and sends outside:3.
    button->touchUpOutside();
    EXPECT_FALSE(button->isHighlighted());
    // tap sends the touch-down and then the touch-up inside: the last two log entries.
    button->tap(1.0);
    EXPECT_EQ(*log, (Log{"down:3", "outside:3", "down:3", "inside:3"}));

    log->clear();
    // Once disabled, neither tap nor touchUpOutside may send an action.
    button->setEnabled(false);
    button->tap(2.0);
    button->touchUpOutside();
    EXPECT_TRUE(log->empty()) << "a disabled control sends nothing";
}

TEST(DialogControls, WindowTapTouchesDownThenUpInside) {
    const auto log = std::make_shared<Log>();
    const auto target = std::make_shared<Target>(log);
    auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 390, 844));
    window->setHidden(false);
    auto button = std::make_shared<UIButton>(CGRect::make(10, 10, 40, 40));
    button->setTag(7);
    button->addTarget(target, "down:", UIControlEvents::touchDown);
    button->addTarget(target, "inside:", UIControlEvents::touchUpInside);
    window->addSubview(button);

    // (20, 20) lies inside the button's square from 10 to 50, so the tap hits it and returns
    // non-null.
    ASSERT_NE(window->tap(CGPoint{20, 20}, 1.0), nullptr);
    EXPECT_EQ(*log, (Log{"down:7", "inside:7"}));
    // The touch-up clears the highlight that the touch-down set.
    EXPECT_FALSE(button->isHighlighted());
}

TEST(DialogControls, ATapOutsideTheTextEndsEditingAndStillReachesTheControl) {
    const auto log = std::make_shared<Log>();
    const auto target = std::make_shared<Target>(log);
    auto window = std::make_shared<UIWindow>(CGRect::make(0, 0, 390, 844));
    window->setHidden(false);
    auto screen = std::make_shared<UIView>(CGRect::make(0, 0, 390, 844));
    // The text view spans y 100 to 228. The submit button spans x 16 to 374 and y 700 to 748.
    auto text = std::make_shared<UITextView>(CGRect::make(0, 100, 390, 128));
    auto submit = std::make_shared<UIButton>(CGRect::make(16, 700, 358, 48));
    submit->addTarget(target, "inside:", UIControlEvents::touchUpInside);
    window->addSubview(screen);
    screen->addSubview(text);
    screen->addSubview(submit);
    auto recognizer = std::make_shared<UITapGestureRecognizer>();
    // The recognizer calls endEditing on the screen, which is what ends the text view's editing.
    recognizer->addTarget(screen, UIView::endEditingSelector);
    // With false, the touch still reaches the button under the point as well as the recognizer.
    recognizer->cancelsTouchesInView = false;
    screen->addGestureRecognizer(recognizer);

    ASSERT_TRUE(text->becomeFirstResponder());
    // (100, 720) lies inside submit and outside the text view.
    window->tap(CGPoint{100, 720}, 1.0);
    EXPECT_FALSE(text->isFirstResponder());
    // The submit button's tag was never set, so it reads 0.
    EXPECT_EQ(*log, (Log{"inside:0"}));
}

TEST(DialogControls, ViewWithTagSearchesDepthFirstFromTheViewItself) {
    auto root = std::make_shared<UIView>();
    auto bar = std::make_shared<UIView>();
    auto first = std::make_shared<UIView>();
    auto second = std::make_shared<UIView>();
    auto deep = std::make_shared<UIView>();
    first->setTag(100);
    deep->setTag(101);
    second->setTag(100);
    // The tree is root, then bar, then first (holding deep) and second; first and second share tag
    // 100.
    root->addSubview(bar);
    bar->addSubview(first);
    first->addSubview(deep);
    bar->addSubview(second);

    // Depth-first: first and its subtree come before second in bar's subview order.
    EXPECT_EQ(root->viewWithTag(100), first) << "the first match in tree order";
    EXPECT_EQ(root->viewWithTag(101), deep);
    // The receiver is checked before its subviews.
    EXPECT_EQ(root->viewWithTag(0), root) << "every view starts with tag 0";
    EXPECT_EQ(bar->viewWithTag(-1), nullptr);
    // Starting from second, the view matches itself.
    EXPECT_EQ(second->viewWithTag(100), second);
}

TEST(DialogControls, LabelAndButtonSizesComeFromTheMeasurer) {
    std::vector<std::string> asked;
    // Logs each request as text|font|width|lines. It returns width - 20 when a width is given and
    // 60 otherwise, always 24 high.
    FixedMeasurer measurer([&asked](std::string_view text, const UIFont& font, std::optional<CGFloat> width,
                                    std::optional<int> lines) {
        asked.push_back(std::string(text) + "|" + font.fontName() + "|" +
                        (width ? std::to_string(static_cast<int>(*width)) : "none") + "|" +
                        (lines ? std::to_string(*lines) : "none"));
        return CGSize{width ? *width - 20 : 60, 24};
    });

    auto label = std::make_shared<UILabel>(CGRect::make(32, 40, 326, 0));
    label->setText("How was it?");
    label->setFont(UIFont::boldSystemFont(20));
    label->setNumberOfLines(0);
    // The preferred width of 326 reaches the measurer as the width, which returns 306.
    label->setPreferredMaxLayoutWidth(326);
    // Keeps the origin (32, 40) and takes the measured 306 × 24.
    label->sizeToFit();
    EXPECT_EQ(label->frame(), CGRect::make(32, 40, 306, 24));
    // Measures again, which adds the second identical log entry.
    EXPECT_EQ(label->intrinsicContentSize(), (CGSize{306, 24}));

    auto button = std::make_shared<UIButton>();
    button->setTitle("Submit", UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFont(17));
    // Insets go top, left, bottom, right: 60 + 5 + 5 = 70 wide and 24 + 8 + 8 = 40 high.
    button->setContentEdgeInsets(UIEdgeInsets{8, 5, 8, 5});
    EXPECT_EQ(button->intrinsicContentSize(), (CGSize{70, 40}));
    // textSize passes no width and no line count, so the measurer's 60 × 24 comes back unchanged.
    EXPECT_EQ(textSize("Yes", *UIFont::boldSystemFont(16)), (CGSize{60, 24}));

    EXPECT_EQ(asked,
              (std::vector<std::string>{"How was it?|.SFUI-Bold|326|none", "How was it?|.SFUI-Bold|326|none",
                                        "Submit|.SFUI-Regular|none|1", "Yes|.SFUI-Bold|none|none"}));
    // A label with no text has a zero intrinsic size.
    label->setText(std::nullopt);
    EXPECT_EQ(label->intrinsicContentSize(), (CGSize{0, 0}));
}

TEST(DialogControls, ColoursOfEveryKind) {
    const auto face = image("default-angry");
    const auto pattern = UIColor::pattern(face);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->patternImage(), face);
    EXPECT_FALSE(pattern->rgbaComponents()) << "a pattern has no components";
    // Two separate images with the same name and size give equal patterns, so equality does not
    // compare pointers.
    EXPECT_EQ(*pattern, *UIColor::pattern(image("default-angry")));
    EXPECT_FALSE(*pattern == *UIColor::pattern(image("default-angry-dark")));
    // Converting to a CGColor and back gives an equal pattern colour.
    EXPECT_EQ(*UIColor::withCGColor(pattern->cgColor()), *pattern)
        << "the pattern survives a CGColor round trip";
    EXPECT_EQ(pattern->description(), "UIColor(pattern: default-angry 40x40)");

    const auto plain = UIColor::withoutComponents();
    EXPECT_FALSE(plain->rgbaComponents());
    EXPECT_EQ(plain->description(), "UIColor(no components)");
    // A colour without components returns the very same pointer from withAlphaComponent.
    EXPECT_EQ(plain->withAlphaComponent(0.5), plain);

    // Replaces alpha 1 with 0.12 and keeps r, g and b.
    const auto translucent = UIColor::rgba(0, 0.5, 0, 1)->withAlphaComponent(0.12);
    EXPECT_EQ(*translucent, *UIColor::rgba(0, 0.5, 0, 0.12));
    EXPECT_EQ(*UIColor::yellow(), *UIColor::rgba(1, 1, 0, 1));
}

TEST(DialogControls, ImagesAreDescriptorsOfWhatWasDrawn) {
    const auto star = image("Star")->withRenderingMode(UIImage::RenderingMode::alwaysTemplate);
    const auto grey = UIColor::rgba(81.0 / 255, 85.0 / 255, 89.0 / 255, 1);

    // The filled image keeps the name and size, records grey as its tint and drops the template
    // mode.
    const auto filled = star->maskFilled(grey);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(filled->name(), "Star");
    EXPECT_EQ(filled->size(), star->size());
    EXPECT_EQ(*filled->tintColor(), *grey);
    EXPECT_EQ(filled->renderingMode(), UIImage::RenderingMode::automatic) << "drawn images are plain bitmaps";

    const UIImage empty;
    EXPECT_FALSE(empty.hasBitmap());
    // An empty image has no bitmap, so maskFilled returns null.
    EXPECT_EQ(empty.maskFilled(grey), nullptr) << "no bitmap, nothing to mask with";
    EXPECT_EQ(empty.description(), "<empty>");

    const auto tinted =
        image("unselectedRadioButton", 16)->withTintColor(grey, UIImage::RenderingMode::alwaysTemplate);
    // Composed at 16 × 16 and scale 1. The placements keep their given order, and the description
    // lists each one with its origin after @.
    const auto composed = UIImage::composed(
        CGSize{16, 16}, 1, {{tinted, CGPoint{0, 0}}, {image("radioButtonBorder", 8), CGPoint{4, 0}}});
    ASSERT_EQ(composed->placements().size(), 2U);
    EXPECT_EQ(composed->placements()[1].origin, (CGPoint{4, 0}));
    EXPECT_EQ(
        composed->description(),
        "composed 16x16 [unselectedRadioButton 16x16 template tint=UIColor(r: 0.318, g: 0.333, b: 0.349, a: "
        "1.0) @(0,0), radioButtonBorder 8x8 @(4,0)]");
    // A filled image is described by its size and colour.
    EXPECT_EQ(UIImage::filled(UIColor::white(), CGSize{1, 1})->description(),
              "filled 1x1 UIColor(r: 1.0, g: 1.0, b: 1.0, a: 1.0)");
}

TEST(DialogControls, TextViewTypingRespectsEditability) {
    struct Delegate : UITextViewDelegate {
        int changes = 0;
        void textViewDidChange(UITextView&) override { ++changes; }
    };
    const auto delegate = std::make_shared<Delegate>();
    auto box = std::make_shared<UITextView>();
    box->setDelegate(delegate);
    // Not editable: typing is dropped and the view cannot become first responder.
    box->setEditable(false);
    box->type("abc");
    EXPECT_EQ(box->text(), "");
    EXPECT_FALSE(box->canBecomeFirstResponder());
    box->setEditable(true);
    box->type("ab");
    box->type("c");
    EXPECT_EQ(box->text(), "abc");
    // The delegate is called once per type call, not per character: "ab" and "c" give 2.
    EXPECT_EQ(delegate->changes, 2);
}

TEST(DialogControls, OutlineNamesWhatTheUserSees) {
    // Every text measures 10 × 10, so nothing in the outline depends on the default measurer.
    FixedMeasurer measurer([](std::string_view, const UIFont&, std::optional<CGFloat>, std::optional<int>) {
        return CGSize{10, 10};
    });
    auto dialog = std::make_shared<UIView>(CGRect::make(0, 624, 390, 220));
    dialog->setAccessibilityIdentifier("body");
    dialog->setBackgroundColor(UIColor::white()->cgColor());
    dialog->layer()->cornerRadius = 20;
    auto label = std::make_shared<UILabel>(CGRect::make(32, 40, 326, 24));
    label->setText("How was it?");
    auto yes = std::make_shared<UIButton>(CGRect::make(83, 0, 100, 44));
    yes->setTitle("Yes", UIControlStateNormal);
    yes->setTag(1);
    yes->setAccessibilityLabel("Yes");
    yes->setIsAccessibilityElement(true);
    dialog->addSubview(label);
    dialog->addSubview(yes);
    // Set after the button is added, so the outline shows the highlight.
    yes->setHighlighted(true);

    // The first line describes the dialog itself, and each subview follows on its own line,
    // indented two spaces.
    const std::string text = outline(*dialog);
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "UIView #body frame=(0, 624, 390, 220) background=UIColor(r: 1.0, g: 1.0, b: 1.0, a: 1.0) "
              "cornerRadius=20");
    EXPECT_NE(text.find("\n  UILabel frame=(32, 40, 326, 24) text=\"How was it?\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n  UIButton tag=1 frame=(83, 0, 100, 44) title=\"Yes\""), std::string::npos)
        << text;
    // The highlight, the accessibility label and the element flag appear on the button's line.
    EXPECT_NE(text.find("highlighted label=\"Yes\" [element]"), std::string::npos) << text;
}

}  // namespace
