/*
 * Presents a web survey modally. `makeSurveyBody` and `makeSurveyRequest` build the POST that
 * loads the page. `makeViewModel` wires that request, a script bridge, a navigation coordinator
 * and the prompt reporter into a view model. `makeHostingController` wraps the content view in a
 * full-screen, light controller that cannot be swiped away. Both `present` overloads lead to
 * `show`, which awaits the platform's presentation and answers whether the survey ended up on
 * screen. Dismissal goes through the model's `onRequestDismiss`, which lets the transition remove
 * the controller.
 */
#include "PrivateSide/WebSurvey/BTSPresenter.hpp"

#include <exception>
#include <utility>

#include <nlohmann/json.hpp>

#include "PrivateSide/Common/Network/JsonBytes.hpp"
#include "PrivateSide/WebSurvey/BTSContentView.hpp"
#include "PrivateSide/WebSurvey/BTSEventReporter.hpp"
#include "platform/concurrency/Continuation.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace tvm {

std::vector<std::uint8_t> makeSurveyBody(const std::string& languageCode,
                                         const EmbeddedDataValues& embeddedData,
                                         const std::shared_ptr<TovenmarkLogProtocol>& logger) {
    try {
        // A default `nlohmann::json` object keeps its keys sorted, so the body's key order does
        // not follow `embeddedData`.
        nlohmann::json document = nlohmann::json::object();  // keys kept sorted
        for (const auto& [key, value] : embeddedData) document[key] = value;
        // The language is written last, so it overrides an embedded key of the same name. With
        // `{"T_Language":"fr"}` and `languageCode` "de", the body has "de".
        document["T_Language"] = languageCode;
        return jsonBytes(document);
    } catch (const std::exception& error) {
        if (logger)
            logger->logError(LogTag::voc, "Failed to encode BTS survey body", {{"error", error.what()}},
                             true);
    } catch (...) {
        if (logger)
            logger->logError(LogTag::voc, "Failed to encode BTS survey body", {{"error", "unknown error"}},
                             true);
    }
    // On failure, the request is still built, with an empty body.
    return {};
}

foundation::URLRequest makeSurveyRequest(const foundation::URL& surveyURL, std::vector<std::uint8_t> body) {
    // The request uses the protocol's cache policy and a 60-second timeout.
    foundation::URLRequest request(surveyURL, foundation::URLRequest::CachePolicy::useProtocolCachePolicy,
                                   std::chrono::seconds(60));
    request.setHTTPMethod("POST");
    request.setValue("application/json; charset=UTF-8", "Content-Type");
    request.setHTTPBody(std::move(body));
    return request;
}

BTSPresenter::BTSPresenter(std::shared_ptr<BrevolaEventReporter> eventReporter,
                           Required<TovenmarkLogProtocol> logger, WallClock wallClock,
                           concurrency::Executor mainExecutor, uikit::UIApplication& application,
                           HostMainBundle mainBundle)
    : eventReporter_(std::move(eventReporter)),
      logger_(std::move(logger)),
      wallClock_(std::move(wallClock)),
      mainExecutor_(std::move(mainExecutor)),
      mainBundle_(std::move(mainBundle)),
      externalURLOpener_(BTSViewModel::applicationURLOpener(application)) {}

std::shared_ptr<BTSViewModel> BTSPresenter::makeViewModel(
    const BTSDefinition& definition, const std::string& langCode, const EmbeddedDataValues& embeddedData,
    std::shared_ptr<PromptEventReporting> reporter) const {
    const BTSViewModel::Configuration configuration{definition.bigTovenmarkSurveyId,
                                                    definition.options.surveyURL, langCode, embeddedData,
                                                    definition.options.completionCloseMode};
    // A URL with no host yields a bridge with an empty script, so the page reports neither a tap
    // nor an end.
    auto bridge = BTSJavaScriptBridge::make(configuration.surveyURL, logger_);
    auto coordinator = std::make_shared<BTSWebViewNavigationCoordinator>(logger_, mainExecutor_);
    BTSViewModel::Dependencies dependencies;
    // The body is built from the configuration's copies of language and embedded data.
    dependencies.surveyRequest =
        makeSurveyRequest(configuration.surveyURL,
                          makeSurveyBody(configuration.languageCode, configuration.embeddedData, logger_));
    dependencies.javaScriptBridge = std::move(bridge);
    dependencies.navigationCoordinator = std::move(coordinator);
    dependencies.btsId = configuration.btsId;
    dependencies.completionCloseMode = configuration.completionCloseMode;
    dependencies.eventReporter = std::move(reporter);
    dependencies.externalURLOpener = externalURLOpener_;
    dependencies.isVoiceOverRunning = isVoiceOverRunning_;
    dependencies.logger = logger_;
    return BTSViewModel::make(std::move(dependencies));
}

std::shared_ptr<swiftui::UIHostingController> BTSPresenter::makeHostingController(
    const std::shared_ptr<BTSViewModel>& viewModel, const std::shared_ptr<PromptTransition>& transition,
    const HostMainBundle& mainBundle) {
    // Injecting `mainBundle` gives `btsResourceBundle` its fallback when the framework bundle is
    // not found.
    auto controller = std::make_shared<swiftui::UIHostingController>(
        BTSContentView{viewModel}.view().environment<HostMainBundleKey>(mainBundle));
    // `setModalInPresentation(true)` blocks swipe dismissal at the controller, matching the view's
    // `interactiveDismissDisabled`.
    controller->setModalInPresentation(true);
    controller->setOverrideUserInterfaceStyle(uikit::UIUserInterfaceStyle::light);
    controller->setModalPresentationStyle(uikit::UIModalPresentationStyle::overFullScreen);
    controller->setModalPresentationCapturesStatusBarAppearance(true);
    // The controller is captured weakly. The model's closure would otherwise keep alive the
    // controller that owns the view holding the model.
    std::weak_ptr<uikit::UIViewController> weakController = controller;
    // Removal is handed to the transition, which `show` marks complete in the presentation
    // callback. A close tapped mid-animation therefore waits for that point.
    viewModel->onRequestDismiss = [weakController, transition] {
        transition->afterPresentation(
            [weakController] { PromptTransition::removeScreen(weakController.lock(), true); });
    };
    return controller;
}

concurrency::Task<bool> BTSPresenter::present(BTSDefinition definition,
                                              std::shared_ptr<uikit::UIViewController> root,
                                              std::string interceptId, std::string langCode,
                                              EmbeddedDataValues embeddedData) {
    // Each call makes a new reporter, so the once-only flags apply per presentation.
    auto reporter = std::make_shared<BTSEventReporter>(definition.bigTovenmarkSurveyId,
                                                       std::move(interceptId), eventReporter_, wallClock_);
    auto presentation = show(std::move(definition), std::move(root), std::move(langCode),
                             std::move(embeddedData), std::move(reporter));
    const bool shown = co_await std::move(presentation);
    co_return shown;
}

concurrency::Task<PromptOutcome> BTSPresenter::present(PromptRequest request) {
    const auto* definition = std::get_if<BTSDefinition>(&request.content);
    // Content that is not a web survey is not presented and yields a default outcome.
    if (definition == nullptr) co_return PromptOutcome{};
    auto presentation = show(*definition, std::move(request.root), std::move(request.languageCode),
                             std::move(request.embeddedData), std::move(request.reporter));
    const bool shown = co_await std::move(presentation);
    co_return PromptOutcome{shown, std::nullopt};
}

concurrency::Task<bool> BTSPresenter::show(BTSDefinition definition,
                                           std::shared_ptr<uikit::UIViewController> root,
                                           std::string langCode, EmbeddedDataValues embeddedData,
                                           std::shared_ptr<PromptEventReporting> reporter) {
    // The model and controller are built first. If `root` cannot present, they are dropped and
    // `false` is returned without presenting.
    auto viewModel = makeViewModel(definition, langCode, embeddedData, std::move(reporter));
    auto transition = std::make_shared<PromptTransition>();
    auto controller = makeHostingController(viewModel, transition, mainBundle_);

    if (!PromptTransition::canPresentOver(root)) co_return false;

    std::shared_ptr<uikit::UIViewController> presented = controller;
    auto start = [root, presented, transition](concurrency::Continuation<bool> continuation) {
        // In the completion, the transition is marked complete before the continuation resumes
        // with `true`. Pending removals therefore run no earlier than the end of the presentation.
        root->present(presented, true, [continuation, transition]() mutable {
            transition->complete();
            continuation.tryResume(true);
        });
    };
    std::function<void()> onCancel;  // the wait ends; the presentation goes on
    auto completed = co_await concurrency::withContinuation<bool>(std::move(start), std::move(onCancel));
    // `completed` is `false` only when the wait was cancelled. The answer then comes from whether
    // `root` is now presenting this controller.
    if (completed) co_return true;
    // The waiting task was cancelled: the survey still shows if the presentation went ahead.
    co_return root->presentedViewController() == presented;
}

}  // namespace tvm
