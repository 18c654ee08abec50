/*
 * Runs the remote log client against a local HTTPS emulator, so the real URL session, the TLS
 * handshake and the host-name check all take part. The fixture generates a self-signed certificate
 * for the project host and trusts it through a temporary CA file. It starts the emulator with that
 * certificate and points a RemoteLogClient at localhost on the emulator's port. Each test scripts
 * the emulator's reply for the log path, sends through RemoteLog or through the client directly,
 * and then inspects what the emulator recorded: the form post's host, query, headers and payload,
 * how replies are judged, and how oversized or endless replies end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLog.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLogClient.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "support/RecordingLog.hpp"
#include "support/RemoteLogTestSupport.hpp"
#include "support/TemporaryFile.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace remotelogtest;
using namespace std::chrono_literals;
using foundation::URLQueryItem;
using Members = std::map<std::string, std::string>;

namespace {

// The host the client is expected to contact. Project My_Project_1 and brand Br9 under the legacy
// domain localhost appear as myproject1-Br9.localhost. The certificate is issued for this name, so
// the TLS check passes only if the client addresses it.
constexpr const char* kLogHost = "myproject1-Br9.localhost";

/// A file that lives as long as the test.
using tvmtest::TemporaryFile;

/// The log endpoint over HTTPS under the project's own host name, and a remote log installed for it.
class RemoteLogEmulatorTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp early, and gtest then skips the test body. The order
    // matters: the certificate must exist before the CA file and the emulator options take it, and
    // the emulator must be started before its port goes into the client's domain.
    void SetUp() override {
        setUpDevice();
        auto certificate = emulator::generateSelfSignedCertificate({kLogHost});
        ASSERT_TRUE(certificate) << certificate.error();
        caFile = std::make_unique<TemporaryFile>(certificate->certificatePem);
        emulator::Emulator::Options options;
        options.tls = true;
        options.certificatePem = certificate->certificatePem;
        options.privateKeyPem = certificate->privateKeyPem;
        emu = std::make_unique<emulator::Emulator>(options);
        const auto started = emu->start();
        ASSERT_TRUE(started) << started.error();

        // The session is given the CA file so it can verify the emulator's self-signed certificate
        // during the handshake.
        foundation::URLSessionConfiguration configuration;
        configuration.caFile = caFile->path.string();
        auto session = std::make_shared<foundation::URLSessionImpl>(configuration);
        // The legacy domain is localhost plus the emulator's port. The client builds the project
        // host from it, which is why the Host header below carries that same port.
        client = std::make_shared<RemoteLogClient>(
            "Br9", "My_Project_1",
            ServiceClientBase{
                ClientType::TvmSdkIOS, std::make_shared<NetworkClient>(session, networkLog),
                ServiceSettings{.sdkVersion = "3.1.4",
                                .legacyServiceDomain = "localhost:" + std::to_string(emu->port())},
                log, readReportedDevice});
    }

    // Declared before emu and client, so it is destroyed after both of them, because members are
    // destroyed in reverse order.
    std::unique_ptr<TemporaryFile> caFile;
    std::unique_ptr<emulator::Emulator> emu;
    std::shared_ptr<RemoteLogClient> client;
    // The network client logs to networkLog and the remote log client logs to log. Keeping them
    // apart lets a test search one without the other.
    std::shared_ptr<tvmtest::RecordingLog> networkLog = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<FakeClientDetails> clientDetails = std::make_shared<FakeClientDetails>();
};

// Builds an emulator reply with only a status and a body set.
emulator::Reply reply(unsigned status, std::string body) {
    emulator::Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

}  // namespace

// The 14 expected payload members are the 10 project and client members plus logMessage, logTag,
// and the caller's url and status.
TEST_F(RemoteLogEmulatorTest, TheEndpointReceivesTheFormPostUnderTheProjectHost) {
    emu->script("POST", "/VistrelEngine/Ajax.php", reply(200, "{\"status\":\"Success\"}"));
    RemoteLog remote(clientDetails, "3.1.4", readReportedDevice);
    remote.install(client, {"My_Project_1", "Br9"}, {});
    runTask(remote.log("Request failed", LogTag::network,
                       {{"url", "https://core.example.test/mobile-sdk/v1/sdkconfig"}, {"status", "503"}},
                       LogLevel::error));

    // Waits up to 10 s for the emulator to record the request before the list is read.
    ASSERT_TRUE(emu->waitForRequests(1, 10s));
    const auto requests = emu->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests.front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path(), "/VistrelEngine/Ajax.php");
    // The Host header carries the project host with the port, which shows the client addressed the
    // project host name rather than plain localhost.
    EXPECT_EQ(request.header("Host"), std::string(kLogHost) + ":" + std::to_string(emu->port()));

    // request.target holds only the path and query as sent. Prefixing a scheme and host makes it a
    // full URL that URLComponents can parse.
    const auto target = foundation::URLComponents::parse("https://host" + request.target);
    ASSERT_TRUE(target);
    // Vectors are compared element by element, so the order of the query items is checked too.
    EXPECT_EQ(target->queryItems(), (std::vector<URLQueryItem>{{"T_CLIENT_VERSION", "3.1.4"},
                                                               {"T_DEVICE_OS_VERSION", "17.2"},
                                                               {"T_CLIENT_TYPE", "TvmSdkIOS"},
                                                               {"T_PROJECT_ID", "My_Project_1"},
                                                               {"T_BRAND_ID", "Br9"},
                                                               {"action", "ClientLog"}}));
    EXPECT_EQ(request.header("x-client-id"), "tvm-sdk");
    EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
    const std::string transactionId = request.header("x-transaction-id");
    // Only the length of the transaction id is checked.
    EXPECT_EQ(transactionId.size(), 36u) << transactionId;

    const auto form = decodeForm(request.body);
    ASSERT_EQ(form.size(), 2u) << request.body;
    EXPECT_EQ(form[0].first, "Message");
    EXPECT_EQ(form[1], (std::pair<std::string, std::string>{"LevelName", "error"}));
    EXPECT_EQ(payloadMembers(form[0].second),
              (Members{
                  {"networkType", "UNKNOWN"},
                  {"projectId", "My_Project_1"},
                  {"brandId", "Br9"},
                  {"clientSource", "tvm-sdk"},
                  {"clientType", "TvmSdkIOS"},
                  {"clientTvmSdkVersion", "3.1.4"},
                  {"deviceOsVersion", "17.2"},
                  {"deviceName", "QA Phone / 7"},
                  {"clientReactNativeVersion", "Unknown"},
                  {"clientTvmSdkReactNativeVersion", "Unknown"},
                  {"logMessage", "Request failed"},
                  {"logTag", "NETWORK"},
                  {"url", "https://core.example.test/mobile-sdk/v1/sdkconfig"},
                  {"status", "503"},
              }));
}

// A 200 with an HTML body still succeeds and a 500 with a success body still fails, so the body
// plays no part in the verdict. Each case clears the recorded requests first, so a count of one
// shows there was no retry.
TEST_F(RemoteLogEmulatorTest, RepliesAreJudgedByStatusOnlyAndSentOnce) {
    struct Case {
        unsigned status;
        const char* body;
        bool accepted;
    };
    for (const Case c :
         {Case{200, "<html>not json</html>", true}, Case{500, "{\"status\":\"Success\"}", false}}) {
        emu->clearRequests();
        emu->script("POST", "/VistrelEngine/Ajax.php", reply(c.status, c.body));
        const auto result = runTask(client->sendLog("payload", "error"));
        if (c.accepted) {
            ASSERT_TRUE(result.has_value()) << result.error().errorMessage();
            EXPECT_EQ(result->data, PostLogResponse{PostLogResponseStatus::success});
            EXPECT_TRUE(result->headers.empty());
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), ApiError::requestFailed(500));
            EXPECT_EQ(result.error().statusCode(), std::optional<int>(500));
        }
        EXPECT_EQ(emu->requests().size(), 1u) << c.status;
    }
    // The localhost domain with a port forms a valid host, so no "Invalid URL." line is logged.
    EXPECT_TRUE(log->linesWith("Invalid URL.").empty());
}

// The log's reply is only an acknowledgement: a bigger one fails as too large, an endless one is abandoned
// at the limit, over the TLS connection the forwards share.
TEST_F(RemoteLogEmulatorTest, RepliesBeyondTheLogLimitFailAsTooLarge) {
    // An oversized body and an endless one both end in this same network error. maximumReplyBytes
    // plus one byte is the smallest reply that counts as too large.
    const auto tooLarge = ApiError::networkError(foundation::URLErrorCode::dataLengthExceedsMaximum);
    emu->script("POST", "/VistrelEngine/Ajax.php",
                reply(200, std::string(RemoteLogClient::maximumReplyBytes + 1, ' ')));
    const auto longer = runTask(client->sendLog("payload", "error"));
    ASSERT_FALSE(longer.has_value());
    EXPECT_EQ(longer.error(), tooLarge);
    emu->script("POST", "/VistrelEngine/Ajax.php", emulator::Reply{.endlessBody = true});
    const auto endless = runTask(client->sendLog("payload", "error"));
    ASSERT_FALSE(endless.has_value());
    EXPECT_EQ(endless.error(), tooLarge);
    // Two sends produce two requests, so neither failure is retried.
    EXPECT_EQ(emu->requests().size(), 2u);
}
