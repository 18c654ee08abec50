/*
 * Runs one web survey from intercept to close against an emulator served over TLS with a freshly
 * made self-signed certificate. One URL session trusts that certificate and is shared by the
 * network client, the reporting session and the web view's static page loader, so every request
 * reaches the emulator and is recorded there. After initialization the test reports the event that
 * triggers the intercept, pumps the main loop until the hosting controller has finished
 * presenting, checks the page's POST, sends a tap message from the page and taps the close button.
 * It then expects display and engage reports and drains lifecycle and evaluation work before the
 * locals go away.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "PrivateSide/WebSurvey/BTSContentView.hpp"
#include "platform/foundation/URLSessionImpl.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/webkit/WKWebView.hpp"
#include "support/DefinitionsTestSupport.hpp"
#include "support/FrameworkRig.hpp"
#include "support/ReportedOperations.hpp"
#include "support/TemporaryFile.hpp"
#include "support/WebSurveyTestSupport.hpp"
#include "tools/emulator/Emulator.hpp"

namespace {

using namespace tvm;
using namespace std::chrono_literals;

using tvmtest::TemporaryFile;

// Clears the page loader, which is static on WKWebView, so this test's session never outlives the
// test, even when an ASSERT returns early; declared after `session`, it is destroyed before it.
struct PageLoaderReset {
    ~PageLoaderReset() { webkit::WKWebView::setPageLoader(nullptr); }
};

}  // namespace

TEST(WebSurveyEndToEnd, AnInterceptShowsTheSurveyWhosePageIsPostedAndWhoseTapsAreReported) {
    uikit::UIDevice::current().setSystemVersion("17.2");
    auto certificate = emulator::generateSelfSignedCertificate();
    // The result reads like an expected value, so its error text is streamed when generation
    // fails.
    ASSERT_TRUE(certificate) << certificate.error();
    emulator::Emulator::Options options;
    options.tls = true;  // survey addresses are https only
    options.certificatePem = certificate->certificatePem;
    options.privateKeyPem = certificate->privateKeyPem;
    emulator::Emulator emu(options);
    ASSERT_TRUE(emu.start());
    // The session is given only this file's path, so the file is kept for the whole test while
    // requests still need the certificate.
    TemporaryFile caFile(certificate->certificatePem);
    foundation::URLSessionConfiguration configuration;
    configuration.caFile = caFile.path.string();
    auto session = std::make_shared<foundation::URLSessionImpl>(configuration);
    PageLoaderReset resetLoader;
    // Page loads go through the same session, which is why the emulator records the survey page's
    // request below.
    webkit::WKWebView::setPageLoader(session);

    emu.setFixture("report.json", "{}");
    emu.setFixture("sdkconfig.json",
                   R"({"brandId":"B1","projectId":"P1","brandDc":"fra1","interceptsList":[)"
                   R"({"interceptName":"n","interceptId":"SI_web","interceptRevision":1}]})");
    // After the custom event "show" the intercept shows the web survey "BTS_1".
    emu.setFixture("intercepts/SI_web.json", definitionstest::definitionShowingAfterEvent(
                                                 "SI_web", "show", "BigTovenmarkSurvey", "BTS_1"));
    // The survey URL points back at this emulator under /web-survey/SV_web, the path the request
    // scan below looks for.
    emu.setFixture("actions/bigtovenmarksurvey/BTS_1.json",
                   R"({"bigTovenmarkSurveyDefinition":{"bigTovenmarkSurveyId":"BTS_1",)"
                   R"("options":{"surveyId":"SV_web","surveyUrl":"{{baseUrl}}/web-survey/SV_web"}}})");

    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto center = std::make_shared<foundation::NotificationCenter>();
    auto environment = tvmtest::makeTestEnvironment(emu.baseUrl(), log);
    // Configuration and definition fetches use a client over the shared session, so they trust the
    // self-signed certificate and write to the recording log.
    environment.makeNetworkClient = [session, log]() -> std::shared_ptr<NetworkClientProtocol> {
        return std::make_shared<NetworkClient>(session, log);
    };
    // Reports go through the same session, so the emulator sees them and awaitReportedOperations
    // can count them.
    environment.reportingSession = [session] { return session; };
    auto orchestrator = std::make_shared<CoreOrchestrator>(tvmtest::makeTestServices(environment, center));
    websurveytest::HostWindow host;
    auto& loop = concurrency::MainLoop::shared();

    orchestrator->initialize("key", host.window, TovenmarkConfiguration(false, false, false));
    // Each count must be exactly 1, so a repeated line fails the wait. Both waits come before
    // "show" is reported, so the event reaches an intercept whose EVENT node is already being
    // processed.
    ASSERT_TRUE(loop.runUntil([&] { return log->count("SDK successfully initialized.") == 1; }, 20s));
    ASSERT_TRUE(
        loop.runUntil([&] { return log->count("Processing of evaluation node EVENT started") == 1; }, 20s));

    orchestrator->eventReporter()->reportEvent("show");
    std::shared_ptr<swiftui::UIHostingController> screen;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // The presented controller is read again on every turn, because it is missing until
            // the intercept presents it and may be mid-presentation when first seen.
            screen =
                std::dynamic_pointer_cast<swiftui::UIHostingController>(host.root->presentedViewController());
            return screen && !screen->isBeingPresented();
        },
        20s))
        << log->messages().size();
    // The survey covers the host full screen without replacing its view.
    EXPECT_EQ(screen->modalPresentationStyle(), uikit::UIModalPresentationStyle::overFullScreen);

    // The page was asked for with a POST that carries the survey's language.
    emulator::RecordedRequest page;
    ASSERT_TRUE(loop.runUntil(
        [&] {
            // Every recorded request is scanned and the last one with the page path wins; an empty
            // method means none has arrived yet.
            for (const auto& request : emu.requests()) {
                if (request.path() == "/web-survey/SV_web") page = request;
            }
            return !page.method.empty();
        },
        20s));
    EXPECT_EQ(page.method, "POST");
    EXPECT_EQ(page.header("Content-Type"), "application/json; charset=UTF-8");
    // Throws if the body is not JSON, which fails the test with the parse error.
    const auto body = nlohmann::json::parse(page.body);
    EXPECT_TRUE(body.contains("T_Language")) << page.body;

    // The page loaded: the web view shows and the indicator has gone.
    ASSERT_TRUE(loop.runUntil(
        [&] { return screen->renderedTree().findFirst(swiftui::NodeKind::progressView) == nullptr; }, 20s))
        << screen->graph().outline();
    // The representable node holds the web view; an opacity of 1.0 means it is shown rather than
    // hidden behind the progress view.
    const auto* representable = screen->renderedTree().findFirst(swiftui::NodeKind::representable);
    ASSERT_NE(representable, nullptr);
    EXPECT_EQ(representable->opacity(), 1.0);
    auto webView =
        std::dynamic_pointer_cast<webkit::WKWebView>(representable->get<swiftui::RepresentableProps>()->view);
    ASSERT_NE(webView, nullptr);

    // The user taps inside the page, then closes the survey.
    EXPECT_TRUE(webView->simulateScriptMessage("btsBridge", "firstTap",
                                               {true, {}, {"https", "127.0.0.1", emu.port()}}));
    // Both the strong view pointer and the raw node pointer into the rendered tree are dropped
    // before closing, because closing can tear that tree down and the weak check below needs the
    // screen freed.
    webView.reset();
    representable = nullptr;
    // The tap is made through the view graph by the close button's identifier.
    ASSERT_TRUE(screen->graph().tap(kBTSCloseButtonIdentifier));
    std::weak_ptr<swiftui::UIHostingController> weakScreen = screen;
    // Only the weak pointer is kept, so the expiry check below can tell whether anything else
    // still holds the screen.
    screen.reset();
    ASSERT_TRUE(loop.runUntil([&] { return host.root->presentedViewController() == nullptr; }, 20s));
    EXPECT_TRUE(loop.runUntil([&] { return weakScreen.expired(); }, 5s));
    EXPECT_EQ(log->count("BTS closed."), 1u);

    // Display and engage went to the reporting service, each with the intercept and the survey; no dismiss
    // after a tap in the page.
    constexpr std::string_view kSurveySegments =
        R"([{"category":"intercept","type":"CustomerDefined","identifier":"SI_web"},)"
        R"({"category":"action","type":"BigTovenmarkSurvey","identifier":"BTS_1"}])";
    // Compared as a multiset, so order is free but a third operation for these segments, such as a
    // dismiss, fails the check.
    EXPECT_EQ(tvmtest::awaitReportedOperations(emu, kSurveySegments, 2, 300ms),
              (std::multiset<std::string>{"display", "engage"}));

    // Backgrounding starts the lifecycle jobs; waiting until they and all evaluation tasks reach
    // zero keeps work from running after the emulator and session are destroyed.
    center->post(uikit::UIApplication::didEnterBackgroundNotification);
    EXPECT_TRUE(loop.runUntil(
        [&] {
            return orchestrator->pendingLifecycleJobs() == 0 &&
                   orchestrator->activeEvaluationTaskCount() == 0;
        },
        20s));
}
