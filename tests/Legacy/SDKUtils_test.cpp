/*
 * Checks SDKUtils, which on every configure run reads the framework and main bundles and the
 * properties store, keeps the ids, version, app name and survey addresses, and passes them on to a
 * VistrelService; and checks the start-up order makeVoCFeature drives through any
 * SDKUtilsProtocol. UtilsRig builds an SDKUtils whose sources are lambdas over the rig's own
 * fields, so a test can swap rig.framework or rig.main between runs and the next configure reads
 * the new bundle. CarryingSession sends real requests to a local emulator while recording the
 * addresses asked for, and RecordingUtils logs the order of calls a start-up run makes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Legacy/LegacyTovenmark.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Core/Composition/CompositionRoot.hpp"
#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"
#include "PrivateSide/Legacy/Services/SDKUtils.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "platform/foundation/RandomSource.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLSession.hpp"
#include "support/FakeClock.hpp"
#include "support/FrameworkRig.hpp"
#include "support/LegacyInterfaceTestSupport.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"
#include "tools/emulator/Emulator.hpp"
#include "tools/emulator/SurveySessionReplies.hpp"

using namespace tvm;
using foundation::PropertyListDictionary;
using foundation::PropertyListValue;

namespace {

// Members are initialized in declaration order before this body runs, so log, service and
// properties already exist when utils is made; the lambdas capture this, so a rig must stay where
// it was built.
struct UtilsRig {
    UtilsRig() {
        utils = std::make_shared<SDKUtils>(service, SDKUtils::Sources{
                                                        .frameworkBundle = [this] { return framework; },
                                                        .mainBundle = [this] { return main; },
                                                        .properties = [this] { return properties; },
                                                        .logger = log,
                                                    });
    }

    // Takes the dictionary by value and stamps the framework identifier on it, so the result is
    // the bundle a registered lookup by that identifier returns.
    static std::shared_ptr<const foundation::Bundle> frameworkWith(PropertyListDictionary info) {
        info.set("CFBundleIdentifier", std::string(foundation::Bundle::frameworkIdentifier));
        return foundation::Bundle::make(std::move(info));
    }

    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    // The service reads the main bundle through the same rig field as the utilities, so swapping
    // rig.main affects both on the next run.
    std::shared_ptr<VistrelService> service = std::make_shared<VistrelService>(VistrelService::Dependencies{
        .urlSession = std::make_shared<tvmtest::RecordingURLSession>(),
        .logger = log,
        .mainBundle = [this] { return main; },
        .device = [] { return VistrelService::DeviceDescription{.systemVersion = "12", .model = "Linux"}; },
        .clock = tvm::SystemClock::shared(),
        .random = foundation::RandomSource::system(),
    });
    std::shared_ptr<foundation::UserDefaults> defaults =
        std::make_shared<foundation::UserDefaults>(std::filesystem::path{});
    // The store reads defaults through a lambda; its keys carry a Tovenmark_ prefix, as the direct
    // removal in the wrapper test shows.
    std::shared_ptr<TovenmarkProperties> properties =
        std::make_shared<TovenmarkProperties>([this] { return defaults; }, tvm::SystemClock::shared());
    std::shared_ptr<const foundation::Bundle> framework = frameworkWith({
        {"CFBundleShortVersionString", "3.1.0"},
        {"SURVEY_BASE_URL", "https://survey.example.test"},
        {"ZELT_ENDPOINT_PATH", "https://zelt.example.test"},
    });
    std::shared_ptr<const foundation::Bundle> main = foundation::Bundle::make({{"CFBundleName", "Host App"}});
    std::shared_ptr<SDKUtils> utils;
};

}  // namespace

TEST(SDKUtils, ConfigureTakesTheIdsVersionsAndNamesAndHandsThemToTheService) {
    UtilsRig rig;
    // No configure has run yet, so headless sessions start off.
    EXPECT_FALSE(rig.utils->headlessApi());
    rig.utils->configure("Brand1", "PRJ_1", std::nullopt);
    EXPECT_EQ(rig.utils->brandId(), "Brand1");
    EXPECT_EQ(rig.utils->zoneId(), "PRJ_1");
    EXPECT_EQ(rig.utils->interceptId(), std::nullopt);
    // The version comes from the framework bundle's CFBundleShortVersionString, the app name from
    // the main bundle's CFBundleName.
    EXPECT_EQ(rig.utils->clientVersion(), "3.1.0");
    EXPECT_EQ(rig.utils->appName(), "Host App");
    EXPECT_EQ(rig.utils->surveyBaseUrl(), "https://survey.example.test");
    EXPECT_EQ(rig.utils->headlessUrl(), "https://zelt.example.test");
    EXPECT_EQ(rig.service->brandId(), "Brand1");
    EXPECT_EQ(rig.service->zoneId(), "PRJ_1");
    EXPECT_EQ(rig.service->appName(), "Host App");
    EXPECT_EQ(rig.service->sdkVersion(), "3.1.0");
    // With no wrapper flag in the store, the client type is the plain one.
    EXPECT_EQ(rig.service->clientType(), "MobileIOS");
    EXPECT_TRUE(rig.log->errors().empty());

    // A later run without a version or a name keeps the earlier ones; a number is taken as its text.
    rig.framework = UtilsRig::frameworkWith({{"SURVEY_BASE_URL", "s"}, {"ZELT_ENDPOINT_PATH", "z"}});
    rig.main = foundation::Bundle::make({});
    rig.utils->configure("Brand2", "PRJ_2", "SI_9");
    EXPECT_EQ(rig.utils->interceptId(), "SI_9");
    EXPECT_EQ(rig.utils->clientVersion(), "3.1.0");
    EXPECT_EQ(rig.service->appName(), "Host App");
    EXPECT_EQ(rig.service->brandId(), "Brand2");
    // A version stored as the number 4 reaches the service as the text "4".
    rig.framework = UtilsRig::frameworkWith(
        {{"CFBundleShortVersionString", 4}, {"SURVEY_BASE_URL", "s"}, {"ZELT_ENDPOINT_PATH", "z"}});
    rig.utils->configure("Brand2", "PRJ_2", std::nullopt);
    EXPECT_EQ(rig.service->sdkVersion(), "4");
}

// Flags match only the exact lowercase text "true": "TRUE", "True" and "true " with a trailing
// space all leave the plain type; when both are "true" React Native wins, and a "false" React
// Native flag lets Flutter through.
TEST(SDKUtils, TheWrapperFlagsChooseTheClientTypeReactNativeFirst) {
    const struct {
        std::optional<std::string> reactNative, flutter;
        const char* clientType;
    } cases[] = {
        {std::nullopt, std::nullopt, "MobileIOS"},  {"true", std::nullopt, "MobileIOSReactNative"},
        {std::nullopt, "true", "MobileIOSFlutter"}, {"true", "true", "MobileIOSReactNative"},
        {"TRUE", std::nullopt, "MobileIOS"},        {"True", "TRUE", "MobileIOS"},
        {"false", "true", "MobileIOSFlutter"},      {"true ", std::nullopt, "MobileIOS"},
    };
    for (const auto& c : cases) {
        // A new rig per case, because once a wrapper type is chosen it stays for that utilities
        // object.
        UtilsRig rig;
        // The host announces a wrapper under the flag key, which the store prefixes once more.
        if (c.reactNative) rig.properties->setString(*c.reactNative, "Tovenmark_IS_REACT_NATIVE");
        if (c.flutter) rig.properties->setString(*c.flutter, "Tovenmark_IS_FLUTTER");
        rig.utils->configure("B", "P", std::nullopt);
        EXPECT_EQ(rig.service->clientType(), c.clientType)
            << c.reactNative.value_or("-") << " " << c.flutter.value_or("-");
    }

    // Once a wrapper has announced itself, the type stays for the process.
    UtilsRig rig;
    rig.properties->setString("true", "Tovenmark_IS_FLUTTER");
    rig.utils->configure("B", "P", std::nullopt);
    // Removing the prefixed key directly from defaults takes the flag out of the store, yet the
    // next run still reports Flutter.
    rig.defaults->removeObject("Tovenmark_Tovenmark_IS_FLUTTER");
    rig.utils->configure("B", "P", std::nullopt);
    EXPECT_EQ(rig.service->clientType(), "MobileIOSFlutter");
}

// Both addresses are replaced only when both keys are present and hold text, even empty text; in
// any other case the earlier pair stays and one error line is logged.
TEST(SDKUtils, TheSurveyAddressesAreTakenBothOrNeither) {
    const struct {
        const char* label;
        std::optional<PropertyListValue> survey, zelt;
        bool taken;
    } cases[] = {
        {"both", PropertyListValue("https://s.new"), PropertyListValue("https://z.new"), true},
        {"both empty texts", PropertyListValue(""), PropertyListValue(""), true},
        {"survey only", PropertyListValue("https://s.new"), std::nullopt, false},
        {"engine only", std::nullopt, PropertyListValue("https://z.new"), false},
        {"survey not text", PropertyListValue(1), PropertyListValue("https://z.new"), false},
        {"engine not text", PropertyListValue("https://s.new"), PropertyListValue(true), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        UtilsRig rig;
        // A first run sets the rig's addresses, so a refused second run leaves them visible for
        // the checks below.
        rig.utils->configure("B", "P", std::nullopt);  // the first run's addresses
        PropertyListDictionary info;
        if (c.survey) info.set("SURVEY_BASE_URL", *c.survey);
        if (c.zelt) info.set("ZELT_ENDPOINT_PATH", *c.zelt);
        rig.framework = UtilsRig::frameworkWith(std::move(info));
        rig.utils->configure("B", "P", std::nullopt);
        // The optionals are dereferenced only when taken is true, and every taken case sets both
        // of them.
        const std::string survey = c.taken ? *c.survey->string() : "https://survey.example.test";
        const std::string zelt = c.taken ? *c.zelt->string() : "https://zelt.example.test";
        EXPECT_EQ(rig.utils->surveyBaseUrl(), survey);
        EXPECT_EQ(rig.utils->headlessUrl(), zelt);
        // A refused case expects exactly one recorded line under the voc tag with this message; a
        // taken case expects none.
        const std::vector<tvmtest::RecordedLine> expectedLines =
            c.taken ? std::vector<tvmtest::RecordedLine>{}
                    : std::vector<tvmtest::RecordedLine>{
                          {true, LogTag::voc, "Unable to set survey base url", {}, true}};
        EXPECT_EQ(rig.log->linesWith("Unable to set survey base url"), expectedLines);
    }
    // With no framework bundle at all, the addresses stay empty strings and the error is logged
    // once.
    UtilsRig noBundle;
    noBundle.framework = nullptr;
    noBundle.utils->configure("B", "P", std::nullopt);
    EXPECT_EQ(noBundle.utils->surveyBaseUrl(), "");
    EXPECT_EQ(noBundle.log->count("Unable to set survey base url"), 1u);
}

// The shared utilities read whatever bundle is registered under the framework identifier at the
// time of each run.
TEST(SDKUtils, TheSharedUtilitiesReadARegisteredFrameworkBundleOnEachRun) {
    // How a test points the dialog's survey addresses at the emulator.
    const auto original = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
    foundation::Bundle::registerBundle(UtilsRig::frameworkWith(
        {{"SURVEY_BASE_URL", "http://127.0.0.1:1"}, {"ZELT_ENDPOINT_PATH", "http://127.0.0.1:1/zelt"}}));
    SDKUtils::shared()->configure("B", "P", std::nullopt);
    foundation::Bundle::unregisterBundle(foundation::Bundle::frameworkIdentifier);
    // The values read while the test bundle was registered survive its removal, since they were
    // taken during that run.
    EXPECT_EQ(SDKUtils::shared()->surveyBaseUrl(), "http://127.0.0.1:1");
    EXPECT_EQ(SDKUtils::shared()->headlessUrl(), "http://127.0.0.1:1/zelt");
    EXPECT_EQ(SDKUtils::shared()->vistrelService(), VistrelService::shared());
    EXPECT_EQ(foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier)->infoDictionary(),
              original->infoDictionary());
}

namespace {

/// Carries every load to the emulator at `port` (plain http on loopback, the path and query kept), as a
/// resolver naming the emulator for any host would; keeps the addresses it was asked for.
class CarryingSession final : public foundation::URLSession {
public:
    explicit CarryingSession(int port) : port_(port) {}

    // Records the asked address before rewriting; scheme, host and port are replaced while path
    // and query stay, and an address that fails to parse is forwarded unchanged.
    concurrency::Task<foundation::URLSessionResult> data(foundation::URLRequest request) override {
        // A request without a URL is recorded as an empty string, so every call still adds exactly
        // one entry.
        const std::string asked = request.url() ? request.url()->absoluteString() : std::string();
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(asked);
        }
        if (auto components = foundation::URLComponents::parse(asked)) {
            components->setScheme("http");
            components->setHost("127.0.0.1");
            components->setPort(port_);
            request.setURL(components->url());
        }
        // The rewritten request goes through the process-wide session, and its result is passed
        // back as it is.
        auto result = co_await foundation::URLSession::shared()->data(std::move(request));
        co_return result;
    }

    // Returns a copy under the lock, so a test can read while requests may still be running on
    // other threads.
    std::vector<std::string> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    const int port_;
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
};

}  // namespace

// The survey engine address the build ships is a whole address: the utilities take it from the generated
// framework Info.plist, and the dialog's session start (and then its update) go to that engine's scheme,
// host and port, carried from there to the emulator.
TEST(SDKUtils, TheShippedSurveyEngineAddressTakesTheSessionStartToTheEngine) {
    UtilsRig rig;
    // The real framework bundle from the platform library directory, whose Info dictionary holds
    // the shipped engine address.
    rig.framework = foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
    ASSERT_EQ(rig.framework->bundlePath(),
              foundation::Bundle::platformLibraryDirectory() / "TovenmarkExperience.framework");
    rig.utils->configure("B", "P", std::nullopt);
    const std::string shipped = rig.utils->headlessUrl();
    const auto engine = foundation::URL::make(shipped);
    ASSERT_TRUE(engine) << shipped;
    EXPECT_TRUE(engine->scheme().has_value()) << shipped;
    EXPECT_FALSE(engine->host().value_or("").empty()) << shipped;
    // The shipped address must already pass the URL session's own validation before any emulator
    // is involved.
    const auto speakable = foundation::URLSession::validate(foundation::URLRequest(*engine));
    ASSERT_TRUE(speakable) << shipped << ": " << speakable.error().text();

    emulator::Emulator emu;
    ASSERT_TRUE(emu.start());
    const std::string sessionPath = "/unauthenticated-headless-api/v1/forms/SV_1/sessions/";
    // The scripted start reply's update address is built on the shipped engine address, so the
    // update also passes through the carrier rather than going to the emulator directly.
    emulator::scriptHeadlessStart(emu, emulator::SessionReplyKind::valid,
                                  {.sessionId = "FS_1", .updateUrl = shipped + sessionPath + "FS_1"});
    emulator::scriptHeadlessUpdate(emu, emulator::SessionReplyKind::valid);
    auto carrier = std::make_shared<CarryingSession>(emu.port());
    auto manager = ResponseManager::make({
        .surveyId = "SV_1",
        .interceptId = "SI_1",
        .surveyBaseUrl = rig.utils->surveyBaseUrl(),
        .zeltPath = shipped,
        .urlSession = std::make_shared<PlatformURLSession>(std::make_shared<NetworkClient>(carrier, nullptr)),
        .tovenmarkProperties = rig.properties,
        .logger = rig.log,
        .clock =
            std::make_shared<tvmtest::FakeClock>(foundation::Date::fromTimeIntervalSince1970(1'700'000'000)),
    });
    // Posting runs asynchronously; the wait below ends when the manager logs that the response was
    // sent.
    manager->setSurveyResponse("QID1", "4");
    manager->postResponses();
    ASSERT_TRUE(tvmtest::waitUntil([&] { return rig.log->count("Survey response sent") == 1; }))
        << testing::PrintToString(rig.log->messages());

    const auto starts = emulator::requestsMatching(emu, "POST", emulator::kHeadlessStartPattern);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].path(), sessionPath);
    EXPECT_EQ(emulator::requestsMatching(emu, "POST", emulator::kHeadlessUpdatePattern).size(), 1u);
    const auto asked = carrier->asked();
    // Two addresses: the session start and then the update it pointed to.
    ASSERT_EQ(asked.size(), 2u);
    // Every asked address must carry the engine's scheme, host and port, showing that only the
    // carrier moved the traffic to the emulator.
    for (const auto& address : asked) {
        SCOPED_TRACE(address);
        const auto url = foundation::URL::make(address);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->scheme(), engine->scheme());
        EXPECT_EQ(url->host(), engine->host());
        EXPECT_EQ(url->port(), engine->port());
    }
    // The first request is the start, made on the shipped address with the session path appended.
    EXPECT_TRUE(asked[0].starts_with(shipped + sessionPath)) << asked[0];
}

namespace {

/// Records the calls a start-up run makes.
class RecordingUtils final : public SDKUtilsProtocol {
public:
    // Records the arguments along with whether headless was on at that moment, so the order of
    // switching and configuring shows in calls.
    void configure(const std::string& brandId, const std::string& zoneId,
                   const std::optional<std::string>& interceptId) override {
        calls.push_back("configure " + brandId + " " + zoneId + " " + interceptId.value_or("(none)") +
                        (headless ? " headless" : ""));
    }
    bool headlessApi() const override { return headless; }
    void setHeadlessApi(bool value) override {
        headless = value;
        calls.push_back(value ? "headless on" : "headless off");
    }
    // Empty addresses; the start-up run under test only switches and configures.
    std::string surveyBaseUrl() const override { return ""; }
    std::string headlessUrl() const override { return ""; }

    bool headless = false;
    std::vector<std::string> calls;
};

}  // namespace

// Two features are made in a row to show that each run switches headless on again before
// configuring its own project.
TEST(SDKUtils, EachRunsFeatureSwitchesToHeadlessSessionsThenConfiguresTheProject) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    const Environment environment = tvmtest::makeTestEnvironment("http://127.0.0.1:1", log);
    FeatureServices services;
    auto utils = std::make_shared<RecordingUtils>();
    services.sdkUtils = utils;
    makeVoCFeature(environment, "BR_1", "PRJ_1", {}, services);
    makeVoCFeature(environment, "BR_2", "PRJ_2", {}, services);
    EXPECT_EQ(utils->calls,
              (std::vector<std::string>{"headless on", "configure BR_1 PRJ_1 (none) headless", "headless on",
                                        "configure BR_2 PRJ_2 (none) headless"}));

    // The framework's own feature services use the environment's utilities.
    EXPECT_EQ(makeFeatureServices(environment, nullptr, nullptr).sdkUtils, environment.legacyUtilities());
}
