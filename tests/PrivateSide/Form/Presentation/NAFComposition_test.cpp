/*
 * Tests the composition root's wiring for native feedback forms. makePromptReporterProvider gives
 * each call a reporter of its own on the environment's interaction reporter and clock.
 * addNAFPresenter registers a presenter under nativeAppFeedback whose sheet logs through the
 * environment's logger and passes a close to the form made by the factory. presentationEnvironment
 * fills only the logger, interaction reporter and a fake clock at Date(500), so event timestamps
 * can be compared exactly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PrivateSide/Core/Composition/CompositionRoot.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetHostingController.hpp"
#include "PrivateSide/Reporting/PromptEventReporter.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "support/FakeClock.hpp"
#include "support/PresentationTestSupport.hpp"
#include "support/RecordingLog.hpp"

namespace {

using namespace tvm;
using namespace presentationtest;

Environment presentationEnvironment(const std::shared_ptr<RecordingInteractionReporter>& reporter,
                                    const std::shared_ptr<tvmtest::RecordingLog>& log) {
    Environment environment;
    environment.logger = log;
    environment.interactionReporter = reporter;
    environment.clock = std::make_shared<tvmtest::FakeClock>(foundation::Date(500));
    return environment;
}

// Runs for a native form, a survey action and a node prompt, each with a fresh sink and provider.
TEST(NAFComposition, EachPromptGetsAReporterOfItsOwnOnTheEnvironmentsInteractionReporter) {
    const auto form = LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, "A1");
    const auto survey = LocationSegment::action(LocationSegment::ActionType::bigTovenmarkSurvey, "BTS_1");
    for (const auto& prompt : {form, survey, LocationSegment::node()}) {
        SCOPED_TRACE(testing::PrintToString(prompt.value.index()));
        auto sink = std::make_shared<RecordingInteractionReporter>();
        const auto provider = makePromptReporterProvider(
            presentationEnvironment(sink, std::make_shared<tvmtest::RecordingLog>()));

        // Two reporters for the same intercept and prompt, to show they do not share state.
        auto first = provider("I1", prompt);
        auto second = provider("I1", prompt);
        ASSERT_NE(std::dynamic_pointer_cast<PromptEventReporter>(first), nullptr);
        first->reportDisplay();
        first->reportDisplay();
        second->reportDisplay();

        const auto events = sink->events();
        // The first reporter's second display is dropped, while the second reporter still sends
        // its own: 1 + 1 = 2 events.
        ASSERT_EQ(events.size(), 2U) << "once per display, and each display its own";
        EXPECT_EQ(events.front().segments,
                  (std::vector<LocationSegment>{LocationSegment::intercept("I1"), prompt}))
            << "the intercept, then the prompt";
        // The timestamp comes from the environment's fake clock, not the wall clock.
        EXPECT_EQ(events.front().timestamp, foundation::Date(500).millisecondsSince1970());
    }
}

TEST(NAFComposition, TheNativeFormPresenterIsRegisteredForNativeFormsAndLogsThroughTheEnvironment) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    const auto environment = presentationEnvironment(std::make_shared<RecordingInteractionReporter>(), log);
    auto journal = std::make_shared<Journal>();
    auto factory = std::make_shared<FormFactoryDouble>(journal);
    std::map<ActionType, std::shared_ptr<PromptPresenting>> presenters;
    addNAFPresenter(presenters, environment, factory);

    // Only the native form presenter is added to the map.
    ASSERT_EQ(presenters.size(), 1U);
    auto presenter = std::dynamic_pointer_cast<NAFPresenter>(presenters.at(ActionType::nativeAppFeedback));
    ASSERT_NE(presenter, nullptr);

    Stage stage;
    ASSERT_TRUE(presenter->present(NAFDefinition{}, stage.root, std::make_shared<JournalReporter>(journal),
                                   "en", {}));
    // Presenting is asynchronous; the main loop runs until the display has been logged once.
    ASSERT_TRUE(settleUntil([&] { return log->count("NAF displayed.") == 1; }));
    auto sheet = std::dynamic_pointer_cast<NAFSheetHostingController>(stage.root->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->graph().tap("t_tvm_naf_closeButton"));
    EXPECT_EQ(log->count("NAF close requested."), 1U) << "the sheet view model logs through the environment";
    // The close tap reaches the form made by the factory double exactly once.
    EXPECT_EQ(factory->made->closes, 1);
}

}  // namespace
