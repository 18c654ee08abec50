/*
 * Runs a legacy native-app-feedback action end to end. VoCFeatureImpl fetches the definition over
 * a real network client from a loopback emulator serving a JSON fixture, then displays it through
 * the rig's recording presenters. SetUp starts the emulator and swaps only the definition fetch in
 * the rig's services for one aimed at the emulator's base URL. One test follows a good checkout
 * form to the presenter, the storage and the log; the other feeds broken variants and checks that
 * every display fails with the logged reason.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "LegacyTestSupport.hpp"
#include "PrivateSide/Actions/ActionsTestSupport.hpp"
#include "PrivateSide/Actions/VoCFeatureImpl.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Legacy/LegacyDisplayManager.hpp"
#include "PrivateSide/Legacy/LegacyNAFMapping.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace actionstest;
using Json = nlohmann::json;

namespace {

// The path under which the emulator serves the definition for action L. Each test sets its content
// before prefetching.
constexpr const char* kFixture = "actions/nativeappfeedback/L.json";

/// A feature whose legacy-format fetches go to the loopback emulator.
class LegacyFetchTest : public testing::Test {
protected:
    void SetUp() override {
        uikit::UIDevice::current().setSystemVersion("12.4");
        // The emulator is started before baseUrl() is read below; a failed start aborts SetUp with
        // the emulator's error.
        const auto started = emu.start();
        ASSERT_TRUE(started) << started.error();

        auto services = rig.services();
        auto network =
            std::make_shared<NetworkClient>(std::make_shared<foundation::URLSessionImpl>(), rig.log);
        // "P1" reappears as the project in the request path checked by the first test.
        services.definitionFetch = VoCFeatureImpl::fetchingWith(std::make_shared<ActionDefinitionApiClient>(
            "B1", "P1",
            ServiceClientBase{ClientType::TvmSdkIOS, network,
                              ServiceSettings{.sdkVersion = "1.0", .vocApiBaseUrl = emu.baseUrl()},
                              rig.log}));
        feature = std::make_shared<VoCFeatureImpl>(std::move(services));
    }

    // Members are destroyed in reverse order, so feature goes before rig and emu.
    emulator::Emulator emu;
    FeatureRig rig;
    std::shared_ptr<VoCFeatureImpl> feature;
};

}  // namespace

TEST_F(LegacyFetchTest, AFetchedLegacyFormReachesTheDisplayMapped) {
    emu.setFixture(kFixture, legacytest::checkoutReply());
    feature->prefetch({{"L", ActionType::legacyNativeAppFeedback}}, {});

    EXPECT_EQ(run(feature->displayLegacyNAF("L", "I1")), DisplayResult(DisplaySuccess{}));
    const auto requests = emu.requests();
    // Prefetch and display together make exactly one request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path(), "/mobile-sdk/v1/projects/P1/nativeappfeedback/L");

    const auto calls = rig.presenters->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "legacy");
    EXPECT_EQ(calls[0].definitionId, "LNAF_checkout");
    ASSERT_TRUE(calls[0].legacy.has_value());
    // The presenter gets the mapped legacy definition itself, not dialog options. It must equal
    // what decoding and mapping the same reply directly gives.
    const LegacyNAFDefinition& definition = *calls[0].legacy;

    const auto decoded = legacytest::decode<ApiLegacyNAFDefinitionResponse>(legacytest::checkoutReply());
    ASSERT_TRUE(decoded);
    const auto expected = mapLegacyNAFDefinition(decoded->nativeAppFeedbackDefinition);
    ASSERT_TRUE(expected);
    EXPECT_EQ(definition, *expected);
    ASSERT_EQ(definition.options.questions.size(), 4u);
    EXPECT_EQ(definition.options.questions[0].currentStepId, LegacyNAFStepId::initialQuestion);
    EXPECT_EQ(definition.options.questions[2].questionChoices[1].isChoiceActive, false);

    // What the dialog will be given for it.
    const auto options = LegacyDisplayManager().makeEmbeddedFeedbackOptions(definition.options);
    EXPECT_EQ(options.questions[0].qid, "embedded-feedback-question-id-initial-question");
    EXPECT_EQ(options.surveyVersionId, "SV_checkout_v3");

    // The intercept impression is keyed by "I1", and the survey-taken mark by the survey id
    // "SV_checkout", not its version id "SV_checkout_v3".
    EXPECT_EQ(rig.storage->keys(),
              (std::vector<std::string>{"lastInterceptImpression:I1", "surveyTaken:SV_checkout"}));
    EXPECT_TRUE(rig.log->errors().empty());
}

TEST_F(LegacyFetchTest, ABrokenLegacyFormFailsEveryDisplayWithItsReason) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        std::string error;
    };
    const std::vector<Case> cases{
        {"unrecognised step id",
         [](Json& d) {
             d["nativeAppFeedbackDefinition"]["options"]["questions"][1]["currentStepId"] = "abc";
         },
         "Missing field abc in LegacyNAFStepId type."},
        {"unrecognised choice style before an unrecognised format",
         [](Json& d) {
             // Question 0's choices are read before question 1's format, so the choice style is
             // the error reported and the bad format is never reached.
             auto& questions = d["nativeAppFeedbackDefinition"]["options"]["questions"];
             questions[0]["questionChoices"][2]["choiceStyle"] = "naf-choice-style-star";
             questions[1]["questionFormat"] = "naf-question-format-text";
         },
         "Missing field naf-choice-style-star in LegacyNAFChoiceStyle type."},
        {"postResponse as a text",
         [](Json& d) {
             // A text where a flag is expected fails JSON decoding itself. The reason is therefore
             // the generic decoding error, not a missing-field message from mapping.
             d["nativeAppFeedbackDefinition"]["options"]["questions"][0]["questionChoices"][0]
              ["postResponse"] = "true";
         },
         "Decoding error."},
        {"the first version's empty definition",
         [](Json& d) { d["nativeAppFeedbackDefinition"] = Json::object(); }, "Decoding error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is cleared per case so that the two failure lines counted below belong to this
        // case only.
        rig.log->clear();
        Json document = legacytest::checkoutDocument();
        c.change(document);
        emu.setFixture(kFixture, document.dump());
        feature->prefetch({{"L", ActionType::legacyNativeAppFeedback}}, {});

        // Both attempts give the same invalid result, so a broken definition does not reach a
        // presenter on a second try either.
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(run(feature->displayLegacyNAF("L", "I1")),
                      DisplayResult(DisplayInvalid{"NAF definition not found for L"}));
        }
        const auto lines = rig.log->linesWith("Failed to fetch action definition");
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& line : lines) {
            EXPECT_TRUE(line.error);
            EXPECT_TRUE(line.sendRemote);
            EXPECT_EQ(line.tag, LogTag::voc);
            // The metadata names the action and carries the exact decoding or mapping error text.
            EXPECT_EQ(line.metadata, (LogMetadata{{"actionId", "L"}, {"error", c.error}}));
        }
        EXPECT_TRUE(rig.presenters->calls().empty());
        // A failed display writes neither the impression key nor the survey-taken key.
        EXPECT_TRUE(rig.storage->keys().empty());
    }
}
