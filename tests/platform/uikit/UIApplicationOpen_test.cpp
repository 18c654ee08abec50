/*
 * Tests how the shared application records the URLs passed to open and answers each completion.
 * Answers come later on the main loop, in call order, using the open-answer setting that was in
 * force at the call, and never inside open itself. The application and the main loop are both
 * process-wide singletons, so the fixture resets them and drains pending work around each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIApplication.hpp"

using namespace uikit;

namespace {

using Strings = std::vector<std::string>;

// Because both members are shared singletons, state is reset before each test and again after,
// once pending completions have run.
class UIApplicationOpenTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        loop.runPending();  // no completion of ours outlives the test
        reset();
    }
    void reset() {
        app.clearOpenedURLs();
        app.setOpenAnswers(true);
    }
    bool pumpUntil(const std::function<bool()>& predicate) {
        // A bounded wait that returns false after five seconds, so a missing answer fails the
        // ASSERT instead of hanging.
        return loop.runUntil(predicate, std::chrono::seconds(5));
    }

    UIApplication& app = UIApplication::shared();
    concurrency::MainLoop& loop = concurrency::MainLoop::shared();
};

}  // namespace

TEST_F(UIApplicationOpenTest, RecordsInOrderAndAnswersOnALaterTurn) {
    struct Answer {
        std::string url;
        bool opened;
        bool onMainThread;
    };
    auto answers = std::make_shared<std::vector<Answer>>();
    auto completion = [answers](std::string url) {
        return [answers, url](bool opened) {
            answers->push_back({url, opened, concurrency::MainLoop::isMainThread()});
        };
    };

    app.open("https://example.com/a", {}, completion("a"));
    app.setOpenAnswers(false);  // the call above keeps the answer in force when it was made
    app.open("itms-apps://apps.example.com/app/id1", {{"universalLinksOnly", "0"}}, completion("b"));
    app.setOpenAnswers(true);
    app.open("https://example.com/c", {}, completion("c"));
    // A null completion is still recorded as an opened URL but gives no answer, so only three
    // answers are awaited below.
    app.open("https://example.com/no-completion", {}, nullptr);

    EXPECT_TRUE(answers->empty());  // never answered inside `open`
    EXPECT_EQ(app.openedURLs(), (Strings{"https://example.com/a", "itms-apps://apps.example.com/app/id1",
                                         "https://example.com/c", "https://example.com/no-completion"}));

    ASSERT_TRUE(pumpUntil([&] { return answers->size() == 3; }));
    const std::vector<std::pair<std::string, bool>> expected{{"a", true}, {"b", false}, {"c", true}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ((*answers)[i].url, expected[i].first);
        EXPECT_EQ((*answers)[i].opened, expected[i].second);
        // Each completion runs on the main loop's thread.
        EXPECT_TRUE((*answers)[i].onMainThread);
    }

    app.clearOpenedURLs();
    EXPECT_TRUE(app.openedURLs().empty());
}

TEST_F(UIApplicationOpenTest, AnOpenFromTheMainLoopAnswersAfterTheCallingTurnEnds) {
    // A caller already running on the main loop (as every screen does) must not see its completion run
    // before its own code after `open` has run.
    auto log = std::make_shared<Strings>();
    loop.post([this, log] {
        app.open("https://example.com/outer", {}, [this, log](bool opened) {
            log->push_back(opened ? "outer opened" : "outer refused");
            // Turned off inside the completion, so the inner open, made after this, is refused.
            app.setOpenAnswers(false);
            app.open("https://example.com/inner", {}, [log](bool innerOpened) {
                log->push_back(innerOpened ? "inner opened" : "inner refused");
            });
            log->push_back("outer completion returned");
        });
        log->push_back("open returned");
    });

    ASSERT_TRUE(pumpUntil([&] { return log->size() == 4; }));
    // The outer answer waits until the posted task returns, and the inner one waits until the
    // outer completion returns.
    EXPECT_EQ(*log, (Strings{"open returned", "outer opened", "outer completion returned", "inner refused"}));
    EXPECT_EQ(app.openedURLs(), (Strings{"https://example.com/outer", "https://example.com/inner"}));
}
