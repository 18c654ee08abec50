/*
 * Tests SurveyTakingApiClient's two requests, opening a session and submitting responses, against
 * the emulated service. The tests cover their paths, query items, headers and JSON bodies, how
 * failures reach the caller, which session ids are refused before anything is sent, and the cap on
 * reply size. The open and submit helpers run the client's tasks to completion with a fixed survey
 * connection that mixes an integer, a real and a null, so the bodies show that each passes through
 * unchanged. The fixture's client() builds a client whose version and base address a test can
 * vary.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/RunTask.hpp"
#include "support/SurveyTestSupport.hpp"

using namespace tvm;
using namespace std::chrono_literals;
using foundation::URLQueryItem;
using surveytest::bodyOf;
using surveytest::queryOf;

namespace {

using SurveyTakingApiClientTest = surveytest::SurveyServiceTest;

// Version 3 must stay an integer, 0.5 must stay a real and the null must survive inside the array;
// kConnectionJson is the same connection as the service should receive it.
AnyJSONValue connection() {
    return AnyJSONValue::object(
        {{"surveyId", AnyJSONValue::string("SV_1")},
         {"version", AnyJSONValue::integer(3)},
         {"weights", AnyJSONValue::array({AnyJSONValue::real(0.5), AnyJSONValue::null()})}});
}

const nlohmann::json kConnectionJson =
    nlohmann::json::parse(R"({"surveyId":"SV_1","version":3,"weights":[0.5,null]})");

// Opens a session for language "de" with the fixed connection, returning the session id or the
// client's error.
std::expected<std::string, SurveyTakingError> open(SurveyTakingApiClient& client,
                                                   std::optional<EmbeddedDataValues> embeddedData) {
    return tvmtest::runTask(client.openSession(connection(), "de", std::move(embeddedData)));
}

std::expected<void, SurveyTakingError> submit(SurveyTakingApiClient& client, std::string sessionId,
                                              std::vector<SurveyAnswer> answers) {
    return tvmtest::runTask(client.submitResponses(std::move(sessionId), connection(), std::move(answers)));
}

// Accepts only the 8-4-4-4-12 form: hyphens at indexes 8, 13, 18 and 23, and digits or uppercase A
// to F everywhere else, so a lowercase hexadecimal letter fails.
bool isUpperCaseUUID(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'F')) {
            return false;
        }
    }
    return true;
}

}  // namespace

TEST_F(SurveyTakingApiClientTest, OpenAndSubmitAsTheServiceReceivesThem) {
    const auto api = client();
    const auto opened = open(*api, EmbeddedDataValues{{"orderId", "42"}, {"tier", "gold"}});
    ASSERT_TRUE(opened) << opened.error().description();
    EXPECT_EQ(*opened, "FS_1");  // other members of the reply are ignored

    // The answers mix a choice with text, two choices without text, a zero score and an empty
    // text, which are the cases most easily dropped or mistyped on the wire.
    const std::vector<SurveyAnswer> answers{
        {.elementId = "E_icons",
         .choices =
             std::map<std::string, SurveyChoiceSelection>{{"C1", {.selected = true, .text = "too slow"}}}},
        {.elementId = "E_text_choice",
         .choices = std::map<std::string, SurveyChoiceSelection>{{"C2", {.selected = true}},
                                                                 {"C3", {.selected = true}}}},
        {.elementId = "E_nps", .value = AnyJSONValue::integer(0)},
        {.elementId = "E_open", .value = AnyJSONValue::string("")},
    };
    const auto submitted = submit(*api, *opened, answers);
    ASSERT_TRUE(submitted) << submitted.error().description();
    // A submission with no answers is still a valid request.
    ASSERT_TRUE(submit(*api, *opened, {}));

    const auto requests = emu.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Every request carries these same five query items, in this order.
    const std::vector<URLQueryItem> query{{"T_CLIENT_VERSION", "4.2.0"},
                                          {"T_DEVICE_OS_VERSION", "17.2"},
                                          {"T_CLIENT_TYPE", "TvmSdkIOS"},
                                          {"T_PROJECT_ID", "P1"},
                                          {"T_BRAND_ID", "B1"}};
    // Collecting the transaction ids in a set shows that each request got a fresh one: three
    // requests must give three distinct ids.
    std::set<std::string> transactionIds;
    for (const auto& request : requests) {
        SCOPED_TRACE(request.target);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(queryOf(request), query);
        EXPECT_EQ(request.header("x-client-id"), "tvm-sdk");
        EXPECT_EQ(request.header("Content-Type"), "application/json; charset=UTF-8");
        EXPECT_TRUE(isUpperCaseUUID(request.header("x-transaction-id")))
            << request.header("x-transaction-id");
        transactionIds.insert(request.header("x-transaction-id"));
    }
    EXPECT_EQ(transactionIds.size(), requests.size());

    EXPECT_EQ(requests[0].path(), "/brevola-survey-taking-service/v1/sessions");
    EXPECT_EQ(bodyOf(requests[0]), nlohmann::json::parse(R"({
        "surveyConnection": {"surveyId":"SV_1","version":3,"weights":[0.5,null]},
        "language": "de",
        "embeddedData": {"orderId": "42", "tier": "gold"}})"));

    EXPECT_EQ(requests[1].path(), "/brevola-survey-taking-service/v1/sessions/FS_1/responses");
    EXPECT_EQ(bodyOf(requests[1]), nlohmann::json::parse(R"({
        "surveyConnection": {"surveyId":"SV_1","version":3,"weights":[0.5,null]},
        "answers": [
            {"elementId": "E_icons", "choices": {"C1": {"selected": true, "text": "too slow"}}},
            {"elementId": "E_text_choice", "choices": {"C2": {"selected": true}, "C3": {"selected": true}}},
            {"elementId": "E_nps", "value": 0},
            {"elementId": "E_open", "value": ""}]})"));
    // The score is written as an integer ("0", not "0.0").
    EXPECT_TRUE(bodyOf(requests[1])["answers"][2]["value"].is_number_integer());
    // The empty submission still sends an answers member, as an empty array.
    EXPECT_EQ(bodyOf(requests[2]),
              (nlohmann::json{{"surveyConnection", kConnectionJson}, {"answers", nlohmann::json::array()}}));
}

// Without a client version the query item is written bare, a name with no "=". Without embedded
// data the body leaves the member out, while an empty map still sends it.
TEST_F(SurveyTakingApiClientTest, WithoutVersionOrEmbeddedDataTheItemIsBareAndTheMemberAbsent) {
    const auto api = client(std::nullopt);
    ASSERT_TRUE(open(*api, std::nullopt));
    ASSERT_TRUE(open(*api, EmbeddedDataValues{}));

    const auto requests = emu.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].target.starts_with(
        "/brevola-survey-taking-service/v1/sessions?T_CLIENT_VERSION&T_DEVICE_OS_VERSION=17.2&"))
        << requests[0].target;
    ASSERT_FALSE(queryOf(requests[0]).empty());
    EXPECT_EQ(queryOf(requests[0]).front(), (URLQueryItem{"T_CLIENT_VERSION", std::nullopt}));
    EXPECT_EQ(bodyOf(requests[0]),
              (nlohmann::json{{"surveyConnection", kConnectionJson}, {"language", "de"}}));
    // An empty map is still a map: the member is there, as an empty object.
    EXPECT_EQ(bodyOf(requests[1]), (nlohmann::json{{"surveyConnection", kConnectionJson},
                                                   {"language", "de"},
                                                   {"embeddedData", nlohmann::json::object()}}));
}

// Each case scripts one failing reply on one route and checks that the caller gets an error of the
// expected kind after exactly one request reached the service.
TEST_F(SurveyTakingApiClientTest, FailuresReachTheCallerAsRequestFailedAndAreNotRetried) {
    struct Case {
        const char* name;
        const char* route;
        emulator::Reply reply;
        ApiError expected;
    };
    const std::vector<Case> cases{
        {"open 500", surveytest::kSessionsRoute, {.status = 500, .body = "{}"}, ApiError::requestFailed(500)},
        {"open dropped",
         surveytest::kSessionsRoute,
         {.dropConnection = true},
         ApiError::networkError(std::nullopt)},
        {"open without id",
         surveytest::kSessionsRoute,
         {.body = R"({"id":"FS_1"})"},
         ApiError::decodingError()},
        {"open with numeric id",
         surveytest::kSessionsRoute,
         {.body = R"({"sessionId":7})"},
         ApiError::decodingError()},
        {"submit 404",
         surveytest::kResponsesRoute,
         {.status = 404, .body = "{}"},
         ApiError::requestFailed(404)},
        {"submit dropped",
         surveytest::kResponsesRoute,
         {.dropConnection = true},
         ApiError::networkError(std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A client of its own per case: the session's transport resends a request once when a reused
        // keep-alive connection dies before any reply, which a dropped reply after an earlier case would
        // provoke (a transport matter, not this client's).
        const auto api = client();
        emu.clearScripts();
        emu.clearRequests();
        emu.script("POST", c.route, c.reply);
        std::optional<SurveyTakingError> error;
        // The route decides the call: an opening for the sessions route, otherwise a submission of
        // no answers into FS_1.
        if (std::string(c.route) == surveytest::kSessionsRoute) {
            if (auto opened = open(*api, std::nullopt); !opened) error = opened.error();
        } else {
            if (auto submitted = submit(*api, "FS_1", {}); !submitted) error = submitted.error();
        }
        ASSERT_TRUE(error.has_value());
        // A dropped connection carries whatever transport code the session saw; the kind is what matters.
        EXPECT_EQ(error->apiError().kind(), c.expected.kind()) << error->description();
        // Only a request failure carries a status code, so only that kind is compared in full and
        // checked in its description.
        if (c.expected.kind() == ApiError::Kind::requestFailed) {
            EXPECT_EQ(error->apiError(), c.expected);
            EXPECT_EQ(error->description(), "requestFailed(Request failed with status code " +
                                                std::to_string(*c.expected.statusCode()) + ".)");
        }
        EXPECT_EQ(emu.requests().size(), 1u);
    }
}

// Each of these ids could change the shape of the path: a slash, dot segments, query or fragment
// markers, a percent sign, or nothing at all. Each is refused as an invalid URL before any
// request, with one network log line naming the address.
TEST_F(SurveyTakingApiClientTest, HostileSessionIdsAreRefusedWithNothingSent) {
    const auto api = client();
    for (const std::string id : {"a/b", "../x", "a?b", "a#b", "a%2Fb", "%", ".", "..", ""}) {
        SCOPED_TRACE(id);
        log->clear();
        const auto submitted = submit(*api, id, {});
        ASSERT_FALSE(submitted);
        EXPECT_EQ(submitted.error().apiError(), ApiError::invalidURL());
        const auto lines = log->linesWith("Invalid URL.");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].error);
        EXPECT_EQ(lines[0].tag, LogTag::network);
        ASSERT_EQ(lines[0].metadata.size(), 1u);
        EXPECT_EQ(lines[0].metadata[0].first, "url");
        // The line leaves out anything from a "?" on.
        const std::string address =
            emu.baseUrl() + "/brevola-survey-taking-service/v1/sessions/" + id + "/responses";
        // For "a?b" the address ".../sessions/a?b/responses" is logged as ".../sessions/a".
        EXPECT_EQ(lines[0].metadata[0].second, address.substr(0, address.find('?')));
    }
    // Nothing reached the service: the one request it saw is the one sent afterwards.
    ASSERT_TRUE(submit(*api, "FS_1.a-b_c~d", {}));
    ASSERT_EQ(emu.requests().size(), 1u);
    EXPECT_EQ(emu.requests().front().path(),
              "/brevola-survey-taking-service/v1/sessions/FS_1.a-b_c~d/responses");
}

TEST_F(SurveyTakingApiClientTest, WithoutACoreBaseAddressEveryRequestIsRefused) {
    // An empty base address makes every request an invalid URL: the open fails, one line is
    // logged, and nothing is sent.
    const auto api = client("1", "");
    const auto opened = open(*api, std::nullopt);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().apiError(), ApiError::invalidURL());
    EXPECT_EQ(log->count("Invalid URL."), 1u);
    EXPECT_TRUE(emu.requests().empty());
}

// A reply is read up to the survey-taking limit and no further: one of exactly the limit is taken, one a
// byte longer fails as too large, and one that never ends is abandoned there.
TEST_F(SurveyTakingApiClientTest, RepliesBeyondTheSurveyTakingLimitFailAsTooLarge) {
    const std::string reply = R"({"sessionId":"FS_1"})";
    // Pads the reply with trailing spaces to exactly the given size, which parses as the same
    // JSON.
    const auto padded = [&](std::size_t size) { return reply + std::string(size - reply.size(), ' '); };
    const auto tooLarge = ApiError::networkError(foundation::URLErrorCode::dataLengthExceedsMaximum);
    const auto api = client();

    emu.script("POST", surveytest::kSessionsRoute,
               {.body = padded(SurveyTakingApiClient::maximumReplyBytes)});
    // A reply of exactly the limit is read in full and yields FS_1.
    EXPECT_EQ(open(*api, std::nullopt).value_or("<failed>"), "FS_1");
    emu.script("POST", surveytest::kSessionsRoute,
               {.body = padded(SurveyTakingApiClient::maximumReplyBytes + 1)});
    const auto longer = open(*api, std::nullopt);
    ASSERT_FALSE(longer);
    EXPECT_EQ(longer.error().apiError(), tooLarge);

    // A body that never ends is abandoned at the limit on both routes, with the same error as a
    // reply one byte too long.
    emu.script("POST", surveytest::kSessionsRoute, {.endlessBody = true});
    emu.script("POST", surveytest::kResponsesRoute, {.endlessBody = true});
    const auto endlessOpen = open(*api, std::nullopt);
    ASSERT_FALSE(endlessOpen);
    EXPECT_EQ(endlessOpen.error().apiError(), tooLarge);
    const auto endlessSubmit = submit(*api, "FS_1", {});
    ASSERT_FALSE(endlessSubmit);
    EXPECT_EQ(endlessSubmit.error().apiError(), tooLarge);
    // The line names the limit the reply passed.
    const auto limit = std::to_string(SurveyTakingApiClient::maximumReplyBytes);
    // Three failures were logged, one for the longer reply and two for the endless ones, and each
    // names the limit in its error.
    const auto failures = log->linesWith("Network request failed.");
    ASSERT_EQ(failures.size(), 3u);
    for (const auto& line : failures) {
        EXPECT_TRUE(std::ranges::any_of(line.metadata, [&](const auto& item) {
            return item.first == "error" && item.second.find(limit) != std::string::npos;
        }));
    }
}
