/*
 * Tests how VoCFeatureImpl prefetches action definitions through a real NetworkClient aimed at a
 * loopback emulator, then maps them and hands them to each display. SetUp starts the emulator,
 * serves default survey and form fixtures, and swaps only the rig's definitionFetch for an
 * ActionDefinitionApiClient whose base URL is the emulator's, so presenters, storage, processor
 * and log stay the rig's recorders. Each test calls prefetch, runs displayBTS, displayNAF or
 * displayLegacyNAF, and checks the emulator's requests, the presenter calls, the stored keys and
 * the log lines. Some tests hold the route behind a gate to watch displays wait on a fetch still
 * in flight, and TearDown releases any gate left held.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Actions/VoCFeatureImpl.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Legacy/LegacyDisplayManager.hpp"
#include "PrivateSide/Legacy/LegacyNAFMapping.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "support/ActionsTestSupport.hpp"
#include "support/DeviceTestSupport.hpp"
#include "support/LegacyFormsTestSupport.hpp"
#include "support/Paths.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace actionstest;
using namespace std::chrono_literals;

namespace {

// Route pattern handed to the emulator's hold and script; the paths checked below fill its
// placeholders, e.g. project P1 and id A give /mobile-sdk/v1/projects/P1/bigtovenmarksurvey/A.
constexpr const char* kRoute = "/mobile-sdk/v1/projects/{projectId}/bigtovenmarksurvey/{id}";

// Survey reply with the fixed ids BTS_A and SV_A around the given URL; the failure cases change
// only the URL's scheme, so the mapping error is the only difference.
std::string survey(const std::string& url) {
    return R"({"bigTovenmarkSurveyDefinition":{"bigTovenmarkSurveyId":"BTS_A","options":{"surveyId":"SV_A",)"
           R"("surveyUrl":")" +
           url + R"("}}})";
}

/// A feature whose fetches go to the loopback emulator.
class VoCFeatureFetchTest : public testing::Test {
protected:
    void SetUp() override {
        uikit::UIDevice::current().setSystemVersion("12.4");
        // A fatal failure here ends SetUp and gtest then skips the test body; the streamed error
        // says why the emulator did not start.
        const auto started = emu.start();
        ASSERT_TRUE(started) << started.error();
        emu.setFixture("actions/bigtovenmarksurvey/A.json", survey("https://survey.example.test/SV_A"));
        // This form body has only an id, which the FormInTheFirstVersionsShape case below expects
        // to fail decoding.
        emu.setFixture("actions/nativeappfeedback2/F.json", R"({"nativeAppFeedbackDefinition":{"id":"F"}})");

        // A copy of the rig's services with only the fetch replaced, so everything but the network
        // still records into the rig.
        auto services = rig.services();
        auto network =
            std::make_shared<NetworkClient>(std::make_shared<foundation::URLSessionImpl>(), rig.log);
        // "P1" is the project id that appears in every request path checked below.
        services.definitionFetch = VoCFeatureImpl::fetchingWith(std::make_shared<ActionDefinitionApiClient>(
            "B1", "P1",
            ServiceClientBase{ClientType::TvmSdkIOS, network,
                              ServiceSettings{.sdkVersion = "1.0", .vocApiBaseUrl = emu.baseUrl()}, rig.log,
                              tvmtest::processDevice}));
        feature = std::make_shared<VoCFeatureImpl>(std::move(services));
    }

    void TearDown() override {
        // Releases requests still held when a test stops early, e.g. on a failed ASSERT before its
        // own release.
        if (gate) gate->release();
    }

    // The fetches read the device on the main actor: keep it running while waiting for them.
    bool waitForHeld(std::size_t count) {
        // Pumps the main loop until the gate holds at least `count` requests, giving up after 10
        // seconds.
        return concurrency::MainLoop::shared().runUntil([&] { return gate->heldCount() >= count; }, 10s);
    }

    // Keeps only the three fetch-outcome messages, in log order, so a test can check both which
    // were logged and how often.
    std::vector<std::string> fetchLines() const {
        std::vector<std::string> out;
        for (const auto& line : rig.log->lines()) {
            if (line.message == "Failed to fetch action definition" ||
                line.message == "Action definition fetch was cancelled" ||
                line.message == "No fetch started for action")
                out.push_back(line.message);
        }
        return out;
    }

    /// The display of an action of `type` for the intercept "I1".
    concurrency::Task<DisplayResult> display(ActionType type, const std::string& actionId) {
        // Any type other than the two named ones, including legacyNativeAppFeedback, goes through
        // displayLegacyNAF.
        switch (type) {
            case ActionType::bigTovenmarkSurvey:
                return feature->displayBTS(actionId, "I1");
            case ActionType::nativeAppFeedback:
                return feature->displayNAF(actionId, "I1");
            default:
                return feature->displayLegacyNAF(actionId, "I1");
        }
    }

    // Declared before rig and feature, so it is destroyed after them and outlives the clients that
    // send to it.
    emulator::Emulator emu;
    FeatureRig rig;
    std::shared_ptr<VoCFeatureImpl> feature;
    // Null unless a test holds a route.
    std::shared_ptr<emulator::Gate> gate;
};

}  // namespace

TEST_F(VoCFeatureFetchTest, RepeatedEntriesAreFetchedOncePerEntryAndDisplaysAwaitTheLastEntrysFetch) {
    // Held before prefetch, so no survey fetch can finish until the release below.
    gate = emu.hold("GET", kRoute);
    // The same action id in three intercepts, first listed as a form: every entry is fetched, in order,
    // and the map keeps the last entry's fetch.
    feature->prefetch({{"A", ActionType::nativeAppFeedback},
                       {"A", ActionType::bigTovenmarkSurvey},
                       {"A", ActionType::bigTovenmarkSurvey}},
                      {});
    std::vector<concurrency::TaskHandle<DisplayResult>> displays;
    for (const char* interceptId : {"I1", "I2", "I3"})
        displays.push_back(start(feature->displayBTS("A", interceptId)));
    // Two held requests: one per survey entry; the form entry uses the nativeappfeedback2 route,
    // which is not held.
    ASSERT_TRUE(waitForHeld(2));  // both survey entries asked
    // The predicate never holds, so this only runs the loop for 50ms, giving any display a chance
    // to finish too early.
    concurrency::MainLoop::shared().runUntil([] { return false; }, 50ms);
    for (const auto& display : displays) EXPECT_FALSE(display.isFinished());

    gate->release();
    // After release every display resolves from the last entry's fetch and succeeds.
    finish(displays);
    for (const auto& display : displays) EXPECT_EQ(display.result(), DisplayResult(DisplaySuccess{}));
    std::vector<std::string> paths;
    for (const auto& request : emu.requests()) paths.push_back(request.path());
    // Sorted so the check does not depend on the order requests reach the emulator; three paths
    // means one request per prefetch entry, duplicates included.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/mobile-sdk/v1/projects/P1/bigtovenmarksurvey/A",
                                               "/mobile-sdk/v1/projects/P1/bigtovenmarksurvey/A",
                                               "/mobile-sdk/v1/projects/P1/nativeappfeedback2/A"}));
    const auto calls = rig.presenters->calls();
    // One presenter call per display, all with the survey's definition id.
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& call : calls) EXPECT_EQ(call.definitionId, "BTS_A");
    // The form entry's fetch is no longer in the map: a form display finds the survey.
    EXPECT_EQ(run(feature->displayNAF("A", "I4")),
              DisplayResult(DisplayInvalid{"Expected NAF definition for A"}));
    // Neither failure, cancellation nor a missing fetch was logged.
    EXPECT_TRUE(fetchLines().empty());
}

TEST_F(VoCFeatureFetchTest, CancelAllEndsTheFetchesAndLaterDisplaysFindNone) {
    // Held before prefetch so the fetch is still in flight when cancelAll runs.
    gate = emu.hold("GET", kRoute);
    // The second argument gives intercept I1 one entry; the last checks show nothing is stored or
    // processed for it after the cancel.
    feature->prefetch({{"A", ActionType::bigTovenmarkSurvey}},
                      {{"I1", {{{"k", EmbeddedDataValueType::string}, {"d"}}}}});
    ASSERT_TRUE(waitForHeld(1));
    // Started on the main loop and run up to its wait for the fetch before anything is cancelled.
    auto waiting =
        concurrency::spawn(concurrency::MainLoop::shared().executor(), feature->displayBTS("A", "I1"));
    // Runs queued main-loop work once, taking the display as far as its wait for the held fetch.
    concurrency::MainLoop::shared().runPending();
    ASSERT_FALSE(waiting.isFinished());

    // Cancelled while the request is still held in the emulator.
    feature->cancelAll();
    finish(std::vector{waiting});
    // The waiting display ends as not found, and exactly one cancellation line is logged.
    EXPECT_EQ(waiting.result(), DisplayResult(DisplayInvalid{"BTS definition not found for A"}));
    EXPECT_EQ(fetchLines(), (std::vector<std::string>{"Action definition fetch was cancelled"}));
    // The cancel reaches the network: the emulator sees the client close the held connection.
    EXPECT_TRUE(gate->waitForClientClose(10s));

    // Nothing is refetched after cancelAll; the display finds no fetch and logs that none was
    // started.
    EXPECT_EQ(run(feature->displayBTS("A", "I1")),
              DisplayResult(DisplayInvalid{"BTS definition not found for A"}));
    EXPECT_EQ(fetchLines(), (std::vector<std::string>{"Action definition fetch was cancelled",
                                                      "No fetch started for action"}));
    // Neither display presented, processed or stored anything.
    EXPECT_TRUE(rig.presenters->calls().empty());
    EXPECT_TRUE(rig.processor->calls().empty());
    EXPECT_TRUE(rig.storage->keys().empty());
}

namespace {

/// An action kind as the fetch tests fetch and display it.
struct FetchedKind {
    ActionType type;
    std::string actionId;
    // The legacy kind shares the NAF wording of this message, as kLegacyKind shows.
    std::string notFound;  // what its display answers without a definition
};
const FetchedKind kSurveyKind{ActionType::bigTovenmarkSurvey, "A", "BTS definition not found for A"};
const FetchedKind kFormKind{ActionType::nativeAppFeedback, "F", "NAF definition not found for F"};
const FetchedKind kLegacyKind{ActionType::legacyNativeAppFeedback, "L", "NAF definition not found for L"};

// Shared by legacyChanged and the LegacyForm success case.
constexpr const char* kLegacyFixture = "actions/nativeappfeedback/L.json";

struct FailedFetch {
    std::string name;
    FetchedKind kind;
    // Run before prefetch, so the fetch sees the changed reply.
    std::function<void(emulator::Emulator&)> serve;  // none: the fixtures serve it
    testing::Matcher<std::string> error;             // the "error" of the fetch's line
};

std::function<void(emulator::Emulator&)> scripted(emulator::Reply reply) {
    // Scripts every GET on the survey route; used only with kSurveyKind cases. The reply is
    // captured by value, so the function outlives its argument.
    return [reply](emulator::Emulator& emu) { emu.script("GET", kRoute, reply); };
}

/// The checkout form's legacy-format reply, changed by `change`.
std::function<void(emulator::Emulator&)> legacyChanged(std::function<void(nlohmann::json&)> change) {
    // Builds the checkout document, lets `change` edit it, and serves the result at the legacy
    // fixture path.
    return [change](emulator::Emulator& emu) {
        nlohmann::json document = legacytest::checkoutDocument();
        change(document);
        emu.setFixture(kLegacyFixture, document.dump());
    };
}

class FailedFetchTest : public VoCFeatureFetchTest, public testing::WithParamInterface<FailedFetch> {};

}  // namespace

TEST_P(FailedFetchTest, FailsEveryDisplayWithItsReason) {
    const auto& c = GetParam();
    // Serve before prefetch so the single fetch sees this reply.
    if (c.serve) c.serve(emu);
    feature->prefetch({{c.kind.actionId, c.kind.type}}, {});

    std::vector<std::size_t> requestsSeen;
    // Two displays of the same action, noting the request count after each.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(run(display(c.kind.type, c.kind.actionId)), DisplayResult(DisplayInvalid{c.kind.notFound}));
        requestsSeen.push_back(emu.requests().size());
    }
    // The second display fails again at once, from the same fetch, and says so again.
    EXPECT_GE(requestsSeen[0], 1u);
    // The second display makes no new request: it reuses the failed fetch.
    EXPECT_EQ(requestsSeen[1], requestsSeen[0]);
    const auto lines = rig.log->linesWith("Failed to fetch action definition");
    // One failure line per display, not one per fetch.
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_TRUE(line.error);
        EXPECT_TRUE(line.sendRemote);
        EXPECT_EQ(line.tag, LogTag::voc);
        // Exactly these two pairs in this order, with the error text checked by the case's
        // matcher.
        EXPECT_THAT(line.metadata, testing::ElementsAre(testing::Pair("actionId", c.kind.actionId),
                                                        testing::Pair("error", c.error)));
    }
    // A failed fetch is not reported as a cancellation.
    EXPECT_EQ(rig.log->count("Action definition fetch was cancelled"), 0u);
    EXPECT_TRUE(rig.presenters->calls().empty());
    EXPECT_TRUE(rig.storage->keys().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, FailedFetchTest,
    testing::Values(
        FailedFetch{"SurveyNotFound", kSurveyKind, scripted({.status = 404}),
                    testing::StartsWith("Request failed with status code 404.")},
        FailedFetch{"SurveyConnectionDropped", kSurveyKind, scripted({.dropConnection = true}),
                    testing::StartsWith("Network error")},
        FailedFetch{"SurveyUndecodable", kSurveyKind,
                    scripted({.body = R"({"bigTovenmarkSurveyDefinition":{}})"}),
                    testing::StartsWith("Decoding error.")},
        FailedFetch{"SurveyOnAPlainHttpAddress", kSurveyKind,
                    scripted({.body = survey("http://survey.example.test/SV_A")}),
                    testing::StartsWith("Cannot cast from String to URL type.")},
        FailedFetch{"FormInTheFirstVersionsShape", kFormKind, nullptr,
                    testing::StartsWith("Decoding error.")},
        FailedFetch{"LegacyUnrecognisedStepId", kLegacyKind, legacyChanged([](nlohmann::json& d) {
                        // The second question's step id is an unknown value; the error names that
                        // value and the enum type.
                        d["nativeAppFeedbackDefinition"]["options"]["questions"][1]["currentStepId"] = "abc";
                    }),
                    testing::Eq("Missing field abc in LegacyNAFStepId type.")},
        FailedFetch{"LegacyUnrecognisedChoiceStyleBeforeAnUnrecognisedFormat", kLegacyKind,
                    legacyChanged([](nlohmann::json& d) {
                        // Two bad values in one document; the expected error names only the choice
                        // style, so the first question's choice is the one reported.
                        auto& questions = d["nativeAppFeedbackDefinition"]["options"]["questions"];
                        questions[0]["questionChoices"][2]["choiceStyle"] = "naf-choice-style-star";
                        questions[1]["questionFormat"] = "naf-question-format-text";
                    }),
                    testing::Eq("Missing field naf-choice-style-star in LegacyNAFChoiceStyle type.")},
        FailedFetch{"LegacyPostResponseAsAText", kLegacyKind, legacyChanged([](nlohmann::json& d) {
                        // A text where the decoder expects another type gives the generic decoding
                        // error.
                        d["nativeAppFeedbackDefinition"]["options"]["questions"][0]["questionChoices"][0]
                         ["postResponse"] = "true";
                    }),
                    testing::Eq("Decoding error.")},
        FailedFetch{"LegacyFirstVersionsEmptyDefinition", kLegacyKind, legacyChanged([](nlohmann::json& d) {
                        // An empty definition object fails decoding as a whole.
                        d["nativeAppFeedbackDefinition"] = nlohmann::json::object();
                    }),
                    testing::Eq("Decoding error.")}),
    [](const testing::TestParamInfo<FailedFetch>& info) { return info.param.name; });

namespace {

std::string formFixture(const char* name) {
    // A missing or unreadable file reads as an empty string, which FetchThenDisplayTest's empty
    // check catches.
    std::ifstream file(tvmtest::fixturesDir() / "forms" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Scales each 0..1 component to 0..255 rounding half up, e.g. 0.5 gives 127.5 + 0.5 = 128; returns
// nullopt when the colour has no components for that style.
std::optional<std::array<int, 4>> bytesOf(const uikit::UIColorRef& color, uikit::UIUserInterfaceStyle style) {
    const auto components = color->rgbaComponents(uikit::UITraitCollection{style});
    if (!components) return std::nullopt;
    std::array<int, 4> out{};
    for (std::size_t index = 0; index < 4; ++index)
        out[index] = static_cast<int>((*components)[index] * 255.0 + 0.5);
    return out;
}

struct FetchedDefinition {
    std::string name;
    ActionType type;
    std::string actionId;
    std::string fixture;                  // where the emulator serves it
    std::function<std::string()> served;  // what it serves there
    std::string path;                     // the one request
    std::string presented;                // the presenter kind it was handed to
    std::string definitionId;
    // The storage keys expected after the display, in order.
    std::vector<std::string> stamps;
    /// The kind's own checks of what its presenter was handed, where it has some.
    std::function<void(const Presentation&, tvmtest::RecordingLog&)> handed = nullptr;
};

/// The checkout form as the native form's presenter was handed it.
void expectCheckoutForm(const Presentation& call, tvmtest::RecordingLog& log) {
    EXPECT_EQ(call.language, "DE");
    EXPECT_TRUE(call.withReporter);
    ASSERT_TRUE(call.form.has_value());
    const NAFDefinition& form = *call.form;
    EXPECT_EQ(form.surveyId, "SV_e2e");
    // The connection must keep integers and reals apart in the weights, e.g. 2.5 as real beside
    // integer 1 and 3.
    EXPECT_TRUE(form.surveyConnection ==
                AnyJSONValue::object(
                    {{"surveyId", AnyJSONValue::string("SV_e2e")},
                     {"brandId", AnyJSONValue::string("b1")},
                     {"weights", AnyJSONValue::array({AnyJSONValue::integer(1), AnyJSONValue::real(2.5),
                                                      AnyJSONValue::integer(3)})}}));
    // The form's own colours, light and dark.
    EXPECT_EQ(bytesOf(form.theme.colors.accent, uikit::UIUserInterfaceStyle::light),
              (std::array<int, 4>{0x0B, 0x6E, 0x4F, 255}));
    // The dark variant differs from the light one, so both styles are read from the form itself.
    EXPECT_EQ(bytesOf(form.theme.colors.accent, uikit::UIUserInterfaceStyle::dark),
              (std::array<int, 4>{0x7F, 0xD8, 0xB0, 255}));

    // The pages, built for the display's language from the definition it was handed.
    const auto pages = form.apiDefinition.mapNAFPages(call.language, log);
    // The pair holds the pages' owning id and the pages in order.
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(pages->first, "NAF_e2e");
    std::vector<std::string> pageIds;
    for (const auto& page : pages->second) pageIds.push_back(page.id);
    EXPECT_EQ(pageIds, (std::vector<std::string>{"PG_rating", "PG_reason", "PG_thanks"}));
    EXPECT_EQ(pages->second[0].elements,
              (std::vector<NAFElement>{{NPSQuestion{
                  "QID1", {"Wie wahrscheinlich ist es, dass Sie uns weiterempfehlen?", "", ""}, 0, 10}}}));
    EXPECT_EQ(pages->second[0].footer, (NAFFooter{{{NAFAdvanceButton{"BTN1", "Weiter"}}}}));
    std::vector<std::string> reasonIds;
    for (const auto& element : pages->second[1].elements) reasonIds.push_back(element.id());
    EXPECT_EQ(reasonIds, (std::vector<std::string>{"QID2", "QID3", "QID4"}));
    // The first reason element must be a TextChoiceQuestion; std::get throws otherwise and fails
    // the test.
    EXPECT_EQ(std::get<TextChoiceQuestion>(pages->second[1].elements[0].value).buttonVariant,
              TextChoiceButtonVariant::filled);
}

/// The legacy-format checkout form as the legacy presenter was handed it.
void expectLegacyCheckoutForm(const Presentation& call, tvmtest::RecordingLog&) {
    ASSERT_TRUE(call.legacy.has_value());
    const LegacyNAFDefinition& definition = *call.legacy;

    // The expected definition comes from decoding the same reply and mapping it with
    // mapLegacyNAFDefinition, so equality shows the feature handed on the mapping's result.
    const auto decoded = legacytest::decode<ApiLegacyNAFDefinitionResponse>(legacytest::checkoutReply());
    ASSERT_TRUE(decoded);
    const auto expected = mapLegacyNAFDefinition(decoded->nativeAppFeedbackDefinition);
    ASSERT_TRUE(expected);
    EXPECT_EQ(definition, *expected);
    ASSERT_EQ(definition.options.questions.size(), 4u);
    EXPECT_EQ(definition.options.questions[0].currentStepId, LegacyNAFStepId::initialQuestion);
    // The third question's second choice is inactive, showing inactive choices are kept.
    EXPECT_EQ(definition.options.questions[2].questionChoices[1].isChoiceActive, false);

    // What the dialog will be given for it.
    const auto options = LegacyDisplayManager().makeEmbeddedFeedbackOptions(definition.options);
    // Checks how the dialog options are built from the handed definition, not just the definition
    // itself.
    EXPECT_EQ(options.questions[0].qid, "embedded-feedback-question-id-initial-question");
    EXPECT_EQ(options.surveyVersionId, "SV_checkout_v3");
}

class FetchThenDisplayTest : public VoCFeatureFetchTest,
                             public testing::WithParamInterface<FetchedDefinition> {};

}  // namespace

TEST_P(FetchThenDisplayTest, TheDefinitionIsFetchedMappedAndHandedToItsDisplay) {
    const auto& c = GetParam();
    const std::string document = c.served();
    // Empty means the fixture file was not read.
    ASSERT_FALSE(document.empty());
    emu.setFixture(c.fixture, document);
    feature->prefetch({{c.actionId, c.type}}, {});

    EXPECT_EQ(run(display(c.type, c.actionId)), DisplayResult(DisplaySuccess{}));
    const auto requests = emu.requests();
    // Exactly one request: the display reuses the prefetch rather than fetching again.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path(), c.path);

    const auto calls = rig.presenters->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, c.presented);
    EXPECT_EQ(calls[0].definitionId, c.definitionId);
    // Only kinds with their own checks run them; the web survey has none.
    if (c.handed) c.handed(calls[0], *rig.log);

    // Each kind stores the intercept impression and the survey taken, in that order.
    EXPECT_EQ(rig.storage->keys(), c.stamps);
    EXPECT_TRUE(rig.log->errors().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EachKind, FetchThenDisplayTest,
    testing::Values(FetchedDefinition{"NativeForm",
                                      ActionType::nativeAppFeedback,
                                      "N",
                                      "actions/nativeappfeedback2/N.json",
                                      [] { return formFixture("checkout.json"); },
                                      "/mobile-sdk/v1/projects/P1/nativeappfeedback2/N",
                                      "naf",
                                      "NAF_e2e",
                                      {"lastInterceptImpression:I1", "surveyTaken:SV_e2e"},
                                      expectCheckoutForm},
                    FetchedDefinition{"LegacyForm",
                                      ActionType::legacyNativeAppFeedback,
                                      "L",
                                      kLegacyFixture,
                                      [] { return legacytest::checkoutReply(); },
                                      "/mobile-sdk/v1/projects/P1/nativeappfeedback/L",
                                      "legacy",
                                      "LNAF_checkout",
                                      {"lastInterceptImpression:I1", "surveyTaken:SV_checkout"},
                                      expectLegacyCheckoutForm},
                    FetchedDefinition{"WebSurvey",
                                      ActionType::bigTovenmarkSurvey,
                                      "A",
                                      "actions/bigtovenmarksurvey/A.json",
                                      [] { return survey("https://survey.example.test/SV_A"); },
                                      "/mobile-sdk/v1/projects/P1/bigtovenmarksurvey/A",
                                      "bts",
                                      "BTS_A",
                                      {"lastInterceptImpression:I1", "surveyTaken:SV_A"}}),
    [](const testing::TestParamInfo<FetchedDefinition>& info) { return info.param.name; });

TEST_F(VoCFeatureFetchTest, ANativeFormWithABadColourIsShownInTheDefaultTheme) {
    auto document = nlohmann::json::parse(formFixture("checkout.json"));
    // A dark outline colour the theme mapping rejects, as the logged invalidThemeColor error
    // shows.
    document["nativeAppFeedback2Definition"]["theme"]["colorTheme"]["dark"]["outline"] = "#8D919";
    // A null connection leaves the form without a survey id.
    document["nativeAppFeedback2Definition"]["surveyConnection"] = nullptr;
    emu.setFixture("actions/nativeappfeedback2/N.json", document.dump());
    feature->prefetch({{"N", ActionType::nativeAppFeedback}}, {});

    EXPECT_EQ(run(feature->displayNAF("N", "I1")), DisplayResult(DisplaySuccess{}));
    const auto calls = rig.presenters->calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_TRUE(calls[0].form.has_value());
    const auto& colors = calls[0].form->theme.colors;
    const auto& defaults = defaultNAFTheme().colors;
    // The whole theme falls back to the defaults, not just the bad outline.
    EXPECT_EQ(colors.surface, defaults.surface);
    EXPECT_EQ(colors.accent, defaults.accent);
    EXPECT_EQ(colors.outline, defaults.outline);
    EXPECT_EQ(calls[0].form->surveyId, std::nullopt);
    EXPECT_TRUE(calls[0].form->surveyConnection.isNull());

    // The mapping's line, then the display's own for the missing survey id.
    std::vector<std::string> errors;
    for (const auto& line : rig.log->errors()) errors.push_back(line.message);
    // The mapping's line comes first, then the display's own line for the missing survey id.
    EXPECT_EQ(errors, (std::vector<std::string>{"Failed to map NAF theme. Falling back to the default theme.",
                                                "Missing surveyId for NAF; skipping surveyTaken timestamp"}));
    const auto themeLines = rig.log->linesWith("Failed to map NAF theme. Falling back to the default theme.");
    ASSERT_EQ(themeLines.size(), 1u);
    EXPECT_EQ(themeLines[0].metadata, (LogMetadata{{"error", "invalidThemeColor(hex: \"#8D919\")"}}));
    // Without a survey id only the impression is stored; surveyTaken is skipped.
    EXPECT_EQ(rig.storage->keys(), (std::vector<std::string>{"lastInterceptImpression:I1"}));
}
