/*
 * Turns a legacy-format form request into the embedded feedback dialog and presents it. The
 * constructor fills in a default display manager and stops on any other missing collaborator.
 * makeDialog builds a creative and a new response manager for each request from the form's options
 * and the services. present checks the request and the root, builds the dialog, presents it
 * animated over the full screen and reports the display once the root is seen presenting it.
 */
#include "PrivateSide/EmbeddedFeedback/LegacyNAFPresenter.hpp"

#include <utility>

#include "PrivateSide/Actions/PromptTransition.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"
#include "PrivateSide/Legacy/EmbeddedFeedbackCreativeDefinition.hpp"
#include "PrivateSide/Legacy/LegacyNAFDefinition.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace tvm {

LegacyNAFPresenter::LegacyNAFPresenter(Services services) : services_(std::move(services)) {
    // Only the display manager has a default; each collaborator checked below must be supplied.
    if (!services_.displayManager) services_.displayManager = std::make_shared<LegacyDisplayManager>();
    // One null among these is enough to reach missingCollaborator; sdkUtils and surveyBaseUrl are
    // left out of the check because makeDialog copes without them.
    if (!services_.urlSession || !services_.tovenmarkProperties || !services_.logger ||
        !services_.eventReporter || !services_.clientCallbackUtils || !services_.dialogHost.device ||
        !services_.dialogHost.notificationCenter || !services_.dialogHost.mainBundle ||
        !services_.dialogHost.application)
        missingCollaborator(
            "the legacy form presenter needs its session, stamps, logger, reporter, listener and host");
}

std::shared_ptr<TovenmarkEmbeddedFeedbackViewController> LegacyNAFPresenter::makeDialog(
    const PromptRequest& request) const {
    const auto* definition = std::get_if<LegacyNAFDefinition>(&request.content);
    // Content of any other kind yields no dialog, which present treats as not shown.
    if (definition == nullptr) return nullptr;
    const auto& options = definition->options;
    auto creative = std::make_shared<const EmbeddedFeedbackCreativeDefinition>(
        services_.displayManager->makeEmbeddedFeedbackOptions(options), definition->nativeAppFeedbackId,
        options.surveyVersionId);

    // Without sdkUtils, answers use headless sessions with an empty engine path; without
    // surveyBaseUrl, the base URL is none.
    ResponseManagerConfiguration configuration{
        .surveyId = options.surveyId,
        .interceptId = request.interceptId,
        .actionId = definition->nativeAppFeedbackId,
        .surveyBaseUrl = services_.surveyBaseUrl ? services_.surveyBaseUrl() : std::nullopt,
        .useHeadless = services_.sdkUtils ? services_.sdkUtils->headlessApi() : true,
        .zeltPath = services_.sdkUtils ? services_.sdkUtils->headlessUrl() : std::string(),
        .embeddedData = request.embeddedData,
        .surveyVersionId = options.surveyVersionId,
        .urlSession = services_.urlSession,
        .tovenmarkProperties = services_.tovenmarkProperties,
        .langCode = request.languageCode,
        .logger = services_.logger,
        .eventReporter = services_.eventReporter,
        .clock = services_.clock,
    };
    TovenmarkEmbeddedFeedbackViewController::Dependencies dependencies{
        .eventReporter = services_.eventReporter,
        .wallClock = services_.clock.pointer(),
        .logger = services_.logger,
        .clientCallbackUtils = services_.clientCallbackUtils,
        .host = services_.dialogHost,
    };
    // The form's feedback id serves as the creative's id, as the action id in the configuration,
    // and as the dialog's own id.
    return TovenmarkEmbeddedFeedbackViewController::make(
        request.root, std::move(creative), ResponseManager::make(std::move(configuration)),
        definition->nativeAppFeedbackId, request.languageCode, std::move(dependencies));
}

concurrency::Task<PromptOutcome> LegacyNAFPresenter::present(PromptRequest request) {
    const auto& root = request.root;
    if (!std::holds_alternative<LegacyNAFDefinition>(request.content)) co_return PromptOutcome{};
    // A refused display must leave the device as it was: the dialog turns it to portrait when built.
    if (!PromptTransition::canPresentOver(root)) co_return PromptOutcome{};

    auto dialog = makeDialog(request);
    if (!dialog) co_return PromptOutcome{};
    dialog->setModalPresentationStyle(uikit::UIModalPresentationStyle::overFullScreen);
    // The completion holds the dialog weakly, so a dialog already released when presentation
    // completes is skipped rather than kept alive.
    std::weak_ptr<TovenmarkEmbeddedFeedbackViewController> weakDialog = dialog;
    root->present(dialog, true, [weakDialog] {
        if (const auto shown = weakDialog.lock()) shown->presentationDidComplete();
    });
    // Shown only if, right after the call, the root's presented controller is this dialog;
    // otherwise the outcome is not shown and nothing is reported.
    const bool shown = root->presentedViewController() == dialog;
    if (shown && request.reporter) request.reporter->reportDisplay();
    co_return PromptOutcome{shown, std::nullopt};
}

}  // namespace tvm
