/*
 * Prefetches action definitions as one task each. When asked to display an action or a native
 * alert, it waits for the definition, gathers the intercept's embedded data, the window's root
 * controller and the language, and hands a prompt request to the kind's presenter on the main
 * actor. The fetch map and the embedded-data map are each read or swapped under their own lock,
 * and what is needed is copied out before any suspension, so cancelAll can empty them while
 * displays wait. Stamps are written only for a prompt the presenter reports as shown.
 */
#include "PrivateSide/Actions/VoCFeatureImpl.hpp"

#include <exception>
#include <utility>

#include "PrivateSide/Common/Overloaded.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainActor.hpp"
#include "platform/concurrency/TaskContext.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace tvm {

namespace {

constexpr std::string_view kRootUnavailable = "Root view controller is not available";

// How each kind of action is displayed: the definition it takes and the texts of its answers.
struct ActionKind {
    // Compared with the fetched definition's variant index; the static_asserts below pin 0, 1 and
    // 2 to the legacy form, the native form and the survey.
    std::size_t definitionIndex;  // the alternative of `ActionDefinitionResult` it takes
    std::string_view notFound;    // + action id
    std::string_view wrongKind;   // + action id
    std::string_view failure;     // + action id, unless `failureNamesAction` is false
    bool failureNamesAction;
};

// Maps an action type to its kind; bigTovenmarkSurvey, and any value the switch does not list,
// falls through to the survey kind.
const ActionKind& kindOf(ActionType actionType) {
    static constexpr ActionKind legacy{.definitionIndex = 0,
                                       .notFound = "NAF definition not found for ",
                                       .wrongKind = "Expected legacy NAF definition for ",
                                       .failure = "Failed to display legacy NAF for: ",
                                       .failureNamesAction = true};
    static constexpr ActionKind form{.definitionIndex = 1,
                                     .notFound = "NAF definition not found for ",
                                     .wrongKind = "Expected NAF definition for ",
                                     .failure = "Failed to display NAF for ",
                                     .failureNamesAction = true};
    static constexpr ActionKind survey{.definitionIndex = 2,
                                       .notFound = "BTS definition not found for ",
                                       .wrongKind = "Expected BTS definition for ",
                                       .failure = "Failed to display BTS survey",
                                       .failureNamesAction = false};
    switch (actionType) {
        case ActionType::legacyNativeAppFeedback:
            return legacy;
        case ActionType::nativeAppFeedback:
            return form;
        case ActionType::bigTovenmarkSurvey:
            break;
    }
    return survey;
}
// Reordering ActionDefinitionResult's alternatives breaks these at compile time instead of
// silently shifting every definitionIndex.
static_assert(std::is_same_v<std::variant_alternative_t<0, ActionDefinitionResult>, LegacyNAFDefinition>);
static_assert(std::is_same_v<std::variant_alternative_t<1, ActionDefinitionResult>, NAFDefinition>);
static_assert(std::is_same_v<std::variant_alternative_t<2, ActionDefinitionResult>, BTSDefinition>);

// The survey whose "surveyTaken:" stamp a shown definition writes; a native form may have none.
std::optional<std::string> surveyIdOf(const ActionDefinitionResult& definition) {
    // The legacy form and the survey carry the id in their options; the native form carries it
    // directly.
    return std::visit(
        Overloaded{
            [](const LegacyNAFDefinition& legacy) -> std::optional<std::string> {
                return legacy.options.surveyId;
            },
            [](const NAFDefinition& form) { return form.surveyId; },
            [](const BTSDefinition& survey) -> std::optional<std::string> { return survey.options.surveyId; },
        },
        definition);
}

// What the prompt's presenter shows.
PromptContent contentOf(ActionDefinitionResult definition) {
    // Each alternative is moved into the PromptContent alternative of the same type, so the index
    // carries over: a BTSDefinition stays a web survey.
    return std::visit([](auto&& alternative) -> PromptContent { return std::move(alternative); },
                      std::move(definition));
}

// Where a shown definition's reports say they happened: a survey under its own id, both form kinds as
// native-app-feedback actions under the action's id.
LocationSegment promptSegmentOf(const ActionDefinitionResult& definition, const std::string& actionId) {
    // A survey reports under its bigTovenmarkSurveyId, not under the action id the display was
    // asked for.
    if (const auto* survey = std::get_if<BTSDefinition>(&definition))
        return LocationSegment::action(LocationSegment::ActionType::bigTovenmarkSurvey,
                                       survey->bigTovenmarkSurveyId);
    return LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, actionId);
}

}  // namespace

VoCFeatureImpl::VoCFeatureImpl(Services services)
    : services_(std::move(services)),
      stamps_(services_.internalPersistedStorage, services_.logger, services_.wallClock) {}

VoCFeatureImpl::DefinitionFetch VoCFeatureImpl::fetchingWith(
    std::shared_ptr<ActionDefinitionApiClientProtocol> client, std::shared_ptr<TovenmarkLogProtocol> logger) {
    return [client = std::move(client), logger = std::move(logger)](std::string actionId,
                                                                    ActionType actionType) {
        return fetchDefinition(client, std::move(actionId), actionType, logger);
    };
}

VoCFeatureImpl::DefinitionFetch VoCFeatureImpl::fetchingWith(
    std::shared_ptr<ActionDefinitionApiClient> client) {
    // The logger is read before the client is moved into the protocol pointer; reading it
    // afterwards would go through an empty pointer.
    auto logger = client->base().logger;
    return fetchingWith(std::shared_ptr<ActionDefinitionApiClientProtocol>(std::move(client)),
                        std::move(logger));
}

VoCFeatureImpl::~VoCFeatureImpl() {
    cancelAll();
}

// g++ 12 at -O2 and above inlines Asio's coroutine-frame allocator here and then takes the frame's
// class-specific operator new (which draws from malloc) and its free() for a mismatched pair.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
VoCFeatureImpl::FetchTask VoCFeatureImpl::startFetch(const std::string& actionId,
                                                     ActionType actionType) const {
    // The body captures its own copies of the fetch function and the arguments, so the spawned
    // task reads nothing from the feature while it runs.
    auto body = [fetch = services_.definitionFetch, actionId,
                 actionType]() -> concurrency::Task<FetchOutcome> {
        auto fetched = co_await fetch(actionId, actionType);
        if (fetched) co_return FetchOutcome(std::in_place_type<ActionDefinitionResult>, std::move(*fetched));
        // A cancelled transfer fails like any transport error: the task's own flag tells them apart.
        const bool cancelled = co_await concurrency::isCancelled();
        if (cancelled) co_return FetchOutcome(std::in_place_type<FetchCancelled>);
        // An error found while the task was not cancelled is kept as the fetch's error, for
        // awaitDefinition to log.
        co_return FetchOutcome(std::in_place_type<ActionDefinitionError>, std::move(fetched.error()));
    };
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif

void VoCFeatureImpl::prefetch(std::vector<PrefetchAction> actions,
                              std::map<std::string, std::vector<EmbeddedDataItem>> embeddedData) {
    // Replaces the whole embedded-data map of any earlier prefetch.
    interceptEmbeddedData_.set(std::move(embeddedData));

    // One fetch per entry; a repeated action id keeps the task of its last entry, and the earlier ones
    // run to their end unused.
    std::map<std::string, FetchTask> fetches;
    for (const auto& action : actions) {
        // For entries {a, legacy} then {a, survey}, the map ends with a's survey fetch, so a later
        // legacy display of a gets the wrong-kind answer.
        fetches.insert_or_assign(action.actionId, startFetch(action.actionId, action.actionType));
    }
    // The new map replaces the previous one as a whole; the fetches started here are already
    // running before it becomes visible.
    actionDefinitionFetches_.set(std::move(fetches));
}

void VoCFeatureImpl::cancel() {
    cancelAll();
}

void VoCFeatureImpl::cancelAll() {
    // The map is swapped out under the lock, so a display starting afterwards finds no fetch, and
    // the tasks are cancelled only once the lock is released.
    auto taken = actionDefinitionFetches_.withLock(
        [](std::map<std::string, FetchTask>& fetches) { return std::exchange(fetches, {}); });
    interceptEmbeddedData_.set({});
    for (const auto& [actionId, task] : taken) task.cancel();
}

concurrency::Task<std::optional<ActionDefinitionResult>> VoCFeatureImpl::awaitDefinition(
    std::string actionId) {
    // The handle is copied out under the lock, so a waiting display keeps its fetch even after
    // cancelAll empties the map.
    auto task = actionDefinitionFetches_.withLock(
        [&actionId](const std::map<std::string, FetchTask>& fetches) -> std::optional<FetchTask> {
            const auto found = fetches.find(actionId);
            if (found == fetches.end()) return std::nullopt;
            return found->second;
        });
    if (!task) {
        services_.logger->logError(LogTag::voc, "No fetch started for action", {{"actionId", actionId}},
                                   true);
        co_return std::nullopt;
    }

    auto waited = co_await task->value();
    std::optional<FetchOutcome> outcome = std::move(waited);
    // The wait ends early only when the waiting display's own task was cancelled; a fetch that has
    // finished meanwhile still counts.
    if (!outcome) outcome = task->result();
    // A waiting display's own cancellation while the fetch still runs, and a fetch that ended
    // cancelled, both count as cancelled and are logged at info level rather than as errors.
    if (!outcome || std::holds_alternative<FetchCancelled>(*outcome)) {
        services_.logger->logInfo(LogTag::voc, "Action definition fetch was cancelled",
                                  {{"actionId", actionId}});
        co_return std::nullopt;
    }
    // A fetch error is logged with its describe text and, like the other misses, yields no
    // definition.
    if (const auto* error = std::get_if<ActionDefinitionError>(&*outcome)) {
        services_.logger->logError(LogTag::voc, "Failed to fetch action definition",
                                   {{"actionId", actionId}, {"error", describe(*error)}}, true);
        co_return std::nullopt;
    }
    co_return std::get<ActionDefinitionResult>(std::move(*outcome));
}

concurrency::Task<std::shared_ptr<uikit::UIViewController>> VoCFeatureImpl::rootViewController() const {
    // The window is weak, so once it is released the read yields no controller and the display
    // fails with kRootUnavailable.
    auto read = [window = services_.window]() -> std::shared_ptr<uikit::UIViewController> {
        const auto strong = window.lock();
        return strong ? strong->rootViewController() : nullptr;
    };
    auto root = co_await concurrency::onMain(std::move(read));
    co_return root;
}

std::string VoCFeatureImpl::currentLanguage() const {
    // Without a language provider, every prompt is requested in "default".
    return services_.languageProvider ? services_.languageProvider->currentLanguage()
                                      : std::string("default");
}

concurrency::Task<PromptOutcome> VoCFeatureImpl::presentPrompt(std::shared_ptr<PromptPresenting> presenter,
                                                               PromptRequest request,
                                                               LocationSegment prompt) const {
    // Without a provider, the request keeps its null reporter.
    if (services_.promptReporterProvider)
        request.reporter = services_.promptReporterProvider(request.interceptId, prompt);
    // Each presenter refuses a root controller that cannot take the prompt (nothing may be counted),
    // and reports the display itself, on the main actor, so no tap on the prompt is reported before it.
    auto present = [presenter = std::move(presenter),
                    request = std::move(request)]() mutable -> concurrency::Task<PromptOutcome> {
        // A kind with no registered presenter arrives here as a null pointer and answers not
        // shown.
        if (!presenter) co_return PromptOutcome{};
        try {
            auto outcome = co_await presenter->present(std::move(request));
            co_return outcome;
        } catch (...) {
            // A throwing presenter is reported as a fault and answered as not shown, so the caller
            // sees a refusal rather than an exception.
            concurrency::reportFault("a prompt presenter threw");
        }
        co_return PromptOutcome{};
    };
    // onMainAsync runs the whole coroutine, presenter call included, on the main actor and hands
    // its outcome back to this task.
    auto outcome = co_await concurrency::onMainAsync(std::move(present));
    co_return outcome;
}

concurrency::Task<DisplayResult> VoCFeatureImpl::displayAction(ActionType actionType, std::string actionId,
                                                               std::string interceptId) {
    // Keeps the feature alive across the suspensions below when it is owned by a shared_ptr;
    // otherwise the lock yields null.
    const auto keepAlive = weak_from_this().lock();
    const ActionKind& kind = kindOf(actionType);

    // The definition comes first, so a missing or wrong-kind fetch fails as invalid before the
    // embedded data or the root controller are touched.
    auto awaited = co_await awaitDefinition(actionId);
    if (!awaited) co_return DisplayInvalid{std::string(kind.notFound) + actionId};
    // Example: displayNAF for an id whose fetch returned a survey compares index 2 with the form's
    // 1 and answers "Expected NAF definition for " plus the id.
    if (awaited->index() != kind.definitionIndex)
        co_return DisplayInvalid{std::string(kind.wrongKind) + actionId};
    const auto surveyId = surveyIdOf(*awaited);
    const auto prompt = promptSegmentOf(*awaited, actionId);

    const auto items = interceptEmbeddedData_.withLock(
        [&interceptId](const std::map<std::string, std::vector<EmbeddedDataItem>>& data) {
            const auto found = data.find(interceptId);
            // The items are copied, so the lock is released before the processor runs and before
            // the next suspension; an unknown intercept gives an empty list.
            return found == data.end() ? std::vector<EmbeddedDataItem>{} : found->second;
        });
    EmbeddedDataValues values = services_.embeddedDataProcessor->process(items);

    // The root is read after the definition wait, so it is the controller current when the prompt
    // is about to be shown.
    auto root = co_await rootViewController();
    if (!root) co_return DisplayFailure{std::string(kRootUnavailable)};

    const auto found = services_.presenters.find(actionType);
    auto presenter = found == services_.presenters.end() ? nullptr : found->second;
    // The action id and language travel with the request; presentPrompt fills in the reporter.
    PromptRequest request{contentOf(std::move(*awaited)),
                          std::move(root),
                          actionId,
                          interceptId,
                          currentLanguage(),
                          std::move(values),
                          nullptr};
    const auto outcome = co_await presentPrompt(std::move(presenter), std::move(request), prompt);
    if (!outcome.shown) {
        std::string reason(kind.failure);
        // The survey kind's text ends without the id: a refused survey answers just "Failed to
        // display BTS survey".
        if (kind.failureNamesAction) reason += actionId;
        co_return DisplayFailure{std::move(reason)};
    }

    // Stamps are written only after the presenter reports shown, so a refused or failed display
    // leaves the stamps that later evaluations read unchanged.
    stamps_.stampImpression(interceptId);
    if (surveyId) {
        stamps_.stampSurveyTaken(*surveyId);
    } else {
        // A native form without a survey id still counts as a success; only the survey-taken stamp
        // is skipped.
        services_.logger->logError(LogTag::voc, "Missing surveyId for NAF; skipping surveyTaken timestamp",
                                   {{"actionId", actionId}}, true);
    }
    co_return DisplaySuccess{};
}

concurrency::Task<DisplayResult> VoCFeatureImpl::displayLegacyNAF(std::string actionId,
                                                                  std::string interceptId) {
    return displayAction(ActionType::legacyNativeAppFeedback, std::move(actionId), std::move(interceptId));
}

concurrency::Task<DisplayResult> VoCFeatureImpl::displayNAF(std::string actionId, std::string interceptId) {
    return displayAction(ActionType::nativeAppFeedback, std::move(actionId), std::move(interceptId));
}

concurrency::Task<DisplayResult> VoCFeatureImpl::displayBTS(std::string actionId, std::string interceptId) {
    return displayAction(ActionType::bigTovenmarkSurvey, std::move(actionId), std::move(interceptId));
}

concurrency::Task<std::expected<NativeAlertInteraction, std::string>> VoCFeatureImpl::displayNativeAlert(
    NativeAlertConfigBuilder configBuilder, std::string interceptId, std::string /*nodeId*/) {
    using Result = std::expected<NativeAlertInteraction, std::string>;
    const auto keepAlive = weak_from_this().lock();
    // The root is checked before the config is built, so a missing window fails before any config
    // error is logged.
    auto root = co_await rootViewController();
    if (!root) co_return Result(std::unexpect, std::string(kRootUnavailable));

    const auto language = currentLanguage();
    auto config = configBuilder.build(language, *services_.logger);
    if (!config) {
        services_.logger->logError(LogTag::voc, "Failed to build NativeAlert config",
                                   {{"error", config.error().description()}}, true);
        co_return Result(std::unexpect, "Failed to build NativeAlert config");
    }

    // An alert has no action id and no embedded data, and it reports under a node segment rather
    // than an action.
    PromptRequest request{std::move(*config), std::move(root), {}, interceptId, language, {}, nullptr};
    auto outcome =
        co_await presentPrompt(services_.nativeAlertPresenter, std::move(request), LocationSegment::node());
    // A shown alert without a choice is still a failure, because the caller needs the user's
    // interaction.
    if (!outcome.shown || !outcome.choice) co_return Result(std::unexpect, "NativeAlert display failed");

    // Only the impression is stamped; an alert writes no survey-taken stamp.
    stamps_.stampImpression(interceptId);
    co_return Result(std::move(*outcome.choice));
}

}  // namespace tvm
