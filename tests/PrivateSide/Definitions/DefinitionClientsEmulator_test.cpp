/*
 * Checks the configuration and definition clients against a local emulator: the request targets
 * with their query order and headers, how failures are returned and logged, the order results come
 * in, the refusal of path-steering ids, reply size limits, cancellation, and how many fetches run
 * at once. The fixture starts the emulator, sets the device's system version and serves
 * definitions for "a", "b" and "c". Its helpers build clients over a fresh NetworkClient that
 * writes transport lines into networkLog, while the clients themselves write into log. Each test
 * either awaits a task with runTask, or spawns it on the global executor and pumps the main loop
 * until a condition holds or a timeout passes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Definitions/InterceptApiClient.hpp"
#include "PrivateSide/Definitions/SdkConfigApiClient.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/URLSession.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "support/DefinitionsTestSupport.hpp"
#include "support/DeviceTestSupport.hpp"
#include "support/RecordingLog.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace definitionstest;
using namespace std::chrono_literals;

namespace {

// Held as a std::string so linesWith can pick out the line the definition client writes for each
// intercept it fails to fetch.
const std::string kFailureLine(InterceptApiClient::failureMessage);
constexpr const char* kConfigPath = "/mobile-sdk/v1/sdkconfig";

// The emulator path of one intercept's definition under project P1, used to script or hold the
// reply for a single id.
std::string definitionPath(const std::string& interceptId) {
    return "/mobile-sdk/v1/project/P1/intercepts/" + interceptId;
}

// A reply with only a status and a body set; every other field keeps its default.
emulator::Reply reply(unsigned status, std::string body) {
    emulator::Reply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// Brand B1, project P1, data centre fra1, and one entry per id with revision 4. Order and
// duplicates are kept, so a test decides exactly which fetches getInterceptDefinitions is asked to
// make.
ApiSdkConfigResponse configuration(const std::vector<std::string>& interceptIds) {
    ApiSdkConfigResponse result{"B1", "P1", {}, "fra1"};
    for (const auto& id : interceptIds) result.interceptsList.push_back({"name of " + id, id, 4});
    return result;
}

std::vector<std::string> idsOf(const std::vector<ApiInterceptDefinition>& definitions) {
    std::vector<std::string> ids;
    for (const auto& definition : definitions) ids.push_back(definition.interceptId);
    return ids;
}

/// The emulator, a network client logging into `networkLog`, and clients built on it with version
/// "3.1.4" and the emulator as core service. The device reports system version 17.2.
class DefinitionClientsTest : public ::testing::Test {
protected:
    // The version is set before any client is built, because it appears as
    // T_DEVICE_OS_VERSION=17.2 in every expected query.
    void SetUp() override {
        uikit::UIDevice::current().setSystemVersion("17.2");
        const auto started = emu.start();
        // An ASSERT in SetUp ends the test before any request is made when the emulator cannot
        // start.
        ASSERT_TRUE(started) << started.error();
        settings = core("3.1.4", emu.baseUrl());
        // Fixtures that each decode as a definition whose interceptId is the file's id, so the
        // default fetches succeed.
        for (const char* id : {"a", "b", "c"}) {
            emu.setFixture(std::string("intercepts/") + id + ".json", definitionWithNodes("{}", id));
        }
    }

    // Each call makes a new NetworkClient over the shared URLSession. Its codec logs into
    // networkLog too, so transport and decoding lines stay apart from the client lines in log.
    std::shared_ptr<NetworkClientProtocol> networkClient() {
        return std::make_shared<NetworkClient>(foundation::URLSession::shared(), networkLog,
                                               std::make_shared<const JSONCodec>(networkLog));
    }
    /// Settings with a version and a core service address only.
    static ServiceSettings core(std::optional<std::string> version, std::optional<std::string> base) {
        return ServiceSettings{.sdkVersion = std::move(version), .coreApiBaseUrl = std::move(base)};
    }
    // TvmSdkIOS unless a test asks otherwise; the device is tvmtest::processDevice, which supplies
    // the 17.2 set in SetUp.
    ServiceClientBase base(ServiceSettings given, ClientType type = ClientType::TvmSdkIOS) {
        return ServiceClientBase{type, networkClient(), std::move(given), log, tvmtest::processDevice};
    }
    std::shared_ptr<InterceptApiClient> interceptClient(ServiceSettings given) {
        return std::make_shared<InterceptApiClient>("B1", "P1", base(std::move(given)));
    }
    std::shared_ptr<InterceptApiClient> interceptClient() { return interceptClient(settings); }

    /// The failure lines of the definition client, by intercept id.
    std::vector<std::pair<std::string, std::string>> failures() const {
        std::vector<std::pair<std::string, std::string>> out;
        // Each failure line must be a remote-sent network error with projectId P1 as its first
        // metadata entry. The pair returned is the second and third values, which are the
        // interceptId and the error, so this depends on that metadata order.
        for (const auto& line : log->linesWith(kFailureLine)) {
            EXPECT_TRUE(line.error && line.sendRemote && line.tag == LogTag::network);
            EXPECT_EQ(line.metadata.at(0), (std::pair<std::string, std::string>{"projectId", "P1"}));
            out.emplace_back(line.metadata.at(1).second, line.metadata.at(2).second);
        }
        return out;
    }

    emulator::Emulator emu;
    ServiceSettings settings;
    // The two logs stay separate, so a test can count transport errors apart from client failure
    // lines, as the configuration failure test does.
    std::shared_ptr<tvmtest::RecordingLog> networkLog = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
};

}  // namespace

TEST_F(DefinitionClientsTest, TheConfigurationRequestCarriesItsQueryInOrderAndItsHeaders) {
    // The unknown "extra" field must not stop the document from decoding.
    emu.setFixture("sdkconfig.json",
                   R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","extra":1,"interceptsList":[)"
                   R"({"interceptName":"N","interceptId":"a","interceptRevision":4}]})");
    struct Case {
        std::optional<std::string> version;
        ClientType clientType;
        const char* query;
    };
    // With no version, T_CLIENT_VERSION is sent bare, with no '='. The key "k&y=1" must arrive
    // percent-encoded as k%26y%3D1, and the parameters must arrive in this order.
    const std::vector<Case> cases{
        {"3.1.4", ClientType::TvmSdkIOS,
         "T_CLIENT_VERSION=3.1.4&T_DEVICE_OS_VERSION=17.2&T_CLIENT_TYPE=TvmSdkIOS&sdkKey=k%26y%3D1"},
        {std::nullopt, ClientType::TvmSdkIOSReactNative,
         "T_CLIENT_VERSION&T_DEVICE_OS_VERSION=17.2&T_CLIENT_TYPE=TvmSdkIOSReactNative&sdkKey=k%26y%3D1"},
    };
    // Each id is 36 characters long, and the set ending up as large as the case list proves that
    // every request got its own id.
    std::set<std::string> transactionIds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        emu.clearRequests();
        // A new client per case, since the version and the client type differ between cases.
        SdkConfigApiClient client("k&y=1", base(core(c.version, emu.baseUrl()), c.clientType));
        const auto fetched = runTask(client.getSdkConfig());
        ASSERT_TRUE(fetched.has_value()) << fetched.error().errorMessage();
        EXPECT_EQ(fetched->brandId, "B1");
        EXPECT_EQ(fetched->interceptsList.at(0).interceptRevision, 4);

        const auto requests = emu.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].target, std::string(kConfigPath) + "?" + c.query);
        EXPECT_EQ(requests[0].header("x-client-id"), "tvm-sdk");
        EXPECT_TRUE(requests[0].body.empty());
        const auto transactionId = requests[0].header("x-transaction-id");
        EXPECT_EQ(transactionId.size(), 36u);
        transactionIds.insert(transactionId);
    }
    EXPECT_EQ(transactionIds.size(), cases.size());
    // The key is in no line, encoded or not.
    for (const auto& line : networkLog->lines()) {
        for (const auto& [key, value] : line.metadata) {
            EXPECT_EQ(value.find("k&y"), std::string::npos) << value;
            EXPECT_EQ(value.find("k%26y"), std::string::npos) << value;
        }
    }
}

TEST_F(DefinitionClientsTest, TheDefinitionRequestCarriesItsQueryInOrder) {
    // Zero, a negative value, and 2^53 + 1, which a double cannot hold exactly: the query must
    // carry each revision with exactly the digits std::to_string gives.
    for (const std::int64_t revision : {std::int64_t{0}, std::int64_t{-5}, std::int64_t{9007199254740993}}) {
        SCOPED_TRACE(revision);
        emu.clearRequests();
        const auto fetched = runTask(interceptClient()->getInterceptDefinition("P1", "b", revision));
        ASSERT_TRUE(fetched.has_value()) << fetched.error().errorMessage();
        EXPECT_EQ(fetched->interceptId, "b");
        const auto requests = emu.requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target,
                  definitionPath("b") +
                      "?T_CLIENT_VERSION=3.1.4&T_DEVICE_OS_VERSION=17.2&T_CLIENT_TYPE=TvmSdkIOS"
                      "&T_PROJECT_ID=P1&T_BRAND_ID=B1&schemaVersion=interceptV2&interceptRevision=" +
                      std::to_string(revision));
        EXPECT_EQ(requests[0].header("x-client-id"), "tvm-sdk");
    }
    // A successful fetch writes nothing to the client log.
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(DefinitionClientsTest, AFailedDefinitionIsLoggedAndLeftOut) {
    struct Case {
        const char* name;
        std::optional<std::string> secondBody;  // none: no fixture, so the service answers 404
        const char* error;
    };
    const std::vector<Case> cases{
        {"status 404", std::nullopt, "Request failed with status code 404."},
        {"a body that does not decode", R"({"interceptId":"b"})", "Decoding error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        emu.clearRequests();
        // Fixture b is replaced or removed in every case, so one case's body never carries over
        // into the next.
        if (c.secondBody) {
            emu.setFixture("intercepts/b.json", *c.secondBody);
        } else {
            emu.removeFixture("intercepts/b.json");
        }
        const auto definitions =
            runTask(interceptClient()->getInterceptDefinitions(configuration({"a", "b", "c"})));
        // Sorted because results come in the order their fetches complete, not the listed order.
        auto ids = idsOf(definitions);
        std::ranges::sort(ids);
        EXPECT_EQ(ids, (std::vector<std::string>{"a", "c"}));
        EXPECT_EQ(failures(), (std::vector<std::pair<std::string, std::string>>{{"b", c.error}}));
        // All three were requested: the failure of b leaves out only b and does not stop a or c.
        EXPECT_EQ(emu.requests().size(), 3u);
    }
}

TEST_F(DefinitionClientsTest, DefinitionsComeInTheOrderTheirFetchesComplete) {
    // Holds only a's reply, so a is forced to complete last.
    auto gate = emu.hold("GET", definitionPath("a"));
    auto handle =
        concurrency::spawn(concurrency::GlobalExecutor::executor(),
                           interceptClient()->getInterceptDefinitions(configuration({"a", "b", "c"})));
    auto& mainLoop = concurrency::MainLoop::shared();
    // The first is held while the other two are answered and read.
    ASSERT_TRUE(mainLoop.runUntil(
        [&] { return gate->heldCount() == 1 && networkLog->count("Received response") == 2; }, 10s));
    // Their tasks still decode and finish after that line; nothing shows when, so give them a moment.
    mainLoop.runUntil([] { return false; }, 300ms);
    gate->release();
    ASSERT_TRUE(mainLoop.runUntil([&] { return handle.isFinished(); }, 10s));
    const auto ids = idsOf(handle.result().value());
    ASSERT_EQ(ids.size(), 3u);
    // The held fetch comes last, and c, which completed before it, comes ahead of it.
    EXPECT_EQ(ids.back(), "a");
    EXPECT_LT(std::ranges::find(ids, "c"), std::ranges::find(ids, "a"));
}

TEST_F(DefinitionClientsTest, EveryListedEntryIsFetchedAndAnEmptyListSendsNothing) {
    // A repeated id is fetched once per entry, not deduplicated.
    const auto repeated = runTask(interceptClient()->getInterceptDefinitions(configuration({"a", "a"})));
    EXPECT_EQ(idsOf(repeated), (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(emu.requests().size(), 2u);

    emu.clearRequests();
    networkLog->clear();
    // An empty list sends no request and writes no line to either log.
    EXPECT_TRUE(runTask(interceptClient()->getInterceptDefinitions(configuration({}))).empty());
    EXPECT_TRUE(emu.requests().empty());
    EXPECT_TRUE(networkLog->lines().empty());
    EXPECT_TRUE(log->lines().empty());
}

TEST_F(DefinitionClientsTest, AConfigurationFailureIsReturnedWithoutALineOfItsOwn) {
    // The body of a failed reply is ignored; the error carries only the status.
    emu.script("GET", kConfigPath, reply(500, R"({"brandId":"B1"})"));
    SdkConfigApiClient client("key", base(settings));
    const auto fetched = runTask(client.getSdkConfig());
    ASSERT_FALSE(fetched.has_value());
    EXPECT_EQ(fetched.error(), ApiError::requestFailed(500));
    // The transport logs exactly one error and the configuration client adds none, while the
    // caller still gets requestFailed(500).
    EXPECT_EQ(networkLog->errors().size(), 1u);
    EXPECT_EQ(networkLog->count("Request failed."), 1u);
}

TEST_F(DefinitionClientsTest, AnIdThatCouldSteerTheRequestIsRefusedAndNothingIsSent) {
    struct Case {
        const char* projectId;
        const char* interceptId;
    };
    // Path separators, dot segments, query and fragment characters, an encoded slash, a space, and
    // an empty id, each in the intercept id or the project id.
    const std::vector<Case> cases{
        {"P1", "../b"},  {"P1", "a/b"},          {"P1", ".."},   {"P1", "."},
        {"P1", "b?x=1"}, {"P1", "b#x"},          {"P1", "b%2F"}, {"P1", "a b"},
        {"../P1", "b"},  {"P1/intercepts", "b"}, {"P1", ""},     {"", "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.projectId) + " " + c.interceptId);
        log->clear();
        networkLog->clear();
        const auto fetched =
            runTask(interceptClient()->getInterceptDefinition(c.projectId, c.interceptId, 1));
        ASSERT_FALSE(fetched.has_value());
        EXPECT_EQ(fetched.error(), ApiError::invalidURL());
        const auto invalid = networkLog->linesWith("Invalid URL.");
        ASSERT_EQ(invalid.size(), 1u);
        // The transport line's first value must hold no '?', so no query string is logged with the
        // refused address.
        EXPECT_EQ(invalid[0].metadata.at(0).second.find('?'), std::string::npos);
        const auto lines = log->linesWith(kFailureLine);
        ASSERT_EQ(lines.size(), 1u);
        // The client line reads "Invalid url." while the transport line reads "Invalid URL.", and
        // both carry the ids exactly as given.
        EXPECT_EQ(lines[0].metadata, (LogMetadata{{"projectId", c.projectId},
                                                  {"interceptId", c.interceptId},
                                                  {"error", "Invalid url."}}));
    }
    // Across all the cases, nothing reached the emulator.
    EXPECT_TRUE(emu.requests().empty());

    // Among others, such an intercept alone is left out.
    const auto definitions =
        runTask(interceptClient()->getInterceptDefinitions(configuration({"a", "../c", "c"})));
    auto ids = idsOf(definitions);
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "c"}));
    // Only a and c were requested; the bad id fails alone.
    EXPECT_EQ(emu.requests().size(), 2u);
}

TEST_F(DefinitionClientsTest, WithoutABaseAddressEveryRequestIsRefused) {
    SdkConfigApiClient configClient("key", base(core("3.1.4", std::nullopt)));
    const auto fetched = runTask(configClient.getSdkConfig());
    ASSERT_FALSE(fetched.has_value());
    EXPECT_EQ(fetched.error(), ApiError::invalidURL());
    EXPECT_TRUE(
        runTask(interceptClient(core("3.1.4", std::nullopt))->getInterceptDefinitions(configuration({"a"})))
            .empty());
    // One "Invalid URL." line per client, but only the definition client writes a failure line,
    // for its single entry.
    EXPECT_EQ(networkLog->count("Invalid URL."), 2u);
    EXPECT_EQ(failures(), (std::vector<std::pair<std::string, std::string>>{{"a", "Invalid url."}}));
    EXPECT_TRUE(emu.requests().empty());
}

TEST_F(DefinitionClientsTest, CancellingTheCallerCancelsEveryFetch) {
    // A pattern path, so both fetches are held and neither can complete before the cancel.
    auto gate = emu.hold("GET", "/mobile-sdk/v1/project/{projectId}/intercepts/{interceptId}");
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(),
                                     interceptClient()->getInterceptDefinitions(configuration({"a", "b"})));
    auto& mainLoop = concurrency::MainLoop::shared();
    ASSERT_TRUE(mainLoop.runUntil([&] { return gate->heldCount() == 2; }, 10s));
    handle.cancel();
    ASSERT_TRUE(mainLoop.runUntil([&] { return handle.isFinished(); }, 10s));
    // Cancelling still finishes the task normally, with an empty list instead of an error.
    EXPECT_TRUE(handle.result().value().empty());
    const auto lines = failures();
    ASSERT_EQ(lines.size(), 2u);
    // Each cancelled fetch is logged with the network error code the cancellation produces.
    for (const auto& [id, error] : lines) EXPECT_EQ(error, "Network error (code -999).") << id;
    // Waits until the emulator sees both connections closed, which shows the cancel reached the
    // wire, before releasing the gate.
    EXPECT_TRUE(gate->waitForClientClose(10s, 2));
    gate->release();
}

// Each kind of reply has a limit sized for real documents: one beyond it, or one that never ends, fails as
// a too-large reply does, with its lines; one right at the limit decodes.
TEST_F(DefinitionClientsTest, RepliesBeyondTheirKindsLimitFailAsTooLarge) {
    // Trailing blanks pad a valid document to an exact byte size without changing what it decodes
    // to.
    const auto padded = [](std::string document, std::size_t size) {
        document.resize(size, ' ');  // blanks after the document are still one document
        return document;
    };
    const auto tooLarge = ApiError::networkError(foundation::URLErrorCode::dataLengthExceedsMaximum);
    // At definitionLimit bytes the reply must decode, and one byte more must fail, which pins the
    // limit exactly.
    const std::size_t definitionLimit = InterceptApiClient::maximumReplyBytes;
    emu.script("GET", definitionPath("atLimit"),
               reply(200, padded(definitionWithNodes("{}", "atLimit"), definitionLimit)));
    emu.script("GET", definitionPath("over"),
               reply(200, padded(definitionWithNodes("{}", "over"), definitionLimit + 1)));
    emu.script("GET", definitionPath("endless"), emulator::Reply{.endlessBody = true});

    const auto atLimit = runTask(interceptClient()->getInterceptDefinition("P1", "atLimit", 1));
    ASSERT_TRUE(atLimit.has_value()) << atLimit.error().errorMessage();
    EXPECT_EQ(atLimit->interceptId, "atLimit");
    // The oversized reply and the endless one fail the same way, with one transport line and one
    // failure line naming the id.
    for (const char* id : {"over", "endless"}) {
        SCOPED_TRACE(id);
        log->clear();
        networkLog->clear();
        const auto fetched = runTask(interceptClient()->getInterceptDefinition("P1", id, 1));
        ASSERT_FALSE(fetched.has_value());
        EXPECT_EQ(fetched.error(), tooLarge);
        EXPECT_EQ(networkLog->linesWith("Network request failed.").size(), 1u);
        ASSERT_EQ(failures().size(), 1u);
        EXPECT_EQ(failures()[0].first, id);
    }

    const std::string configurationDocument =
        R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[]})";
    // The configuration client has its own limit, checked the same way: at the limit the reply
    // decodes, one byte over it fails.
    for (const std::size_t size :
         {SdkConfigApiClient::maximumReplyBytes, SdkConfigApiClient::maximumReplyBytes + 1}) {
        SCOPED_TRACE(size);
        networkLog->clear();
        emu.script("GET", kConfigPath, reply(200, padded(configurationDocument, size)));
        SdkConfigApiClient client("key", base(settings));
        const auto fetched = runTask(client.getSdkConfig());
        if (size == SdkConfigApiClient::maximumReplyBytes) {
            ASSERT_TRUE(fetched.has_value()) << fetched.error().errorMessage();
            EXPECT_EQ(fetched->projectId, "P1");
        } else {
            ASSERT_FALSE(fetched.has_value());
            EXPECT_EQ(fetched.error(), tooLarge);
            EXPECT_EQ(networkLog->linesWith("Network request failed.").size(), 1u);
        }
    }
}

// The start-up fetches a bounded number of definitions at a time, the next as one ends, and gets them all.
// Of those in flight, the transport puts at most eight on the wire to the one host.
TEST_F(DefinitionClientsTest, DefinitionFetchesRunABoundedNumberAtATime) {
    // Forty more than may be in flight, so some fetches can only start after others end.
    constexpr std::size_t kIntercepts = InterceptApiClient::maximumFetchesInFlight + 40;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < kIntercepts; ++i) {
        ids.push_back("d" + std::to_string(i));
        emu.setFixture("intercepts/" + ids.back() + ".json", definitionWithNodes("{}", ids.back()));
    }
    auto gate = emu.hold("GET", "/mobile-sdk/v1/project/P1/intercepts/{id}");
    // A session of its own, so transferCount counts only this test's transfers.
    auto session = std::make_shared<foundation::URLSessionImpl>();
    auto network =
        std::make_shared<NetworkClient>(session, networkLog, std::make_shared<const JSONCodec>(networkLog));
    auto client = std::make_shared<InterceptApiClient>(
        "B1", "P1", ServiceClientBase{ClientType::TvmSdkIOS, network, settings, log, tvmtest::processDevice});
    // The task holds the client's state, not the client.
    auto fetching = concurrency::spawn(concurrency::GlobalExecutor::executor(),
                                       client->getInterceptDefinitions(configuration(ids)));
    // The requests are built with the main loop's help: pump it while waiting.
    auto& mainLoop = concurrency::MainLoop::shared();
    // Waits until the bound is reached, then gives the loop 300 ms, so that the exact equality
    // below catches any fetch started beyond the bound.
    ASSERT_TRUE(mainLoop.runUntil(
        [&] { return session->transferCount() >= InterceptApiClient::maximumFetchesInFlight; }, 30s));
    // Give any fetch beyond the bound the time to show up.
    mainLoop.runUntil([] { return false; }, 300ms);
    EXPECT_EQ(session->transferCount(), InterceptApiClient::maximumFetchesInFlight);
    // Eight held and eight received: the transport allows at most eight requests on the wire to
    // this one host, fewer than the fetches in flight.
    EXPECT_EQ(gate->heldCount(), 8u);
    EXPECT_EQ(emu.requests().size(), 8u);
    gate->release();
    // After the release, each ended fetch lets a queued one start, so all of them finish.
    ASSERT_TRUE(mainLoop.runUntil([&] { return fetching.isFinished(); }, 60s));
    const auto result = fetching.result();
    ASSERT_TRUE(result.has_value());
    // Every intercept's definition and request arrived: the bound delays fetches but drops none.
    EXPECT_EQ(result->size(), kIntercepts);
    EXPECT_EQ(emu.requests().size(), kIntercepts);
}
