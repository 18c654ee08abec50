#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/Actions/VoCFeatureImpl.hpp"
#include "PrivateSide/Common/Language/LanguageProvider.hpp"
#include "PrivateSide/Core/Composition/Environment.hpp"
#include "PrivateSide/Core/CoreOrchestrator.hpp"
#include "PrivateSide/Core/DetectorsOrchestrator.hpp"
#include "PrivateSide/Form/Flow/NAFFormViewModel.hpp"
#include "PrivateSide/Form/Presentation/NAFPresenter.hpp"
#include "PrivateSide/Legacy/Services/SDKUtils.hpp"

namespace uikit {
class UIWindow;
}  // namespace uikit

namespace tvm {

// The one place where the framework's object graph is wired. Building allocates objects and hands
// each its collaborators: nothing is fetched, no task is started and no view is touched.

/// The orchestrator's services from `environment`: storages, the event reporter, the detectors and the
/// lifecycle observer, and how the run services are made (`makeRunServices`, on first use).
CoreOrchestrator::Services makeCoreServices(const Environment& environment);

/// The start-up runs' services from `environment`: the automatic properties, the engine factory, the
/// stream and interaction reporters, and the providers that each run calls for its clients and feature.
CoreOrchestrator::RunServices makeRunServices(const Environment& environment);

/// The orchestrator on `environment`.
std::shared_ptr<CoreOrchestrator> makeCoreOrchestrator(const Environment& environment);

/// The framework's orchestrator, on the production environment.
std::shared_ptr<CoreOrchestratorProtocol> makeCoreOrchestrator();

/// The automatic detectors: real capture, recognizers, listeners and view analyzer, on the
/// environment's stream, clocks and main actor. Started later by the detection task.
std::shared_ptr<DetectorsOrchestrator> makeDetectorsOrchestrator(const Environment& environment);

/// The form factory of one start-up run, for the run's brand and project.
using NAFFormFactoryProvider =
    std::function<std::shared_ptr<NAFFormFactory>(const std::string& brandId, const std::string& projectId)>;

/// What every start-up run's feedback feature shares, built once: the language provider, the
/// embedded-data processor, one presenter per kind of action that has one, the native alert's
/// presenter and reporter, how each run makes its form factory (none: native forms are refused), and the
/// legacy utilities each run configures for its project (none: left alone).
struct FeatureServices {
    std::shared_ptr<LanguageProvider> languageProvider;
    std::shared_ptr<EmbeddedDataProcessor> embeddedDataProcessor;
    std::map<ActionType, std::shared_ptr<ActionPresenting>> presenters;
    std::shared_ptr<NativeAlertPresenting> nativeAlertPresenter;
    std::shared_ptr<NativeAlertEventReporting> nativeAlertEventReporter;
    NAFFormFactoryProvider nafFormFactoryProvider{};
    std::shared_ptr<SDKUtilsProtocol> sdkUtils{};
};

/// The native form's presenter on `formFactory`, making each display's sheet view model with the
/// environment's logger and logging through it.
std::shared_ptr<NAFPresenter> makeNAFPresenter(const Environment& environment,
                                               std::shared_ptr<NAFFormFactory> formFactory);

/// Registers the native form's presenter on `formFactory` for native-form actions in `presenters`.
void addNAFPresenter(std::map<ActionType, std::shared_ptr<ActionPresenting>>& presenters,
                     const Environment& environment, std::shared_ptr<NAFFormFactory> formFactory);

/// A new `NAFEventReporter` for each display of a form, reporting through the environment's
/// interaction reporter and dated by its clock.
VoCFeatureImpl::NAFEventReporterProvider makeNAFEventReporterProvider(const Environment& environment);

/// The feature services of the framework on `environment`.
FeatureServices makeFeatureServices(const Environment& environment,
                                    std::shared_ptr<LanguageProvider> languageProvider,
                                    std::shared_ptr<EmbeddedDataProcessor> embeddedDataProcessor);

/// The feedback feature of one start-up run: an action-definition client for the run's brand and
/// project, the shared feature services (with the native form's presenter on this run's form factory,
/// when there is a provider), a form event reporter per display, the environment's storage and clock,
/// the window. It also switches the legacy utilities to headless survey sessions and configures them
/// with the run's brand, the project as the zone and no intercept.
std::shared_ptr<VoCFeatureImpl> makeVoCFeature(const Environment& environment, std::string brandId,
                                               std::string projectId, std::weak_ptr<uikit::UIWindow> window,
                                               const FeatureServices& featureServices);

}  // namespace tvm
