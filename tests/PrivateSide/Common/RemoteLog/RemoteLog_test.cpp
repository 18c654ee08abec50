/*
 * Checks RemoteLog and RemoteLogClient against a fake URL session that records every request and
 * answers with a scripted reply. RemoteLog builds a JSON payload from project metadata, client
 * details and the caller's metadata, and it sends only after install has given it a
 * RemoteLogClient. The client turns brand, project and legacy domain into the log host, posts a
 * form holding the payload and a level name, and judges the reply by its status. The tests cover
 * the payload's members and text layout, the request's URL, query, headers and form, reply
 * handling, ids that cannot form a host, repeated installation with network monitoring, and the
 * logger's draw that decides forwarding.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/NetworkState/NetworkStateMonitoring.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLog.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLogClient.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/network/ScriptedPathSource.hpp"
#include "support/RecordingLog.hpp"
#include "support/RemoteLogTestSupport.hpp"
#include "support/ScriptedDraws.hpp"
#include "support/Wait.hpp"

using namespace tvm;
using namespace remotelogtest;
using namespace std::chrono_literals;
using foundation::FakeURLSession;
using foundation::URLQueryItem;
using Members = std::map<std::string, std::string>;

namespace {

constexpr const char* kDomain = "vi.example.test";
// The address the client should build from brand Br9, project My_Project_1 and kDomain. It is
// compared with the request URL minus its query.
constexpr const char* kLogAddress = "https://myproject1-Br9.vi.example.test/VistrelEngine/Ajax.php";

class RemoteLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpDevice();
        // The default reply is a 200 with an extra header and a body that is not JSON. Any send
        // that succeeds against it therefore succeeds on status alone, and the X-Extra header lets
        // a test check that reply headers do not reach the result.
        session->setDefault(FakeURLSession::Reply{200, {{"X-Extra", "1"}}, "not JSON at all"});
    }

    std::shared_ptr<RemoteLogClient> makeClient(std::string brandId, std::string projectId,
                                                ClientType type = ClientType::TvmSdkIOS,
                                                std::optional<std::string> sdkVersion = "3.1.4",
                                                std::string domain = kDomain) {
        // Each client gets its own NetworkClient but shares the fixture's fake session, so
        // requests from every client made here land in one recorded list.
        auto networkClient = std::make_shared<NetworkClient>(session, networkLog);
        return std::make_shared<RemoteLogClient>(
            std::move(brandId), std::move(projectId),
            ServiceClientBase{type, std::move(networkClient),
                              ServiceSettings{.sdkVersion = std::move(sdkVersion),
                                              .legacyServiceDomain = std::move(domain)},
                              log, readReportedDevice});
    }

    /// The request's query items, decoded.
    static std::vector<URLQueryItem> queryOf(const foundation::URLRequest& request) {
        // A URL whose query cannot be read gives an empty list instead of failing, and callers
        // then check for emptiness.
        return foundation::URLComponents(*request.url()).queryItems().value_or(std::vector<URLQueryItem>{});
    }

    static std::string bodyOf(const foundation::URLRequest& request) {
        const auto& body = request.httpBody();
        // A request without a body reads as an empty string.
        return body ? std::string(body->begin(), body->end()) : std::string();
    }

    /// The "Message" payload of a request's form body.
    static Members payloadOf(const foundation::URLRequest& request) {
        // The form must hold exactly the Message and LevelName fields. On an empty form the
        // payload map is empty, so a caller's at() lookup throws, and gtest reports that as a
        // failure.
        const auto form = decodeForm(bodyOf(request));
        EXPECT_EQ(form.size(), 2u);
        return form.empty() ? Members{} : payloadMembers(form.front().second);
    }

    std::shared_ptr<FakeURLSession> session = std::make_shared<FakeURLSession>();
    std::shared_ptr<tvmtest::RecordingLog> networkLog = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<FakeClientDetails> clientDetails = std::make_shared<FakeClientDetails>();
};

}  // namespace

// Without install and with no SDK version, the project, brand and version read Unknown, and
// networkType reads UNKNOWN. The 13 members are the 10 project and client members plus logMessage,
// logTag and url.
TEST_F(RemoteLogTest, PayloadWithoutInstallationHasThirteenMembersAndUnknowns) {
    RemoteLog remote(clientDetails, std::nullopt, readReportedDevice);
    const std::string text = runTask(
        remote.makeLogPayloadText("Invalid URL.", LogTag::network, {{"url", "https://core.example.test/a"}}));
    EXPECT_EQ(payloadMembers(text), (Members{
                                        {"networkType", "UNKNOWN"},
                                        {"projectId", "Unknown"},
                                        {"brandId", "Unknown"},
                                        {"clientSource", "tvm-sdk"},
                                        {"clientType", "TvmSdkIOS"},
                                        {"clientTvmSdkVersion", "Unknown"},
                                        {"deviceOsVersion", "17.2"},
                                        {"deviceName", "QA Phone / 7"},
                                        {"clientReactNativeVersion", "Unknown"},
                                        {"clientTvmSdkReactNativeVersion", "Unknown"},
                                        {"logMessage", "Invalid URL."},
                                        {"logTag", "NETWORK"},
                                        {"url", "https://core.example.test/a"},
                                    }));
    // One member per line, in ascending key order, as the platform writes it.
    EXPECT_TRUE(text.starts_with("{\n  \"brandId\" : \"Unknown\",\n  \"clientReactNativeVersion\" : "))
        << text;
    // In the text, slashes are escaped as \/ and the last member closes the object on the
    // following line.
    EXPECT_NE(text.find("\"url\" : \"https:\\/\\/core.example.test\\/a\"\n}"), std::string::npos) << text;
}

// makeClientDetails yields 7 members. A version that is set passes through as given, even when it
// is empty, and only a missing one becomes Unknown. clientType follows the details' type and is
// not affected by the SDK version.
TEST_F(RemoteLogTest, ClientDetailsFollowTheHost) {
    struct Case {
        ClientType type;
        std::optional<std::string> rnVersion;
        std::optional<std::string> rnSdkVersion;
        std::optional<std::string> sdkVersion;
        Members expected;
    };
    const std::vector<Case> cases = {
        {ClientType::TvmSdkIOSReactNative,
         std::nullopt,
         std::nullopt,
         "3.1.4",
         {{"clientType", "TvmSdkIOSReactNative"},
          {"clientTvmSdkVersion", "3.1.4"},
          {"clientReactNativeVersion", "Unknown"},
          {"clientTvmSdkReactNativeVersion", "Unknown"}}},
        {ClientType::TvmSdkIOSReactNative,
         "0.74.1",
         "",
         std::nullopt,
         {{"clientType", "TvmSdkIOSReactNative"},
          {"clientTvmSdkVersion", "Unknown"},
          {"clientReactNativeVersion", "0.74.1"},
          {"clientTvmSdkReactNativeVersion", ""}}},
        {ClientType::TvmSdkIOS,
         "0.70",
         "2.0",
         "",
         {{"clientType", "TvmSdkIOS"},
          {"clientTvmSdkVersion", ""},
          {"clientReactNativeVersion", "0.70"},
          {"clientTvmSdkReactNativeVersion", "2.0"}}},
    };
    for (const auto& c : cases) {
        clientDetails->set(c.type, c.rnVersion, c.rnSdkVersion);
        RemoteLog remote(clientDetails, c.sdkVersion, readReportedDevice);
        const Members details = runTask(remote.makeClientDetails());
        EXPECT_EQ(details.size(), 7u);
        EXPECT_EQ(details.at("clientSource"), "tvm-sdk");
        EXPECT_EQ(details.at("deviceOsVersion"), "17.2");
        for (const auto& [key, value] : c.expected) EXPECT_EQ(details.at(key), value) << key;
    }
}

// Logging before install sends nothing and leaves remoteLogClient null. After install the same
// call sends exactly one POST.
TEST_F(RemoteLogTest, NothingIsSentBeforeInstallationAndOneRequestAfter) {
    RemoteLog remote(clientDetails, "3.1.4", readReportedDevice);
    runTask(remote.log("Before the start", LogTag::lifecycle, {}, LogLevel::error));
    EXPECT_EQ(remote.remoteLogClient(), nullptr);

    remote.install(makeClient("Br9", "My_Project_1"), {"My_Project_1", "Br9"}, {});
    runTask(remote.log("After the start", LogTag::lifecycle, {}, LogLevel::error));
    ASSERT_EQ(session->requestCount(), 1u);
    const auto request = session->requests().front();
    EXPECT_EQ(request.httpMethod(), "POST");
    EXPECT_EQ(request.url()->stringWithoutQuery(), kLogAddress);
    const auto query = queryOf(request);
    ASSERT_FALSE(query.empty());
    // action=ClientLog comes last among the query items.
    EXPECT_EQ(query.back(), (URLQueryItem{"action", "ClientLog"}));
    EXPECT_EQ(payloadOf(request).at("logMessage"), "After the start");
}

// The caller's logTag, projectId and logMessage replace those payload members, but the query's
// T_PROJECT_ID and the form's level are unchanged. The payload has 12 members: the 10 project and
// client members plus logMessage and logTag, since all three caller keys are already among them.
TEST_F(RemoteLogTest, RequestCarriesTheQueryHeadersAndFormAndCallerMetadataWinsInThePayloadOnly) {
    clientDetails->set(ClientType::TvmSdkIOSReactNative, std::nullopt, std::nullopt);
    RemoteLog remote(clientDetails, "3.1.4", readReportedDevice);
    remote.install(makeClient("Br9", "My_Project_1", ClientType::TvmSdkIOSReactNative),
                   {"My_Project_1", "Br9"}, {});
    runTask(remote.log("Decoding failed", LogTag::network,
                       {{"logTag", "CUSTOM"}, {"projectId", "Other_Project"}, {"logMessage", "replaced"}},
                       LogLevel::error));
    ASSERT_EQ(session->requestCount(), 1u);
    const auto request = session->requests().front();

    EXPECT_EQ(queryOf(request), (std::vector<URLQueryItem>{{"T_CLIENT_VERSION", "3.1.4"},
                                                           {"T_DEVICE_OS_VERSION", "17.2"},
                                                           {"T_CLIENT_TYPE", "TvmSdkIOSReactNative"},
                                                           {"T_PROJECT_ID", "My_Project_1"},
                                                           {"T_BRAND_ID", "Br9"},
                                                           {"action", "ClientLog"}}));
    EXPECT_EQ(request.value("x-client-id"), std::optional<std::string>("tvm-sdk"));
    EXPECT_EQ(request.value("Content-Type"), std::optional<std::string>("application/x-www-form-urlencoded"));
    // value_or("") keeps a missing header from throwing. A missing header then has length 0, which
    // fails the check against 36.
    EXPECT_EQ(request.value("x-transaction-id").value_or("").size(), 36u);
    // The log request uses a 60 second timeout.
    EXPECT_EQ(request.timeoutInterval(), 60s);

    const auto form = decodeForm(bodyOf(request));
    ASSERT_EQ(form.size(), 2u);
    EXPECT_EQ(form[0].first, "Message");
    EXPECT_EQ(form[1], (std::pair<std::string, std::string>{"LevelName", "error"}));
    const Members payload = payloadMembers(form[0].second);
    EXPECT_EQ(payload.size(), 12u);
    EXPECT_EQ(payload.at("logTag"), "CUSTOM");
    EXPECT_EQ(payload.at("projectId"), "Other_Project");
    EXPECT_EQ(payload.at("logMessage"), "replaced");
    EXPECT_EQ(payload.at("brandId"), "Br9");
    EXPECT_EQ(payload.at("clientType"), "TvmSdkIOSReactNative");
}

// Each 2xx status here (200, 204, 299) succeeds with a success status and empty headers whatever
// the body says, even Failure. A 404 or 500 fails with requestFailed carrying that code. A fresh
// fake session per case means a count of one shows no retry.
TEST_F(RemoteLogTest, AcceptedRepliesSucceedWhateverTheBodyAndFailuresAreNotRetried) {
    struct Case {
        int status;
        std::string body;
        std::optional<ApiError> error;
    };
    const std::vector<Case> cases = {
        {200, "not JSON at all", std::nullopt},
        {204, "", std::nullopt},
        {299, "{\"status\":\"Failure\"}", std::nullopt},
        {500, "{\"status\":\"Success\"}", ApiError::requestFailed(500)},
        {404, "", ApiError::requestFailed(404)},
    };
    for (const auto& c : cases) {
        auto fake = std::make_shared<FakeURLSession>();
        fake->setDefault(FakeURLSession::Reply{c.status, {{"X-Extra", "1"}}, c.body});
        RemoteLogClient client(
            "Br9", "My_Project_1",
            ServiceClientBase{ClientType::TvmSdkIOS, std::make_shared<NetworkClient>(fake, networkLog),
                              ServiceSettings{.sdkVersion = "3.1.4", .legacyServiceDomain = kDomain}, log,
                              readReportedDevice});
        const auto result = runTask(client.sendLog("payload", "error"));
        EXPECT_EQ(fake->requestCount(), 1u) << c.status;
        if (c.error) {
            ASSERT_FALSE(result.has_value()) << c.status;
            EXPECT_EQ(result.error(), *c.error);
        } else {
            ASSERT_TRUE(result.has_value()) << c.status << " " << result.error().errorMessage();
            EXPECT_EQ(result->data.status, PostLogResponseStatus::success);
            EXPECT_TRUE(result->headers.empty());
        }
    }
    // toRaw and postLogResponseStatusFromRaw map between the status enum and its raw strings.
    EXPECT_EQ(toRaw(PostLogResponseStatus::faliure), "Failure");
    EXPECT_EQ(postLogResponseStatusFromRaw("Success"), PostLogResponseStatus::success);
}

// Brand ids holding /, @, # or :, a project id holding a host and path, and an empty domain all
// fail with invalidURL before any request is made. Each case logs exactly one error line tagged
// network and marked for remote sending. Its url metadata is the address exactly as the client
// formed it, listed here as loggedAddress.
TEST_F(RemoteLogTest, IdsThatCannotFormTheHostSendNothing) {
    struct Case {
        const char* brand;
        const char* project;
        const char* domain;
        const char* loggedAddress;
    };
    const std::vector<Case> cases = {
        {"Br/9", "My_Project_1", kDomain, "https://myproject1-Br/9.vi.example.test/VistrelEngine/Ajax.php"},
        {"B@r9", "My_Project_1", kDomain, "https://myproject1-B@r9.vi.example.test/VistrelEngine/Ajax.php"},
        {"Br#9", "My_Project_1", kDomain, "https://myproject1-Br#9.vi.example.test/VistrelEngine/Ajax.php"},
        {"Br:9", "My_Project_1", kDomain, "https://myproject1-Br:9.vi.example.test/VistrelEngine/Ajax.php"},
        {"Br9", "evil.test/x?", kDomain, "https://evil.test/x"},
        {"Br9", "My_Project_1", "", "https://myproject1-Br9./VistrelEngine/Ajax.php"},
    };
    for (const auto& c : cases) {
        // The shared log is cleared for each case so that exactly one Invalid URL line can be
        // expected per case.
        log->clear();
        auto fake = std::make_shared<FakeURLSession>();
        RemoteLogClient client(
            c.brand, c.project,
            ServiceClientBase{ClientType::TvmSdkIOS, std::make_shared<NetworkClient>(fake, networkLog),
                              ServiceSettings{.sdkVersion = "3.1.4", .legacyServiceDomain = c.domain}, log,
                              readReportedDevice});
        const auto result = runTask(client.sendLog("payload", "error"));
        ASSERT_FALSE(result.has_value()) << c.brand;
        EXPECT_EQ(result.error(), ApiError::invalidURL()) << c.brand;
        EXPECT_EQ(fake->requestCount(), 0u) << c.brand;
        const auto lines = log->linesWith("Invalid URL.");
        ASSERT_EQ(lines.size(), 1u) << c.brand;
        EXPECT_TRUE(lines[0].error);
        EXPECT_EQ(lines[0].tag, LogTag::network);
        EXPECT_TRUE(lines[0].sendRemote);
        EXPECT_EQ(lines[0].metadata, (LogMetadata{{"url", c.loggedAddress}})) << c.brand;
    }
}

// Ten installs on one RemoteLog, each with a new network state provider over the same scripted
// path source. Each install ends the previous provider's monitoring, so only the last task keeps
// running and the source ends with one observer. The last client and its project data are the ones
// kept.
TEST_F(RemoteLogTest, EachInstallationReplacesTheLastAndOneProviderMonitors) {
    auto source = std::make_shared<network::ScriptedPathSource>(
        network::NWPath(network::NWPath::Status::satisfied, {{"wlan0", network::NWInterfaceType::wifi}}));
    RemoteLog remote(clientDetails, "3.1.4", readReportedDevice);
    std::vector<concurrency::TaskHandle<void>> monitoringTasks;
    std::shared_ptr<RemoteLogClient> lastClient;
    for (int run = 1; run <= 10; ++run) {
        auto monitoring = makeNetworkStateProvider(source);
        monitoringTasks.push_back(monitoring.monitoringTask());
        lastClient = makeClient("Br" + std::to_string(run), "P_" + std::to_string(run));
        remote.install(lastClient, {"P_" + std::to_string(run), "Br" + std::to_string(run)},
                       std::move(monitoring));
    }
    // Earlier providers stop asynchronously, so the test waits for the observer count to drop to
    // one rather than checking it at once.
    ASSERT_TRUE(tvmtest::waitUntil([&] { return source->observerCount() == 1; }));
    for (std::size_t i = 0; i + 1 < monitoringTasks.size(); ++i) {
        EXPECT_TRUE(tvmtest::waitUntil([&] { return monitoringTasks[i].isFinished(); })) << i;
    }
    EXPECT_FALSE(monitoringTasks.back().isFinished());
    EXPECT_EQ(remote.remoteLogClient(), lastClient);
    EXPECT_EQ(remote.projectData(), (RemoteLog::ProjectData{"P_10", "Br10"}));

    // The payload reports the installed provider's connection type once its first path is applied.
    Members metadata;
    // networkType reads WIFI only after the installed provider has applied the source's first
    // path, so the metadata is rebuilt until it does. Its 10 members are networkType, projectId,
    // brandId and the 7 client details.
    ASSERT_TRUE(tvmtest::waitUntil([&] {
        metadata = runTask(remote.makeProjectMetadata());
        return metadata.at("networkType") == "WIFI";
    }));
    EXPECT_EQ(metadata.at("projectId"), "P_10");
    EXPECT_EQ(metadata.at("brandId"), "Br10");
    EXPECT_EQ(metadata.size(), 10u);
}

// The logger's draw decides what is forwarded. Of draws 21, 20, 99 and 0, only the errors drawn
// with 20 and 0 are sent, so the cut lies between 20 and 21.
TEST_F(RemoteLogTest, TheLoggersDrawDecidesWhatIsForwarded) {
    auto remote = std::make_shared<RemoteLog>(clientDetails, "3.1.4", readReportedDevice);
    remote->install(makeClient("Br9", "My_Project_1"), {"My_Project_1", "Br9"}, {});

    tvmtest::ScriptedDraws<int> draws({21, 20, 99, 0});
    TovenmarkLog logger(LogLevel::none, nullptr, draws.boundedProvider(), SystemClock::shared());
    logger.setRemoteErrorLog(remote);
    logger.logError(LogTag::storage, "draw 21", {}, true);
    logger.logError(LogTag::storage, "draw 20", {}, true);
    logger.logError(LogTag::storage, "draw 99", {}, true);
    logger.logError(LogTag::storage, "draw 0", {{"key", "k"}}, true);

    // Forwarding runs on the main loop, so the loop is run until two requests have arrived, for up
    // to 30 s.
    ASSERT_TRUE(concurrency::MainLoop::shared().runUntil([&] { return session->requestCount() >= 2; }, 30s));
    std::multiset<std::string> messages;
    for (const auto& request : session->requests()) {
        const Members payload = payloadOf(request);
        messages.insert(payload.at("logMessage"));
        EXPECT_EQ(payload.at("logTag"), "STORAGE");
        // The form's last field, LevelName, reads error for each forwarded line.
        EXPECT_EQ(decodeForm(bodyOf(request)).back().second, "error");
    }
    EXPECT_EQ(messages, (std::multiset<std::string>{"draw 20", "draw 0"}));
    EXPECT_EQ(draws.bounds(), std::vector<int>(4, 100));  // the whole script, each draw below 100
}

// RemoteLog::shared returns one instance, and the shared logger forwards errors to it. The
// instance starts with no client and no network state.
TEST(RemoteLogShared, IsOneInstanceThatTheSharedLoggerForwardsTo) {
    const auto shared = RemoteLog::shared();
    EXPECT_EQ(RemoteLog::shared(), shared);
    EXPECT_EQ(TovenmarkLog::shared()->remoteErrorLog(), shared);
    EXPECT_EQ(shared->remoteLogClient(), nullptr);
    EXPECT_EQ(shared->networkState(), nullptr);
}
