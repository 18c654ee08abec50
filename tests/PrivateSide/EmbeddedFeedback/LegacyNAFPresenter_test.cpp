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
    LegacyNAFPresenter presenter{LegacyNAFPresenter::Services{
        .surveyBaseUrl = [] { return std::optional<std::string>("https://survey.example.test"); },
        .urlSession = URLSessionProtocol::shared(),
        .tovenmarkProperties = std::make_shared<TovenmarkProperties>(
            [defaults = std::make_shared<foundation::UserDefaults>(std::filesystem::path{})] {
                return defaults;
            }),
        .logger = std::make_shared<tvmtest::RecordingLog>(),
        .eventReporter = std::make_shared<tvmtest::RecordingInteractionReporter>(),
        .clientCallbackUtils =
            std::make_shared<ClientCallbackUtils>(concurrency::MainLoop::shared().executor()),
    }};
    dialogtest::Stage stage;  // the device in landscape

    /// Presents on the main actor, as the feedback feature does, and answers when that has finished.
    bool present(ActionDefinitionResult definition, std::shared_ptr<uikit::UIViewController> root) {
        auto body = [this, definition = std::move(definition),
                     root = std::move(root)]() mutable -> concurrency::Task<bool> {
            auto presentation = presenter.present(ActionDisplayRequest{
                std::move(definition), std::move(root), "LNAF_1", "SI_1", "en", {}, nullptr});
            const bool shown = co_await std::move(presentation);
            co_return shown;
        };
        auto task = concurrency::spawn(concurrency::MainLoop::shared().executor(), std::move(body));
        EXPECT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return task.isFinished(); },
                                                             std::chrono::seconds(10)));
        return task.result().value_or(false);
    }
};

TEST(LegacyNAFPresenter, ShowsTheDialogOverTheFullScreenAndAnswersAtOnce) {
    PresenterRig rig;
    ASSERT_TRUE(rig.present(dialogtest::legacyRatingForm(), rig.stage.root));
    const auto dialog = std::dynamic_pointer_cast<TovenmarkEmbeddedFeedbackViewController>(
        rig.stage.root->presentedViewController());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->modalPresentationStyle(), uikit::UIModalPresentationStyle::overFullScreen);
    EXPECT_EQ(dialog->actionSetId(), "LNAF_1");
    EXPECT_EQ(dialog->tovenmarkEmbeddedFeedbackView()->initialQuestion->text(), "How was it?");
    EXPECT_EQ(dialog->tovenmarkEmbeddedFeedbackView()->initialQuestionResponseButtons.size(), 5U);
    EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::portrait);
    dialog->tovenmarkEmbeddedFeedbackView()->closeButton->tap();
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
    for (const auto& c : std::vector<Case>{{"a definition of another kind", true, false, false},
                                           {"a root view in no window", false, true, false},
                                           {"a root that already presents", false, false, true}}) {
        SCOPED_TRACE(c.name);
        PresenterRig rig;
        auto root = rig.stage.root;
        if (c.windowless) root = std::make_shared<uikit::UIViewController>();
        if (c.alreadyPresenting) rig.stage.show(std::make_shared<uikit::UIViewController>());
        const auto before = root->presentedViewController();
        ActionDefinitionResult definition = dialogtest::legacyRatingForm();
        if (c.otherKind) definition = NAFDefinition{"NAF_1", "SV_form"};
        EXPECT_FALSE(rig.present(std::move(definition), root));
        EXPECT_EQ(root->presentedViewController(), before);
        EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::landscapeLeft);
    }
}

}  // namespace
