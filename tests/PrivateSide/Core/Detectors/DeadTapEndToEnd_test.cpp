// The detectors as the composition root builds them, on a real window with the real analyzer and its
// real delay: a tap that changes nothing is a dead tap, one that changes the screen is not.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <variant>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Core/Detectors/DetectorsOrchestratorImpl.hpp"
#include "TovenmarkExperience/TovenmarkConfiguration.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/FrameworkRig.hpp"
#include "support/RecordingLog.hpp"
#include "support/RunTask.hpp"

namespace {

using namespace tvm;
using namespace std::chrono_literals;

TEST(DeadTapEndToEnd, OnlyTheTapAfterWhichNothingChangedPublishesADeadTap) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto stream = std::make_shared<EventStream>(log, tvm::SystemClock::shared());
    tvmtest::runTask(stream->flush(0));
    std::vector<Event> published;
    auto subscription =
        stream->eventSubject().sink([&published](const Event& event) { published.push_back(event); });

    auto window = std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 400, 800));
    window->setHidden(false);
    auto label = std::make_shared<uikit::UILabel>();
    label->setFrame(uikit::CGRect::make(20, 100, 360, 40));
    label->setText("Total: 10");
    window->addSubview(label);
    auto button = std::make_shared<uikit::UIButton>(uikit::CGRect::make(20, 600, 360, 50));
    auto change = std::make_shared<uikit::UIAction>([label](const auto&) { label->setText("Total: 12"); });
    button->addAction(change, uikit::UIControlEvents::touchUpInside);
    window->addSubview(button);

    auto environment = tvmtest::makeTestEnvironment("", log);
    environment.eventStream = stream;
    auto detectors = makeDetectorsOrchestrator(environment);
    detectors->startDetection(TovenmarkConfiguration(false, false, false), window);

    // Both analyses wait the same delay, so they finish in the order of their taps: once the second has
    // answered, the first has too.
    window->tap({200, 620}, 1.0);  // the button changes the label
    window->tap({200, 400}, 5.0);  // empty space: nothing changes
    auto deadTaps = [&published] {
        std::vector<DeadTapSignalEvent> found;
        for (const auto& event : published) {
            if (const auto* deadTap = std::get_if<DeadTapSignalEvent>(&event)) found.push_back(*deadTap);
        }
        return found;
    };
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return !deadTaps().empty(); }, 10s));
    concurrency::MainLoop::shared().runUntil([] { return false; }, 100ms);

    const auto found = deadTaps();
    ASSERT_EQ(found.size(), 1U);
    EXPECT_EQ(found[0].target.x, 200.0F);
    EXPECT_EQ(found[0].target.y, 400.0F);
    std::size_t interactions = 0;
    for (const auto& event : published)
        interactions += std::holds_alternative<TapInteractionEvent>(event) ? 1 : 0;
    EXPECT_EQ(interactions, 2U);
    EXPECT_TRUE(log->errors().empty());
}

}  // namespace
