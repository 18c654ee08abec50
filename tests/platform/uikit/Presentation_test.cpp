/*
 * Tests modal presentation and alerts in the UIKit layer. `present` and `dismiss` change the
 * controller links and the window's subviews at once, but their completions, and the appearance
 * callbacks that come with them, run only on a later turn of the shared main loop, which `settle`
 * drains. Screens write each appearance message to a shared Log, so a test can check what ran and
 * in which order against the completions it passes. A static switch can hold completion turns back
 * until `releaseHeldTransitions` posts them, which keeps a transition open on purpose;
 * `HeldTransitions` turns it off and drains it again. Refused calls are checked through the lines
 * a capturing log sink collects. Alert tests walk the alert's view tree for labels and
 * accessibility containers and tap actions by index, by title or at a window point.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/oslog/LogSink.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/Wait.hpp"

using namespace uikit;

namespace {

using Log = std::vector<std::string>;
// Every presentation log line must carry this subsystem; presentationLines checks each entry
// against it.
constexpr const char* kSubsystem = "com.tovenmark.platform.uikit";

// Presentation and dismissal completions are posted to the shared main loop, so nothing completes
// until a test calls this; a second call with nothing pending runs nothing again.
void settle() {
    concurrency::MainLoop::shared().runPending();
}

using tvmtest::settleUntil;

// A screen of its own runtime class that writes the appearance messages it receives ("+name animated",
// "-name plain") to a shared log and passes them on to its base, as a well-behaved screen does.
class PresentedScreen : public UIViewController {
public:
    // classNamed gives the screen its own runtime class under UIViewController's, and that name is
    // what the refusal lines print, as in "PresentationTestSheet".
    PresentedScreen(const char* className, std::string name, std::shared_ptr<Log> log)
        : UIViewController(objc::classNamed(className, UIViewController::classObject())),
          name_(std::move(name)),
          log_(std::move(log)) {}

    void viewDidAppear(bool animated) override {
        // For name "sheet" with animated true this writes "+sheet animated"; the log line is
        // written before the base call.
        log_->push_back("+" + name_ + (animated ? " animated" : " plain"));
        UIViewController::viewDidAppear(animated);
    }
    void viewDidDisappear(bool animated) override {
        log_->push_back("-" + name_ + (animated ? " animated" : " plain"));
        UIViewController::viewDidDisappear(animated);
    }

private:
    std::string name_;
    std::shared_ptr<Log> log_;
};

// A visible window whose root is a "home" screen; every screen made here writes to `log`.
struct Stage {
    // Declaration order matters: `home` is built by screen(), which copies `log`, so `log` must be
    // initialised before `home`.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRect::make(0, 0, 400, 800));
    std::shared_ptr<PresentedScreen> home = screen("PresentationTestHome", "home");

    Stage() {
        // The window is shown before its root is set, so the home view becomes its first subview,
        // which the stack test reads at index 0.
        window->setHidden(false);
        window->setRootViewController(home);
    }
    // Only copies the shared log pointer into the new screen, so every screen made from one Stage
    // writes to the same Log.
    std::shared_ptr<PresentedScreen> screen(const char* className, std::string name) const {
        return std::make_shared<PresentedScreen>(className, std::move(name), log);
    }
};

// Keeps completion turns back (when `holdNow`) for its lifetime; afterwards lets whatever is still kept
// run, so no test leaves a transition behind for the next.
class HeldTransitions {
public:
    // With holdNow false the switch is only cleared; the destructor still releases whatever a case
    // held meanwhile.
    explicit HeldTransitions(bool holdNow = true) {
        UIViewController::setHoldsTransitionCompletions(holdNow);
    }
    ~HeldTransitions() {
        // The switch is turned off before releasing, so the released completions are not held
        // again; releasing only posts them, which is why settle must follow.
        UIViewController::setHoldsTransitionCompletions(false);
        UIViewController::releaseHeldTransitions();
        settle();
    }
    // Not copyable, so the release and settle in the destructor happen once per scope.
    HeldTransitions(const HeldTransitions&) = delete;
    HeldTransitions& operator=(const HeldTransitions&) = delete;
};

bool inWindow(const std::shared_ptr<UIViewController>& controller, const std::shared_ptr<UIWindow>& window) {
    // Uses viewIfLoaded rather than view(), so a view that was never loaded counts as not in the
    // window; only a direct child of the window counts.
    const auto view = controller->viewIfLoaded();
    return view && view->superview() == window;
}

// The presentation entries of `sink`, after checking they all came from the platform's subsystem.
std::vector<std::string> presentationLines(const oslog::CapturingLogSink& sink) {
    // Any presentation entry from another subsystem fails the test with its message; the returned
    // list holds only the "presentation" category.
    for (const auto& entry : sink.entries()) {
        if (entry.category == "presentation") {
            EXPECT_EQ(entry.subsystem, kSubsystem) << entry.message;
        }
    }
    return sink.messages("presentation");
}

// --- Presentation ---------------------------------------------------------------------------------

TEST(UIKitPresentation, PresentLinksAtOnceShowsTheViewFrontMostAndCompletesOnALaterTurn) {
    struct Case {
        const char* label;
        bool animated;
        UIModalPresentationStyle style;
        const char* appearance;
    };
    // The expected appearance line follows the animated flag only; the presentation style does not
    // change it.
    const Case cases[] = {
        {"plain, automatic", false, UIModalPresentationStyle::automatic, "+sheet plain"},
        {"animated, over full screen", true, UIModalPresentationStyle::overFullScreen, "+sheet animated"},
        {"animated, page sheet", true, UIModalPresentationStyle::pageSheet, "+sheet animated"},
        {"plain, over current context", false, UIModalPresentationStyle::overCurrentContext, "+sheet plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Stage stage;
        // Covers (0,0)-(50,50), so the point (25,25) used below lies inside it.
        auto behind = std::make_shared<UIView>(CGRect::make(0, 0, 50, 50));
        stage.window->addSubview(behind);  // already in the window: the presented view must go above it
        auto sheet = stage.screen("PresentationTestSheet", "sheet");
        sheet->setModalPresentationStyle(c.style);

        int completions = 0;
        std::optional<bool> presentingInCompletion;
        Log logInCompletion;
        // The completion records what it sees when it runs, which is checked after settle.
        stage.home->present(sheet, c.animated, [&] {
            ++completions;
            presentingInCompletion = sheet->isBeingPresented();
            logInCompletion = *stage.log;
        });

        // Linked and shown at once; nothing completed inline.
        EXPECT_EQ(stage.home->presentedViewController(), sheet);
        EXPECT_EQ(sheet->presentingViewController(), stage.home);
        EXPECT_TRUE(sheet->isBeingPresented());
        EXPECT_FALSE(stage.home->isBeingPresented());
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(stage.log->empty());
        ASSERT_FALSE(stage.window->subviews().empty());
        // The presented view is appended last, so it is front-most, and is sized to the window's
        // bounds, 400 by 800.
        EXPECT_EQ(stage.window->subviews().back(), sheet->view());
        EXPECT_TRUE(sheet->view()->frame() == stage.window->bounds());
        // (25,25) is inside both `behind` and the full-window sheet view; the hit lands in the
        // sheet because its view is later among the subviews.
        const auto hit = stage.window->hitTest({25, 25});  // over `behind`, under the presented view
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit->isDescendantOf(*sheet->view()));

        // One settle runs the completion turn, with the appearance message first.
        settle();
        EXPECT_EQ(completions, 1);
        // By the time the completion runs, the controller no longer reports being presented.
        EXPECT_EQ(presentingInCompletion, false);
        EXPECT_EQ(logInCompletion, (Log{c.appearance}));  // the appearance came before the completion
        EXPECT_EQ(*stage.log, (Log{c.appearance}));       // and the presenter, still beneath, heard nothing
        EXPECT_TRUE(sheet->isAppeared());
        EXPECT_FALSE(sheet->isBeingPresented());
        EXPECT_EQ(stage.home->presentedViewController(), sheet);
        EXPECT_EQ(sheet->presentingViewController(), stage.home);
        // No dismissal has happened, so no animated flag is recorded.
        EXPECT_EQ(sheet->lastDismissalAnimated(), std::nullopt);

        // A further turn does not run the completion again.
        settle();
        EXPECT_EQ(completions, 1);
    }
}

TEST(UIKitPresentation, AStackOfPresentationsSharesTheWindowTopMostInFront) {
    Stage stage;
    auto card = stage.screen("PresentationTestCard", "card");
    auto sheet = stage.screen("PresentationTestSheet", "sheet");
    stage.home->present(card, false);
    // Settling before presenting from card matters: a controller still being presented refuses to
    // present.
    settle();
    card->present(sheet, false);
    settle();

    EXPECT_EQ(sheet->presentingViewController(), card);
    EXPECT_EQ(card->presentedViewController(), sheet);
    const auto& subviews = stage.window->subviews();
    // Root view first, then each presented view in presentation order, the top-most last.
    ASSERT_EQ(subviews.size(), 3u);
    EXPECT_EQ(subviews[0], stage.home->view());
    EXPECT_EQ(subviews[1], card->view());
    EXPECT_EQ(subviews[2], sheet->view());
    // Only the presented screens log appearances; home, which stays beneath, logs nothing.
    EXPECT_EQ(*stage.log, (Log{"+card plain", "+sheet plain"}));
}

TEST(UIKitPresentation, ARefusedPresentationChangesNothingWritesOneLineAndNeverCompletes) {
    struct Attempt {
        std::shared_ptr<UIViewController> presenter;
        std::shared_ptr<UIViewController> candidate;
        // Objects only the lambda made would be released when it returns; this holds them, such as
        // the other presenter or the navigation controller, for the attempt.
        std::shared_ptr<UIViewController> keep = nullptr;  // what the situation needs alive
    };
    struct Case {
        const char* label;
        std::function<Attempt(Stage&)> setup;
        std::string line;
    };
    // Each case sets up one situation in which `present` must refuse, with the exact log line
    // expected for it.
    const Case cases[] = {
        {"already presenting",
         [](Stage& s) {
             s.home->present(s.screen("PresentationTestCard", "card"), false);
             settle();
             return Attempt{s.home, s.screen("PresentationTestSheet", "sheet")};
         },
         "Attempt to present PresentationTestSheet on PresentationTestHome which is already presenting "
         "PresentationTestCard."},
        {"already presenting one that is still being presented",
         [](Stage& s) {
             s.home->present(s.screen("PresentationTestCard", "card"), false);
             // Without settle the card is still being presented, and that already counts as
             // presenting.
             return Attempt{s.home, s.screen("PresentationTestSheet", "sheet")};
         },
         "Attempt to present PresentationTestSheet on PresentationTestHome which is already presenting "
         "PresentationTestCard."},
        {"already presenting one that is being dismissed",
         [](Stage& s) {
             s.home->present(s.screen("PresentationTestCard", "card"), false);
             settle();
             // Holding keeps the animated dismissal open, so the card stays linked and home still
             // counts as presenting; the HeldTransitions in the loop clears this afterwards.
             UIViewController::setHoldsTransitionCompletions(true);
             s.home->dismiss(true);
             return Attempt{s.home, s.screen("PresentationTestSheet", "sheet")};
         },
         "Attempt to present PresentationTestSheet on PresentationTestHome which is already presenting "
         "PresentationTestCard."},
        {"nothing to present",
         [](Stage& s) {
             return Attempt{s.home, nullptr};
         },
         "Attempt to present a nil view controller on PresentationTestHome."},
        {"presented elsewhere",
         [](Stage& s) {
             auto other = s.screen("PresentationTestOther", "other");
             auto sheet = s.screen("PresentationTestSheet", "sheet");
             other->present(sheet, false);
             settle();
             return Attempt{s.home, sheet, other};
         },
         "Attempt to present PresentationTestSheet on PresentationTestHome, but PresentationTestSheet is "
         "already presented by PresentationTestOther."},
        {"its own presenter",
         [](Stage& s) {
             auto card = s.screen("PresentationTestCard", "card");
             s.home->present(card, false);
             settle();
             // Card would present home, which already presents card: a cycle.
             return Attempt{card, s.home};
         },
         "Attempt to present PresentationTestHome on PresentationTestCard, which PresentationTestHome "
         "already presents."},
        {"itself",
         [](Stage& s) {
             return Attempt{s.home, s.home};
         },
         "Attempt to present PresentationTestHome on PresentationTestHome, which is the same controller."},
        {"a child of another controller",
         [](Stage& s) {
             auto child = s.screen("PresentationTestSheet", "sheet");
             // make(child) makes the sheet a child of the navigation controller, kept alive
             // through `keep`.
             return Attempt{s.home, child, UINavigationController::make(child)};
         },
         "Attempt to present PresentationTestSheet on PresentationTestHome, but PresentationTestSheet is a "
         "child of UINavigationController."},
        {"from a controller that is itself still being presented",
         [](Stage& s) {
             auto card = s.screen("PresentationTestCard", "card");
             s.home->present(card, false);
             // Card is not settled, so it is still being presented when asked to present.
             return Attempt{card, s.screen("PresentationTestSheet", "sheet")};
         },
         "Attempt to present PresentationTestSheet on PresentationTestCard while a presentation is in "
         "progress."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Stage stage;
        auto sink = std::make_shared<oslog::CapturingLogSink>();
        oslog::ScopedLogSink installed(sink);
        bool completed = false;
        {
            HeldTransitions cleanup(false);  // releases whatever a case keeps back, once the case is done
            const auto attempt = c.setup(stage);
            // Snapshots taken before the attempt; a refusal must leave each of them exactly as it
            // was.
            const auto presentedBefore = attempt.presenter->presentedViewController();
            const auto presenterOfCandidate =
                attempt.candidate ? attempt.candidate->presentingViewController() : nullptr;
            const auto subviewsBefore = stage.window->subviews();
            const bool appearedBefore = attempt.candidate && attempt.candidate->isAppeared();
            // Drops lines written during setup, so only the attempt's own line is compared.
            sink->clear();

            attempt.presenter->present(attempt.candidate, true, [&] { completed = true; });

            EXPECT_EQ(presentationLines(*sink), (Log{c.line}));
            EXPECT_EQ(attempt.presenter->presentedViewController(), presentedBefore);
            if (attempt.candidate) {
                EXPECT_EQ(attempt.candidate->presentingViewController(), presenterOfCandidate);
            }
            EXPECT_EQ(stage.window->subviews(), subviewsBefore);
            settle();
            if (attempt.candidate) {
                // Checked after settle, so a deferred appearance would have had its chance to run.
                EXPECT_EQ(attempt.candidate->isAppeared(), appearedBefore);  // no appearance for it
            }
        }
        // The cleanup's destructor has released and settled; settling again shows the refused
        // completion was dropped, not merely deferred.
        settle();  // everything kept back has now run: the refused completion is simply gone
        EXPECT_FALSE(completed);
        // Releasing the held transitions wrote no further presentation lines.
        EXPECT_EQ(presentationLines(*sink).size(), 1u);
    }
}

TEST(UIKitPresentation, DismissFromThePresenterOrThePresentedUnlinksWhenTheDismissalCompletes) {
    struct Case {
        const char* label;
        bool fromPresented;
        bool animated;
        const char* disappearance;
    };
    // Both entry points, presenter and presented, with and without animation; the disappearance
    // line follows the animated flag.
    const Case cases[] = {
        {"presenter, animated", false, true, "-sheet animated"},
        {"presenter, plain", false, false, "-sheet plain"},
        {"presented, animated", true, true, "-sheet animated"},
        {"presented, plain", true, false, "-sheet plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Stage stage;
        auto sheet = stage.screen("PresentationTestSheet", "sheet");
        stage.home->present(sheet, true);
        settle();
        // Clears the appearance line so only the dismissal's lines are compared.
        stage.log->clear();

        int completions = 0;
        // Start opposite to what is expected, so a completion that never ran cannot pass the
        // checks below.
        bool linkedInCompletion = true;
        bool dismissingInCompletion = true;
        Log logInCompletion;
        (c.fromPresented ? std::static_pointer_cast<UIViewController>(sheet) : stage.home)
            ->dismiss(c.animated, [&] {
                ++completions;
                linkedInCompletion =
                    stage.home->presentedViewController() || sheet->presentingViewController();
                dismissingInCompletion = sheet->isBeingDismissed();
                logInCompletion = *stage.log;
            });

        // The view leaves at once; the link stays until the dismissal completes.
        EXPECT_FALSE(inWindow(sheet, stage.window));
        EXPECT_EQ(stage.window->subviews().back(), stage.home->view());
        EXPECT_EQ(stage.home->presentedViewController(), sheet);
        EXPECT_EQ(sheet->presentingViewController(), stage.home);
        EXPECT_TRUE(sheet->isBeingDismissed());
        EXPECT_FALSE(stage.home->isBeingDismissed());
        // The animated flag is recorded when dismiss is called, before the dismissal completes.
        EXPECT_EQ(sheet->lastDismissalAnimated(), c.animated);
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(stage.log->empty());

        settle();
        EXPECT_EQ(completions, 1);
        // Inside the completion both sides of the link are already cleared and the sheet is no
        // longer dismissing.
        EXPECT_FALSE(linkedInCompletion);
        EXPECT_FALSE(dismissingInCompletion);
        EXPECT_EQ(logInCompletion, (Log{c.disappearance}));
        EXPECT_EQ(*stage.log, (Log{c.disappearance}));
        EXPECT_EQ(stage.home->presentedViewController(), nullptr);
        EXPECT_EQ(sheet->presentingViewController(), nullptr);
        EXPECT_FALSE(sheet->isAppeared());
        EXPECT_EQ(sheet->lastDismissalAnimated(), c.animated);

        // Free again: the next presentation is accepted.
        auto next = stage.screen("PresentationTestCard", "card");
        stage.home->present(next, false);
        EXPECT_EQ(stage.home->presentedViewController(), next);
        // Lets the new presentation complete before the stage is destroyed.
        settle();
    }
}

TEST(UIKitPresentation, DismissingTakesWhatTheDismissedControllerPresentsAlong) {
    Stage stage;
    auto card = stage.screen("PresentationTestCard", "card");
    auto sheet = stage.screen("PresentationTestSheet", "sheet");
    stage.home->present(card, false);
    settle();
    card->present(sheet, false);
    settle();
    stage.log->clear();

    // Home dismisses the card, which is itself presenting the sheet, so both views leave the
    // window at once and both are marked dismissing.
    stage.home->dismiss(true);
    EXPECT_FALSE(inWindow(card, stage.window));
    EXPECT_FALSE(inWindow(sheet, stage.window));
    EXPECT_TRUE(card->isBeingDismissed());
    EXPECT_TRUE(sheet->isBeingDismissed());
    settle();

    // The carried-along sheet disappears unanimated even though the card's dismissal was animated.
    EXPECT_EQ(*stage.log, (Log{"-sheet plain", "-card animated"}));  // the top-most first
    EXPECT_EQ(card->lastDismissalAnimated(), true);
    EXPECT_EQ(sheet->lastDismissalAnimated(), false);
    EXPECT_EQ(stage.home->presentedViewController(), nullptr);
    EXPECT_EQ(card->presentedViewController(), nullptr);
    EXPECT_EQ(card->presentingViewController(), nullptr);
    EXPECT_EQ(sheet->presentingViewController(), nullptr);
    // Only the root view is left.
    EXPECT_EQ(stage.window->subviews().size(), 1u);
}

TEST(UIKitPresentation, DismissWithNothingToDismissStillCompletesOnALaterTurn) {
    Stage stage;
    auto loose = std::make_shared<UIViewController>();  // neither presenting nor presented
    // Home presents nothing and `loose` has no link at all; in both cases the completion still
    // runs, and only on a later turn.
    for (const auto& controller : {std::static_pointer_cast<UIViewController>(stage.home), loose}) {
        int completions = 0;
        controller->dismiss(true, [&] { ++completions; });
        EXPECT_EQ(completions, 0);
        settle();
        EXPECT_EQ(completions, 1);
        // With nothing dismissed, no animated flag is recorded.
        EXPECT_EQ(controller->lastDismissalAnimated(), std::nullopt);
    }
    EXPECT_EQ(stage.window->subviews().size(), 1u);
}

TEST(UIKitPresentation, HeldCompletionsKeepTheTransitionOpenUntilReleasedInOrder) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    // Two stages give two windows, so two presentations can be open at once; the release below
    // runs them in the order they were held.
    Stage first;
    Stage second;
    auto card = first.screen("PresentationTestCard", "card");
    auto sheet = second.screen("PresentationTestSheet", "sheet");
    Log order;
    // Declared after the stages, so it is destroyed first and its release and settle still find
    // both stages alive.
    HeldTransitions held;

    first.home->present(card, true, [&] { order.push_back("card presented"); });
    second.home->present(sheet, false, [&] { order.push_back("sheet presented"); });
    // Nothing completes: both completions, and the appearances that come with them, are held.
    settle();
    EXPECT_TRUE(card->isBeingPresented());
    EXPECT_TRUE(sheet->isBeingPresented());
    EXPECT_TRUE(first.log->empty());
    EXPECT_TRUE(order.empty());

    // No dismissal while the presentation is still open; its completion is dropped.
    bool refusedCompleted = false;
    // Dismissing while the presentation is open is refused; the line names the presenter, home,
    // though dismiss was called on card.
    card->dismiss(true, [&] { refusedCompleted = true; });
    EXPECT_EQ(presentationLines(*sink), (Log{"Attempt to dismiss from view controller PresentationTestHome "
                                             "while a presentation or dismiss is in progress."}));
    EXPECT_TRUE(inWindow(card, first.window));

    // Turning the switch off only stops further holding; the completions already held stay held.
    UIViewController::setHoldsTransitionCompletions(false);
    EXPECT_FALSE(UIViewController::holdsTransitionCompletions());
    settle();
    EXPECT_TRUE(card->isBeingPresented());  // turning the switch off released nothing

    // Returns how many held transitions it posted, here one per presentation.
    EXPECT_EQ(UIViewController::releaseHeldTransitions(), 2u);
    EXPECT_TRUE(card->isBeingPresented());  // posted, not run inline
    settle();
    EXPECT_EQ(order, (Log{"card presented", "sheet presented"}));
    EXPECT_FALSE(card->isBeingPresented());
    EXPECT_FALSE(sheet->isBeingPresented());
    // Nothing is left held, so a second release posts nothing.
    EXPECT_EQ(UIViewController::releaseHeldTransitions(), 0u);

    // A held dismissal: the view has left, the link and the dismissing state stay until released.
    UIViewController::setHoldsTransitionCompletions(true);
    EXPECT_TRUE(UIViewController::holdsTransitionCompletions());
    first.home->dismiss(true, [&] { order.push_back("card dismissed"); });
    // The held dismissal does not complete on this turn.
    settle();
    EXPECT_FALSE(inWindow(card, first.window));
    EXPECT_EQ(first.home->presentedViewController(), card);
    EXPECT_TRUE(card->isBeingDismissed());
    EXPECT_EQ(card->lastDismissalAnimated(), true);
    // No disappearance line yet: it comes with the completion.
    EXPECT_EQ(*first.log, (Log{"+card animated"}));

    EXPECT_EQ(UIViewController::releaseHeldTransitions(), 1u);
    settle();
    EXPECT_EQ(order, (Log{"card presented", "sheet presented", "card dismissed"}));
    EXPECT_EQ(first.home->presentedViewController(), nullptr);
    EXPECT_FALSE(card->isBeingDismissed());
    EXPECT_EQ(*first.log, (Log{"+card animated", "-card animated"}));
    // The completion of the refused dismissal never ran, even after every release.
    EXPECT_FALSE(refusedCompleted);
}

TEST(UIKitPresentation, WhatACompletionOrAnAppearanceThrowsStaysAtItsTurn) {
    class Throwing : public UIViewController {
    public:
        Throwing() : UIViewController(objc::classNamed("PresentationTestThrowing", classObject())) {}
        // Throws without calling the base, so the appearance turn ends in an exception.
        void viewDidAppear(bool) override { throw std::runtime_error("appearance"); }
    };
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    Stage stage;
    auto throwing = std::make_shared<Throwing>();
    bool later = false;

    // Both the appearance and the completion throw on their turns.
    stage.home->present(throwing, false, [] { throw std::runtime_error("completion"); });
    // Posted after the presentation's turns, so it runs only if settle carries on past both
    // exceptions.
    concurrency::MainLoop::shared().post([&] { later = true; });
    EXPECT_NO_THROW(settle());
    EXPECT_TRUE(later);  // the loop went on to the next turn
    // The transition still ends despite both exceptions.
    EXPECT_FALSE(throwing->isBeingPresented());
    EXPECT_EQ(presentationLines(*sink).size(), 2u);  // one line for each exception

    // A thrown value that is not a std::exception is also contained at its turn.
    stage.home->dismiss(false, [] { throw 42; });
    EXPECT_NO_THROW(settle());
    EXPECT_EQ(stage.home->presentedViewController(), nullptr);
    EXPECT_FALSE(throwing->isBeingDismissed());
}

TEST(UIKitPresentation, PresentingWithoutAWindowLinksButShowsNothingAndAGonePresenterTakesItsViewsAlong) {
    // No window: the link and the transition, but the view goes nowhere.
    auto log = std::make_shared<Log>();
    // Not in any window, so only the link and the transition can happen.
    auto loose = std::make_shared<PresentedScreen>("PresentationTestHome", "loose", log);
    auto sheet = std::make_shared<PresentedScreen>("PresentationTestSheet", "sheet", log);
    loose->present(sheet, false);
    settle();
    EXPECT_EQ(loose->presentedViewController(), sheet);
    EXPECT_EQ(*log, (Log{"+sheet plain"}));
    // The view is loaded but was put under nothing.
    EXPECT_TRUE(sheet->view()->superview() == nullptr);

    // A presenter that goes away does not leave the views it presented covering the window.
    Stage stage;
    auto card = stage.screen("PresentationTestCard", "card");
    auto top = stage.screen("PresentationTestSheet", "top");
    stage.home->present(card, false);
    settle();
    card->present(top, false);
    settle();
    ASSERT_EQ(stage.window->subviews().size(), 3u);
    // Once the root is cleared and stage.home reset, card's presenter reads null, and all three
    // views leave the window, including top, which card presented and which is still alive.
    stage.window->setRootViewController(nullptr);
    stage.home.reset();
    EXPECT_TRUE(stage.window->subviews().empty());
    EXPECT_EQ(card->presentingViewController(), nullptr);
}

TEST(UIKitPresentation, ModalSettingsKeepWhatIsSetAndStartFromThePlatformsDefaults) {
    UIViewController controller;
    // Defaults checked before any setter runs.
    EXPECT_EQ(controller.modalPresentationStyle(), UIModalPresentationStyle::automatic);
    EXPECT_FALSE(controller.isModalInPresentation());
    EXPECT_EQ(controller.overrideUserInterfaceStyle(), UIUserInterfaceStyle::unspecified);
    EXPECT_FALSE(controller.modalPresentationCapturesStatusBarAppearance());

    controller.setModalPresentationStyle(UIModalPresentationStyle::overCurrentContext);
    controller.setModalInPresentation(true);
    controller.setOverrideUserInterfaceStyle(UIUserInterfaceStyle::dark);
    controller.setModalPresentationCapturesStatusBarAppearance(true);
    EXPECT_EQ(controller.modalPresentationStyle(), UIModalPresentationStyle::overCurrentContext);
    EXPECT_TRUE(controller.isModalInPresentation());
    EXPECT_EQ(controller.overrideUserInterfaceStyle(), UIUserInterfaceStyle::dark);
    EXPECT_TRUE(controller.modalPresentationCapturesStatusBarAppearance());

    UIView view;
    UILabel label;
    // Neither a plain view nor a label is an accessibility element until set.
    EXPECT_FALSE(view.isAccessibilityElement());
    EXPECT_FALSE(label.isAccessibilityElement());
    label.setIsAccessibilityElement(true);
    EXPECT_TRUE(label.isAccessibilityElement());
}

// --- Alerts ---------------------------------------------------------------------------------------

struct TextInTree {
    std::string text;
    std::size_t depth;                // below the alert's root view
    const UIView* element = nullptr;  // the nearest accessibility-element ancestor
};

// Starts at the superview, so a view that is itself an element is not its own nearest element.
const UIView* nearestElement(const UIView& view) {
    for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
        if (ancestor->isAccessibilityElement()) return ancestor.get();
    }
    return nullptr;
}

void collectTexts(const std::shared_ptr<UIView>& view, std::size_t depth, std::vector<TextInTree>& out) {
    if (const auto label = std::dynamic_pointer_cast<UILabel>(view)) {
        out.push_back({label->text().value_or("<none>"), depth, nearestElement(*label)});
    }
    for (const auto& sub : view->subviews()) collectTexts(sub, depth + 1, out);
}

std::vector<TextInTree> textsOf(UIAlertController& alert) {
    std::vector<TextInTree> out;
    // The alert's root view is depth 0.
    collectTexts(alert.view(), 0, out);
    return out;
}

// Pre-order as well, including the root when it is an element, so the order matches collectTexts.
std::vector<const UIView*> elementsOf(const std::shared_ptr<UIView>& view) {
    std::vector<const UIView*> out;
    if (view->isAccessibilityElement()) out.push_back(view.get());
    for (const auto& sub : view->subviews()) {
        for (const auto* element : elementsOf(sub)) out.push_back(element);
    }
    return out;
}

std::shared_ptr<UIAlertAction> action(const std::string& title, UIAlertAction::Style style,
                                      const std::shared_ptr<Log>& handled) {
    return UIAlertAction::make(title, style, [handled, title](const std::shared_ptr<UIAlertAction>& tapped) {
        // Logs the title, plus " (wrong action)" when the handler is given null or an action with
        // a different title; tapping "Later" logs just "Later".
        handled->push_back(title + (tapped && tapped->title() == title ? "" : " (wrong action)"));
    });
}

TEST(UIKitAlerts, TheViewIsARealSubtreeWithOneAccessibleContainerPerAction) {
    struct Case {
        const char* label;
        std::optional<std::string> title;
        std::optional<std::string> message;
        UIAlertControllerStyle style;
        std::vector<std::string> before;  // actions added before the view loads
        std::vector<std::string> after;   // and after
        std::vector<std::string> headings;
    };
    const Case cases[] = {
        {"title, message, actions",
         "Rate us",
         "Enjoying the app?",
         UIAlertControllerStyle::alert,
         {"Yes", "Later"},
         {"No"},
         {"Rate us", "Enjoying the app?"}},
        {"title only", "Saved", std::nullopt, UIAlertControllerStyle::alert, {}, {"OK"}, {"Saved"}},
        {"message only, action sheet",
         std::nullopt,
         "Choose one",
         UIAlertControllerStyle::actionSheet,
         {"Camera", "Library"},
         {},
         {"Choose one"}},
        {"nothing at all", std::nullopt, std::nullopt, UIAlertControllerStyle::alert, {}, {}, {}},
    };
    const auto handled = std::make_shared<Log>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto alert = UIAlertController::make(c.title, c.message, c.style);
        for (const auto& t : c.before)
            alert->addAction(action(t, UIAlertAction::Style::defaultStyle, handled));
        (void)alert->view();
        for (const auto& t : c.after)
            alert->addAction(action(t, UIAlertAction::Style::defaultStyle, handled));
        // The outline is shown with any failure to help read the tree.
        SCOPED_TRACE(alert->outline());

        EXPECT_EQ(alert->objcClass().name(), "UIAlertController");
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->preferredStyle(), c.style);

        std::vector<std::string> expectedActions = c.before;
        expectedActions.insert(expectedActions.end(), c.after.begin(), c.after.end());
        const auto texts = textsOf(*alert);
        // Every label is either a heading or an action title; in the first case 2 headings plus 3
        // actions make 5.
        ASSERT_EQ(texts.size(), c.headings.size() + expectedActions.size());
        for (std::size_t i = 0; i < c.headings.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.headings[i]);
            EXPECT_EQ(texts[i].element, nullptr) << texts[i].text;  // not inside an action's container
            // Headings lie at least two levels below the root, never directly under it.
            EXPECT_GE(texts[i].depth, 2u);
        }
        const auto elements = elementsOf(alert->view());
        // Exactly one accessibility element per action; headings add none.
        ASSERT_EQ(elements.size(), expectedActions.size());
        for (std::size_t i = 0; i < expectedActions.size(); ++i) {
            const auto& text = texts[c.headings.size() + i];
            EXPECT_EQ(text.text, expectedActions[i]);
            EXPECT_EQ(text.element, elements[i]) << text.text;  // its own container, in the actions' order
            EXPECT_GE(text.depth, 3u);
            // Each action's container has the class name the alert controller publishes for it.
            EXPECT_EQ(elements[i]->objcClass().name(), UIAlertController::actionViewClassName);
            // Guards the index into actions() before it is read.
            ASSERT_LT(i, alert->actions().size());
            EXPECT_EQ(alert->actions()[i]->title(), expectedActions[i]);
        }
    }
}

TEST(UIKitAlerts, RefreshingKeepsTheViewsAndWhatOthersSetOnThem) {
    Stage stage;
    const auto handled = std::make_shared<Log>();
    auto alert = UIAlertController::make("Title", std::nullopt, UIAlertControllerStyle::alert);
    auto first = action("First", UIAlertAction::Style::defaultStyle, handled);
    alert->addAction(first);
    // Returns the last label with the text in pre-order; the texts here are unique.
    const auto labelNamed = [&](const std::string& text) -> std::shared_ptr<UILabel> {
        std::shared_ptr<UILabel> found;
        std::function<void(const std::shared_ptr<UIView>&)> visit = [&](const std::shared_ptr<UIView>& v) {
            if (const auto label = std::dynamic_pointer_cast<UILabel>(v); label && label->text() == text) {
                found = label;
            }
            for (const auto& sub : v->subviews()) visit(sub);
        };
        visit(alert->view());
        return found;
    };
    const auto title = labelNamed("Title");
    const auto firstLabel = labelNamed("First");
    ASSERT_TRUE(title && firstLabel);
    // The label's superview is the action's container.
    const auto firstContainer = firstLabel->superview();
    // Identifiers set from outside must survive the refreshes that follow.
    title->setAccessibilityIdentifier("title-id");
    firstContainer->setAccessibilityIdentifier("first-id");

    stage.home->present(alert, false);  // laid out again, at the window's size
    settle();
    auto second = action("Second", UIAlertAction::Style::cancel, handled);
    // Adding an action and setting the preferred one after presentation refresh the loaded view.
    alert->addAction(second);
    alert->setPreferredAction(second);

    // The same label objects come back, so the refresh reused the existing views.
    EXPECT_EQ(labelNamed("Title"), title);
    EXPECT_EQ(labelNamed("First"), firstLabel);
    EXPECT_EQ(firstLabel->superview(), firstContainer);
    EXPECT_EQ(title->accessibilityIdentifier(), "title-id");
    EXPECT_EQ(firstContainer->accessibilityIdentifier(), "first-id");
    const auto secondLabel = labelNamed("Second");
    ASSERT_NE(secondLabel, nullptr);
    const auto content = firstContainer->superview();
    ASSERT_NE(content, nullptr);
    // Three subviews, with the first action's container at index 1 and the new one after it at
    // index 2.
    ASSERT_EQ(content->subviews().size(), 3u);
    EXPECT_EQ(content->subviews()[1], firstContainer);
    EXPECT_EQ(content->subviews()[2], secondLabel->superview());
    EXPECT_NE(secondLabel->font()->fontName(),
              firstLabel->font()->fontName());  // the preferred one stands out
    // Laid out within the window: every part of the alert lies inside it.
    const auto bottom =
        secondLabel->superview()->convert({0, secondLabel->superview()->bounds().size.height}, nullptr);
    EXPECT_LE(bottom.y, stage.window->bounds().size.height);
    EXPECT_GE(title->convert({0, 0}, nullptr).y, 0);
}

TEST(UIKitAlerts, ATappedActionDismissesTheAlertAndItsHandlerRunsOnceTheDismissalCompleted) {
    struct Case {
        const char* label;
        std::function<bool(UIAlertController&)> tap;
        std::string handled;
    };
    // Actions are 0 the disabled "OK", 1 "OK" and 2 "Later"; the title lookup for "OK" must skip
    // index 0 and run index 1, which logs "OK" and not "disabled OK".
    const Case cases[] = {
        {"by index", [](UIAlertController& a) { return a.tapAction(std::size_t{2}); }, "Later"},
        {"by title", [](UIAlertController& a) { return a.tapAction("Later"); }, "Later"},
        {"by title, past a disabled namesake", [](UIAlertController& a) { return a.tapAction("OK"); }, "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Stage stage;
        const auto handled = std::make_shared<Log>();
        auto alert = UIAlertController::make("Title", "Message", UIAlertControllerStyle::alert);
        auto disabledOk = UIAlertAction::make("OK", UIAlertAction::Style::defaultStyle,
                                              [handled](const auto&) { handled->push_back("disabled OK"); });
        disabledOk->setEnabled(false);
        alert->addAction(disabledOk);
        alert->addAction(action("OK", UIAlertAction::Style::defaultStyle, handled));
        alert->addAction(action("Later", UIAlertAction::Style::cancel, handled));
        stage.home->present(alert, true);
        settle();
        ASSERT_TRUE(alert->isAppeared());

        ASSERT_TRUE(c.tap(*alert));
        // The handler does not run when tapped; it waits for the dismissal.
        EXPECT_TRUE(handled->empty());  // not before the dismissal completed
        EXPECT_TRUE(alert->isBeingDismissed());
        EXPECT_FALSE(inWindow(alert, stage.window));
        EXPECT_EQ(stage.home->presentedViewController(), alert);
        ASSERT_TRUE(settleUntil([&] { return !handled->empty(); }));
        // One more turn, so a second run of the handler would show up in the count below.
        settle();
        EXPECT_EQ(*handled, (Log{c.handled}));
        EXPECT_EQ(alert->presentingViewController(), nullptr);
        EXPECT_FALSE(alert->isBeingDismissed());
        EXPECT_FALSE(alert->isAppeared());
        EXPECT_EQ(alert->lastDismissalAnimated(), true);  // an action's tap dismisses animated

        // The alert is no longer presented, so the tap is refused and no handler runs.
        EXPECT_FALSE(alert->tapAction("Later"));  // no longer presented
        settle();
        EXPECT_EQ(handled->size(), 1u);
    }
}

TEST(UIKitAlerts, TheHandlerSeesTheDismissalAlreadyCompleted) {
    Stage stage;
    auto alert = UIAlertController::make("Title", std::nullopt, UIAlertControllerStyle::alert);
    // The fields start opposite to what is expected, so the checks fail unless the handler ran.
    struct Seen {
        bool ran = false;
        bool linked = true;
        bool dismissing = true;
    };
    auto seen = std::make_shared<Seen>();
    // Weak pointers keep the handler, which the alert's action stores, from owning the alert or
    // home.
    const std::weak_ptr<UIAlertController> weakAlert = alert;
    const std::weak_ptr<UIViewController> weakHome = stage.home;
    alert->addAction(UIAlertAction::make("Go", UIAlertAction::Style::destructive, [=](const auto&) {
        const auto a = weakAlert.lock();
        const auto home = weakHome.lock();
        seen->ran = true;
        // A pointer that can no longer be locked counts as linked, so a vanished object fails the
        // test instead of passing it.
        seen->linked = !a || !home || a->presentingViewController() || home->presentedViewController();
        seen->dismissing = !a || a->isBeingDismissed();
    }));
    stage.home->present(alert, false);
    settle();
    ASSERT_TRUE(alert->tapAction(std::size_t{0}));
    ASSERT_TRUE(settleUntil([&] { return seen->ran; }));
    EXPECT_FALSE(seen->linked);
    EXPECT_FALSE(seen->dismissing);
}

TEST(UIKitAlerts, ATapThatFindsNoSettledEnabledActionDoesNothing) {
    struct Case {
        const char* label;
        bool present;
        std::function<bool(UIAlertController&)> tap;
    };
    // The actions are 0 "On" and 1 "Off", disabled; index 2 is past the end and "O" matches no
    // title in full.
    const Case cases[] = {
        {"disabled, by index", true, [](UIAlertController& a) { return a.tapAction(std::size_t{1}); }},
        {"disabled, by title", true, [](UIAlertController& a) { return a.tapAction("Off"); }},
        {"index out of range", true, [](UIAlertController& a) { return a.tapAction(std::size_t{2}); }},
        {"unknown title", true, [](UIAlertController& a) { return a.tapAction("Nope"); }},
        {"title matched only in part", true, [](UIAlertController& a) { return a.tapAction("O"); }},
        {"never presented", false, [](UIAlertController& a) { return a.tapAction("On"); }},
        {"still being presented", true,
         [](UIAlertController& a) {
             return a.isBeingPresented() && a.tapAction("On");  // `present` below leaves it held
         }},
        {"already being dismissed", true,
         [](UIAlertController& a) {
             // Holds the first tap's dismissal open, so the second tap finds the alert already
             // being dismissed; the result returned is the second tap's.
             UIViewController::setHoldsTransitionCompletions(true);
             if (!a.tapAction("On")) return true;  // the first tap must work, else the case proves nothing
             return a.tapAction("On");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Stage stage;
        const auto handled = std::make_shared<Log>();
        auto alert = UIAlertController::make("Title", std::nullopt, UIAlertControllerStyle::alert);
        alert->addAction(action("On", UIAlertAction::Style::defaultStyle, handled));
        auto off = action("Off", UIAlertAction::Style::destructive, handled);
        off->setEnabled(false);
        alert->addAction(off);

        // Only that case keeps its presentation held and skips the settle, so the alert is still
        // being presented at the tap.
        const bool heldPresentation = std::string(c.label) == "still being presented";
        HeldTransitions cleanup(heldPresentation);
        if (c.present) stage.home->present(alert, false);
        if (!heldPresentation) settle();
        const bool secondTapExpected = std::string(c.label) == "already being dismissed";

        EXPECT_FALSE(c.tap(*alert));
        // Ends every hold and drains it, so each case's effects have run before the checks.
        UIViewController::setHoldsTransitionCompletions(false);
        UIViewController::releaseHeldTransitions();
        settle();
        // Only the "already being dismissed" case has a working first tap, so only it logs "On",
        // once.
        EXPECT_EQ(*handled, secondTapExpected ? Log{"On"} : Log{});  // only a first, working tap
        if (c.present && !secondTapExpected) {
            EXPECT_EQ(stage.home->presentedViewController(), alert);
            EXPECT_TRUE(inWindow(alert, stage.window));
        }
    }
}

TEST(UIKitAlerts, ATapThroughTheWindowReachesTheActionUnderTheFinger) {
    Stage stage;
    const auto handled = std::make_shared<Log>();
    auto alert = UIAlertController::make("Title", "Message", UIAlertControllerStyle::alert);
    alert->addAction(action("Yes", UIAlertAction::Style::defaultStyle, handled));
    alert->addAction(action("No", UIAlertAction::Style::cancel, handled));
    stage.home->present(alert, false);
    settle();

    // The label's centre converted to window coordinates, ready for a tap through the window.
    const auto centreOfText = [&](const std::string& text) -> std::optional<CGPoint> {
        std::optional<CGPoint> found;
        std::function<void(const std::shared_ptr<UIView>&)> visit = [&](const std::shared_ptr<UIView>& v) {
            if (const auto label = std::dynamic_pointer_cast<UILabel>(v); label && label->text() == text) {
                const auto b = label->bounds();
                found = label->convert({b.size.width / 2, b.size.height / 2}, nullptr);
            }
            for (const auto& sub : v->subviews()) visit(sub);
        };
        visit(alert->view());
        return found;
    };
    const auto title = centreOfText("Title");
    const auto no = centreOfText("No");
    ASSERT_TRUE(title && no);

    // The title label is not inside an action's container, so the tap neither runs a handler nor
    // dismisses.
    stage.window->tap(*title, 1.0);  // the heading is not an action
    settle();
    EXPECT_TRUE(handled->empty());
    EXPECT_EQ(stage.home->presentedViewController(), alert);

    // The centre of "No" lies inside its action's container, so the tap reaches that action.
    stage.window->tap(*no, 2.0);
    ASSERT_TRUE(settleUntil([&] { return !handled->empty(); }));
    EXPECT_EQ(*handled, (Log{"No"}));
    EXPECT_EQ(stage.home->presentedViewController(), nullptr);
}

TEST(UIKitAlerts, TheOutlineNamesEveryPartAndOnlyOwnActionsArePreferred) {
    auto sink = std::make_shared<oslog::CapturingLogSink>();
    oslog::ScopedLogSink installed(sink);
    const auto handled = std::make_shared<Log>();
    auto alert = UIAlertController::make("Rate us", std::nullopt, UIAlertControllerStyle::actionSheet);
    auto yes = action("Yes", UIAlertAction::Style::defaultStyle, handled);
    auto no = action("No", UIAlertAction::Style::cancel, handled);
    alert->addAction(yes);
    alert->addAction(no);
    // An action already in the alert is not added again; the outline lists three actions.
    alert->addAction(yes);                                                     // already there
    // Refused because "No" is already the cancel action; the refusal is logged under "alert".
    alert->addAction(action("Never", UIAlertAction::Style::cancel, handled));  // a second cancel
    // An action with no title and no handler is accepted and shown as "none".
    alert->addAction(UIAlertAction::make(std::nullopt, UIAlertAction::Style::destructive, nullptr));
    no->setEnabled(false);

    // Only the alert's own actions can be preferred; a foreign one leaves the preferred action
    // null.
    alert->setPreferredAction(action("Elsewhere", UIAlertAction::Style::defaultStyle, handled));
    EXPECT_EQ(alert->preferredAction(), nullptr);
    alert->setPreferredAction(yes);
    EXPECT_EQ(alert->preferredAction(), yes);

    // One line for the class and style, then the title and message, quoted or "none", then each
    // action with its index, title, style and its preferred or disabled mark.
    EXPECT_EQ(alert->outline(),
              "UIAlertController (actionSheet)\n"
              "  title: \"Rate us\"\n"
              "  message: none\n"
              "  action 0: \"Yes\" default (preferred)\n"
              "  action 1: \"No\" cancel (disabled)\n"
              "  action 2: none destructive");
    EXPECT_EQ(sink->messages("alert"),
              (Log{"UIAlertController can only have one action with a style of cancel; \"Never\" was not "
                   "added."}));

    // Null clears the preferred action.
    alert->setPreferredAction(nullptr);
    EXPECT_EQ(alert->preferredAction(), nullptr);
}

}  // namespace
