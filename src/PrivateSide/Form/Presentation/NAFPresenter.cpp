#include "PrivateSide/Form/Presentation/NAFPresenter.hpp"

#include <utility>
#include <variant>

#include "PrivateSide/Actions/PromptTransition.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetHostingController.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace tvm {

NAFPresenter::NAFPresenter(Required<NAFFormFactory> formFactory, SheetViewModelFactory sheetViewModelFactory,
                           Required<TovenmarkLogProtocol> logger, HostMainBundle mainBundle,
                           HostServices host)
    : formFactory_(std::move(formFactory)),
      sheetViewModelFactory_(std::move(sheetViewModelFactory)),
      logger_(std::move(logger)),
      mainBundle_(std::move(mainBundle)),
      host_(std::move(host)) {}

bool NAFPresenter::present(const NAFDefinition& definition,
                           const std::shared_ptr<uikit::UIViewController>& viewController,
                           std::shared_ptr<NAFEventReporting> eventReporter, const std::string& languageCode,
                           const EmbeddedDataValues& embeddedData) {
    if (!eventReporter || !PromptTransition::canPresentOver(viewController)) return false;

    auto form = formFactory_->makeForm(definition, languageCode, embeddedData, eventReporter);
    if (!form) {
        logger_->logError(LogTag::voc, "Failed to build NAF form.", {{"error", form.error().description()}},
                          true);
        return false;
    }
    auto formViewModel = form->viewModel;
    if (!formViewModel) return false;

    auto sheetViewModel = sheetViewModelFactory_ ? sheetViewModelFactory_() : nullptr;
    if (!sheetViewModel) sheetViewModel = std::make_shared<NAFSheetViewModel>(logger_);
    auto controller = NAFSheetHostingController::make(sheetViewModel, definition.theme, std::move(form->view),
                                                      mainBundle_, host_);

    // The form's end: its reports, then the sheet goes if it is still there. Held by the form, so the
    // sheet is referred to weakly. An end or a close during the sheet's presentation waits for it to
    // complete, so the display is reported first and the dismissal is not refused.
    auto transition = std::make_shared<PromptTransition>();
    std::weak_ptr<uikit::UIViewController> weakController = controller;
    auto ended = std::make_shared<bool>(false);
    formViewModel->onEnd = [eventReporter, weakController, transition, ended](NAFFormOutcome outcome) {
        transition->afterPresentation([eventReporter, weakController, ended, outcome] {
            *ended = true;
            switch (outcome) {
                case NAFFormOutcome::finished:
                    eventReporter->reportSubmit();
                    break;
                case NAFFormOutcome::dismissed:
                    eventReporter->reportDismiss();
                    break;
                case NAFFormOutcome::failed:
                    break;
            }
            PromptTransition::removeScreen(weakController.lock(), true);
        });
    };
    // The close button only asks: the form decides how it ends, and its end dismisses the sheet. A form
    // that has already ended ignores the request, and its sheet still goes.
    sheetViewModel->onRequestDismiss = [formViewModel, weakController, transition, ended] {
        transition->afterPresentation([formViewModel, weakController, ended] {
            if (*ended) {
                PromptTransition::removeScreen(weakController.lock(), true);
            } else {
                formViewModel->close();
            }
        });
    };

    auto presentationCompletion = [logger = logger_, eventReporter, transition] {
        logger->logInfo(LogTag::voc, "NAF displayed.");
        eventReporter->reportDisplay();
        transition->complete();
    };
    viewController->present(controller, true, std::move(presentationCompletion));
    // Opened while the sheet animates in.
    formViewModel->startResponseSession();
    return true;
}

concurrency::Task<PromptOutcome> NAFPresenter::present(PromptRequest request) {
    const auto* definition = std::get_if<NAFDefinition>(&request.content);
    if (!definition) co_return PromptOutcome{};
    co_return PromptOutcome{
        present(*definition, request.root, request.reporter, request.languageCode, request.embeddedData),
        std::nullopt};
}

}  // namespace tvm
