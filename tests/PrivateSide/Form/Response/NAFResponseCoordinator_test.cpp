/*
 * Tests how NAFResponseCoordinator and NAFSurveyResponseManager turn recorded pages of answers
 * into calls to an emulated survey-taking service. Answers are translated into their wire JSON, a
 * session is opened once, and each page is submitted, strictly in order, into that session. The
 * fixture builds a manager with a fixed survey connection and embedded data, and a coordinator for
 * language "fr" that runs its work on the shared main loop's executor. settle() waits for the
 * coordinator's response queue, the last operation put in order, so that the recorded requests and
 * log lines can be checked afterwards. Failure cases script the emulator's replies or hold them
 * behind a gate.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Form/Response/NAFResponseCoordinator.hpp"
#include "PrivateSide/Form/Response/NAFSurveyResponseManager.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "support/RunTask.hpp"
#include "support/SurveyTestSupport.hpp"

using namespace tvm;
using namespace std::chrono_literals;
using surveytest::bodyOf;
using surveytest::vocMessages;

namespace {

// The paths the emulator records; FS_1 is the session id its unscripted opening reply yields, as
// the logged sessionId shows.
constexpr const char* kSessions = "/brevola-survey-taking-service/v1/sessions";
constexpr const char* kResponses = "/brevola-survey-taking-service/v1/sessions/FS_1/responses";

// Builders for the three answer kinds; for choices, the optional text is shared by every listed
// choice id.
NAFElementAnswer choices(std::string id, std::vector<std::string> ids, std::optional<std::string> text = {}) {
    return {std::move(id), NAFAnswer{NAFAnswer::Choices{std::move(ids), std::move(text)}}};
}
NAFElementAnswer number(std::string id, std::int64_t value) {
    return {std::move(id), NAFAnswer{NAFAnswer::Number{value}}};
}
NAFElementAnswer text(std::string id, std::string value) {
    return {std::move(id), NAFAnswer{NAFAnswer::Text{std::move(value)}}};
}

class NAFResponseTest : public surveytest::SurveyServiceTest {
protected:
    void SetUp() override {
        surveytest::SurveyServiceTest::SetUp();
        // The manager holds the client, the survey connection and the embedded data that the
        // opening request sends.
        manager = std::make_shared<NAFSurveyResponseManager>(
            client(), AnyJSONValue::object({{"surveyId", AnyJSONValue::string("SV_1")}}),
            EmbeddedDataValues{{"orderId", "42"}}, log);
        // The coordinator shares the manager and puts its operations on the main loop, so work
        // proceeds only while a test pumps that loop.
        coordinator = std::make_unique<NAFResponseCoordinator>(manager, "fr", log,
                                                               concurrency::MainLoop::shared().executor());
    }

    /// Pumps the main loop until every operation put in order so far has finished.
    bool settle() {
        // The queue handle is taken before pumping, so settle() waits for the operations put in
        // order up to now and no later ones.
        const auto last = coordinator->responseQueue();
        return pumpUntil([&] { return last.isFinished(); });
    }

    /// The element ids of a submission, in the order sent.
    static std::vector<std::string> submittedIds(const emulator::RecordedRequest& request) {
        std::vector<std::string> ids;
        const auto body = bodyOf(request);
        // The element ids are read from the submitted body's answers array, in the order they were
        // sent.
        for (const auto& answer : body.at("answers")) ids.push_back(answer.at("elementId"));
        return ids;
    }

    std::shared_ptr<NAFSurveyResponseManager> manager;
    std::unique_ptr<NAFResponseCoordinator> coordinator;
};

}  // namespace

// Choices become an object keyed by choice id, each marked selected and carrying the shared text
// when there is one. A repeated id appears once, while numbers and texts go out as value. An empty
// id list has no wire form.
TEST(NAFAnswerTranslationTest, EachAnswerBecomesItsWireForm) {
    struct Case {
        const char* name;
        NAFElementAnswer answer;
        std::optional<nlohmann::json> expected;  // none: cannot be sent
    };
    const std::vector<Case> cases{
        {"choice with text", choices("E", {"C1"}, "other"),
         nlohmann::json::parse(R"({"elementId":"E","choices":{"C1":{"selected":true,"text":"other"}}})")},
        {"choices without text", choices("E", {"C2", "C1"}),
         nlohmann::json::parse(
             R"({"elementId":"E","choices":{"C1":{"selected":true},"C2":{"selected":true}}})")},
        {"repeated id, shared text", choices("E", {"C1", "C2", "C1"}, "t"),
         nlohmann::json::parse(
             R"({"elementId":"E","choices":{"C1":{"selected":true,"text":"t"},"C2":{"selected":true,"text":"t"}}})")},
        {"score zero", number("E", 0), nlohmann::json::parse(R"({"elementId":"E","value":0})")},
        {"negative score", number("E", -3), nlohmann::json::parse(R"({"elementId":"E","value":-3})")},
        {"empty text", text("E", ""), nlohmann::json::parse(R"({"elementId":"E","value":""})")},
        {"no ids", choices("E", {}, "text"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // makeSurveyAnswer returns no value exactly when the case expects none, which the next
        // assertion checks before the JSON is compared.
        const auto translated = makeSurveyAnswer(c.answer);
        ASSERT_EQ(translated.has_value(), c.expected.has_value());
        if (translated) {
            EXPECT_EQ(toJson(*translated), *c.expected);
            // The score travels as an integer, never as a real.
            if (translated->value && translated->value->asInt()) {
                EXPECT_TRUE(toJson(*translated)["value"].is_number_integer());
            }
        }
    }
}

// Two calls to start open a single session; the page recorded afterwards goes out as the second
// request, into FS_1.
TEST_F(NAFResponseTest, StartingTwiceOpensOneSessionAndPagesGoIntoIt) {
    EXPECT_FALSE(coordinator->hasStarted());
    coordinator->start();
    coordinator->start();
    EXPECT_TRUE(coordinator->hasStarted());
    coordinator->record({number("E_nps", 9), text("E_open", "fine")});
    ASSERT_TRUE(settle());

    const auto requests = emu.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path(), kSessions);
    EXPECT_EQ(bodyOf(requests[0]), nlohmann::json::parse(R"({"surveyConnection":{"surveyId":"SV_1"},
        "language":"fr","embeddedData":{"orderId":"42"}})"));
    EXPECT_EQ(requests[1].path(), kResponses);
    EXPECT_EQ(bodyOf(requests[1]), nlohmann::json::parse(R"({"surveyConnection":{"surveyId":"SV_1"},
        "answers":[{"elementId":"E_nps","value":9},{"elementId":"E_open","value":"fine"}]})"));

    // The page is logged as received at once; the opening and the submission follow in order.
    EXPECT_EQ(vocMessages(*log),
              (std::vector<std::string>{"NAF answers received.", "NAF survey session opened.",
                                        "NAF answers submitted."}));
    const auto received = log->linesWith("NAF answers received.");
    ASSERT_EQ(received.size(), 1u);
    // The metadata joins the page's element ids with commas, in recorded order.
    EXPECT_EQ(received[0].metadata, (LogMetadata{{"elementIds", "E_nps,E_open"}}));
    EXPECT_EQ(log->linesWith("NAF survey session opened.")[0].metadata, (LogMetadata{{"sessionId", "FS_1"}}));
    EXPECT_EQ(log->linesWith("NAF answers submitted.")[0].metadata,
              (LogMetadata{{"elementIds", "E_nps,E_open"}}));
}

// Recording before start opens the session itself and logs an error that is also sent remotely.
// The opening is queued ahead of the submission, so the later start leaves the queue's context
// unchanged and adds nothing.
TEST_F(NAFResponseTest, AnswersRecordedBeforeStartLogThenOpenThenSubmit) {
    coordinator->record({choices("E_icons", {"C1"}, "too slow"), number("E_nps", 0)});
    EXPECT_TRUE(coordinator->hasStarted());
    const auto queued = coordinator->responseQueue().context();
    coordinator->start();  // too late to do anything
    EXPECT_EQ(coordinator->responseQueue().context(), queued);
    ASSERT_TRUE(settle());

    EXPECT_EQ(vocMessages(*log), (std::vector<std::string>{
                                     "NAF answers received.",
                                     "NAF answers recorded before the session was started; opening it now.",
                                     "NAF survey session opened.", "NAF answers submitted."}));
    const auto early = log->linesWith("NAF answers recorded before the session was started; opening it now.");
    ASSERT_EQ(early.size(), 1u);
    EXPECT_TRUE(early[0].error);
    EXPECT_TRUE(early[0].sendRemote);
    EXPECT_EQ(early[0].metadata, (LogMetadata{{"elementIds", "E_icons,E_nps"}}));

    const auto requests = emu.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path(), kSessions);
    EXPECT_EQ(requests[1].path(), kResponses);
    EXPECT_EQ(bodyOf(requests[1])["answers"], nlohmann::json::parse(R"([
        {"elementId":"E_icons","choices":{"C1":{"selected":true,"text":"too slow"}}},
        {"elementId":"E_nps","value":0}])"));
}

// An answer with no choice ids is logged by its element id and left out, but the page is still
// submitted, as an empty answers array when nothing else remains.
TEST_F(NAFResponseTest, AnEmptyChoiceListIsLoggedAndThePageStillSubmitted) {
    coordinator->start();
    coordinator->record({choices("E_choice", {})});
    coordinator->record({choices("E_a", {}, "note"), text("E_b", "")});
    ASSERT_TRUE(settle());

    const auto unmapped = log->linesWith("NAF answer could not be mapped for submission.");
    ASSERT_EQ(unmapped.size(), 2u);
    EXPECT_TRUE(unmapped[0].error);
    EXPECT_TRUE(unmapped[0].sendRemote);
    EXPECT_EQ(unmapped[0].tag, LogTag::voc);
    EXPECT_EQ(unmapped[0].metadata, (LogMetadata{{"elementId", "E_choice"}}));
    EXPECT_EQ(unmapped[1].metadata, (LogMetadata{{"elementId", "E_a"}}));

    const auto submissions = requestsTo(kResponses);
    ASSERT_EQ(submissions.size(), 2u);
    EXPECT_EQ(bodyOf(submissions[0])["answers"], nlohmann::json::array());
    EXPECT_EQ(bodyOf(submissions[1])["answers"],
              nlohmann::json::parse(R"([{"elementId":"E_b","value":""}])"));
    EXPECT_EQ(log->linesWith("NAF answers submitted.").size(), 2u);
}

// A 500 on the opening logs one failure. Each page after it is skipped and logged with its own
// ids, and no second opening is ever sent.
TEST_F(NAFResponseTest, AFailedOpeningSkipsEveryPageAndIsNeverRepeated) {
    emu.script("POST", surveytest::kSessionsRoute, {.status = 500, .body = "{}"});
    coordinator->start();
    coordinator->record({number("E1", 1)});
    coordinator->record({text("E2", "x"), number("E3", 3)});
    ASSERT_TRUE(settle());

    const auto failed = log->linesWith("Failed to open NAF survey session.");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_TRUE(failed[0].error);
    EXPECT_TRUE(failed[0].sendRemote);
    EXPECT_EQ(failed[0].metadata,
              (LogMetadata{{"error", "requestFailed(Request failed with status code 500.)"}}));
    const auto skipped = log->linesWith("Skipping NAF answers; survey session is unavailable.");
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].tag, LogTag::voc);
    EXPECT_TRUE(skipped[0].sendRemote);
    EXPECT_EQ(skipped[0].metadata, (LogMetadata{{"elementIds", "E1"}}));
    EXPECT_EQ(skipped[1].metadata, (LogMetadata{{"elementIds", "E2,E3"}}));

    // Asked again, the manager only finds the failed opening.
    tvmtest::runTask(manager->startSession("fr"));
    tvmtest::runTask(manager->submit({SurveyAnswer{.elementId = "E4", .value = AnyJSONValue::integer(4)}}));
    EXPECT_EQ(requestsTo(kSessions).size(), 1u);
    EXPECT_TRUE(requestsTo(kResponses).empty());
    EXPECT_EQ(log->count("Skipping NAF answers; survey session is unavailable."), 3u);
}

// A submission when no opening was ever asked for sends nothing and logs one skip.
TEST_F(NAFResponseTest, SubmittingWithoutAnyOpeningIsSkipped) {
    tvmtest::runTask(manager->submit({SurveyAnswer{.elementId = "E1", .value = AnyJSONValue::integer(1)}}));
    EXPECT_EQ(log->linesWith("Skipping NAF answers; survey session is unavailable.").size(), 1u);
    EXPECT_TRUE(emu.requests().empty());
}

// A 503 loses the first page. Once the scripts are cleared, the second page goes into the same
// session, with no new opening and no retry of the first page.
TEST_F(NAFResponseTest, AFailedSubmissionIsLostAndTheNextPageGoesIntoTheSameSession) {
    emu.script("POST", surveytest::kResponsesRoute, {.status = 503, .body = "{}"});
    coordinator->start();
    coordinator->record({number("E1", 1)});
    ASSERT_TRUE(settle());
    emu.clearScripts();
    coordinator->record({number("E2", 2)});
    ASSERT_TRUE(settle());

    const auto failed = log->linesWith("Failed to submit NAF answers.");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].metadata,
              (LogMetadata{{"elementIds", "E1"},
                           {"error", "requestFailed(Request failed with status code 503.)"}}));
    const auto submissions = requestsTo(kResponses);
    ASSERT_EQ(submissions.size(), 2u);  // no retry of the first
    EXPECT_EQ(submittedIds(submissions[0]), std::vector<std::string>{"E1"});
    EXPECT_EQ(submittedIds(submissions[1]), std::vector<std::string>{"E2"});
    EXPECT_EQ(requestsTo(kSessions).size(), 1u);
}

// The gate withholds the first submission's reply, and the queue keeps the second page back until
// that reply arrives.
TEST_F(NAFResponseTest, TheSecondPageIsSentOnlyAfterTheFirstPageHasItsReply) {
    auto gate = emu.hold("POST", surveytest::kResponsesRoute);
    coordinator->start();
    coordinator->record({number("E_page1", 1)});
    coordinator->record({number("E_page2", 2)});
    ASSERT_TRUE(pumpUntil([&] { return gate->heldCount() == 1; }));

    // While the first page waits for its reply, the second is not sent, however long the loop runs.
    pumpUntil([] { return false; }, 300ms);
    EXPECT_EQ(requestsTo(kResponses).size(), 1u);
    EXPECT_EQ(log->count("NAF answers submitted."), 0u);

    gate->release();
    ASSERT_TRUE(settle());
    const auto submissions = requestsTo(kResponses);
    ASSERT_EQ(submissions.size(), 2u);
    EXPECT_EQ(submittedIds(submissions[0]), std::vector<std::string>{"E_page1"});
    EXPECT_EQ(submittedIds(submissions[1]), std::vector<std::string>{"E_page2"});
    const auto submitted = log->linesWith("NAF answers submitted.");
    ASSERT_EQ(submitted.size(), 2u);
    EXPECT_EQ(submitted[0].metadata, (LogMetadata{{"elementIds", "E_page1"}}));
}

// With the opening's reply held, the test drops the coordinator and its own handle on the manager.
// The queued opening and submission still complete, and the last operation finishes without being
// cancelled.
TEST_F(NAFResponseTest, OperationsPutInOrderOutliveTheForm) {
    auto gate = emu.hold("POST", surveytest::kSessionsRoute);
    coordinator->start();
    coordinator->record({text("E_open", "bye")});
    const auto last = coordinator->responseQueue();
    ASSERT_TRUE(pumpUntil([&] { return gate->heldCount() == 1; }));

    // The form closes: its coordinator and its hold on the manager go away mid-flight.
    coordinator.reset();
    manager.reset();
    gate->release();
    ASSERT_TRUE(pumpUntil([&] { return last.isFinished(); }));
    EXPECT_FALSE(last.isCancelled());
    const auto submissions = requestsTo(kResponses);
    ASSERT_EQ(submissions.size(), 1u);
    EXPECT_EQ(submittedIds(submissions[0]), std::vector<std::string>{"E_open"});
}

// The session id returned by the service is checked before it is put into the submission path.
// This one is refused as an invalid URL, so only the opening reaches the service and the page
// fails with "Invalid url.".
TEST_F(NAFResponseTest, AHostileSessionIdFromTheServiceIsNeverUsedInAPath) {
    emu.script("POST", surveytest::kSessionsRoute, {.body = R"({"sessionId":"../../admin?x=1#"})"});
    coordinator->start();
    coordinator->record({number("E1", 1)});
    ASSERT_TRUE(settle());

    ASSERT_EQ(emu.requests().size(), 1u);
    EXPECT_EQ(emu.requests()[0].path(), kSessions);
    EXPECT_EQ(log->count("Invalid URL."), 1u);
    const auto failed = log->linesWith("Failed to submit NAF answers.");
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].metadata,
              (LogMetadata{{"elementIds", "E1"}, {"error", "requestFailed(Invalid url.)"}}));
}
