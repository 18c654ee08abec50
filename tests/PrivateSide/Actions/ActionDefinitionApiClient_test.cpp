/*
 * Checks that the action-definition client sends each fetch as one GET with no body, to a path and
 * query chosen by action kind, and that it refuses, before sending anything, any id or base
 * address that cannot form a URL. Each test gets a freshly started emulator that serves one
 * fixture per kind under the id A1. Clients are built through client(), whose defaults (project
 * P1, version 4.2.0, the emulator's base URL) are what the expected paths and queries are written
 * against. fetchError turns each kind's fetch into an optional error, so tests can loop over kinds
 * in the same way.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PrivateSide/Actions/ActionDefinitionApiClient.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "support/ActionsTestSupport.hpp"
#include "support/DeviceTestSupport.hpp"
#include "support/RecordingLog.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace std::chrono_literals;
using actionstest::run;
using foundation::URLQueryItem;

namespace {

// Fixture bodies for the three kinds; the path test expects every fetch to succeed, so each body
// must decode as its kind's definition.
constexpr const char* kSurvey =
    R"({"bigTovenmarkSurveyDefinition":{"bigTovenmarkSurveyId":"BTS_1",)"
    R"("options":{"surveyId":"SV_1","surveyUrl":"https://survey.example.test/SV_1"}}})";
constexpr const char* kForm =
    R"({"nativeAppFeedbackDefinition":{"nativeAppFeedbackId":"F","options":{"submitButtonAppearance":)"
    R"({"buttonTextColor":"#FFFFFF","buttonFillColor":"#000000","buttonText":"Send"},"questions":[],)"
    R"("surveyVersionId":"SVV_1","localizations":{},"surveyId":"SV_1"}}})";
constexpr const char* kNativeForm =
    R"({"nativeAppFeedback2Definition":{"nativeAppFeedback2Id":"F","surveyConnection":null,)"
    R"("structure":{"pages":[]},"theme":{"colorTheme":{"light":{"surface":"#FFFFFF","onSurface":"#000000",)"
    R"("onSurfaceVariant":"#000000","accent":"#000000","onAccent":"#FFFFFF","accentContainer":"#FFFFFF",)"
    R"("onAccentContainer":"#000000","outline":"#000000","inputSurface":"#FFFFFF"},"dark":{"surface":"#000000",)"
    R"("onSurface":"#FFFFFF","onSurfaceVariant":"#FFFFFF","accent":"#FFFFFF","onAccent":"#000000",)"
    R"("accentContainer":"#000000","onAccentContainer":"#FFFFFF","outline":"#FFFFFF","inputSurface":"#000000"}}}}})";

class ActionDefinitionApiClientTest : public testing::Test {
protected:
    // The device version is set before any client is built, because every expected query carries
    // T_DEVICE_OS_VERSION=12.4.
    void SetUp() override {
        uikit::UIDevice::current().setSystemVersion("12.4");
        const auto started = emu.start();
        // A failed start stops the test here, before the fixtures are set or any client is made.
        ASSERT_TRUE(started) << started.error();
        emu.setFixture("actions/nativeappfeedback/A1.json", kForm);
        emu.setFixture("actions/nativeappfeedback2/A1.json", kNativeForm);
        emu.setFixture("actions/bigtovenmarksurvey/A1.json", kSurvey);
    }

    // Each call builds a new NetworkClient and session but shares the fixture's log, so lines from
    // every client land in one place; brand B1 reaches the query as T_BRAND_ID. An absent base
    // falls back to the emulator, while an explicit empty string is passed on unchanged.
    std::shared_ptr<ActionDefinitionApiClient> client(std::string projectId = "P1",
                                                      std::optional<std::string> version = "4.2.0",
                                                      std::optional<std::string> base = std::nullopt) {
        auto network = std::make_shared<NetworkClient>(std::make_shared<foundation::URLSessionImpl>(), log);
        return std::make_shared<ActionDefinitionApiClient>(
            "B1", std::move(projectId),
            ServiceClientBase{ClientType::TvmSdkIOSReactNative, network,
                              ServiceSettings{.sdkVersion = std::move(version),
                                              .vocApiBaseUrl = base.value_or(emu.baseUrl())},
                              log, tvmtest::processDevice});
    }

    emulator::Emulator emu;
    // Shared with every client built by client(), so tests can count log lines across several
    // clients.
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
};

// Runs the fetch of `type` for `id` and answers whether it succeeded, with the error otherwise.
std::optional<ApiError> fetchError(const std::shared_ptr<ActionDefinitionApiClient>& client, ActionType type,
                                   const std::string& id) {
    // Each kind has its own fetch method and result type; every branch reduces success to nullopt
    // and failure to its error.
    switch (type) {
        case ActionType::legacyNativeAppFeedback: {
            auto result = run(client->fetchLegacyNAFDefinition(id));
            return result ? std::nullopt : std::optional(result.error());
        }
        case ActionType::nativeAppFeedback: {
            auto result = run(client->fetchNAFDefinition(id));
            return result ? std::nullopt : std::optional(result.error());
        }
        case ActionType::bigTovenmarkSurvey: {
            auto result = run(client->fetchBTSDefinition(id));
            return result ? std::nullopt : std::optional(result.error());
        }
    }
    // Reached only for a value outside the three enumerators; it answers an error so such a value
    // never reads as success.
    return ApiError::internalInconsistency();
}

}  // namespace

TEST_F(ActionDefinitionApiClientTest, EachKindSendsItsPathQueryAndHeaders) {
    // The expected order of the base query; the comparison below is vector equality, so order and
    // duplicates both count.
    const std::vector<URLQueryItem> base{{"T_CLIENT_VERSION", "4.2.0"},
                                         {"T_DEVICE_OS_VERSION", "12.4"},
                                         {"T_CLIENT_TYPE", "TvmSdkIOSReactNative"},
                                         {"T_PROJECT_ID", "P1"},
                                         {"T_BRAND_ID", "B1"}};
    // Only the nativeAppFeedback kind (the nativeappfeedback2 path) asks for the three wire items,
    // appended after the base items.
    auto withWire = base;
    for (const char* name : {"defaultContent[wire]", "localizedContent[wire]", "elementOptions[wire]"})
        withWire.push_back({name, "element"});
    struct Case {
        ActionType type;
        const char* path;
        std::vector<URLQueryItem> query;
    };
    const std::vector<Case> cases{
        {ActionType::legacyNativeAppFeedback, "/mobile-sdk/v1/projects/P1/nativeappfeedback/A1", base},
        {ActionType::nativeAppFeedback, "/mobile-sdk/v1/projects/P1/nativeappfeedback2/A1", withWire},
        {ActionType::bigTovenmarkSurvey, "/mobile-sdk/v1/projects/P1/bigtovenmarksurvey/A1", base},
    };

    // One client serves all three kinds, so distinct transaction ids show that each request gets
    // its own id, not each client.
    const auto api = client();
    std::set<std::string> transactionIds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared per kind so that exactly one recorded request belongs to the fetch just made.
        emu.clearRequests();
        EXPECT_EQ(fetchError(api, c.type, "A1"), std::nullopt);
        const auto requests = emu.requests();
        ASSERT_EQ(requests.size(), 1u);
        const auto& request = requests.front();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path(), c.path);
        // request.target holds only path and query; a placeholder scheme and host are added so
        // URLComponents can parse it and its query items can be compared.
        const auto target = foundation::URLComponents::parse("http://host" + request.target);
        ASSERT_TRUE(target);
        EXPECT_EQ(target->queryItems(), c.query);
        EXPECT_EQ(request.header("x-client-id"), "tvm-sdk");
        EXPECT_TRUE(request.body.empty());
        transactionIds.insert(request.header("x-transaction-id"));
    }
    // Three inserts making a set of size three means no two requests shared an id; the next check
    // rules out an empty one.
    EXPECT_EQ(transactionIds.size(), cases.size());
    EXPECT_FALSE(transactionIds.contains(""));
}

// An absent version and an empty version must both render as the bare name T_CLIENT_VERSION, with
// no "=".
TEST_F(ActionDefinitionApiClientTest, WithoutAVersionTheFirstItemIsABareName) {
    for (const std::optional<std::string>& version :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        emu.clearRequests();
        EXPECT_EQ(fetchError(client("P1", version), ActionType::bigTovenmarkSurvey, "A1"), std::nullopt);
        ASSERT_EQ(emu.requests().size(), 1u);
        EXPECT_TRUE(emu.requests().front().target.starts_with(
            "/mobile-sdk/v1/projects/P1/bigtovenmarksurvey/A1?T_CLIENT_VERSION&T_DEVICE_OS_VERSION=12.4&"))
            << emu.requests().front().target;
    }
}

// Covers separators, an already-encoded slash, dot segments, spaces and empty ids, in the action
// id and in the project id.
TEST_F(ActionDefinitionApiClientTest, IdsThatCannotStandInThePathAreRefusedWithNothingSent) {
    struct Case {
        std::string projectId;
        std::string actionId;
    };
    const std::vector<Case> cases{{"P1", "a/b"}, {"P1", "a?b"}, {"P1", "a#b"}, {"P1", "a%2Fb"},
                                  {"P1", "."},   {"P1", ".."},  {"p/1", "A1"}, {"..", "A1"},
                                  {"P 1", "A1"}, {"P1", "A 1"}, {"P1", ""},    {"", "A1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.projectId + " " + c.actionId);
        // Cleared per case so the log holds only the three refusals of this case, one per kind.
        log->clear();
        for (const auto type : {ActionType::legacyNativeAppFeedback, ActionType::nativeAppFeedback,
                                ActionType::bigTovenmarkSurvey}) {
            // A fresh client for each kind; every kind must refuse with invalidURL.
            EXPECT_EQ(fetchError(client(c.projectId), type, c.actionId), ApiError::invalidURL());
        }
        const auto lines = log->linesWith("Invalid URL.");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_TRUE(lines[0].error);
        EXPECT_EQ(lines[0].tag, LogTag::network);
        ASSERT_EQ(lines[0].metadata.size(), 1u);
        EXPECT_EQ(lines[0].metadata[0].first, "url");
        // The logged URL carries the project path prefix, which shows the address was formed
        // before it was refused.
        EXPECT_NE(lines[0].metadata[0].second.find("/mobile-sdk/v1/projects/"), std::string::npos);
    }
    // Nothing reached the service: the one request it saw is the one sent afterwards.
    EXPECT_EQ(fetchError(client(), ActionType::bigTovenmarkSurvey, "A1"), std::nullopt);
    // Requests are never cleared in this test, so a count of one proves that none of the 36
    // refused fetches (12 cases times 3 kinds) reached the emulator.
    ASSERT_EQ(emu.requests().size(), 1u);
    EXPECT_EQ(emu.requests().front().path(), "/mobile-sdk/v1/projects/P1/bigtovenmarksurvey/A1");
}

TEST_F(ActionDefinitionApiClientTest, WithoutABaseAddressEveryRequestIsRefused) {
    // The empty base is passed explicitly, so client() does not fall back to the emulator address.
    EXPECT_EQ(fetchError(client("P1", "1", ""), ActionType::bigTovenmarkSurvey, "A1"),
              ApiError::invalidURL());
    EXPECT_EQ(log->count("Invalid URL."), 1u);
    EXPECT_TRUE(emu.requests().empty());
}
