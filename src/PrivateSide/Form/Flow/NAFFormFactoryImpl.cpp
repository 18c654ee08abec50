/*
 * Assembles one running form per call: it asks the host for a fresh service client base, wraps it
 * in a survey-taking client, a response manager and a response coordinator, maps the definition's
 * pages for the requested language, and builds the form view model and its root view over them.
 * The coordinator and view model share the factory's logger, delay clock and main executor; only
 * the client base is new each time.
 */
#include "PrivateSide/Form/Flow/NAFFormFactoryImpl.hpp"

#include <utility>

#include "PrivateSide/Form/Flow/NAFFormView.hpp"
#include "PrivateSide/Form/Flow/NAFFormViewModelImpl.hpp"
#include "PrivateSide/Form/Network/SurveyTakingApiClient.hpp"
#include "PrivateSide/Form/Response/NAFResponseCoordinator.hpp"
#include "PrivateSide/Form/Response/NAFSurveyResponseManager.hpp"

namespace tvm {

NAFFormFactoryImpl::NAFFormFactoryImpl(std::string brandId, std::string projectId,
                                       Required<TovenmarkLogProtocol> logger,
                                       std::function<ServiceClientBase()> makeClientBase,
                                       std::shared_ptr<concurrency::Clock> delayClock,
                                       concurrency::Executor mainExecutor)
    : brandId_(std::move(brandId)),
      projectId_(std::move(projectId)),
      logger_(std::move(logger)),
      // Every form talks to the service through a client of its own: there is no form without one.
      makeClientBase_(
          requiredCallable(std::move(makeClientBase), "a form factory needs its service clients")),
      delayClock_(std::move(delayClock)),
      mainExecutor_(std::move(mainExecutor)) {}

std::expected<NAFForm, NAFError> NAFFormFactoryImpl::makeForm(
    const NAFDefinition& definition, const std::string& languageCode, const EmbeddedDataValues& embeddedData,
    std::shared_ptr<NAFEventReporting> eventReporter) {
    // Asked anew for every form, so two forms never share a client base.
    ServiceClientBase base = makeClientBase_();
    // A base that comes without a logger takes the factory's one.
    if (!base.logger) base.logger = logger_;
    auto client = makeSurveyTakingClient(brandId_, projectId_, std::move(base));
    // The embedded data is always passed on, even when it holds no values.
    auto manager =
        std::make_shared<NAFSurveyResponseManager>(std::move(client), definition.surveyConnection,
                                                   std::optional<EmbeddedDataValues>(embeddedData), logger_);
    auto coordinator =
        std::make_shared<NAFResponseCoordinator>(std::move(manager), languageCode, logger_, mainExecutor_);

    auto mapped = definition.apiDefinition.mapNAFPages(languageCode, *logger_);
    if (!mapped) {
        // The mapping's only failure: no page is left to show. The presenter logs what it receives.
        return std::unexpected(NAFError::emptyForm(mapped.error().value()));
    }
    auto& [formId, pages] = *mapped;
    auto viewModel = NAFFormViewModelImpl::make(
        formId, pages,
        NAFFormViewModelImpl::Services{std::move(coordinator), std::move(eventReporter), logger_,
                                       autoAdvanceDelayNanoseconds, delayClock_, mainExecutor_});
    // Only the view model's own failure arrives here, such as emptyForm when no page view model is
    // left.
    if (!viewModel) return std::unexpected(viewModel.error());
    return NAFForm{*viewModel, NAFFormView{*viewModel}.view()};
}

}  // namespace tvm
