/*
 * Tests ResponseManager, which stores answers by question id and posts them either through a
 * two-step headless flow or through a single form post. In the headless flow, postResponses first
 * sends a start request under the survey base URL and decodes the reply into a session id, an
 * update address and question types. It then checks that address against the engine address
 * (zeltPath) and posts the answers, encoded by question type, to it; the answers leave the store
 * once the update body is built. An update reply stamps the survey as taken, and a 200 reply also
 * logs a submit and reports it with the wall-clock time. Most of these tests run against a local
 * emulator that scripts replies and records requests; because replies complete on other threads,
 * the tests wait for log lines or reports.
 */
#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"

#include <algorithm>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/EmbeddedFeedback/HeadlessStartResponse.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLSession.hpp"
#include "support/FakeClock.hpp"
#include "support/Paths.hpp"
#include "support/RecordingInteractionReporter.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/Emulator.hpp"
#include "tools/emulator/Routes.hpp"
#include "tools/emulator/SurveySessionReplies.hpp"

namespace tvm {
namespace {

using emulator::SessionReplyKind;
using json = nlohmann::json;
using Lines = std::vector<std::string>;

// ---- Answer encoding and addresses, without a network -------------------------------------------

TEST(ResponseManagerEncodingTest, AnswersAreEncodedByTheirQuestionType) {
    // Question types as a start reply gives them: five multiple-choice questions and one text
    // entry, while U and L have no type.
    const std::map<std::string, std::string> types{{"R", "mc"}, {"O", "mc"}, {"N", "mc"},
                                                   {"E", "mc"}, {"V", "mc"}, {"T", "TE"}};
    const SurveyResponses responses{
        {"R", "3"},  // a rating under "mc"
        {"O", std::vector<SurveyResponseChoice>{{{"Text", "typed"}, {"Value", "4"}}, {{"Value", "9"}}}},
        {"N", std::vector<SurveyResponseChoice>{{{"Value", "2"}}}},                 // no "Text": empty text
        {"E", std::vector<SurveyResponseChoice>{}},                                 // no choice: left out
        {"V", std::vector<SurveyResponseChoice>{{{"Text", "no value"}}}},           // no "Value": left out
        {"T", "free text"},                                                         // another type: as is
        {"U", "5"},                                                                 // no type: as is
        {"L", std::vector<SurveyResponseChoice>{{{"Text", "t"}, {"Value", "1"}}}},  // a list, no type
    };
    // Under "mc", a string becomes {value: {selected: true}} and a choice list yields only its
    // first choice: O's second choice {"Value":"9"} does not appear, and E and V are dropped
    // entirely. Other types, and answers without a type, keep their raw form, with a list kept as
    // an array of its maps.
    EXPECT_EQ(ResponseManager::encodeResponses(responses, types), json::parse(R"({
        "R": {"3": {"selected": true}},
        "O": {"4": {"selected": true, "text": "typed"}},
        "N": {"2": {"selected": true, "text": ""}},
        "T": "free text",
        "U": "5",
        "L": [{"Text": "t", "Value": "1"}]
    })"));
}

// Decoding requires a string sessionId, apiUrls as a map of string values, and a questionId and
// type for each question; unknown fields are ignored.
TEST(ResponseManagerEncodingTest, TheStartReplyDecodesStrictly) {
    const JSONCodec codec;
    const auto decode = [&codec](std::string_view text) {
        return codec.decodeResponse<HeadlessStartResponse>(
            std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    };
    const auto valid = decode(
        R"({"sessionId":"FS_1","apiUrls":{"sessionUpdateUrl":"u"},"questions":[{"questionId":"Q","type":"mc","x":1}],"extra":true})");
    ASSERT_TRUE(valid.has_value());
    EXPECT_EQ(*valid, (HeadlessStartResponse{"FS_1", {{"sessionUpdateUrl", "u"}}, {{"Q", "mc"}}}));
    // Each of these fails: a missing sessionId, a missing apiUrls, a question without type, a
    // non-string URL, a numeric sessionId, empty text and a JSON array.
    for (const auto* text : {R"({"apiUrls":{},"questions":[]})", R"({"sessionId":"F","questions":[]})",
                             R"({"sessionId":"F","apiUrls":{},"questions":[{"questionId":"Q"}]})",
                             R"({"sessionId":"F","apiUrls":{"u":1},"questions":[]})",
                             R"({"sessionId":7,"apiUrls":{},"questions":[]})", "", "[]"}) {
        EXPECT_FALSE(decode(text).has_value()) << text;
    }
    // It encodes back to what it decoded from.
    EXPECT_EQ(toJson(*valid), json::parse(R"({"sessionId":"FS_1","apiUrls":{"sessionUpdateUrl":"u"},
                                              "questions":[{"questionId":"Q","type":"mc"}]})"));
}

// ---- Against the emulator -----------------------------------------------------------------------

/// Keeps every survey-taken stamp, from any thread.
class RecordingStamps final : public SurveyTakenStamping {
public:
    // Locked, because the manager stamps from the thread a reply completes on.
    void setSurveyTaken(const std::string& surveyId) override {
        std::lock_guard lock(mutex_);
        surveyIds_.push_back(surveyId);
    }
    bool stamped(const std::string& surveyId) const {
        std::lock_guard lock(mutex_);
        return std::ranges::find(surveyIds_, surveyId) != surveyIds_.end();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> surveyIds_;
};

// gtest builds a new fixture object for each test, so every test gets a fresh emulator, log,
// reporter and stamp record.
class ResponseManagerTest : public testing::Test {
protected:
    void SetUp() override {
        emulator::Emulator::Options options;
        options.fixturesDir = tvmtest::emulatorFixturesDir();
        server_ = std::make_unique<emulator::Emulator>(options);
        ASSERT_TRUE(server_->start().has_value());
    }

    // A headless configuration whose survey base and engine address are both the emulator, with
    // embedded data that contains URL-reserved characters and a fake wall clock.
    ResponseManagerConfiguration configuration() {
        ResponseManagerConfiguration config;
        config.surveyId = "SV_1";
        config.interceptId = "SI_1";
        config.actionId = "LNAF_1";
        config.surveyBaseUrl = server_->baseUrl();
        config.useHeadless = true;
        config.zeltPath = server_->baseUrl();
        config.embeddedData = {{"plan", "premium"}, {"path", "a/b?c=d&e"}};
        config.surveyVersionId = "SV_1_v3";
        config.urlSession = std::make_shared<PlatformURLSession>(
            std::make_shared<NetworkClient>(foundation::URLSession::shared(), nullptr));
        config.tovenmarkProperties = stamps_;
        config.langCode = "de";
        config.logger = log_;
        config.eventReporter = reporter_;
        config.wallClock = std::make_shared<tvmtest::FakeClock>(
            foundation::Date::fromTimeIntervalSince1970(1'700'000'000.5));
        return config;
    }

    // The address at which the emulator expects a given session's updates.
    std::string updateUrl(std::string_view sessionId, std::string_view surveyId = "SV_1") const {
        return emulator::headlessUpdateUrl(server_->baseUrl(), surveyId, sessionId);
    }

    // Scripts the next start reply with a session id, an update URL on the emulator for that
    // session and its questions; kind chooses between a valid reply and the different broken ones.
    void scriptStart(std::string sessionId, std::vector<emulator::HeadlessQuestion> questions = {},
                     SessionReplyKind kind = SessionReplyKind::valid) {
        emulator::scriptHeadlessStart(
            *server_, kind,
            {.sessionId = sessionId, .updateUrl = updateUrl(sessionId), .questions = std::move(questions)});
    }

    std::vector<emulator::RecordedRequest> starts() const {
        return emulator::requestsMatching(*server_, "POST", emulator::kHeadlessStartPattern);
    }
    std::vector<emulator::RecordedRequest> updates() const {
        return emulator::requestsMatching(*server_, "POST", emulator::kHeadlessUpdatePattern);
    }

    /// Waits until the log has `count` lines with `message`.
    bool waitForLine(std::string_view message, std::size_t count = 1) const {
        return tvmtest::waitUntil([&] { return log_->count(message) >= count; });
    }

    /// The submit report follows its log line on the reply's thread: wait for the report itself.
    bool waitForReports(std::size_t count) const {
        return tvmtest::waitUntil([&] { return reporter_->events().size() >= count; });
    }

    /// Lets replies still on their way arrive, so a test can tell that nothing more happens.
    void settle() const { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

    // Only the messages of error lines, so that a whole sequence can be compared at once.
    std::vector<std::string> errorMessages() const {
        std::vector<std::string> out;
        for (const auto& line : log_->errors()) out.push_back(line.message);
        return out;
    }

    std::unique_ptr<emulator::Emulator> server_;
    std::shared_ptr<RecordingStamps> stamps_ = std::make_shared<RecordingStamps>();
    std::shared_ptr<tvmtest::RecordingLog> log_ = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<tvmtest::RecordingInteractionReporter> reporter_ =
        std::make_shared<tvmtest::RecordingInteractionReporter>();
};

json bodyOf(const emulator::RecordedRequest& request) {
    return json::parse(request.body);
}

// Runs twice: with a language, the start body carries T_Language in its embeddedData; without one,
// embeddedData is empty, and an empty version id still adds T_SurveyVersionID with an empty value.
TEST_F(ResponseManagerTest, StartThenUpdateCarryTheAnswersForEachQuestionType) {
    struct Case {
        std::string name;
        std::optional<std::string> langCode;
        std::optional<std::string> versionId;
        json startBody;
        std::string startQuery;
    };
    const Case cases[] = {
        {"with a language", "de", "SV_1_v3", json::parse(R"({"embeddedData":{"T_Language":"de"}})"),
         "T_SurveyVersionID=SV_1_v3"},
        {"without a language, empty version", std::nullopt, "", json::parse(R"({"embeddedData":{}})"),
         "T_SurveyVersionID="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_->clearRequests();
        log_->clear();
        auto config = configuration();
        config.langCode = c.langCode;
        config.surveyVersionId = c.versionId;
        // &c - cases is the case's index, so the sessions are FS_0 and FS_1; QID1 is listed twice
        // in the reply, and questionTypes keeps a single entry for it.
        scriptStart("FS_" + std::to_string(&c - cases),
                    {{"QID1", "mc"}, {"QID2", "mc"}, {"QID3", "TE"}, {"QID1", "mc"}});
        auto manager = ResponseManager::make(config);
        manager->setSurveyResponse("QID1", "3");
        manager->setSurveyResponse("QID2",
                                   std::vector<SurveyResponseChoice>{{{"Text", "typed"}, {"Value", "4"}}});
        manager->setSurveyResponse("QID3", "Fast & easy");
        // QID4 has no question type in the reply, so its answer is sent as it is.
        manager->setSurveyResponse("QID4", "5");
        manager->postResponses();
        ASSERT_TRUE(waitForLine("Survey response submitted"));

        const auto startRequests = starts();
        ASSERT_EQ(startRequests.size(), 1u);
        EXPECT_EQ(startRequests[0].target,
                  "/unauthenticated-headless-api/v1/forms/SV_1/sessions/?" + c.startQuery);
        EXPECT_EQ(startRequests[0].header("Content-Type"), "application/json");
        EXPECT_EQ(bodyOf(startRequests[0]), c.startBody);

        const auto updateRequests = updates();
        ASSERT_EQ(updateRequests.size(), 1u);
        const auto sessionId = "FS_" + std::to_string(&c - cases);
        EXPECT_EQ(server_->baseUrl() + updateRequests[0].target, updateUrl(sessionId));
        EXPECT_EQ(updateRequests[0].header("Content-Type"), "application/json");
        // The configured embedded data goes only into the update body, while the language goes
        // only into the start body.
        EXPECT_EQ(bodyOf(updateRequests[0]),
                  json({{"sessionId", sessionId},
                        {"advance", true},
                        {"embeddedData", {{"plan", "premium"}, {"path", "a/b?c=d&e"}}},
                        {"responses", json::parse(R"({
                                                       "QID1": {"3": {"selected": true}},
                                                       "QID2": {"4": {"selected": true, "text": "typed"}},
                                                       "QID3": "Fast & easy",
                                                       "QID4": "5"})")}}));

        // The store is empty once the update has gone, and the session id of the reply is kept.
        EXPECT_TRUE(manager->surveyResponses().empty());
        EXPECT_EQ(manager->zeltSession(), sessionId);
        EXPECT_EQ(manager->questionTypes(),
                  (std::map<std::string, std::string>{{"QID1", "mc"}, {"QID2", "mc"}, {"QID3", "TE"}}));
        EXPECT_EQ(log_->linesWith("Survey response sent").at(0).metadata,
                  (LogMetadata{{"statusCode", "200"}}));
        EXPECT_EQ(log_->linesWith("Survey response submitted").at(0).metadata,
                  (LogMetadata{{"interceptId", "SI_1"}, {"actionId", "LNAF_1"}}));
        EXPECT_TRUE(errorMessages().empty()) << testing::PrintToString(errorMessages());
    }
    // The stamps and reporter persist across both cases, so two submit reports are expected.
    EXPECT_TRUE(stamps_->stamped("SV_1"));
    ASSERT_TRUE(waitForReports(2));
    const auto events = reporter_->events();
    ASSERT_EQ(events.size(), 2u);
    // The fake clock's 1'700'000'000.5 seconds is reported as 1'700'000'000'500 milliseconds.
    EXPECT_EQ(
        events[0],
        (ReportingEvent{OperationCategory::submit,
                        {LocationSegment::intercept("SI_1"),
                         LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, "LNAF_1")},
                        1'700'000'000'500}));
}

TEST_F(ResponseManagerTest, AStartReplyThatDoesNotDecodeReusesTheEarlierSession) {
    auto manager = ResponseManager::make(configuration());

    // Without an earlier session there is nothing to update, and the answers stay.
    scriptStart("FS_bad", {}, SessionReplyKind::undecodable);
    manager->setSurveyResponse("QID1", "1");
    manager->postResponses();
    // A start reply that does not decode logs two errors, sends no update and keeps the answers.
    ASSERT_TRUE(waitForLine("Error getting ZELT session"));
    EXPECT_EQ(errorMessages(), (Lines{"Error decoding response from ZELT", "Error getting ZELT session"}));
    EXPECT_EQ(manager->surveyResponses().size(), 1u);

    scriptStart("FS_first", {{"QID1", "mc"}});
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Survey response sent"));

    // The next reply names another session and address but lacks its questions: the earlier session's
    // id, address and question types are used, with only the answers stored since.
    scriptStart("FS_other", {}, SessionReplyKind::undecodable);
    manager->setSurveyResponse("QID2", "later");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Survey response sent", 2));
    const auto updateRequests = updates();
    ASSERT_EQ(updateRequests.size(), 2u);
    // The update goes to FS_first's address even though this reply named FS_other.
    EXPECT_EQ(server_->baseUrl() + updateRequests[1].target, updateUrl("FS_first"));
    EXPECT_EQ(bodyOf(updateRequests[0]).at("responses"), json::parse(R"({"QID1":{"1":{"selected":true}}})"));
    EXPECT_EQ(bodyOf(updateRequests[1]).at("sessionId"), "FS_first");
    EXPECT_EQ(bodyOf(updateRequests[1]).at("responses"), json::parse(R"({"QID2":"later"})"));
    // Both replies that failed to decode are logged.
    EXPECT_EQ(log_->count("Error decoding response from ZELT"), 2u);
}

// Each post opens its own session, and the second update holds only QID2, because QID1 left the
// store with the first update body.
TEST_F(ResponseManagerTest, ASecondPostOpensANewSessionWithOnlyTheNewerAnswers) {
    auto manager = ResponseManager::make(configuration());
    scriptStart("FS_1");
    manager->setSurveyResponse("QID1", "4");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Survey response submitted"));

    scriptStart("FS_2");
    manager->setSurveyResponse("QID2", "Thanks");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Survey response submitted", 2));

    EXPECT_EQ(starts().size(), 2u);
    const auto updateRequests = updates();
    ASSERT_EQ(updateRequests.size(), 2u);
    EXPECT_EQ(bodyOf(updateRequests[1]).at("sessionId"), "FS_2");
    EXPECT_EQ(server_->baseUrl() + updateRequests[1].target, updateUrl("FS_2"));
    EXPECT_EQ(bodyOf(updateRequests[1]).at("responses"), json::parse(R"({"QID2":"Thanks"})"));
    ASSERT_TRUE(waitForReports(2));
    EXPECT_EQ(reporter_->events().size(), 2u);
}

TEST_F(ResponseManagerTest, AnUpdateAnsweredWithAnErrorStatusIsNotASubmitButTheSurveyIsStamped) {
    auto manager = ResponseManager::make(configuration());
    scriptStart("FS_1");
    // The update reply is scripted as a server error, yet it is still logged as sent, with status
    // 500.
    emulator::scriptHeadlessUpdate(*server_, SessionReplyKind::serverError);
    manager->setSurveyResponse("QID1", "2");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Survey response sent"));
    settle();
    EXPECT_EQ(log_->linesWith("Survey response sent").at(0).metadata, (LogMetadata{{"statusCode", "500"}}));
    EXPECT_EQ(log_->count("Survey response submitted"), 0u);
    EXPECT_TRUE(reporter_->events().empty());
    EXPECT_TRUE(stamps_->stamped("SV_1"));
    // The answers left with the update body: a retry would post them twice.
    EXPECT_TRUE(manager->surveyResponses().empty());
}

// The session id from the reply is saved, but with no update address nothing is posted, the survey
// is not stamped and the answers stay.
TEST_F(ResponseManagerTest, AStartReplyWithoutAnUpdateAddressPostsNothingAndKeepsTheAnswers) {
    auto manager = ResponseManager::make(configuration());
    scriptStart("FS_1", {{"QID1", "mc"}}, SessionReplyKind::missingUpdateAddress);
    manager->setSurveyResponse("QID1", "2");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Unable to parse sessionUpdateUrl"));
    settle();
    EXPECT_TRUE(updates().empty());
    EXPECT_FALSE(stamps_->stamped("SV_1"));
    EXPECT_EQ(manager->zeltSession(), "FS_1");
    EXPECT_EQ(manager->surveyResponses().size(), 1u);

    // The next post sends them.
    scriptStart("FS_2");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Survey response submitted"));
    ASSERT_EQ(updates().size(), 1u);
    // QID1 is still encoded as multiple choice although FS_2's reply lists no questions, so the
    // types learned from FS_1's reply were kept.
    EXPECT_EQ(bodyOf(updates()[0]).at("responses"), json::parse(R"({"QID1":{"2":{"selected":true}}})"));
}

// Without an action id the update is still sent and the survey stamped, but no submit event is
// reported.
TEST_F(ResponseManagerTest, WithoutAnActionIdTheAnswersArePostedButNoSubmitIsReported) {
    auto config = configuration();
    config.actionId.reset();
    auto manager = ResponseManager::make(config);
    scriptStart("FS_1");
    manager->setSurveyResponse("QID1", "5");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Skipping submit event reporting - actionId is not defined"));
    EXPECT_EQ(updates().size(), 1u);
    EXPECT_TRUE(reporter_->events().empty());
    EXPECT_TRUE(stamps_->stamped("SV_1"));
    EXPECT_EQ(manager->actionId(), std::nullopt);
}

// Each missing setting stops postResponses before any request is made, logging a single error
// before it returns, so there is nothing to wait for, and the answers are kept.
TEST_F(ResponseManagerTest, AMissingBaseAddressSurveyOrInterceptPostsNothing) {
    struct Case {
        std::string name;
        std::function<void(ResponseManagerConfiguration&)> change;
        std::string error;
    };
    const Case cases[] = {
        {"no base address, headless", [](auto& c) { c.surveyBaseUrl.reset(); },
         "Could not post response because surveyBase url is not defined"},
        {"no base address, form post",
         [](auto& c) {
             c.surveyBaseUrl.reset();
             c.useHeadless = false;
         },
         "Could not post response because surveyBase url is not defined"},
        {"no survey", [](auto& c) { c.surveyId.reset(); },
         "Could not post response because survey Id is not defined"},
        {"no intercept", [](auto& c) { c.interceptId.reset(); },
         "Could not post response because intercept Id is not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_->clear();
        auto config = configuration();
        c.change(config);
        auto manager = ResponseManager::make(config);
        manager->setSurveyResponse("QID1", "1");
        manager->postResponses();
        EXPECT_EQ(errorMessages(), Lines{c.error});
        EXPECT_EQ(manager->surveyResponses().size(), 1u);
    }
    settle();
    // After letting any stray replies arrive, the emulator has recorded no request at all.
    EXPECT_TRUE(server_->requests().empty());
}

// ---- Mends --------------------------------------------------------------------------------------

TEST_F(ResponseManagerTest, AnUpdateAddressOnAnotherHostOrSchemePostsNothing) {
    // The engine address is the emulator over http at 127.0.0.1. Each address below differs in
    // host or scheme, or is relative, and is refused after the start.
    const auto port = std::to_string(server_->port());
    const std::string elsewhere[] = {
        server_->baseUrl("collector.localhost") + "/unauthenticated-headless-api/v1/forms/SV_1/sessions/FS_1",
        "https://127.0.0.1:" + port + "/unauthenticated-headless-api/v1/forms/SV_1/sessions/FS_1",
        "ftp://127.0.0.1:" + port + "/x",
        "/unauthenticated-headless-api/v1/forms/SV_1/sessions/FS_1",  // relative: no host at all
    };
    for (const auto& address : elsewhere) {
        SCOPED_TRACE(address);
        server_->clearRequests();
        log_->clear();
        auto manager = ResponseManager::make(configuration());
        emulator::scriptHeadlessStart(*server_, SessionReplyKind::valid,
                                      {.sessionId = "FS_1", .updateUrl = address, .questions = {}});
        manager->setSurveyResponse("QID1", "secret");
        manager->postResponses();
        ASSERT_TRUE(waitForLine("Error getting ZELT URL"));
        settle();
        // Only the start request reached the server.
        EXPECT_EQ(server_->requests().size(), 1u);  // the start only
        EXPECT_EQ(errorMessages(), Lines{"Error getting ZELT URL"});
        EXPECT_EQ(manager->updateUrl(), std::nullopt);
        EXPECT_EQ(manager->surveyResponses().size(), 1u);
    }
    // No refused update stamps the survey.
    EXPECT_FALSE(stamps_->stamped("SV_1"));

    // The host is compared without regard to letter case, as hosts are.
    server_->clearRequests();
    auto config = configuration();
    auto manager = ResponseManager::make(config);
    emulator::scriptHeadlessStart(*server_, SessionReplyKind::valid,
                                  {.sessionId = "FS_1",
                                   .updateUrl = "HTTP://127.0.0.1:" + port +
                                                "/unauthenticated-headless-api/v1/forms/SV_1/sessions/FS_1"});
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Survey response sent"));
}

// The engine and the survey site are two hosts: the update may go to the engine the session was opened
// with (scheme, host and port), and nowhere else, the survey site included.
TEST_F(ResponseManagerTest, TheUpdateGoesOnlyToTheEngineTheSessionWasOpenedWith) {
    const std::string path = "/unauthenticated-headless-api/v1/forms/SV_1/sessions/FS_1";
    const std::string engine = server_->baseUrl("zelt.localhost");
    struct Case {
        std::string updateUrl;
        bool sent;
    };
    // Accepted only with the engine's scheme, host and port, letter case aside; port 1 and the
    // scheme's default port both differ from the emulator's port.
    const Case cases[] = {
        {engine + path, true},
        {"HTTP://ZELT.localhost:" + std::to_string(server_->port()) + path, true},
        {server_->baseUrl() + path, false},  // the survey site
        {"http://zelt.localhost:1" + path, false},
        {"http://zelt.localhost" + path, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.updateUrl);
        server_->clearRequests();
        log_->clear();
        auto config = configuration();
        config.zeltPath = engine;
        auto manager = ResponseManager::make(config);
        emulator::scriptHeadlessStart(*server_, SessionReplyKind::valid,
                                      {.sessionId = "FS_1", .updateUrl = c.updateUrl, .questions = {}});
        manager->setSurveyResponse("QID1", "1");
        manager->postResponses();
        if (c.sent) {
            ASSERT_TRUE(waitForLine("Survey response sent"));
            // Waits until the update, the second request, has been recorded, then checks it
            // reached the session path on the engine.
            ASSERT_TRUE(server_->waitForRequests(2, std::chrono::seconds(10)));
            EXPECT_EQ(server_->requests().at(1).path(), path);
        } else {
            ASSERT_TRUE(waitForLine("Error getting ZELT URL"));
            settle();
            EXPECT_EQ(server_->requests().size(), 1u);  // the start only
            EXPECT_EQ(manager->surveyResponses().size(), 1u);
        }
    }
}

// An engine address without scheme or host names nothing to reach: the post stops before sending.
TEST_F(ResponseManagerTest, AnEngineAddressWithoutSchemeOrHostSendsNothing) {
    // A bare host name, an empty address, a scheme-relative address and a path alone: each lacks a
    // scheme or a host, and the two errors are logged before postResponses returns.
    for (const auto* zeltPath : {"zelt.tovenmark.example", "", "//zelt.localhost", "/engine"}) {
        SCOPED_TRACE(zeltPath);
        log_->clear();
        auto config = configuration();
        config.zeltPath = zeltPath;
        ResponseManager::make(config)->postResponses();
        EXPECT_EQ(errorMessages(),
                  (Lines{"Could not construct ZELT URL", "Could not create ZELT session URL"}));
    }
    settle();
    EXPECT_TRUE(server_->requests().empty());
}

// Reserved characters in the survey id are percent-encoded inside its one path segment, and the
// version becomes a single query value, so neither adds segments or parameters.
TEST_F(ResponseManagerTest, TheSurveyIdStaysOneSegmentAndTheVersionOneQueryValue) {
    struct Case {
        std::string surveyId;
        std::string version;
    };
    const Case cases[] = {
        {"SV/../../admin", "v1"},
        {"SV?x=1", "v&T_Other=2"},
        {"SV#frag", "v#3"},
        {"SV%2F1 é", "v+4 é"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surveyId);
        server_->clearRequests();
        auto config = configuration();
        config.surveyId = c.surveyId;
        config.surveyVersionId = c.version;
        // A reply without an update address keeps each case down to the start request alone.
        scriptStart("FS_1", {}, SessionReplyKind::missingUpdateAddress);
        ResponseManager::make(config)->postResponses();
        // The start request can arrive after postResponses has returned, so this waits for it.
        ASSERT_TRUE(server_->waitForRequests(1, std::chrono::seconds(10)));
        const auto request = server_->requests().at(0);
        const auto params = emulator::matchPath(emulator::kHeadlessStartPattern, request.path());
        ASSERT_TRUE(params.has_value()) << request.target;
        const auto components = foundation::URLComponents::parse("http://h" + request.target);
        ASSERT_TRUE(components.has_value());
        // The one path segment decodes to the whole id, and the query holds exactly the version.
        const auto path = components->path();
        EXPECT_EQ(path, "/unauthenticated-headless-api/v1/forms/" + c.surveyId + "/sessions/");
        EXPECT_EQ(components->queryItems(),
                  (std::vector<foundation::URLQueryItem>{{"T_SurveyVersionID", c.version}}));
    }
    // Every reply has been handled before the log is read again.
    ASSERT_TRUE(waitForLine("Unable to parse sessionUpdateUrl", std::size(cases)));
    // An id that is a dot segment names no survey: nothing is sent.
    for (const auto* id : {"..", ".", ""}) {
        log_->clear();
        auto config = configuration();
        config.surveyId = id;
        ResponseManager::make(config)->postResponses();
        EXPECT_EQ(errorMessages(),
                  (Lines{"Could not construct ZELT URL", "Could not create ZELT session URL"}));
    }
}

// With useHeadless off, one form-encoded POST carries the JSON of the raw answers and of the
// embedded data; there is no update and no stamp, and a 200 reply is reported as a submit.
TEST_F(ResponseManagerTest, TheFormPostCarriesEveryCharacterOfTheAnswersIntact) {
    auto config = configuration();
    config.useHeadless = false;
    config.embeddedData = {{"plan", "a&b=c+d"}, {"city", "Zürich"}};
    auto manager = ResponseManager::make(config);
    const std::string typed = "Price & value = 10+2, 100% \"great\" / naïve 日本 ✓";
    manager->setSurveyResponse("QID1", "4");
    manager->setSurveyResponse("QID2", std::vector<SurveyResponseChoice>{{{"Text", typed}, {"Value", "7"}}});
    manager->setSurveyResponse("QID3", typed);
    manager->postResponses();
    // The answers leave the store before postResponses returns.
    EXPECT_TRUE(manager->surveyResponses().empty());
    ASSERT_TRUE(waitForLine("Survey response submitted"));

    const auto posts = emulator::requestsMatching(*server_, "POST", emulator::kPostResponsePattern);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].target, "/KL/PostResponse/?SurveyId=SV_1&InterceptId=SI_1");
    EXPECT_EQ(posts[0].header("Content-Type"), "application/x-www-form-urlencoded");
    const auto fields = emulator::formFields(posts[0].body);
    ASSERT_EQ(fields.size(), 2u) << posts[0].body;
    EXPECT_EQ(fields[0].first, "T_PostResponse");
    // The answers go unencoded by type: QID1 stays "4" and QID2 keeps its choice list, with every
    // character intact through form encoding.
    EXPECT_EQ(json::parse(fields[0].second),
              json({{"QID1", "4"},
                    {"QID2", json::array({json({{"Text", typed}, {"Value", "7"}})})},
                    {"QID3", typed}}));
    EXPECT_EQ(fields[1].first, "ED");
    EXPECT_EQ(json::parse(fields[1].second), json({{"plan", "a&b=c+d"}, {"city", "Zürich"}}));
    EXPECT_EQ(log_->linesWith("Response sent").at(0).metadata, (LogMetadata{{"statusCode", "200"}}));
    ASSERT_TRUE(waitForReports(1));
    EXPECT_EQ(reporter_->events().size(), 1u);
    EXPECT_TRUE(updates().empty());
    EXPECT_FALSE(stamps_->stamped("SV_1"));

    // An error status is logged with its code and not reported.
    emulator::scriptPostResponse(*server_, SessionReplyKind::serverError);
    manager->setSurveyResponse("QID1", "1");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Response sent", 2));
    EXPECT_EQ(log_->linesWith("Response sent").at(1).metadata, (LogMetadata{{"statusCode", "500"}}));
    settle();
    EXPECT_EQ(reporter_->events().size(), 1u);
}

// The headless engine's replies have their limits: a session start that never ends fails and sends no
// update; an update's reply that never ends is abandoned at the acknowledgement limit.
TEST_F(ResponseManagerTest, RepliesThatNeverEndAreAbandonedAtTheirLimits) {
    // The start reply's body never ends, so the start fails and no update goes out.
    auto manager = ResponseManager::make(configuration());
    server_->script("POST", std::string(emulator::kHeadlessStartPattern),
                    emulator::Reply{.endlessBody = true});
    manager->setSurveyResponse("QID1", "2");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Failed to start survey session"));
    settle();
    EXPECT_EQ(starts().size(), 1u);
    EXPECT_TRUE(updates().empty());

    server_->clearScripts();
    scriptStart("FS_2");
    server_->script("POST", std::string(emulator::kHeadlessUpdatePattern),
                    emulator::Reply{.endlessBody = true});
    manager->setSurveyResponse("QID1", "3");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Error posting survey response"));
    const auto line = log_->linesWith("Error posting survey response").at(0);
    ASSERT_FALSE(line.metadata.empty());
    // The error's metadata names the limit of maximumAcknowledgementBytes that the update reply
    // went past.
    EXPECT_NE(line.metadata[0].second.find("passed its limit of " +
                                           std::to_string(ResponseManager::maximumAcknowledgementBytes)),
              std::string::npos)
        << line.metadata[0].second;
    EXPECT_EQ(updates().size(), 1u);
}

// A session start or an update redirected to another host is refused: that host receives neither the
// embedded data nor the answers, and each refusal's line names it.
TEST_F(ResponseManagerTest, RedirectsToAnotherHostAreRefusedWithLinesNamingIt) {
    // A second emulator stands for the other host; its catch-all script would answer any request
    // with {}.
    emulator::Emulator other;
    ASSERT_TRUE(other.start());
    other.script("*", "/{any}", emulator::Reply{.body = "{}"});
    const std::string away = other.baseUrl("evil.localhost") + "/collect";
    auto manager = ResponseManager::make(configuration());
    server_->script("POST", std::string(emulator::kHeadlessStartPattern),
                    emulator::Reply{.status = 307, .headers = {{"Location", away}}});
    manager->setSurveyResponse("QID1", "typed answer");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Failed to start survey session"));

    server_->clearScripts();
    scriptStart("FS_3");
    server_->script("POST", std::string(emulator::kHeadlessUpdatePattern),
                    emulator::Reply{.status = 307, .headers = {{"Location", away}}});
    manager->setSurveyResponse("QID1", "typed again");
    manager->postResponses();
    ASSERT_TRUE(waitForLine("Error posting survey response"));
    settle();

    EXPECT_TRUE(other.requests().empty());
    // The other host received no connection at all, not merely no request.
    EXPECT_EQ(other.acceptedConnections(), 0u);
    for (const char* message : {"Failed to start survey session", "Error posting survey response"}) {
        const auto line = log_->linesWith(message).at(0);
        ASSERT_FALSE(line.metadata.empty()) << message;
        EXPECT_NE(line.metadata[0].second.find("evil.localhost"), std::string::npos)
            << message << ": " << line.metadata[0].second;
    }
    // Neither refused request counts as a submit.
    EXPECT_EQ(log_->count("Survey response submitted"), 0u);
}

}  // namespace
}  // namespace tvm
