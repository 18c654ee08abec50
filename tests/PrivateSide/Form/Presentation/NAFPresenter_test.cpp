/*
 * Tests NAFPresenter end to end against test doubles. PresenterRig wires a FormFactoryDouble, a
 * JournalReporter and a journal-backed log to one shared Journal, so each test reads sessions,
 * reports and log lines in their true order from a single list of entries. The rig's sheet-model
 * factory keeps every NAFSheetViewModel it makes, so tests can count sheets and match them with
 * the presented controller. Each test arranges the Stage's root, calls present(), and then turns
 * the main loop with settleUntil or Stage::settleDismissed before checking entries. It waits
 * because the display report and the dismissal only land on later turns.
 */
#include "PrivateSide/Form/Presentation/NAFPresenter.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PrivateSide/Form/Presentation/NAFSheetHostingController.hpp"
#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UIColor.hpp"
#include "support/HostServicesTestSupport.hpp"
#include "support/PresentationTestSupport.hpp"
#include "support/RecordingLog.hpp"

namespace {

using namespace tvm;
using namespace presentationtest;
using Entries = std::vector<std::string>;

struct PresenterRig {
    // Factory, reporter and log all write here, so tests compare whole ordered lists such as
    // {"session", "info:NAF displayed.", "report:display"}.
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
    std::shared_ptr<FormFactoryDouble> factory = std::make_shared<FormFactoryDouble>(journal);
    std::shared_ptr<JournalReporter> reporter = std::make_shared<JournalReporter>(journal);
    std::vector<std::shared_ptr<NAFSheetViewModel>> sheetViewModels;
    std::shared_ptr<tvmtest::RecordingLog> log = journalLog(journal);
    std::shared_ptr<const foundation::Bundle> hostBundle =
        foundation::Bundle::make(foundation::PropertyListDictionary{});
    HostServices host = tvmtest::processHostServices();
    // Declared after every member it reads, so factory, log, hostBundle and host are built first;
    // the lambdas capture this and run only on present, each sheet-model call appending to
    // sheetViewModels.
    NAFPresenter presenter{factory,
                           [this] {
                               sheetViewModels.push_back(std::make_shared<NAFSheetViewModel>(log));
                               return sheetViewModels.back();
                           },
                           log, [this] { return hostBundle; }, host};
    Stage stage;
    // An immediately invoked lambda sets the id and a non-default surface colour, which the
    // presented sheet's environment must later carry.
    NAFDefinition definition = [] {
        NAFDefinition made;
        made.nativeAppFeedbackId = "F1";
        made.theme.colors.surface = uikit::UIColor::rgba(0.1, 0.2, 0.3, 1);
        return made;
    }();

    // Language "de" and one embedded value give the factory call distinct fields to check.
    bool present() { return presenter.present(definition, stage.root, reporter, "de", {{"plan", "gold"}}); }

    std::shared_ptr<NAFSheetHostingController> sheet() const {
        // Null when nothing is presented or the presented controller is not a
        // NAFSheetHostingController, since the cast fails on other types.
        return std::dynamic_pointer_cast<NAFSheetHostingController>(stage.root->presentedViewController());
    }
};

/// Runs the feature's road in on the main actor, as the feature does, and answers its result.
bool presentOnMain(NAFPresenter& presenter, const PromptRequest& request) {
    auto handle = concurrency::spawn(concurrency::MainLoop::shared().executor(), presenter.present(request));
    // A finished handle without a result counts as a failure too, so the test throws instead of
    // reading an empty result.
    if (!settleUntil([&] { return handle.isFinished(); }) || !handle.result())
        throw std::runtime_error("the presentation task did not finish");
    return handle.result()->shown;
}

TEST(NAFPresenter, RefusesWithoutALineWhenTheHostCannotPresentNow) {
    struct Case {
        const char* name;
        std::function<void(PresenterRig&)> arrange;
    };
    // Each case blocks a new presentation a different way: mid-present, mid-dismiss, detached from
    // any window, or already presenting another controller.
    const std::vector<Case> cases{
        {"being presented",
         [](PresenterRig& rig) {
             auto host = std::make_shared<uikit::UIViewController>();
             rig.stage.root->present(host, true);  // completes on a later turn
             // Making the still-arriving controller the root means present() targets a controller
             // that is itself being presented.
             rig.stage.root = host;
         }},
        {"being dismissed",
         [](PresenterRig& rig) {
             auto host = std::make_shared<uikit::UIViewController>();
             rig.stage.present(host);
             // Dismissed with animation, so it is still being dismissed when present() runs.
             host->dismiss(true);
             rig.stage.root = host;
         }},
        {"no window",
         [](PresenterRig& rig) { rig.stage.root = std::make_shared<uikit::UIViewController>(); }},
        {"already presenting",
         [](PresenterRig& rig) { rig.stage.present(std::make_shared<uikit::UIViewController>()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rig per case keeps journal entries and sheet models from leaking between cases.
        PresenterRig rig;
        c.arrange(rig);
        // Taken before presenting so the already presenting case proves its existing controller
        // stays the presented one.
        const auto before = rig.stage.root->presentedViewController();
        EXPECT_FALSE(rig.present());
        EXPECT_TRUE(rig.factory->calls.empty());
        EXPECT_TRUE(rig.sheetViewModels.empty());
        EXPECT_TRUE(rig.journal->entries.empty()) << "no line, no report, no session";
        EXPECT_EQ(rig.stage.root->presentedViewController(), before);
    }
}

TEST(NAFPresenter, ABuildFailureLogsAndOpensNoSession) {
    PresenterRig rig;
    auto log = std::make_shared<tvmtest::RecordingLog>();
    // A separate recording log replaces the journal log so the failure line's flags, tag and
    // metadata can be read; the journal then sees only session and report entries.
    NAFPresenter presenter(
        rig.factory, [log] { return std::make_shared<NAFSheetViewModel>(log); }, log,
        [bundle = rig.hostBundle] { return bundle; }, rig.host);
    // With failure set, the factory's build fails with this error and made stays null.
    rig.factory->failure = NAFError::emptyForm("F1");

    EXPECT_FALSE(presenter.present(rig.definition, rig.stage.root, rig.reporter, "de", {}));
    ASSERT_EQ(rig.factory->calls.size(), 1U);
    EXPECT_EQ(rig.factory->made, nullptr);
    EXPECT_EQ(rig.stage.root->presentedViewController(), nullptr);
    const auto lines = log->linesWith("Failed to build NAF form.");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines.front().error);
    EXPECT_TRUE(lines.front().sendRemote);
    EXPECT_EQ(lines.front().tag, LogTag::voc);
    // Both sides build the same error, so its description under "error" must match exactly.
    EXPECT_EQ(lines.front().metadata, (LogMetadata{{"error", NAFError::emptyForm("F1").description()}}));
    EXPECT_TRUE(rig.journal->entries.empty()) << "no session, no report";
}

TEST(NAFPresenter, PresentsTheSheetStartsTheSessionAndReportsDisplayOnlyWhenThePresentationCompletes) {
    PresenterRig rig;
    // Holding transition completions keeps the sheet mid-presentation, so the state before
    // completion can be checked; the flag is reset straight after present().
    uikit::UIViewController::setHoldsTransitionCompletions(true);
    const bool presented = rig.present();
    uikit::UIViewController::setHoldsTransitionCompletions(false);

    EXPECT_TRUE(presented);
    ASSERT_EQ(rig.factory->calls.size(), 1U);
    const auto& call = rig.factory->calls.front();
    EXPECT_EQ(call.formId, "F1");
    EXPECT_EQ(call.languageCode, "de");
    EXPECT_EQ(call.embeddedData, (EmbeddedDataValues{{"plan", "gold"}}));
    EXPECT_EQ(call.eventReporter, rig.reporter);
    EXPECT_EQ(rig.sheetViewModels.size(), 1U);
    auto sheet = rig.sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isBeingPresented());
    EXPECT_EQ(sheet->viewModel(), rig.sheetViewModels.front());
    EXPECT_EQ(rig.journal->entries, Entries{"session"}) << "the session opens while the sheet animates in";

    // Exactly one held transition, the sheet's, is released; the display log line and report
    // follow on later turns, hence waiting for three entries.
    ASSERT_EQ(uikit::UIViewController::releaseHeldTransitions(), 1U);
    ASSERT_TRUE(settleUntil([&] { return rig.journal->entries.size() == 3; }));
    EXPECT_EQ(rig.journal->entries, (Entries{"session", "info:NAF displayed.", "report:display"}));
    EXPECT_EQ(rig.factory->made->sessionStarts, 1);

    // The sheet shows the form with the definition's theme and the host's main bundle and services.
    const auto& tree = sheet->renderedTree();
    const auto* content = tree.find("form_content");
    ASSERT_NE(content, nullptr) << sheet->graph().outline();
    // Both sides are dereferenced, so the colour values are compared, not the holders.
    EXPECT_EQ(*nafTheme(content->environment).colors.surface, *rig.definition.theme.colors.surface);
    EXPECT_EQ(hostMainBundle(content->environment), rig.hostBundle);
    const auto host = content->environment.get<HostServicesKey>();
    EXPECT_EQ(host.application, rig.host.application);
    EXPECT_TRUE(host.mainExecutor == rig.host.mainExecutor);
}

TEST(NAFPresenter, EachOutcomeReportsAndDismissesTheSheet) {
    struct Case {
        NAFFormOutcome outcome;
        Entries reports;
    };
    // finished and dismissed each send one report, failed sends none, and every outcome dismisses
    // the sheet with animation.
    for (const auto& c : std::vector<Case>{{NAFFormOutcome::finished, {"report:submit"}},
                                           {NAFFormOutcome::dismissed, {"report:dismiss"}},
                                           {NAFFormOutcome::failed, {}}}) {
        SCOPED_TRACE(std::string(rawValue(c.outcome)));
        PresenterRig rig;
        ASSERT_TRUE(rig.present());
        // Waits out the arrival so the dismissal below is not mixed with the presentation.
        ASSERT_TRUE(settleUntil([&] { return !rig.sheet()->isBeingPresented(); }));
        // Held weakly so the final expired check shows nothing keeps the sheet once dismissed.
        const std::weak_ptr<NAFSheetHostingController> sheet = rig.sheet();
        // Drops the session and display entries so only the outcome's reports remain.
        rig.journal->entries.clear();

        rig.factory->made->end(c.outcome);
        EXPECT_EQ(rig.journal->entries, c.reports);
        ASSERT_NE(sheet.lock(), nullptr);
        EXPECT_TRUE(sheet.lock()->isBeingDismissed());
        EXPECT_EQ(sheet.lock()->lastDismissalAnimated(), true);
        ASSERT_TRUE(rig.stage.settleDismissed());
        EXPECT_TRUE(sheet.expired()) << "nothing of the display keeps the sheet once it is gone";
    }
}

TEST(NAFPresenter, AnEndAfterTheSheetIsGoneReportsButLeavesTheHostsNextScreenAlone) {
    PresenterRig rig;
    ASSERT_TRUE(rig.present());
    ASSERT_TRUE(settleUntil([&] { return !rig.sheet()->isBeingPresented(); }));
    const std::weak_ptr<NAFSheetHostingController> sheet = rig.sheet();
    // Kept strongly so the form outlives its sheet and can still end afterwards.
    auto form = rig.factory->made;
    // The host removes the sheet itself, without animation, before the form ends.
    rig.stage.root->dismiss(false);
    ASSERT_TRUE(rig.stage.settleDismissed());
    ASSERT_TRUE(sheet.expired());

    // A new controller takes the sheet's place; the late end must report but leave it presented.
    auto next = std::make_shared<uikit::UIViewController>();
    rig.stage.present(next);
    rig.journal->entries.clear();
    form->end(NAFFormOutcome::dismissed);
    EXPECT_EQ(rig.journal->entries, Entries{"report:dismiss"});
    EXPECT_FALSE(next->isBeingDismissed());
    EXPECT_EQ(rig.stage.root->presentedViewController(), next);
}

TEST(NAFPresenter, TheCloseButtonAsksTheFormToCloseAndTheFormsEndDismisses) {
    PresenterRig rig;
    ASSERT_TRUE(rig.present());
    ASSERT_TRUE(settleUntil([&] { return !rig.sheet()->isBeingPresented(); }));
    auto form = rig.factory->made;
    rig.journal->entries.clear();

    // The tap goes through the sheet's own view graph by accessibility identifier.
    ASSERT_TRUE(rig.sheet()->graph().tap("t_tvm_naf_closeButton"));
    EXPECT_EQ(form->closes, 1);
    // The log line comes first, then the form's close; dismissal waits for the form to end.
    EXPECT_EQ(rig.journal->entries, (Entries{"info:NAF close requested.", "close"}));
    EXPECT_FALSE(rig.sheet()->isBeingDismissed()) << "the close button itself dismisses nothing";
}

TEST(NAFPresenter, TwoDisplaysHaveTheirOwnSheetViewModelFormAndSession) {
    PresenterRig rig;
    ASSERT_TRUE(rig.present());
    ASSERT_TRUE(settleUntil([&] { return !rig.sheet()->isBeingPresented(); }));
    auto first = rig.factory->made;
    // The first display ends and its dismissal settles, freeing the root for the second present.
    first->end(NAFFormOutcome::dismissed);
    ASSERT_TRUE(rig.stage.settleDismissed());

    ASSERT_TRUE(rig.present());
    EXPECT_NE(rig.factory->made, first);
    EXPECT_EQ(rig.sheetViewModels.size(), 2U);
    EXPECT_NE(rig.sheetViewModels[0], rig.sheetViewModels[1]);
    // The first form still has one session start, so the second display opened its session on its
    // own form.
    EXPECT_EQ(first->sessionStarts, 1);
    EXPECT_EQ(rig.factory->made->sessionStarts, 1);
}

TEST(NAFPresenter, TheFeaturesRequestIsShownOnlyWithANativeFormDefinitionAndAReporter) {
    PresenterRig rig;
    // Starts from a valid request built from the rig's definition, root, "de" and reporter.
    PromptRequest request{rig.definition, rig.stage.root, "A1", "I1", "de", {}, rig.reporter};

    // Each bad copy differs from the valid request in one field, and neither reaches the factory.
    auto wrongKind = request;
    wrongKind.content = LegacyNAFDefinition{};
    EXPECT_FALSE(presentOnMain(rig.presenter, wrongKind));
    auto noReporter = request;
    noReporter.reporter = nullptr;
    EXPECT_FALSE(presentOnMain(rig.presenter, noReporter));
    EXPECT_TRUE(rig.factory->calls.empty());

    // The unchanged request, run on the same presenter afterwards, shows the refusals left it
    // usable.
    EXPECT_TRUE(presentOnMain(rig.presenter, request));
    EXPECT_NE(rig.sheet(), nullptr);
}

}  // namespace
