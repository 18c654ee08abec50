/*
 * Tests how LegacyNAFPresenter shows the legacy rating dialog and when it refuses to. PresenterRig
 * builds the presenter, a landscape stage and a recording reporter. Its present method spawns a
 * coroutine on the main loop's executor, awaits the presentation, records the operations reported
 * by the moment the presenter answers, and runs the loop until the task finishes. The first test
 * checks a full-screen dialog shown in portrait, with landscape back after closing. The second
 * test runs three refusal cases and expects no reports, no change on the screen and no change of
 * orientation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/LegacyNAFPresenter.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/FollowupTestSupport.hpp"
#include "support/RecordingInteractionReporter.hpp"
#include "support/RecordingLog.hpp"

namespace {

using namespace tvm;

struct PresenterRig {
    // The Services carry their own RecordingInteractionReporter, which is a different object from
    // `reports` below. The tests read only `reports`, which gets events through the
    // PromptEventReporter handed over with each request.
    LegacyNAFPresenter presenter{LegacyNAFPresenter::Services{
        .surveyBaseUrl = [] { return std::optional<std::string>("https://survey.example.test"); },
        .urlSession = URLSessionProtocol::shared(),
        .tovenmarkProperties = std::make_shared<TovenmarkProperties>(
            [defaults = std::make_shared<foundation::UserDefaults>(std::filesystem::path{})] {
                return defaults;
            },
            tvm::SystemClock::shared()),
        .logger = std::make_shared<tvmtest::RecordingLog>(),
        .eventReporter = std::make_shared<tvmtest::RecordingInteractionReporter>(),
        .clock = tvm::SystemClock::shared(),
        .clientCallbackUtils =
            std::make_shared<ClientCallbackUtils>(concurrency::MainLoop::shared().executor()),
        .dialogHost = dialogtest::processHost(),
    }};
    dialogtest::Stage stage;  // the device in landscape
    std::shared_ptr<tvmtest::RecordingInteractionReporter> reports =
        std::make_shared<tvmtest::RecordingInteractionReporter>();
    // Filled only once the awaited presentation answers, so it holds what had been reported by
    // then. It stays empty if the task never finishes.
    std::vector<std::string> reportedWhenAnswered;

    /// Presents on the main actor, as the feedback feature does, and answers when that has finished.
    bool present(PromptContent content, std::shared_ptr<uikit::UIViewController> root) {
        // The reporter tags every event with the intercept "SI_1" and the native-feedback action
        // "LNAF_1". These match the ids in the PromptRequest, so the reports belong to this form.
        auto reporter = std::make_shared<PromptEventReporter>(
            reports, "SI_1",
            LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, "LNAF_1"),
            tvm::SystemClock::shared());
        auto body = [this, content = std::move(content), root = std::move(root),
                     reporter = std::move(reporter)]() mutable -> concurrency::Task<bool> {
            auto presentation = presenter.present(
                PromptRequest{std::move(content), std::move(root), "LNAF_1", "SI_1", "en", {}, reporter});
            // Resumes as soon as the presenter answers. The first test expects this to happen
            // before anything is tapped, since the dialog stays open after the answer.
            const auto outcome = co_await std::move(presentation);
            reportedWhenAnswered = reports->operationNames();
            co_return outcome.shown;
        };
        auto task = concurrency::spawn(concurrency::MainLoop::shared().executor(), std::move(body));
        // runUntil blocks for at most ten seconds. A timeout fails the expectation but still falls
        // through to read the result.
        EXPECT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return task.isFinished(); },
                                                             std::chrono::seconds(10)));
        // A task with no result counts as not shown.
        return task.result().value_or(false);
    }
};

TEST(LegacyNAFPresenter, ShowsTheDialogOverTheFullScreenAndAnswersAtOnce) {
    PresenterRig rig;
    // rig.stage.root is in a window and presents nothing yet, which is the opposite of every
    // refusal case below.
    ASSERT_TRUE(rig.present(dialogtest::legacyRatingForm(), rig.stage.root));
    // Reported in the turn that presents, before any tap on the dialog can be.
    EXPECT_EQ(rig.reportedWhenAnswered, std::vector<std::string>{"display"});
    // The presenter places the dialog directly on the root it was given, so the root's presented
    // controller is the dialog itself.
    const auto dialog = std::dynamic_pointer_cast<TovenmarkEmbeddedFeedbackViewController>(
        rig.stage.root->presentedViewController());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->modalPresentationStyle(), uikit::UIModalPresentationStyle::overFullScreen);
    EXPECT_EQ(dialog->actionSetId(), "LNAF_1");
    EXPECT_EQ(dialog->tovenmarkEmbeddedFeedbackView()->initialQuestion->text(), "How was it?");
    EXPECT_EQ(dialog->tovenmarkEmbeddedFeedbackView()->initialQuestionResponseButtons.size(), 5U);
    // The presenter turns the device to portrait while the dialog is up, even though the stage
    // starts in landscape.
    EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::portrait);
    dialog->tovenmarkEmbeddedFeedbackView()->closeButton->tap();
    // The dismissal is animated, so the stage must settle before the orientation is restored to
    // landscapeLeft.
    rig.stage.settle();
    EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::landscapeLeft);
}

TEST(LegacyNAFPresenter, RefusesWithoutTouchingTheDeviceOrTheScreen) {
    struct Case {
        const char* name;
        bool otherKind;
        bool windowless;
        bool alreadyPresenting;
    };
    // Each case sets exactly one of the three flags, so each refusal has a single cause.
    for (const auto& c : std::vector<Case>{{"a definition of another kind", true, false, false},
                                           {"a root view in no window", false, true, false},
                                           {"a root that already presents", false, false, true}}) {
        SCOPED_TRACE(c.name);
        // Each case gets a new rig, so no presentation or report from an earlier case carries
        // over.
        PresenterRig rig;
        auto root = rig.stage.root;
        // A controller made on its own belongs to no window.
        if (c.windowless) root = std::make_shared<uikit::UIViewController>();
        if (c.alreadyPresenting) rig.stage.show(std::make_shared<uikit::UIViewController>());
        // Captured after the setup, so in the already-presenting case this is the controller that
        // was shown first. It must still be the one presented afterwards.
        const auto before = root->presentedViewController();
        PromptContent content = dialogtest::legacyRatingForm();
        // A NAFDefinition is another kind of prompt content than the legacy rating form, so the
        // presenter must decline it.
        if (c.otherKind) content = NAFDefinition{"NAF_1", "SV_form"};
        EXPECT_FALSE(rig.present(std::move(content), root));
        EXPECT_TRUE(rig.reports->events().empty());
        EXPECT_EQ(root->presentedViewController(), before);
        EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::landscapeLeft);
    }
}

}  // namespace
