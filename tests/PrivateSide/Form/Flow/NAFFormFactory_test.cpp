/*
 * Tests NAFFormFactoryImpl, which turns a mapped definition, a language and embedded data into a
 * separate view model and view for each display. The fixture gives the factory a closure that
 * builds a service client from the fake client details and fake URL session when it is called. A
 * client type changed between two makeForm calls therefore shows in the later request. Building
 * forms sends nothing; requests go out only once startResponseSession is called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Form/Flow/NAFFormFactoryImpl.hpp"
#include "PrivateSide/Form/Flow/NAFFormViewModelImpl.hpp"
#include "PrivateSide/Form/Model/NAFDefinition.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "support/DeviceTestSupport.hpp"
#include "support/FlowTestSupport.hpp"
#include "support/FormTestSupport.hpp"
#include "support/FrameworkRig.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using namespace flowtest;
using nlohmann::json;

namespace {

// One descriptive text with a DE title and an English default, so the chosen language shows in the
// first drawn text.
constexpr std::string_view kGreeting = R"({"elementType":"DESCRIPTIVE_TEXT","elementId":"D1",
    "localizedContent":{"DE":{"title":"Hallo"}},"defaultContent":{"title":"Hello"}})";

class FormFactory : public ::testing::Test {
protected:
    // Decodes the raw document and maps it to a definition, logging into the fixture's recording
    // log.
    NAFDefinition definition(const json& document) {
        return mapNAFDefinition(formtest::decodeDefinition(document), *log);
    }

    json greetingDocument() {
        auto document = formtest::baseDocument();
        formtest::pageOf(document)["main"]["elements"] = json::array({json::parse(kGreeting)});
        return document;
    }

    // clientDetails is read inside the closure, not when the factory is built, which is what lets
    // the first test change it between forms.
    NAFFormFactoryImpl factory() {
        return NAFFormFactoryImpl(
            "brand-1", "project-1", log,
            [this] {
                return ServiceClientBase{clientDetails->clientType(),
                                         std::make_shared<NetworkClient>(session, log),
                                         ServiceSettings{.sdkVersion = "1.0",
                                                         .coreApiBaseUrl = "https://core.example",
                                                         .vocApiBaseUrl = "https://voc.example",
                                                         .surveyBaseUrl = "https://survey.example",
                                                         .legacyServiceDomain = ""},
                                         log, tvmtest::processDevice};
            },
            tvm::SystemClock::shared(), concurrency::MainLoop::shared().executor());
    }

    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<foundation::FakeURLSession> session = std::make_shared<foundation::FakeURLSession>();
    std::shared_ptr<tvmtest::FakeClientDetails> clientDetails =
        std::make_shared<tvmtest::FakeClientDetails>();
};

// Two displays of one definition get distinct view models, their own language text and their own
// session requests. Each request carries its own language, embedded data, survey connection and
// client type.
TEST_F(FormFactory, EveryDisplayGetsItsOwnFormPagesAndSession) {
    auto made = factory();
    const auto form = definition(greetingDocument());

    auto german = made.makeForm(form, "DE", {{"plan", "gold"}}, std::make_shared<FakeEventReporter>());
    clientDetails->set(ClientType::TvmSdkIOSReactNative, "0.72", "2.0");  // the host changes it in between
    auto english = made.makeForm(form, "EN", {}, std::make_shared<FakeEventReporter>());
    ASSERT_TRUE(german.has_value());
    ASSERT_TRUE(english.has_value());
    EXPECT_NE(german->viewModel, english->viewModel);

    swiftui::ViewGraph germanView(german->view);
    swiftui::ViewGraph englishView(english->view);
    EXPECT_EQ(germanView.root().texts().front(), "Hallo") << germanView.outline();
    EXPECT_EQ(englishView.root().texts().front(), "Hello");
    EXPECT_EQ(session->requestCount(), 0u) << "building a form sends nothing";

    german->viewModel->startResponseSession();
    english->viewModel->startResponseSession();
    // Sessions start on the main loop, so it is pumped until both requests reach the fake session.
    ASSERT_TRUE(pumpUntil([&] { return session->requestCount() == 2; }));
    // The two sessions open independently, in either order: tell them apart by language.
    auto requests = session->requests();
    const auto bodyOf = [](const foundation::URLRequest& request) {
        const auto& body = request.httpBody();
        return body ? json::parse(body->begin(), body->end()) : json();
    };
    // Swaps the pair so index 0 holds the German request whatever order they arrived in.
    if (bodyOf(requests[0])["language"] != "DE") std::swap(requests[0], requests[1]);
    const json germanBody = bodyOf(requests[0]);
    const json englishBody = bodyOf(requests[1]);
    EXPECT_EQ(germanBody["language"], "DE");
    EXPECT_EQ(germanBody["embeddedData"], json({{"plan", "gold"}}));
    EXPECT_EQ(germanBody["surveyConnection"], json({{"surveyId", "SV_1"}, {"brandId", "b"}}));
    EXPECT_EQ(englishBody["language"], "EN");
    const auto query = [&](std::size_t i) { return requests[i].url()->query().value_or(""); };
    // The trailing "&" keeps TvmSdkIOSReactNative from matching the German query; the English one,
    // made after the change, must carry the new type.
    EXPECT_NE(query(0).find("T_CLIENT_TYPE=TvmSdkIOS&"), std::string::npos) << query(0);
    EXPECT_NE(query(1).find("T_CLIENT_TYPE=TvmSdkIOSReactNative"), std::string::npos) << query(1);
    const auto& headers = requests[0].allHTTPHeaderFields();
    EXPECT_NE(std::find(headers.begin(), headers.end(),
                        std::pair<std::string, std::string>{"x-client-id", "tvm-sdk"}),
              headers.end());
}

// A page with no elements leaves nothing to display, so makeForm fails with emptyForm for the base
// document's id NAF_1, and that error's description text is fixed too.
TEST_F(FormFactory, AFormWithoutDisplayablePagesIsRefused) {
    auto document = formtest::baseDocument();
    formtest::pageOf(document)["main"]["elements"] = json::array();
    auto made = factory().makeForm(definition(document), "EN", {}, std::make_shared<FakeEventReporter>());
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), NAFError::emptyForm("NAF_1"));
    EXPECT_EQ(made.error().description(), "emptyForm(formId: \"NAF_1\")");
}

}  // namespace
