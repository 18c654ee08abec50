#include "PrivateSide/EmbeddedFeedback/LegacyNAFPresenter.hpp"

#include <utility>

#include "PrivateSide/Actions/PromptTransition.hpp"
#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"
#include "PrivateSide/Legacy/EmbeddedFeedbackCreativeDefinition.hpp"
#include "PrivateSide/Legacy/LegacyNAFDefinition.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace tvm {

LegacyNAFPresenter::LegacyNAFPresenter(Services services) : services_(std::move(services)) {
    if (!services_.displayManager) services_.displayManager = std::make_shared<LegacyDisplayManager>();
    if (!services_.wallClock) services_.wallClock = systemWallClock();
}

std::shared_ptr<TovenmarkEmbeddedFeedbackViewController> LegacyNAFPresenter::makeDialog(
    const ActionDisplayRequest& request) const {
    const auto* definition = std::get_if<LegacyNAFDefinition>(&request.definition);
    if (definition == nullptr) return nullptr;
    const auto& options = definition->options;
    auto creative = std::make_shared<const EmbeddedFeedbackCreativeDefinition>(
        services_.displayManager->makeEmbeddedFeedbackOptions(options), definition->nativeAppFeedbackId,
        options.surveyVersionId);

    ResponseManagerConfiguration configuration{
        .surveyId = options.surveyId,
        .interceptId = request.interceptId,
        .actionId = definition->nativeAppFeedbackId,
        .surveyBaseUrl = services_.surveyBaseUrl ? services_.surveyBaseUrl() : std::nullopt,
        .useHeadless = services_.sdkUtils ? services_.sdkUtils->headlessApi() : true,
        .zeltPath = services_.sdkUtils ? services_.sdkUtils->headlessUrl() : std::string(),
        .embeddedData = request.embeddedData,
        .surveyVersionId = options.surveyVersionId,
        .urlSession = services_.urlSession ? services_.urlSession : URLSessionProtocol::shared(),
        .tovenmarkProperties = services_.tovenmarkProperties
                                   ? services_.tovenmarkProperties
                                   : std::shared_ptr<SurveyTakenStamping>(TovenmarkProperties::shared()),
        .langCode = request.languageCode,
        .logger = services_.logger,
        .eventReporter = services_.eventReporter,
        .wallClock = services_.wallClock,
    };
    TovenmarkEmbeddedFeedbackViewController::Dependencies dependencies{
        .eventReporter = services_.eventReporter,
        .wallClock = services_.wallClock,
        .logger = services_.logger,
        .clientCallbackUtils = services_.clientCallbackUtils,
    };
    return TovenmarkEmbeddedFeedbackViewController::make(
        request.root, std::move(creative), ResponseManager::make(std::move(configuration)),
        definition->nativeAppFeedbackId, request.languageCode, std::move(dependencies));
}

concurrency::Task<bool> LegacyNAFPresenter::present(ActionDisplayRequest request) {
    const auto& root = request.root;
    if (!std::holds_alternative<LegacyNAFDefinition>(request.definition)) co_return false;
    // A refused display must leave the device as it was: the dialog turns it to portrait when built.
    if (!PromptTransition::canPresentOver(root)) co_return false;

    auto dialog = makeDialog(request);
    if (!dialog) co_return false;
    dialog->setModalPresentationStyle(uikit::UIModalPresentationStyle::overFullScreen);
    std::weak_ptr<TovenmarkEmbeddedFeedbackViewController> weakDialog = dialog;
    root->present(dialog, true, [weakDialog] {
        if (const auto shown = weakDialog.lock()) shown->presentationDidComplete();
    });
    co_return root->presentedViewController() == dialog;
}

}  // namespace tvm
