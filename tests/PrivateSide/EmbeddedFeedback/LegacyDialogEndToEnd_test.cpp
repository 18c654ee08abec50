#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "FollowupTestSupport.hpp"
#include "Legacy/ClientCallbackUtils.hpp"
#include "PrivateSide/Core/CoreOrchestrator.hpp"
#include "PrivateSide/Definitions/DefinitionsTestSupport.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFollowupQuestionViewController.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewController.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/uikit/UIViewOutline.hpp"
#include "support/FrameworkRig.hpp"
#include "support/Paths.hpp"
#include "support/ReportedOperations.hpp"
#include "tools/emulator/Emulator.hpp"
#include "tools/emulator/SurveySessionReplies.hpp"

namespace {

using namespace tvm;
using namespace std::chrono_literals;

/// The framework's settings with the survey site and the survey engine on the emulator, for one test.
/// They are two hosts, as in a deployment: the answers go to the engine, not to the site.
struct SurveyAddressesOn {
    SurveyAddressesOn(const std::string& surveySite, const std::string& surveyEngine) {
        auto info =
            foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier)->infoDictionary();
        info.set("SURVEY_BASE_URL", surveySite);
        info.set("ZELT_ENDPOINT_PATH", surveyEngine);
        foundation::Bundle::registerBundle(foundation::Bundle::make(std::move(info)));
    }
    ~SurveyAddressesOn() { foundation::Bundle::unregisterBundle(foundation::Bundle::frameworkIdentifier); }
};

struct CloseListenerReset {
    ~CloseListenerReset() { ClientCallbackUtils::shared()->setEmbeddedFeedbackDialogCloseListener(nullptr); }
};

}  // namespace

TEST(LegacyDialogEndToEnd, ARatingAndAFollowUpAnswerArePostedThroughAHeadlessSessionAndReported) {
    emulator::Emulator::Options options;
    options.fixturesDir = tvmtest::emulatorFixturesDir();  // the sample project's forms and session replies
    emulator::Emulator emu(options);
    ASSERT_TRUE(emu.start());
    SurveyAddressesOn addresses(emu.baseUrl(), emu.baseUrl("zelt.localhost"));
    emu.setFixture("report.json", "{}");
    emu.setFixture("sdkconfig.json",
                   R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[)"
                   R"({"interceptName":"n","interceptId":"SI_legacy","interceptRevision":1}]})");
    // After the custom event "rate" the intercept shows the legacy-format form "LNAF_checkout".
    emu.setFixture("intercepts/SI_legacy.json",
                   definitionstest::definitionShowingAfterEvent("SI_legacy", "rate", "NativeAppFeedback",
                                                                "LNAF_checkout"));

    CloseListenerReset resetListener;
    auto closes = std::make_shared<int>(0);
    ClientCallbackUtils::shared()->setEmbeddedFeedbackDialogCloseListener([closes] { ++*closes; });

    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto center = std::make_shared<foundation::NotificationCenter>();
    const auto environment = tvmtest::makeTestEnvironment(emu.baseUrl(), log);
    auto orchestrator = std::make_shared<CoreOrchestrator>(tvmtest::makeTestServices(environment, center));
    dialogtest::Stage stage;  // the device starts in landscape
    auto& loop = concurrency::MainLoop::shared();

    orchestrator->initialize("key", stage.window, TovenmarkConfiguration(false, false, false));
    ASSERT_TRUE(loop.runUntil([&] { return log->count("SDK successfully initialized.") == 1; }, 20s));
    ASSERT_TRUE(
        loop.runUntil([&] { return log->count("Processing of evaluation node EVENT started") == 1; }, 20s));

    orchestrator->eventReporter()->reportEvent("rate");
    std::shared_ptr<TovenmarkEmbeddedFeedbackViewController> dialog;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            dialog = std::dynamic_pointer_cast<TovenmarkEmbeddedFeedbackViewController>(
                stage.root->presentedViewController());
            return dialog && !dialog->isBeingPresented();
        },
        20s))
        << testing::PrintToString(log->messages());
    EXPECT_EQ(dialog->modalPresentationStyle(), uikit::UIModalPresentationStyle::overFullScreen);
    EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::portrait);
    const auto& initial = *dialog->tovenmarkEmbeddedFeedbackView();
    EXPECT_EQ(initial.initialQuestion->text(), "How was your checkout?") << uikit::outline(*dialog->view());

    // One star leads to the multiple-choice question, shown with the open-text question below it.
    ASSERT_EQ(initial.initialQuestionResponseButtons.size(), 5U);
    initial.initialQuestionResponseButtons[0]->tap();
    std::shared_ptr<EmbeddedFeedbackFollowupQuestionViewController> followup;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            followup = std::dynamic_pointer_cast<EmbeddedFeedbackFollowupQuestionViewController>(
                stage.root->presentedViewController());
            return followup && !followup->isBeingPresented();
        },
        20s));
    dialog.reset();
    auto& card = *followup->followupQuestionView();
    ASSERT_FALSE(card.multipleChoices.empty()) << uikit::outline(*followup->view());
    card.multipleChoices[0]->tap();  // "Too slow"
    ASSERT_NE(card.followupQuestionTextInput, nullptr);
    card.followupQuestionTextInput->type("Faster please");
    card.submitButton->tap();
    EXPECT_TRUE(followup->thankYouMessageDisplayed());

    // The answers went to a headless session: a start, then one update with both answers.
    std::vector<emulator::RecordedRequest> updates;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            updates = emulator::requestsMatching(emu, "POST", emulator::kHeadlessUpdatePattern);
            return !updates.empty();
        },
        20s));
    EXPECT_EQ(emulator::requestsMatching(emu, "POST", emulator::kHeadlessStartPattern).size(), 1U);
    const auto update = nlohmann::json::parse(updates.front().body);
    EXPECT_EQ(update.at("sessionId"), "FS_headless_SV_checkout");
    EXPECT_EQ(update.at("responses").at("QID1"), "1") << update.dump();
    EXPECT_EQ(update.at("responses").at("QID3"), "1") << update.dump();
    EXPECT_EQ(update.at("responses").at("QID2"), "Faster please") << update.dump();

    card.closeButton->tap();
    ASSERT_TRUE(loop.runUntil([&] { return *closes == 1; }, 20s));
    ASSERT_TRUE(loop.runUntil([&] { return stage.root->presentedViewController() == nullptr; }, 20s));
    EXPECT_EQ(uikit::UIDevice::current().orientation(), uikit::UIDeviceOrientation::landscapeLeft);
    EXPECT_EQ(updates.size(), 1U) << "closing after the submit posts nothing more";

    // Display (by the feature), engage (the rating) and submit (the update's reply), each for the form.
    constexpr std::string_view kFormSegments =
        R"([{"category":"intercept","type":"CustomerDefined","identifier":"SI_legacy"},)"
        R"({"category":"action","type":"NativeAppFeedback","identifier":"LNAF_checkout"}])";
    std::multiset<std::string> operations;
    const auto reported = [&] {
        operations = tvmtest::reportedOperations(emu, kFormSegments);
        return operations.size() >= 3;
    };
    ASSERT_TRUE(loop.runUntil(reported, 20s));
    EXPECT_EQ(operations, (std::multiset<std::string>{"display", "engage", "submit"}));

    center->post(uikit::UIApplication::didEnterBackgroundNotification);
    EXPECT_TRUE(loop.runUntil([&] { return orchestrator->pendingLifecycleJobs() == 0; }, 20s));
}
