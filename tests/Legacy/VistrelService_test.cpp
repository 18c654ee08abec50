/*
 * Tests the legacy metrics and error-report service. It covers how the service forms its endpoint
 * from zone, brand and the framework bundle's endpoint setting, what each metric and error-report
 * request carries, and when outcomes are logged. It also covers how error reports are sampled
 * against scripted random draws and how oversized replies fail. ServiceRig builds the service over
 * a recording URL session, a recording log, a scripted random source, a fixed clock and made-up
 * bundles, then configures a default brand and zone. Requests are only recorded until a test
 * completes them by index, and the service logs a request's outcome only at that point. The last
 * test replaces the recording session with the real transport against a local TLS emulator.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/RemoteLog/RemoteLogClient.hpp"
#include "PrivateSide/Legacy/Services/VistrelService.hpp"
#include "platform/foundation/RandomSource.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "support/FakeClock.hpp"
#include "support/LegacyInterfaceTestSupport.hpp"
#include "support/RecordingLog.hpp"
#include "support/TemporaryFile.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;

namespace {

constexpr double kNow = 1'700'000'000.75;

struct ServiceRig {
    // By default the endpoint setting is present, sampling is 0, there is one draw of 50, and the
    // recording session is the transport.
    explicit ServiceRig(
        std::optional<PropertyListValue> endpointSetting = PropertyListValue("vi.example.test"),
        double sampling = 0, std::vector<double> draws = {50},
        std::shared_ptr<URLSessionProtocol> transport = nullptr)
        : random(std::make_shared<foundation::ScriptedRandomSource>(std::vector<std::int64_t>{},
                                                                    std::move(draws))) {
        PropertyListDictionary info{
            {"CFBundleIdentifier", std::string(foundation::Bundle::frameworkIdentifier)}};
        // A nullopt setting leaves the key out of the bundle altogether, which is a different case
        // from an empty string.
        if (endpointSetting) info.set("VI_ENDPOINT_PATH", *endpointSetting);
        framework = foundation::Bundle::make(std::move(info));
        main = foundation::Bundle::make({{"CFBundleName", "Host App"}});
        // session and log are declared before random, so they are already initialized when the
        // body uses them; the bundle getters capture this, so they read whatever framework and
        // main hold at each call.
        service = std::make_shared<VistrelService>(VistrelService::Dependencies{
            .urlSession = transport ? std::move(transport) : session,
            .logger = log,
            .frameworkBundle = [this] { return framework; },
            .mainBundle = [this] { return main; },
            .device =
                [] { return VistrelService::DeviceDescription{.systemVersion = "12", .model = "Linux"}; },
            .clock = std::make_shared<tvmtest::FakeClock>(foundation::Date::fromTimeIntervalSince1970(kNow)),
            .random = random,
            .errorLogSampling = sampling,
        });
        // Brand "Brand1" and zone "ZN_AbC" give the host prefix "znabc-Brand1" seen in the
        // expected URLs.
        service->configure("Brand1", "ZN_AbC", "Host App", "3.1.0");
    }

    // Returns the reader's result for the one request sent, or "sent N" so that a wrong count
    // shows up in the failed comparison.
    std::string only(const std::function<std::string(const foundation::URLRequest&)>& read) const {
        const auto sent = session->requests();
        return sent.size() == 1 ? read(sent.front()) : "sent " + std::to_string(sent.size());
    }

    std::shared_ptr<tvmtest::RecordingURLSession> session = std::make_shared<tvmtest::RecordingURLSession>();
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<foundation::ScriptedRandomSource> random;
    std::shared_ptr<const foundation::Bundle> framework;
    std::shared_ptr<const foundation::Bundle> main;
    std::shared_ptr<VistrelService> service;
};

// Yields an empty string for a request without a URL, so the comparison fails instead of
// dereferencing nothing.
std::string addressOf(const foundation::URLRequest& request) {
    return request.url() ? request.url()->absoluteString() : "";
}

// The four base items, in this order, close every query the service builds.
const std::string kBaseItems =
    "T_CLIENTTYPE=MobileIOS&T_CLIENTVERSION=3.1.0&T_DEVICEOS=12&T_DEVICETYPE=Linux";

}  // namespace

TEST(VistrelService, TheEndpointIsFormedFromTheZoneTheBrandAndTheSetting) {
    ServiceRig rig;
    // The zone loses its underscore and is lower-cased, then the brand and the setting follow:
    // ZN_AbC and Brand1 give znabc-Brand1.vi.example.test.
    EXPECT_EQ(rig.service->endpointURL(), "https://znabc-Brand1.vi.example.test/VistrelEngine/");
    // The error reports go where the remote error log posts.
    EXPECT_EQ(std::string(VistrelService::enginePath) + std::string(VistrelService::errorReportPage),
              RemoteLogClient::logPath);
    // A port in the setting is kept after the host.
    ServiceRig withPort(PropertyListValue("localhost:8443"));
    EXPECT_EQ(withPort.service->endpointURL(), "https://znabc-Brand1.localhost:8443/VistrelEngine/");
}

TEST(VistrelService, AnEndpointThatCannotBeFormedSafelyIsRefusedWithItsLine) {
    const struct {
        const char* label;
        std::string zone, brand;
        std::optional<PropertyListValue> setting;
        const char* line;
    } cases[] = {
        {"no zone", "", "Brand1", PropertyListValue("vi.example.test"),
         "Service not initialized with zone ID"},
        {"no brand", "ZN_1", "", PropertyListValue("vi.example.test"),
         "Service not initialized with brand ID"},
        {"setting missing", "ZN_1", "Brand1", std::nullopt, "Could not retrieve URL"},
        {"setting empty", "ZN_1", "Brand1", PropertyListValue(""), "Could not retrieve URL"},
        {"setting not text", "ZN_1", "Brand1", PropertyListValue(7), "Could not retrieve URL"},
        {"zone with a path", "evil.example/x?", "Brand1", PropertyListValue("vi.example.test"),
         "Could not retrieve URL"},
        {"zone with user info", "a@evil.example", "Brand1", PropertyListValue("vi.example.test"),
         "Could not retrieve URL"},
        {"brand with a fragment", "ZN_1", "b#", PropertyListValue("vi.example.test"),
         "Could not retrieve URL"},
        {"brand with a port", "ZN_1", "evil.example:80", PropertyListValue("vi.example.test"),
         "Could not retrieve URL"},
        {"brand with an empty label", "ZN_1", "a..b", PropertyListValue("vi.example.test"),
         "Could not retrieve URL"},
        {"zone of underscores only", "___", "Brand1", PropertyListValue("vi.example.test"),
         "Could not retrieve URL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Sampling is 100, so an error report would be sent if the endpoint could be formed; zero
        // created tasks therefore proves the refusal.
        ServiceRig rig(c.setting, 100);
        // This configure replaces the rig's own brand and zone with the case's.
        rig.service->configure(c.brand, c.zone, "Host App", "3.1.0");
        EXPECT_EQ(rig.service->endpointURL(), std::nullopt);
        ASSERT_EQ(rig.log->count(c.line), 1u);
        EXPECT_TRUE(rig.log->linesWith(c.line).front().error);
        EXPECT_EQ(rig.log->linesWith(c.line).front().tag, LogTag::voc);

        // Neither a metric nor an error report is sent anywhere.
        rig.service->recordMetric("T_Impress", "SI_1", "CR_1", "AS_1");
        rig.service->reportError("boom", true);
        EXPECT_EQ(rig.session->created(), 0);
        // Two lines are expected, one for the refused metric and one for the refused report.
        EXPECT_EQ(rig.log->count("Could not load endpoint URL from settings"), 2u);
    }
}

TEST(VistrelService, AZoneMetricCarriesTheZoneItemsInOrderWithTheBaseItemsLast) {
    ServiceRig rig;
    // The id here equals the zone, and it produces the zone form: T_ZID in the query and a
    // ZoneID/BrandID body.
    rig.service->recordMetric("T_Impress", "ZN_AbC", "CR_1", "AS_1");
    const auto sent = rig.session->requests();
    ASSERT_EQ(sent.size(), 1u);
    const auto& request = sent.front();
    EXPECT_EQ(addressOf(request),
              "https://znabc-Brand1.vi.example.test/VistrelEngine/"
              "?T_Impress=1&T_ZID=ZN_AbC&T_BID=Brand1&T_LOC=Host%20App&r=1700000000&" +
                  kBaseItems);
    EXPECT_EQ(request.httpMethod(), "POST");
    EXPECT_EQ(tvmtest::bodyText(request), "ZoneID=ZN_AbC&BrandID=Brand1");
    EXPECT_EQ(request.value("Referer"), "Host App");
    // A metric carries no content type, unlike an error report's form post.
    EXPECT_EQ(request.value("Content-Type"), std::nullopt);
    EXPECT_EQ(request.timeoutInterval(), foundation::URLRequest::defaultTimeoutInterval);
    EXPECT_EQ(rig.log->linesWith("Recording metric"),
              (std::vector<tvmtest::RecordedLine>{
                  {false, LogTag::voc, "Recording metric", {{"metricType", "T_Impress"}}, false}}));
}

TEST(VistrelService, AnInterceptMetricCarriesItsIdsAndItemsWithoutAValueForAbsentOnes) {
    const struct {
        const char* id;
        std::optional<std::string> creative, actionSet;
        std::string items;
    } cases[] = {
        {"SI_1", "CR_1", "AS_1", "T_Click=1&T_VIID=SI_1&T_BID=Brand1&T_CID=CR_1&T_ASID=AS_1"},
        {"SI_1", std::nullopt, std::nullopt, "T_Click=1&T_VIID=SI_1&T_BID=Brand1&T_CID&T_ASID"},
        {"zn_lower", "CR_1", std::nullopt, "T_Click=1&T_VIID=zn_lower&T_BID=Brand1&T_CID=CR_1&T_ASID"},
        {"Z", std::nullopt, "AS_1", "T_Click=1&T_VIID=Z&T_BID=Brand1&T_CID&T_ASID=AS_1"},
        {"", std::nullopt, std::nullopt, "T_Click=1&T_VIID=&T_BID=Brand1&T_CID&T_ASID"},
    };
    for (const auto& c : cases) {
        ServiceRig rig;
        rig.service->recordMetric("T_Click", c.id, c.creative, c.actionSet);
        EXPECT_EQ(rig.only(addressOf), "https://znabc-Brand1.vi.example.test/VistrelEngine/?" + c.items +
                                           "&T_LOC=Host%20App&r=1700000000&" + kBaseItems)
            << c.id;
    }
}

TEST(VistrelService, AMetricIsLoggedWhenItsRequestEnds) {
    ServiceRig rig;
    rig.service->recordMetric("T_Click", "SI_1", "CR_1", "AS_1");
    rig.service->recordMetric("T_Impress", "SI_1", "CR_1", "AS_1");
    // Nothing is logged as recorded until a request completes; the first request succeeds and the
    // second times out.
    rig.session->complete(0, std::nullopt);
    rig.session->complete(1, foundation::URLError{foundation::URLErrorCode::timedOut, ""});
    // Only the successful T_Click is logged as recorded, and only the timed-out T_Impress as an
    // error carrying its type and the error's text.
    EXPECT_EQ(rig.log->linesWith("Metric recorded"),
              (std::vector<tvmtest::RecordedLine>{
                  {false, LogTag::voc, "Metric recorded", {{"metricType", "T_Click"}}, false}}));
    EXPECT_EQ(rig.log->linesWith("Error reporting metric"),
              (std::vector<tvmtest::RecordedLine>{
                  {true,
                   LogTag::voc,
                   "Error reporting metric",
                   {{"metricType", "T_Impress"},
                    {"error", foundation::URLError{foundation::URLErrorCode::timedOut, ""}.text()}},
                   true}}));
}

TEST(VistrelService, AMetricWithoutTheApplicationsNameIsNotSent) {
    // The main bundle has no CFBundleName in one case and a non-text one in the other.
    for (const auto& main : {foundation::Bundle::make({}), foundation::Bundle::make({{"CFBundleName", 3}})}) {
        ServiceRig rig;
        // This takes effect because the main-bundle getter reads rig.main at call time.
        rig.main = main;
        rig.service->recordMetric("T_Click", "SI_1", "CR_1", "AS_1");
        EXPECT_EQ(rig.session->created(), 0);
        EXPECT_EQ(rig.log->count("Error while recording metric"), 1u);
    }
}

TEST(VistrelService, AnErrorReportIsAFormPostWhoseMessageArrivesIntact) {
    ServiceRig rig;
    // The message mixes form separators, a literal %41, multi-byte UTF-8 and a newline, each of
    // which must survive the encoding unchanged.
    const std::string message = "a&b=c+d %41 é\xE2\x82\xAC/?#\nend";
    rig.service->reportError(message, true);

    const auto sent = rig.session->requests();
    ASSERT_EQ(sent.size(), 1u);
    const auto& request = sent.front();
    EXPECT_EQ(addressOf(request),
              "https://znabc-Brand1.vi.example.test/VistrelEngine/Ajax.php?action=ClientLog&" + kBaseItems);
    EXPECT_EQ(request.httpMethod(), "POST");
    EXPECT_EQ(request.value("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.value("Referer"), "Host App");

    const std::string body = tvmtest::bodyText(request);
    const auto fields = tvmtest::formFields(body);
    ASSERT_EQ(fields.size(), 2u) << body;  // nothing in the message adds a field
    EXPECT_EQ(fields[0], (std::pair<std::string, std::string>{"LevelName", "error"}));
    EXPECT_EQ(fields[1].first, "Message");
    // None of these characters may appear raw in the encoded message, or it would split or change
    // the form.
    EXPECT_EQ(fields[1].second.find_first_of("&=+ /?#"), std::string::npos) << body;
    // After decoding, the message has " Brand:Brand1 " appended.
    EXPECT_EQ(tvmtest::percentDecoded(fields[1].second), message + " Brand:Brand1 ");
    for (const unsigned char c : body) EXPECT_LT(c, 0x80) << body;  // the body is ASCII

    // The message is also logged here, as an error offered for forwarding.
    EXPECT_EQ(rig.log->linesWith(message),
              (std::vector<tvmtest::RecordedLine>{{true, LogTag::voc, message, {}, true}}));
    // "Error has been reported" is expected only once the request completes.
    rig.session->complete(0, std::nullopt);
    EXPECT_EQ(rig.log->count("Error has been reported"), 1u);
}

TEST(VistrelService, ErrorReportsAreSampledUnlessTheCallerBypassesSampling) {
    const struct {
        double sampling;
        std::optional<bool> bypass;
        double draw;
        bool sent;
        bool draws;
    } cases[] = {
        {0, std::nullopt, 0, false, false},
        {0, false, 0, false, false},
        {0, true, 99, true, false},
        {100, std::nullopt, 99, true, false},
        {150, false, 99, true, false},
        {30, std::nullopt, 30, true, true},
        {30, std::nullopt, 30.5, false, true},
        {30, true, 99, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.sampling) + " " + std::to_string(c.draw));
        ServiceRig rig(PropertyListValue("vi.example.test"), c.sampling, {c.draw});
        rig.service->reportError("sampled", c.bypass);
        EXPECT_EQ(rig.session->requests().size(), c.sent ? 1u : 0u);
        // realRequests records the draws the service actually took, so this shows whether sampling
        // consulted the source.
        EXPECT_EQ(!rig.random->realRequests().empty(), c.draws);
        EXPECT_EQ(rig.log->count("sampled"), 1u);  // logged locally whatever the sampling
    }
    // Sampling 100 sends the report without a bypass, so it can be failed below.
    ServiceRig failing(PropertyListValue("vi.example.test"), 100);
    failing.service->reportError("boom", std::nullopt);
    failing.session->complete(0,
                              foundation::URLError{foundation::URLErrorCode::cannotConnectToHost, "refused"});
    EXPECT_EQ(failing.log->linesWith("Error reporting error"),
              (std::vector<tvmtest::RecordedLine>{
                  {true,
                   LogTag::voc,
                   "Error reporting error",
                   {{"error",
                     foundation::URLError{foundation::URLErrorCode::cannotConnectToHost, "refused"}.text()}},
                   true}}));
}

TEST(VistrelService, TheClientTypeLeadsTheBaseItemsAndARequestNeedsAURL) {
    ServiceRig rig;
    rig.service->setClientType("MobileIOSFlutter");
    const auto items = rig.service->defaultQueryItems();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (foundation::URLQueryItem{"T_CLIENTTYPE", "MobileIOSFlutter"}));
    // An unparsable address yields no request and one logged error.
    EXPECT_EQ(rig.service->makeRequest("not a url", "POST"), std::nullopt);
    EXPECT_EQ(rig.log->count("Error while generating URL in VistrelService"), 1u);
    // The rig's default sampling of 0 is what the service reports.
    EXPECT_EQ(rig.service->errorLogSampling(), 0);
}

// Metrics and error reports are only acknowledged: over the real transport to the service's own host, a
// reply of the service's limit is taken, and one a byte longer (its length declared or not) or one that
// never ends fails as too large at that limit.
TEST(VistrelService, RepliesBeyondTheServiceLimitFailAsTooLarge) {
    // The certificate names the endpoint's host in lower case; host names are matched without
    // regard to case.
    auto certificate = emulator::generateSelfSignedCertificate({"znabc-brand1.localhost"});
    ASSERT_TRUE(certificate) << certificate.error();
    // The self-signed certificate becomes the CA file, so the real transport accepts the emulator.
    const tvmtest::TemporaryFile caFile(certificate->certificatePem);
    emulator::Emulator emu({.tls = true,
                            .certificatePem = certificate->certificatePem,
                            .privateKeyPem = certificate->privateKeyPem});
    ASSERT_TRUE(emu.start());
    foundation::URLSessionConfiguration configuration;
    configuration.caFile = caFile.path.string();
    auto networkLog = std::make_shared<tvmtest::RecordingLog>();
    auto transport = std::make_shared<PlatformURLSession>(std::make_shared<NetworkClient>(
        std::make_shared<foundation::URLSessionImpl>(configuration), networkLog));
    // Sampling 100 plus the real transport, so both the metric and the report reach the emulator.
    ServiceRig rig(PropertyListValue("localhost:" + std::to_string(emu.port())), 100, {50}, transport);
    ASSERT_EQ(rig.service->endpointURL(),
              "https://znabc-Brand1.localhost:" + std::to_string(emu.port()) + "/VistrelEngine/");

    const std::size_t limit = VistrelService::maximumReplyBytes;
    const std::string tooLarge =
        foundation::URLError{foundation::URLErrorCode::dataLengthExceedsMaximum, ""}.text();
    const struct {
        const char* name;
        emulator::Reply reply;
        bool taken;
    } cases[] = {
        {"at the limit", {.fillerBytes = limit}, true},
        {"a byte longer", {.fillerBytes = limit + 1}, false},
        {"a byte longer, its length unsaid", {.fillerBytes = limit + 1, .undeclaredLength = true}, false},
        {"endless", {.endlessBody = true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both paths get the same scripted reply, so the metric and the report face the same case.
        emu.script("POST", "/VistrelEngine/", c.reply);
        emu.script("POST", "/VistrelEngine/Ajax.php", c.reply);
        rig.log->clear();
        rig.service->recordMetric("T_Impress", "SI_1", "CR_1", "AS_1");
        rig.service->reportError("boom", true);
        // A case is finished when each of the two requests has exactly one outcome line, success
        // or failure.
        const auto done = [&rig] {
            return rig.log->count("Metric recorded") + rig.log->count("Error reporting metric") == 1 &&
                   rig.log->count("Error has been reported") + rig.log->count("Error reporting error") == 1;
        };
        ASSERT_TRUE(tvmtest::waitUntil(done, std::chrono::seconds(30)));
        EXPECT_EQ(rig.log->count("Metric recorded"), c.taken ? 1u : 0u);
        EXPECT_EQ(rig.log->count("Error has been reported"), c.taken ? 1u : 0u);
        for (const char* failure : {"Error reporting metric", "Error reporting error"}) {
            for (const auto& line : rig.log->linesWith(failure)) {
                ASSERT_FALSE(line.metadata.empty());
                // The error text is the last metadata entry of the failure line.
                const std::string& error = line.metadata.back().second;
                EXPECT_TRUE(error.starts_with(tooLarge)) << error;
                EXPECT_NE(error.find("limit of " + std::to_string(limit) + " bytes"), std::string::npos)
                    << error;
            }
        }
    }
    // Each case sends one metric and one report, and each is counted, the endless one included.
    EXPECT_EQ(emu.requests().size(), 2 * std::size(cases));
}
