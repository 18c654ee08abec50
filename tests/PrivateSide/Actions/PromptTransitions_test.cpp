/*
 * Runs every ending of a prompt through the real feedback feature and checks that the host is left
 * clear each time. The ending is a user close, a cancelled display task, or a feature cancel plus
 * task cancel (the background trigger), fired before, during or after the presentation. PromptRig
 * builds the feature over its own window against the emulator and records reports. TransitionHold
 * freezes presentation completions so an ending can land mid-transition. Each case waits on the
 * main loop for the screen to settle or leave, closes anything left, checks the report order, and
 * shows an alert to prove the next prompt can still present.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Core/Composition/CompositionRoot.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackView.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewController.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetHostingController.hpp"
#include "PrivateSide/WebSurvey/BTSContentView.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"
#include "support/FrameworkInfo.hpp"
#include "support/FrameworkRig.hpp"
#include "support/Paths.hpp"
#include "support/RecordingInteractionReporter.hpp"
#include "tools/emulator/Emulator.hpp"

// Whatever ends a prompt (the user's close, the waiting task's cancellation, the application going to
// the background) and whenever it arrives (before, during or after the presentation's transition), the
// prompt's screen never stays over the host, its reports come in order, and the next prompt can show.

namespace {

using namespace tvm;
using namespace std::chrono_literals;

enum class Kind { alert, form, survey, dialog };
enum class Trigger { close, cancel, background };
enum class When { before, during, after };

// Gives the SCOPED_TRACE label, so a failing case reads like "form cancel during".
std::string caseName(Kind kind) {
    switch (kind) {
        case Kind::alert:
            return "alert";
        case Kind::form:
            return "form";
        case Kind::survey:
            return "survey";
        case Kind::dialog:
            break;
    }
    return "dialog";
}

std::string caseName(Trigger trigger) {
    return trigger == Trigger::close ? "close" : trigger == Trigger::cancel ? "cancel" : "background";
}

std::string caseName(When when) {
    return when == When::before ? "before" : when == When::during ? "during" : "after";
}

// The "no" button is the cancel variant labelled "Not now", which is the label close() taps to end
// an alert.
NativeAlertConfigBuilder alertBuilder() {
    return NativeAlertConfigBuilder{
        .buttonConfigs = {{"yes", NativeAlertButtonVariant::preferred, std::nullopt},
                          {"no", NativeAlertButtonVariant::cancel, std::nullopt}},
        .defaultLabels = {{"title", "Enjoying it?"},
                          {"message", "Tell us"},
                          {"yes", "Yes"},
                          {"no", "Not now"}},
        .localizedLabels = std::nullopt,
    };
}

// Every kind is shown for intercept "I1". The form, survey and dialog ids match those PromptRig
// prefetches; the alert needs no fetched definition.
concurrency::Task<void> displayPrompt(std::shared_ptr<VoCFeature> feature, Kind kind) {
    switch (kind) {
        case Kind::alert:
            co_await feature->displayNativeAlert(alertBuilder(), "I1", "ASK");
            co_return;
        case Kind::form:
            co_await feature->displayNAF("NAF_checkout", "I1");
            co_return;
        case Kind::survey:
            co_await feature->displayBTS("BTS_prompt", "I1");
            co_return;
        case Kind::dialog:
            co_await feature->displayLegacyNAF("LNAF_checkout", "I1");
            co_return;
    }
}

// Controls a flag shared by all view controllers. The destructor releases it, so an ASSERT that
// leaves a case early does not leave the next case's transitions frozen.
struct TransitionHold {
    ~TransitionHold() { release(); }
    void hold() { uikit::UIViewController::setHoldsTransitionCompletions(true); }
    // Clears the flag first, then lets the completions held so far run.
    void release() {
        uikit::UIViewController::setHoldsTransitionCompletions(false);
        uikit::UIViewController::releaseHeldTransitions();
    }
};

/// The real feedback feature, composed as the framework composes it, over a window of its own; the
/// sample project's forms and sessions on the emulator; every interaction report recorded.
class PromptRig {
public:
    // Keeps going only when the emulator starts. Otherwise started() answers false and the test
    // stops on its ASSERT before any member past emu_ is used.
    PromptRig() {
        emulator::Emulator::Options options;
        options.fixturesDir = tvmtest::emulatorFixturesDir();
        emu_ = std::make_unique<emulator::Emulator>(options);
        started_ = emu_->start().has_value();
        if (!started_) return;
        // Points the survey engine at the emulator, which the dialog kind needs.
        engine_.emplace(tvmtest::FrameworkInfo::Entries{{"ZELT_ENDPOINT_PATH", emu_->baseUrl()}});
        // Serves the web survey definition that the survey kind fetches as "BTS_prompt".
        emu_->setFixture(
            "actions/bigtovenmarksurvey/BTS_prompt.json",
            R"({"bigTovenmarkSurveyDefinition":{"bigTovenmarkSurveyId":"BTS_prompt",)"
            R"("options":{"surveyId":"SV_web","surveyUrl":"https://survey.example.test/SV_web"}}})");
        auto environment = tvmtest::makeTestEnvironment(emu_->baseUrl(), log_);
        // Swaps in the recording reporter so reports() can read each operation name in order.
        environment.interactionReporter = reports_;
        window_ = uikit::UIWindow::make(scene_);
        window_->setRootViewController(root_);
        window_->makeKeyAndVisible();
        auto run = makeRunServices(environment);
        feature_ = run.vocFeatureProvider(window_, "demobrand", "P1");
        // Prefetches the three fetched kinds so a display finds its definition without waiting on
        // a first fetch.
        feature_->prefetch({{"LNAF_checkout", ActionType::legacyNativeAppFeedback},
                            {"NAF_checkout", ActionType::nativeAppFeedback},
                            {"BTS_prompt", ActionType::bigTovenmarkSurvey}},
                           {});
    }

    bool started() const { return started_; }
    const std::shared_ptr<uikit::UIViewController>& root() const { return root_; }
    const std::shared_ptr<VoCFeature>& feature() const { return feature_; }
    std::vector<std::string> reports() const { return reports_->operationNames(); }
    std::string logged() const {
        std::string text;
        for (const auto& line : log_->errors())
            text += line.message + " " + testing::PrintToString(line.metadata) + "\n";
        return text;
    }

    /// Starts displaying a prompt of `kind` in a task of its own.
    concurrency::TaskHandle<void> display(Kind kind, bool startCancelled = false) {
        return concurrency::spawn(concurrency::GlobalExecutor::executor(), displayPrompt(feature_, kind),
                                  startCancelled);
    }

    // Whatever the host root presents is taken as the prompt's screen; null means the host is
    // clear.
    std::shared_ptr<uikit::UIViewController> screen() const { return root_->presentedViewController(); }
    // True only when a screen is up and in neither a presenting nor a dismissing transition.
    bool settled() const {
        const auto shown = screen();
        return shown && !shown->isBeingPresented() && !shown->isBeingDismissed();
    }

    /// The user's close, as the screen offers it; answers whether the screen took it.
    bool close(Kind kind) const {
        const auto shown = screen();
        if (!shown) return false;
        switch (kind) {
            case Kind::alert: {
                const auto alert = std::dynamic_pointer_cast<uikit::UIAlertController>(shown);
                // Answers false if the screen is not an alert or has no "Not now" action.
                return alert && alert->tapAction(std::string_view("Not now"));
            }
            case Kind::form: {
                const auto sheet = std::dynamic_pointer_cast<NAFSheetHostingController>(shown);
                if (!sheet) return false;
                // A tap that lands counts as the close.
                if (sheet->graph().tap("t_tvm_naf_closeButton")) return true;
                // A sheet coming in takes no touch; the close it asks for can still arrive then.
                if (!sheet->isBeingPresented()) return false;
                // Asks for the close through the sheet's view model, as a user close arriving
                // mid-transition would.
                sheet->viewModel()->requestDismiss();
                return true;
            }
            case Kind::survey: {
                const auto hosted = std::dynamic_pointer_cast<swiftui::UIHostingController>(shown);
                // Taps the survey's close control by its identifier; false when the screen is not
                // hosted or the tap does not land.
                return hosted && hosted->graph().tap(std::string(kBTSCloseButtonIdentifier));
            }
            case Kind::dialog: {
                const auto dialog = std::dynamic_pointer_cast<TovenmarkEmbeddedFeedbackViewController>(shown);
                if (!dialog) return false;
                // The tap is not checked, so the dialog case answers true whenever the dialog is
                // the screen.
                dialog->tovenmarkEmbeddedFeedbackView()->closeButton->tap();
                return true;
            }
        }
        return false;
    }

private:
    std::unique_ptr<emulator::Emulator> emu_;
    bool started_ = false;
    std::optional<tvmtest::FrameworkInfo> engine_;  // the survey engine on the emulator, for the dialog
    std::shared_ptr<tvmtest::RecordingLog> log_ = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<tvmtest::RecordingInteractionReporter> reports_ =
        std::make_shared<tvmtest::RecordingInteractionReporter>();
    std::shared_ptr<uikit::UIWindowScene> scene_ = std::make_shared<uikit::UIWindowScene>();
    std::shared_ptr<uikit::UIWindow> window_;
    std::shared_ptr<uikit::UIViewController> root_ = std::make_shared<uikit::UIViewController>();
    std::shared_ptr<VoCFeature> feature_;
};

/// Display first and once, nothing after a dismissal or a submission.
testing::AssertionResult inOrder(const std::vector<std::string>& reports) {
    if (reports.empty()) return testing::AssertionSuccess();
    if (reports.front() != "display") return testing::AssertionFailure() << "the first report is not display";
    for (std::size_t i = 1; i < reports.size(); ++i) {
        if (reports[i] == "display") return testing::AssertionFailure() << "display reported twice";
        if (reports[i - 1] == "dismiss" || reports[i - 1] == "submit")
            return testing::AssertionFailure() << reports[i] << " reported after " << reports[i - 1];
    }
    return testing::AssertionSuccess();
}

}  // namespace

// Covers 4 kinds by 3 triggers by 3 timings, less the four close-before pairs: 32 cases, each with
// a fresh rig and hold.
TEST(PromptTransitions, NoEndLeavesAPromptOverTheHostAndTheNextPromptShows) {
    auto& loop = concurrency::MainLoop::shared();
    for (const Kind kind : {Kind::alert, Kind::form, Kind::survey, Kind::dialog}) {
        for (const Trigger trigger : {Trigger::close, Trigger::cancel, Trigger::background}) {
            for (const When when : {When::before, When::during, When::after}) {
                if (trigger == Trigger::close && when == When::before) continue;  // nothing to close yet
                SCOPED_TRACE(caseName(kind) + " " + caseName(trigger) + " " + caseName(when));
                PromptRig rig;
                ASSERT_TRUE(rig.started());
                TransitionHold hold;
                // The background trigger cancels the whole feature as well as the task; a cancel
                // trigger ends only the waiting task.
                auto fire = [&](concurrency::TaskHandle<void>& display) {
                    if (trigger == Trigger::background) rig.feature()->cancel();
                    if (trigger != Trigger::close) display.cancel();
                };

                bool closed = false;
                concurrency::TaskHandle<void> display;
                if (when == When::before) {
                    // A backgrounded feature is cancelled before the already-cancelled display is
                    // even spawned.
                    if (trigger == Trigger::background) rig.feature()->cancel();
                    display = rig.display(kind, true);
                } else {
                    // Freezes transition completions so the trigger fires while the screen is
                    // still coming in.
                    if (when == When::during) hold.hold();
                    display = rig.display(kind);
                    // A presented controller exists as soon as presentation starts, even while its
                    // transition is held.
                    ASSERT_TRUE(loop.runUntil([&] { return rig.screen() != nullptr; }, 20s)) << rig.logged();
                    if (when == When::after) {
                        ASSERT_TRUE(loop.runUntil([&] { return rig.settled(); }, 20s));
                    }
                    if (trigger == Trigger::close) {
                        closed = rig.close(kind);
                    } else {
                        fire(display);
                    }
                    // Lets held completions finish so the screen can settle or leave. For the
                    // "after" cases nothing is held and this only clears the flag.
                    hold.release();
                }
                // Either the screen has gone or it has come to rest; a screen stuck mid-transition
                // times out here.
                ASSERT_TRUE(loop.runUntil([&] { return !rig.screen() || rig.settled(); }, 20s));

                // An alert goes with its cancelled wait; the other screens stay for the user to close
                // (the display goes on), and a close refused while the screen came in is made again.
                const bool alertCancelled = kind == Kind::alert && trigger != Trigger::close;
                // A screen still up means the close was not taken, so a second close must succeed.
                if (rig.screen() && !alertCancelled) {
                    EXPECT_FALSE(closed) << "a close that was taken left the screen";
                    EXPECT_TRUE(rig.close(kind));
                }
                EXPECT_TRUE(loop.runUntil([&] { return rig.screen() == nullptr; }, 20s))
                    << "the prompt stays over the host";
                // The display task must end even when its screen was closed only by the second
                // close.
                ASSERT_TRUE(loop.runUntil([&] { return display.isFinished(); }, 20s));

                const auto reports = rig.reports();
                EXPECT_TRUE(inOrder(reports)) << testing::PrintToString(reports);
                // A cancelled alert must report no dismissal or engagement. Any other case that
                // reported anything must end on "dismiss".
                if (alertCancelled) {
                    EXPECT_EQ(std::count(reports.begin(), reports.end(), "dismiss"), 0);
                    EXPECT_EQ(std::count(reports.begin(), reports.end(), "engage"), 0);
                } else if (!reports.empty()) {
                    EXPECT_EQ(reports.back(), "dismiss") << testing::PrintToString(reports);
                }

                // The host is free: the next prompt shows and takes a tap.
                auto next = rig.display(Kind::alert);
                ASSERT_TRUE(loop.runUntil([&] { return rig.settled(); }, 20s))
                    << "the next prompt never shows";
                EXPECT_NE(std::dynamic_pointer_cast<uikit::UIAlertController>(rig.screen()), nullptr);
                EXPECT_TRUE(rig.close(Kind::alert));
                EXPECT_TRUE(loop.runUntil([&] { return next.isFinished() && !rig.screen(); }, 20s));
            }
        }
    }
}
