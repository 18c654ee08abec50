/*
 * Runs one intercept end to end against the emulator to check the native-alert prompt. Fixtures
 * serve a configuration naming SI_alert and its graph, and the orchestrator starts on a key window
 * whose root controller presents the alert. The shared main loop is pumped until each awaited log
 * line or state appears, failing after 20 seconds. The test taps "Yes", then checks that only
 * AFTER_YES starts, the alert is gone and the emulator saw a display and an engage for it; a final
 * background notification lets the orchestrator wind its tasks down.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/DefinitionsTestSupport.hpp"
#include "support/FrameworkRig.hpp"
#include "support/ReportedOperations.hpp"
#include "tools/emulator/Emulator.hpp"

namespace {

using namespace tvm;
using namespace std::chrono_literals;

// After the custom event "show" the intercept asks with an alert; each button leads to a node of its own,
// which waits for an event that never comes, so the branch taken stays visible in the log.
const char* kAlertGraph =
    R"({"INIT":{"type":"INIT","id":"INIT","nextNodes":["SHOW"]},)"
    R"("SHOW":{"type":"EVALUATION","id":"SHOW","evaluationType":"CUSTOM_EVENT","nextNodes":["ASK"],)"
    R"("condition":{"type":"CONDITION","condition":{"property":"name","operator":"EQ",)"
    R"("operand":{"valueType":"STRING","value":"show"}}}},)"
    R"("ASK":{"type":"NATIVE_ALERT","id":"ASK",)"
    R"("buttons":[{"id":"yes","style":{"variant":"PREFERRED"}},{"id":"no","style":{"variant":"CANCEL"}}],)"
    R"("localizedTexts":{"default":{"title":"Enjoying it?","message":"Tell us","yes":"Yes","no":"Not now"}},)"
    R"("interactionToNodeMapping":{"yes":["AFTER_YES"],"no":["AFTER_NO"]}},)"
    R"("AFTER_YES":{"type":"EVALUATION","id":"AFTER_YES","evaluationType":"CUSTOM_EVENT",)"
    R"("condition":{"type":"CONDITION","condition":{"property":"name","operator":"EQ",)"
    R"("operand":{"valueType":"STRING","value":"never"}}}},)"
    R"("AFTER_NO":{"type":"EVALUATION","id":"AFTER_NO","evaluationType":"CUSTOM_EVENT",)"
    R"("condition":{"type":"CONDITION","condition":{"property":"name","operator":"EQ",)"
    R"("operand":{"valueType":"STRING","value":"never"}}}}})";

TEST(NativeAlertEndToEnd, TheTappedButtonsBranchIsTakenAndTheAlertIsReported) {
    uikit::UIDevice::current().setSystemVersion("17.2");
    emulator::Emulator emu;
    ASSERT_TRUE(emu.start());
    emu.setFixture("report.json", "{}");
    emu.setFixture("sdkconfig.json",
                   R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[)"
                   R"({"interceptName":"n","interceptId":"SI_alert","interceptRevision":1}]})");
    // The definition is served under SI_alert, the id that the configuration above lists.
    emu.setFixture("intercepts/SI_alert.json", definitionstest::definitionWithNodes(kAlertGraph, "SI_alert"));

    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto center = std::make_shared<foundation::NotificationCenter>();
    const auto environment = tvmtest::makeTestEnvironment(emu.baseUrl(), log);
    auto orchestrator = std::make_shared<CoreOrchestrator>(tvmtest::makeTestServices(environment, center));
    auto root = std::make_shared<uikit::UIViewController>();
    auto window = std::make_shared<uikit::UIWindow>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto& loop = concurrency::MainLoop::shared();

    orchestrator->initialize("key", window, TovenmarkConfiguration(false, false, false));
    // SHOW must already be processing before "show" is reported, so the event reaches a node that
    // is waiting for it.
    ASSERT_TRUE(loop.runUntil([&] { return log->count("SDK successfully initialized.") == 1; }, 20s));
    ASSERT_TRUE(
        loop.runUntil([&] { return log->count("Processing of evaluation node SHOW started") == 1; }, 20s));

    orchestrator->eventReporter()->reportEvent("show");
    std::shared_ptr<uikit::UIAlertController> alert;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // The cast gives null while nothing, or something other than an alert, is presented;
            // waiting also for isBeingPresented to turn false means the tap happens only once
            // presentation has completed.
            alert = std::dynamic_pointer_cast<uikit::UIAlertController>(root->presentedViewController());
            return alert && !alert->isBeingPresented();
        },
        20s));
    EXPECT_EQ(alert->title(), "Enjoying it?");
    EXPECT_EQ(alert->message(), "Tell us");
    // Buttons are tapped by their localized title, so "Yes" is the default text of the id "yes",
    // whose mapping leads to AFTER_YES.
    ASSERT_TRUE(alert->tapAction(std::string_view("Yes")));

    ASSERT_TRUE(loop.runUntil(
        [&] { return log->count("Processing of evaluation node AFTER_YES started") == 1; }, 20s));
    // Checked once the chosen branch has started: the other branch must still be untouched.
    EXPECT_EQ(log->count("Processing of evaluation node AFTER_NO started"), 0u);
    // A null presented controller shows that the tap also dismissed the alert.
    EXPECT_EQ(root->presentedViewController(), nullptr);

    // The alert's display and engage, each for the intercept and the native-alert prompt.
    constexpr std::string_view kAlertSegments =
        R"([{"category":"intercept","type":"CustomerDefined","identifier":"SI_alert"},)"
        R"({"category":"node","type":"Prompt","identifier":"NativeAlert"}])";
    // Waits for two reported operations on exactly these segments and compares their names as a
    // multiset, so their order does not matter.
    EXPECT_EQ(tvmtest::awaitReportedOperations(emu, kAlertSegments, 2),
              (std::multiset<std::string>{"display", "engage"}));

    // Going to the background cancels the evaluation tasks, including the one AFTER_YES leaves
    // waiting for "never", so the test ends with no pending lifecycle job and no active task.
    center->post(uikit::UIApplication::didEnterBackgroundNotification);
    EXPECT_TRUE(loop.runUntil(
        [&] {
            return orchestrator->pendingLifecycleJobs() == 0 &&
                   orchestrator->activeEvaluationTaskCount() == 0;
        },
        20s));
}

}  // namespace
