#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PrivateSide/Core/CoreOrchestrator.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFollowupQuestionViewController.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewController.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "platform/uikit/UIViewOutline.hpp"
#include "support/DefinitionsTestSupport.hpp"
#include "support/FollowupTestSupport.hpp"
#include "support/FrameworkInfo.hpp"
#include "support/FrameworkRig.hpp"
#include "support/Pasting.hpp"
#include "support/Paths.hpp"
#include "support/ReportedOperations.hpp"
#include "tools/emulator/Emulator.hpp"
#include "tools/emulator/SurveySessionReplies.hpp"

namespace {

using namespace tvm;
using namespace std::chrono_literals;

struct CloseListenerReset {
    ~CloseListenerReset() { ClientCallbackUtils::shared()->setEmbeddedFeedbackDialogCloseListener(nullptr); }
};

/// The framework started against the emulator's sample project, the survey site and engine on it, with
/// an intercept that shows the legacy-format form "LNAF_checkout" after the custom event "rate".
class LegacyDialogEndToEnd : public testing::Test {
protected:
    void SetUp() override {
        emulator::Emulator::Options options;
        options.fixturesDir =
            tvmtest::emulatorFixturesDir();  // the sample project's forms and session replies
        options.maxBodyBytes = 16 << 20;     // room for answers of megabytes
        emu = std::make_unique<emulator::Emulator>(options);
        ASSERT_TRUE(emu->start());
        // The survey site and engine are two hosts, as in a deployment: the answers go to the engine.
        addresses.emplace(tvmtest::FrameworkInfo::Entries{
            {"SURVEY_BASE_URL", emu->baseUrl()}, {"ZELT_ENDPOINT_PATH", emu->baseUrl("zelt.localhost")}});
        emu->setFixture("report.json", "{}");
        emu->setFixture("sdkconfig.json",
                        R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[)"
                        R"({"interceptName":"n","interceptId":"SI_legacy","interceptRevision":1}]})");
        emu->setFixture("intercepts/SI_legacy.json",
                        definitionstest::definitionShowingAfterEvent("SI_legacy", "rate", "NativeAppFeedback",
                                                                     "LNAF_checkout"));
        ClientCallbackUtils::shared()->setEmbeddedFeedbackDialogCloseListener(
            [closes = closes] { ++*closes; });

        environment = tvmtest::makeTestEnvironment(emu->baseUrl(), log);
        orchestrator = std::make_shared<CoreOrchestrator>(tvmtest::makeTestServices(environment, center));
        orchestrator->initialize("key", stage.window, TovenmarkConfiguration(false, false, false));
        ASSERT_TRUE(loop.runUntil([&] { return log->count("SDK successfully initialized.") == 1; }, 20s));
        ASSERT_TRUE(loop.runUntil(
            [&] { return log->count("Processing of evaluation node EVENT started") == 1; }, 20s));
    }

    void TearDown() override {
        if (!orchestrator) return;
        center->post(uikit::UIApplication::didEnterBackgroundNotification);
        EXPECT_TRUE(loop.runUntil([&] { return orchestrator->pendingLifecycleJobs() == 0; }, 20s));
    }

    /// Reports "rate" and answers the dialog once it is on screen, or null.
    std::shared_ptr<TovenmarkEmbeddedFeedbackViewController> showDialog() {
        orchestrator->eventReporter()->reportEvent("rate");
        std::shared_ptr<TovenmarkEmbeddedFeedbackViewController> dialog;
        loop.runUntil(
            [&] {
                dialog = std::dynamic_pointer_cast<TovenmarkEmbeddedFeedbackViewController>(
                    stage.root->presentedViewController());
                return dialog && !dialog->isBeingPresented();
            },
            20s);
        return dialog && !dialog->isBeingPresented() ? dialog : nullptr;
    }

    /// Taps the rating at `position` on the first screen and answers the follow-up screen once it is
    /// on screen, or null.
    std::shared_ptr<EmbeddedFeedbackFollowupQuestionViewController> rateAndFollowUp(
        const TovenmarkEmbeddedFeedbackViewController& dialog, std::size_t position) {
        dialog.tovenmarkEmbeddedFeedbackView()->initialQuestionResponseButtons.at(position)->tap();
        std::shared_ptr<EmbeddedFeedbackFollowupQuestionViewController> followup;
        loop.runUntil(
            [&] {
                followup = std::dynamic_pointer_cast<EmbeddedFeedbackFollowupQuestionViewController>(
                    stage.root->presentedViewController());
                return followup && !followup->isBeingPresented();
            },
            20s);
        return followup && !followup->isBeingPresented() ? followup : nullptr;
    }

    /// The answers of the first session update the survey engine received (null when none came).
    nlohmann::json updatedResponses() {
        std::vector<emulator::RecordedRequest> updates;
        loop.runUntil(
            [&] {
                updates = emulator::requestsMatching(*emu, "POST", emulator::kHeadlessUpdatePattern);
                return !updates.empty();
            },
            20s);
        if (updates.empty()) return nullptr;
        return nlohmann::json::parse(updates.front().body).at("responses");
    }

    std::unique_ptr<emulator::Emulator> emu;
    std::optional<tvmtest::FrameworkInfo> addresses;
    CloseListenerReset resetListener;
    std::shared_ptr<int> closes = std::make_shared<int>(0);
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<foundation::NotificationCenter> center =
        std::make_shared<foundation::NotificationCenter>();
    Environment environment;
    std::shared_ptr<CoreOrchestrator> orchestrator;
    dialogtest::Stage stage;  // the device starts in landscape
    concurrency::MainLoop& loop = concurrency::MainLoop::shared();
};

}  // namespace

TEST_F(LegacyDialogEndToEnd, ARatingAndAFollowUpAnswerArePostedThroughAHeadlessSessionAndReported) {
    auto& emu = *this->emu;
    auto dialog = showDialog();
    ASSERT_NE(dialog, nullptr) << testing::PrintToString(log->messages());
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
    EXPECT_EQ(tvmtest::awaitReportedOperations(emu, kFormSegments, 3),
              (std::multiset<std::string>{"display", "engage", "submit"}));
}

TEST_F(LegacyDialogEndToEnd, TextThatIsNotUTF8IsSentWithReplacementCharactersBesideTheRating) {
    auto dialog = showDialog();
    ASSERT_NE(dialog, nullptr) << testing::PrintToString(log->messages());
    auto followup = rateAndFollowUp(*dialog, 2);  // three stars lead to the open-text question alone
    ASSERT_NE(followup, nullptr);
    dialog.reset();
    auto& card = *followup->followupQuestionView();
    ASSERT_TRUE(card.followupQuestionTextInput->becomeFirstResponder());  // the keyboard comes up
    // A truncated sequence, a byte that never starts one, and an encoded surrogate.
    ASSERT_TRUE(tvmtest::pasteIntoFirstResponder("caf\xC3 \xFFok \xED\xA0\x80"));
    card.submitButton->tap();

    const auto responses = updatedResponses();
    ASSERT_TRUE(responses.is_object()) << testing::PrintToString(log->messages());
    EXPECT_EQ(responses.value("QID1", ""), "3") << responses.dump();
    EXPECT_EQ(responses.value("QID2", ""), "caf\uFFFD \uFFFDok \uFFFD\uFFFD\uFFFD") << responses.dump();
    EXPECT_EQ(log->count("Error serializing survey body"), 0U);
}

TEST_F(LegacyDialogEndToEnd, PastedMegabytesHoldTheMainThreadBrieflyAndAreSentWhole) {
    // As long as the form's own bound (a Debug build under the sanitizers on a loaded two-core machine);
    // Release builds stay under 50 ms.
    constexpr auto kLongestSliceUnderSanitizers = 2000ms;
    auto dialog = showDialog();
    ASSERT_NE(dialog, nullptr) << testing::PrintToString(log->messages());
    auto followup = rateAndFollowUp(*dialog, 2);
    ASSERT_NE(followup, nullptr);
    dialog.reset();
    auto& card = *followup->followupQuestionView();
    ASSERT_TRUE(card.followupQuestionTextInput->becomeFirstResponder());

    // The box has no limit: each paste goes after the last one.
    std::string pasted;
    for (const auto& [name, text] : tvmtest::pastedMegabytes()) {
        SCOPED_TRACE(name);
        const auto held = tvmtest::longestSlice([&] {
            ASSERT_TRUE(tvmtest::pasteIntoFirstResponder(text));
            stage.window->layoutIfNeeded();
        });
        EXPECT_LT(held, kLongestSliceUnderSanitizers) << held.count() << " ms";
        pasted += text;
    }
    EXPECT_EQ(card.followupQuestionTextInput->text(), pasted);
    card.submitButton->tap();

    const auto responses = updatedResponses();
    ASSERT_TRUE(responses.is_object()) << testing::PrintToString(log->messages());
    EXPECT_EQ(responses.value("QID1", ""), "3");
    EXPECT_TRUE(responses.value("QID2", "") == pasted) << "the whole text, " << pasted.size() << " bytes";
}
