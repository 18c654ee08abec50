/*
 * Gives each survey-taking test a started emulator with fixed session and response fixtures, plus
 * a factory for API clients that talk to it. A test makes calls through such a client, then pumps
 * the main loop until a result shows. It reads back what the emulator received with requestsTo,
 * bodyOf and queryOf, and what was logged with vocMessages. One RecordingLog per test is handed to
 * every network client and to the API client, so lines from all layers land in one list.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Network/ServiceClient.hpp"
#include "PrivateSide/Form/Network/SurveyTakingApiClient.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/URLComponents.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "support/DeviceTestSupport.hpp"
#include "support/RecordingLog.hpp"
#include "tools/emulator/Emulator.hpp"

namespace surveytest {

// Paths as the emulator records them, query left out; kResponsesRoute still holds a {sessionId}
// placeholder and must be filled in before comparing, since requestsTo matches exactly.
inline constexpr const char* kSessionsRoute = "/brevola-survey-taking-service/v1/sessions";
inline constexpr const char* kResponsesRoute =
    "/brevola-survey-taking-service/v1/sessions/{sessionId}/responses";

/// The loopback survey-taking service and clients of project "P1" of brand "B1" talking to it.
class SurveyServiceTest : public testing::Test {
protected:
    void SetUp() override {
        uikit::UIDevice::current().setSystemVersion("17.2");
        const auto started = emu.start();
        // An ASSERT in SetUp ends the test before its body when the emulator cannot start; the
        // message is the emulator's error text.
        ASSERT_TRUE(started) << started.error();
        // Every session start is answered with session id FS_1, so tests can build the responses
        // route from that id.
        emu.setFixture("survey-sessions.json", R"({"sessionId":"FS_1","expires":"soon"})");
        emu.setFixture("survey-responses.json", "{}");
    }

    // Each call builds a fresh NetworkClient and URL session, so clients in one test share only
    // the log; std::nullopt as version leaves sdkVersion unset, and without coreBase the client
    // uses this test's emulator, whose base URL exists only after SetUp.
    std::shared_ptr<tvm::SurveyTakingApiClient> client(std::optional<std::string> version = "4.2.0",
                                                       std::optional<std::string> coreBase = std::nullopt) {
        auto network =
            std::make_shared<tvm::NetworkClient>(std::make_shared<foundation::URLSessionImpl>(), log);
        return std::make_shared<tvm::SurveyTakingApiClient>(
            "B1", "P1",
            tvm::ServiceClientBase{tvm::ClientType::TvmSdkIOS, network,
                                   tvm::ServiceSettings{.sdkVersion = std::move(version),
                                                        .coreApiBaseUrl = coreBase.value_or(emu.baseUrl())},
                                   log, tvmtest::processDevice});
    }

    /// The requests the service received on `path` (without query), in arrival order.
    std::vector<emulator::RecordedRequest> requestsTo(const std::string& path) const {
        // Keeps only requests whose path, with the query dropped, equals path exactly, in recorded
        // order.
        std::vector<emulator::RecordedRequest> found;
        for (auto& request : emu.requests())
            if (request.path() == path) found.push_back(std::move(request));
        return found;
    }

    /// Pumps the main loop (this is the main thread) until `predicate` holds.
    static bool pumpUntil(const std::function<bool()>& predicate,
                          std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        // Answers false on timeout instead of failing, so callers wrap it in ASSERT or EXPECT.
        return concurrency::MainLoop::shared().runUntil(predicate, timeout);
    }

    emulator::Emulator emu;
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
};

inline nlohmann::json bodyOf(const emulator::RecordedRequest& request) {
    // Throws when the body is not JSON, which gtest reports as a failure of the test.
    return nlohmann::json::parse(request.body);
}

inline std::vector<foundation::URLQueryItem> queryOf(const emulator::RecordedRequest& request) {
    // The recorded target has only path and query, so a scheme and host are put in front to make a
    // URL the parser takes; a target that still fails, or one with no query, gives an empty list.
    const auto components = foundation::URLComponents::parse("http://host" + request.target);
    if (!components) return {};
    return components->queryItems().value_or(std::vector<foundation::URLQueryItem>{});
}

/// The lines with tag VOC, by message, in the order they came.
inline std::vector<std::string> vocMessages(const tvmtest::RecordingLog& log) {
    std::vector<std::string> out;
    // Lines keep the log's order; lines with other tags are skipped.
    for (const auto& line : log.lines())
        if (line.tag == tvm::LogTag::voc) out.push_back(line.message);
    return out;
}

}  // namespace surveytest
