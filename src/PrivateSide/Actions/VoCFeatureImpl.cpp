#include "PrivateSide/Actions/VoCFeatureImpl.hpp"

#include <exception>
#include <utility>

#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "PrivateSide/Common/Properties/ClientDetailsProvider.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/TaskContext.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace tvm {

namespace {

constexpr std::string_view kRootUnavailable = "Root view controller is not available";

DisplayStamps::Now nowOrSystemClock(DisplayStamps::Now now) {
    if (now) return now;
    return [] { return foundation::Date::now(); };
}

}  // namespace

VoCFeatureImpl::VoCFeatureImpl(Services services)
    : services_(std::move(services)),
      logger_(services_.logger ? services_.logger : TovenmarkLog::shared()),
      stamps_(services_.internalPersistedStorage, logger_, nowOrSystemClock(services_.currentTimeProvider)) {
    if (!services_.definitionFetch) {
        services_.definitionFetch = [client = services_.actionDefinitionApiClient](std::string actionId,
                                                                                   ActionType actionType) {
            return fetchDefinition(client, std::move(actionId), actionType);
        };
    }
}

VoCFeatureImpl::~VoCFeatureImpl() {
    cancelAll();
}

VoCFeatureImpl::FetchTask VoCFeatureImpl::startFetch(const std::string& actionId,
                                                     ActionType actionType) const {
    auto body = [fetch = services_.definitionFetch, actionId,
                 actionType]() -> concurrency::Task<FetchOutcome> {
        auto fetched = co_await fetch(actionId, actionType);
        if (fetched) co_return FetchOutcome(std::in_place_type<ActionDefinitionResult>, std::move(*fetched));
        // A cancelled transfer fails like any transport error: the task's own flag tells them apart.
        const bool cancelled = co_await concurrency::isCancelled();
        if (cancelled) co_return FetchOutcome(std::in_place_type<FetchCancelled>);
        co_return FetchOutcome(std::in_place_type<ActionDefinitionError>, std::move(fetched.error()));
    };
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
}

void VoCFeatureImpl::prefetch(std::vector<PrefetchAction> actions,
                              std::map<std::string, std::vector<EmbeddedDataItem>> embeddedData) {
    interceptEmbeddedData_.set(std::move(embeddedData));

    // An action shared by several intercepts is fetched once, and every display of it awaits that fetch.
    std::map<std::string, ActionType> kinds;
    for (const auto& action : actions) kinds.insert_or_assign(action.actionId, action.actionType);
    std::map<std::string, FetchTask> fetches;
    for (const auto& action : actions) {
        if (fetches.contains(action.actionId)) continue;
        fetches.emplace(action.actionId, startFetch(action.actionId, kinds.at(action.actionId)));
    }
    actionDefinitionFetches_.set(std::move(fetches));
}

void VoCFeatureImpl::cancel() {
    cancelAll();
}

void VoCFeatureImpl::cancelAll() {
    auto taken = actionDefinitionFetches_.withLock(
        [](std::map<std::string, FetchTask>& fetches) { return std::exchange(fetches, {}); });
    interceptEmbeddedData_.set({});
    for (const auto& [actionId, task] : taken) task.cancel();
}

concurrency::Task<std::optional<ActionDefinitionResult>> VoCFeatureImpl::awaitDefinition(
    std::string actionId) {
    auto task = actionDefinitionFetches_.withLock(
        [&actionId](const std::map<std::string, FetchTask>& fetches) -> std::optional<FetchTask> {
            const auto found = fetches.find(actionId);
            if (found == fetches.end()) return std::nullopt;
            return found->second;
        });
    if (!task) {
        logger_->logError(LogTag::voc, "No fetch started for action", {{"actionId", actionId}}, true);
        co_return std::nullopt;
    }

    auto waited = co_await task->value();
    std::optional<FetchOutcome> outcome = std::move(waited);
    // The wait ends early only when the waiting display's own task was cancelled; a fetch that has
    // finished meanwhile still counts.
    if (!outcome) outcome = task->result();
    if (!outcome || std::holds_alternative<FetchCancelled>(*outcome)) {
        logger_->logInfo(LogTag::voc, "Action definition fetch was cancelled", {{"actionId", actionId}});
        co_return std::nullopt;
    }
    if (const auto* error = std::get_if<ActionDefinitionError>(&*outcome)) {
        logger_->logError(LogTag::voc, "Failed to fetch action definition",
                          {{"actionId", actionId}, {"error", describe(*error)}}, true);
        co_return std::nullopt;
    }
    co_return std::get<ActionDefinitionResult>(std::move(*outcome));
}

concurrency::Task<std::shared_ptr<uikit::UIViewController>> VoCFeatureImpl::rootViewController() const {
    auto read = [window = services_.window]() -> std::shared_ptr<uikit::UIViewController> {
        const auto strong = window.lock();
        return strong ? strong->rootViewController() : nullptr;
    };
    auto root = co_await concurrency::onMain(std::move(read));
    co_return root;
}

std::string VoCFeatureImpl::currentLanguage() const {
    return services_.languageProvider ? services_.languageProvider->currentLanguage()
                                      : std::string("default");
}

template <typename Definition>
concurrency::Task<std::expected<VoCFeatureImpl::Prepared<Definition>, DisplayResult>> VoCFeatureImpl::prepare(
    std::string actionId, std::string interceptId, std::string notFoundReason, std::string wrongKindReason) {
    using Result = std::expected<Prepared<Definition>, DisplayResult>;
    auto awaited = co_await awaitDefinition(actionId);
    if (!awaited) co_return Result(std::unexpect, DisplayInvalid{std::move(notFoundReason)});
    auto* definition = std::get_if<Definition>(&*awaited);
    if (!definition) co_return Result(std::unexpect, DisplayInvalid{std::move(wrongKindReason)});

    const auto items = interceptEmbeddedData_.withLock(
        [&interceptId](const std::map<std::string, std::vector<EmbeddedDataItem>>& data) {
            const auto found = data.find(interceptId);
            return found == data.end() ? std::vector<EmbeddedDataItem>{} : found->second;
        });
    EmbeddedDataValues values = services_.embeddedDataProcessor
                                    ? services_.embeddedDataProcessor->process(items)
                                    : EmbeddedDataValues{};

    auto root = co_await rootViewController();
    if (!root) co_return Result(std::unexpect, DisplayFailure{std::string(kRootUnavailable)});

    co_return Prepared<Definition>{std::move(*definition), std::move(values), std::move(root),
                                   currentLanguage()};
}

concurrency::Task<DisplayResult> VoCFeatureImpl::displayLegacyNAF(std::string actionId,
                                                                  std::string interceptId) {
    const auto keepAlive = weak_from_this().lock();
    auto reporter = services_.nafEventReporterProvider
                        ? services_.nafEventReporterProvider(interceptId, actionId)
                        : nullptr;
    auto prepared = co_await prepare<LegacyNAFDefinition>(actionId, interceptId,
                                                          "NAF definition not found for " + actionId,
                                                          "Expected legacy NAF definition for " + actionId);
    if (!prepared) co_return prepared.error();

    // The presenter refuses a root controller whose view is not in a window, or that is being presented,
    // being dismissed or already presenting: the dialog would never appear, and nothing may be counted.
    auto present = [presenter = services_.legacyPresenter, &prepared, &interceptId]() noexcept {
        if (!presenter) return false;
        try {
            return presenter->present(prepared->definition, prepared->root, interceptId, prepared->language,
                                      prepared->embeddedData);
        } catch (...) {
            concurrency::reportFault("the legacy form presenter threw");
            return false;
        }
    };
    const bool presented = co_await concurrency::onMain(std::move(present));
    if (!presented) co_return DisplayFailure{"Failed to display legacy NAF for: " + actionId};

    if (reporter) reporter->reportDisplay();
    stamps_.stampImpression(interceptId);
    stamps_.stampSurveyTaken(prepared->definition.options.surveyId);
    co_return DisplaySuccess{};
}

concurrency::Task<DisplayResult> VoCFeatureImpl::displayNAF(std::string actionId, std::string interceptId) {
    const auto keepAlive = weak_from_this().lock();
    auto reporter = services_.nafEventReporterProvider
                        ? services_.nafEventReporterProvider(interceptId, actionId)
                        : nullptr;
    auto prepared =
        co_await prepare<NAFDefinition>(actionId, interceptId, "NAF definition not found for " + actionId,
                                        "Expected NAF definition for " + actionId);
    if (!prepared) co_return prepared.error();

    auto present = [presenter = services_.nafPresenter, &prepared, &reporter]() noexcept {
        if (!presenter) return false;
        try {
            return presenter->present(prepared->definition, prepared->root, reporter, prepared->language,
                                      prepared->embeddedData);
        } catch (...) {
            concurrency::reportFault("the form presenter threw");
            return false;
        }
    };
    const bool presented = co_await concurrency::onMain(std::move(present));
    if (!presented) co_return DisplayFailure{"Failed to display NAF for " + actionId};

    stamps_.stampImpression(interceptId);
    if (prepared->definition.surveyId) {
        stamps_.stampSurveyTaken(*prepared->definition.surveyId);
    } else {
        logger_->logError(LogTag::voc, "Missing surveyId for NAF; skipping surveyTaken timestamp",
                          {{"actionId", actionId}}, true);
    }
    co_return DisplaySuccess{};
}

concurrency::Task<DisplayResult> VoCFeatureImpl::displayBTS(std::string actionId, std::string interceptId) {
    const auto keepAlive = weak_from_this().lock();
    auto prepared =
        co_await prepare<BTSDefinition>(actionId, interceptId, "BTS definition not found for " + actionId,
                                        "Expected BTS definition for " + actionId);
    if (!prepared) co_return prepared.error();

    const std::string surveyId = prepared->definition.options.surveyId;
    auto present = [presenter = services_.btsPresenter, definition = prepared->definition,
                    root = prepared->root, interceptId, language = prepared->language,
                    values = prepared->embeddedData]() mutable -> concurrency::Task<bool> {
        if (!presenter) co_return false;
        try {
            const bool shown =
                co_await presenter->present(std::move(definition), std::move(root), std::move(interceptId),
                                            std::move(language), std::move(values));
            co_return shown;
        } catch (...) {
            concurrency::reportFault("the web survey presenter threw");
        }
        co_return false;
    };
    const bool presented = co_await concurrency::onMainAsync(std::move(present));
    if (!presented) co_return DisplayFailure{"Failed to display BTS survey"};

    stamps_.stampImpression(interceptId);
    stamps_.stampSurveyTaken(surveyId);
    co_return DisplaySuccess{};
}

concurrency::Task<std::expected<NativeAlertInteraction, std::string>> VoCFeatureImpl::displayNativeAlert(
    NativeAlertConfigBuilder configBuilder, std::string interceptId, std::string /*nodeId*/) {
    using Result = std::expected<NativeAlertInteraction, std::string>;
    const auto keepAlive = weak_from_this().lock();
    auto root = co_await rootViewController();
    if (!root) co_return Result(std::unexpect, std::string(kRootUnavailable));

    auto config = configBuilder.build(currentLanguage(), *logger_);
    if (!config) {
        logger_->logError(LogTag::voc, "Failed to build NativeAlert config",
                          {{"error", config.error().description()}}, true);
        co_return Result(std::unexpect, "Failed to build NativeAlert config");
    }

    auto onShown = [reporter = services_.nativeAlertEventReporter, interceptId] {
        if (reporter) reporter->reportDisplay(interceptId);
    };
    auto present =
        [presenter = services_.nativeAlertPresenter, config = std::move(*config), root = std::move(root),
         onShown = std::move(onShown)]() mutable -> concurrency::Task<std::optional<NativeAlertInteraction>> {
        if (!presenter) co_return std::nullopt;
        try {
            auto interaction =
                co_await presenter->present(std::move(config), std::move(root), std::move(onShown));
            co_return interaction;
        } catch (...) {
            concurrency::reportFault("the native alert presenter threw");
        }
        co_return std::nullopt;
    };
    auto interaction = co_await concurrency::onMainAsync(std::move(present));
    if (!interaction) co_return Result(std::unexpect, "NativeAlert display failed");

    if (const auto& reporter = services_.nativeAlertEventReporter) {
        if (std::holds_alternative<NativeAlertButtonClicked>(*interaction)) {
            reporter->reportEngage(interceptId);
        } else {
            reporter->reportDismiss(interceptId);
        }
    }
    stamps_.stampImpression(interceptId);
    co_return Result(std::move(*interaction));
}

std::shared_ptr<VoCFeatureImpl> makeVoCFeature(std::string brandId, std::string projectId,
                                               std::weak_ptr<uikit::UIWindow> window,
                                               std::shared_ptr<LanguageProvider> languageProvider,
                                               std::shared_ptr<PersistedStorage> internalPersistedStorage,
                                               std::shared_ptr<EmbeddedDataProcessor> embeddedDataProcessor) {
    const ClientDetailsProvider clientDetails;
    VoCFeatureImpl::Services services;
    services.actionDefinitionApiClient =
        std::make_shared<ActionDefinitionApiClient>(std::move(brandId), std::move(projectId), clientDetails);
    services.languageProvider = std::move(languageProvider);
    services.internalPersistedStorage = std::move(internalPersistedStorage);
    services.embeddedDataProcessor = std::move(embeddedDataProcessor);
    services.window = std::move(window);
    return std::make_shared<VoCFeatureImpl>(std::move(services));
}

}  // namespace tvm
