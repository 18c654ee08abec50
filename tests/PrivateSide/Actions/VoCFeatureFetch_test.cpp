#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ActionsTestSupport.hpp"
#include "PrivateSide/Actions/VoCFeatureImpl.hpp"
#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "tools/emulator/Emulator.hpp"

using namespace tvm;
using namespace actionstest;
using namespace std::chrono_literals;

namespace {

constexpr const char* kRoute = "/mobile-sdk/v1/projects/{projectId}/bigtovenmarksurvey/{id}";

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
        const auto started = emu.start();
        ASSERT_TRUE(started) << started.error();
        emu.setFixture("actions/bigtovenmarksurvey/A.json", survey("https://survey.example.test/SV_A"));
        emu.setFixture("actions/nativeappfeedback2/F.json", R"({"nativeAppFeedbackDefinition":{"id":"F"}})");

        auto services = rig.services();
        auto network =
            std::make_shared<NetworkClient>(std::make_shared<foundation::URLSessionImpl>(), rig.log);
        services.definitionFetch = VoCFeatureImpl::fetchingWith(std::make_shared<ActionDefinitionApiClient>(
            "B1", "P1",
            ServiceClientBase{ClientType::TvmSdkIOS, network,
                              ServiceSettings{.sdkVersion = "1.0", .vocApiBaseUrl = emu.baseUrl()},
                              rig.log}));
        feature = std::make_shared<VoCFeatureImpl>(std::move(services));
    }

    void TearDown() override {
        if (gate) gate->release();
    }

    // The fetches read the device on the main actor: keep it running while waiting for them.
    bool waitForHeld(std::size_t count) {
        return concurrency::MainLoop::shared().runUntil([&] { return gate->heldCount() >= count; }, 10s);
    }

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

    emulator::Emulator emu;
    FeatureRig rig;
    std::shared_ptr<VoCFeatureImpl> feature;
    std::shared_ptr<emulator::Gate> gate;
};

}  // namespace

TEST_F(VoCFeatureFetchTest, RepeatedEntriesAreFetchedOncePerEntryAndDisplaysAwaitTheLastEntrysFetch) {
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
    ASSERT_TRUE(waitForHeld(2));  // both survey entries asked
    concurrency::MainLoop::shared().runUntil([] { return false; }, 50ms);
    for (const auto& display : displays) EXPECT_FALSE(display.isFinished());

    gate->release();
    finish(displays);
    for (const auto& display : displays) EXPECT_EQ(display.result(), DisplayResult(DisplaySuccess{}));
    std::vector<std::string> paths;
    for (const auto& request : emu.requests()) paths.push_back(request.path());
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/mobile-sdk/v1/projects/P1/bigtovenmarksurvey/A",
                                               "/mobile-sdk/v1/projects/P1/bigtovenmarksurvey/A",
                                               "/mobile-sdk/v1/projects/P1/nativeappfeedback2/A"}));
    const auto calls = rig.presenters->calls();
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& call : calls) EXPECT_EQ(call.definitionId, "BTS_A");
    // The form entry's fetch is no longer in the map: a form display finds the survey.
    EXPECT_EQ(run(feature->displayNAF("A", "I4")),
              DisplayResult(DisplayInvalid{"Expected NAF definition for A"}));
    EXPECT_TRUE(fetchLines().empty());
}

TEST_F(VoCFeatureFetchTest, CancelAllEndsTheFetchesAndLaterDisplaysFindNone) {
    gate = emu.hold("GET", kRoute);
    feature->prefetch({{"A", ActionType::bigTovenmarkSurvey}},
                      {{"I1", {{{"k", EmbeddedDataValueType::string}, {"d"}}}}});
    ASSERT_TRUE(waitForHeld(1));
    // Started on the main loop and run up to its wait for the fetch before anything is cancelled.
    auto waiting =
        concurrency::spawn(concurrency::MainLoop::shared().executor(), feature->displayBTS("A", "I1"));
    concurrency::MainLoop::shared().runPending();
    ASSERT_FALSE(waiting.isFinished());

    feature->cancelAll();
    finish(std::vector{waiting});
    EXPECT_EQ(waiting.result(), DisplayResult(DisplayInvalid{"BTS definition not found for A"}));
    EXPECT_EQ(fetchLines(), (std::vector<std::string>{"Action definition fetch was cancelled"}));
    EXPECT_TRUE(gate->waitForClientClose(10s));

    EXPECT_EQ(run(feature->displayBTS("A", "I1")),
              DisplayResult(DisplayInvalid{"BTS definition not found for A"}));
    EXPECT_EQ(fetchLines(), (std::vector<std::string>{"Action definition fetch was cancelled",
                                                      "No fetch started for action"}));
    EXPECT_TRUE(rig.presenters->calls().empty());
    EXPECT_TRUE(rig.processor->calls().empty());
    EXPECT_TRUE(rig.storage->keys().empty());
}

TEST_F(VoCFeatureFetchTest, AFailedFetchFailsEveryDisplayWithItsReason) {
    struct Case {
        const char* name;
        emulator::Reply reply;
        std::string expectedError;  // the start of the "error" text
        ActionType type = ActionType::bigTovenmarkSurvey;
    };
    const std::vector<Case> cases{
        {"not found", {.status = 404}, "Request failed with status code 404."},
        {"connection dropped", {.dropConnection = true}, "Network error"},
        {"undecodable", {.body = R"({"bigTovenmarkSurveyDefinition":{}})"}, "Decoding error."},
        {"plain http address",
         {.body = survey("http://survey.example.test/SV_A")},
         "Cannot cast from String to URL type."},
        {"a native form, not read yet", {}, "Cannot cast from ", ActionType::nativeAppFeedback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu.clearRequests();
        rig.log->clear();
        const bool form = c.type == ActionType::nativeAppFeedback;
        if (!form) emu.script("GET", kRoute, c.reply);
        feature->prefetch({{form ? "F" : "A", c.type}}, {});

        std::vector<std::size_t> requestsSeen;
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto result = run(form ? feature->displayNAF("F", "I1") : feature->displayBTS("A", "I1"));
            EXPECT_EQ(result, DisplayResult(DisplayInvalid{form ? "NAF definition not found for F"
                                                                : "BTS definition not found for A"}));
            requestsSeen.push_back(emu.requests().size());
        }
        // The second display fails again at once, from the same fetch, and says so again.
        EXPECT_GE(requestsSeen[0], 1u);
        EXPECT_EQ(requestsSeen[1], requestsSeen[0]);
        const auto lines = rig.log->linesWith("Failed to fetch action definition");
        ASSERT_EQ(lines.size(), 2u);
        for (const auto& line : lines) {
            EXPECT_TRUE(line.error);
            EXPECT_TRUE(line.sendRemote);
            EXPECT_EQ(line.tag, LogTag::voc);
            ASSERT_EQ(line.metadata.size(), 2u);
            EXPECT_EQ(line.metadata[0], (std::pair<std::string, std::string>{"actionId", form ? "F" : "A"}));
            EXPECT_EQ(line.metadata[1].first, "error");
            EXPECT_TRUE(line.metadata[1].second.starts_with(c.expectedError)) << line.metadata[1].second;
        }
        EXPECT_EQ(rig.log->count("Action definition fetch was cancelled"), 0u);
        EXPECT_TRUE(rig.presenters->calls().empty());
    }
}
