#pragma once

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/ActionModel/VoCFeature.hpp"
#include "PrivateSide/Actions/ActionDefinitionApiClient.hpp"
#include "PrivateSide/Actions/ActionDefinitionResult.hpp"
#include "PrivateSide/Actions/ActionPresenters.hpp"
#include "PrivateSide/Actions/DisplayStamps.hpp"
#include "PrivateSide/Common/Language/LanguageProvider.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Storage/PersistedStorage.hpp"
#include "PrivateSide/Common/Time/WallClock.hpp"
#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/Task.hpp"

namespace uikit {
class UIViewController;
class UIWindow;
}  // namespace uikit

namespace tvm {

/// The feedback feature of one start-up run: prefetches every action's definition at once, one task per
/// action, and shows what an evaluation asks for from the root controller of the window the framework
/// was started with, then writes the display stamps the later evaluations read.
///
/// Displays run in the calling task and may run concurrently; the window and the presentation are
/// touched on the main actor only. The two maps are each behind their own lock, taken only for a read
/// or a swap, never together and never across a suspension.
class VoCFeatureImpl final : public VoCFeature, public std::enable_shared_from_this<VoCFeatureImpl> {
public:
    /// The reporter of one displayed form, for (intercept id, action id).
    using NAFEventReporterProvider = std::function<std::shared_ptr<NAFEventReporting>(
        const std::string& interceptId, const std::string& actionId)>;

    /// The body of one fetch task: the definition of an action of a kind, or why there is none.
    using DefinitionFetch =
        std::function<concurrency::Task<std::expected<ActionDefinitionResult, ActionDefinitionError>>(
            std::string actionId, ActionType actionType)>;

    /// A kind of action without a presenter refuses every display of that kind; a reporter that is
    /// absent reports nothing. Everything else is required.
    struct Services {
        DefinitionFetch definitionFetch;
        std::map<ActionType, std::shared_ptr<ActionPresenting>> presenters;
        std::shared_ptr<LanguageProvider> languageProvider;
        std::shared_ptr<PersistedStorage> internalPersistedStorage;
        std::shared_ptr<EmbeddedDataProcessor> embeddedDataProcessor;
        NAFEventReporterProvider nafEventReporterProvider;
        std::shared_ptr<NativeAlertPresenting> nativeAlertPresenter;
        std::shared_ptr<NativeAlertEventReporting> nativeAlertEventReporter;
        WallClock wallClock;                    // dates the stamps
        std::weak_ptr<uikit::UIWindow> window;  // never kept alive: once released, every display fails
        std::shared_ptr<TovenmarkLogProtocol> logger;
    };

    /// The fetch body that asks `client` (`fetchDefinition`), the mapping reporting through `logger`.
    static DefinitionFetch fetchingWith(std::shared_ptr<ActionDefinitionApiClientProtocol> client,
                                        std::shared_ptr<TovenmarkLogProtocol> logger);
    /// The same, the mapping reporting through the client's own logger.
    static DefinitionFetch fetchingWith(std::shared_ptr<ActionDefinitionApiClient> client);

    explicit VoCFeatureImpl(Services services);
    /// Fetches still running are of no use to anybody any more.
    ~VoCFeatureImpl() override;

    /// Keeps `embeddedData` and starts one fetch per entry at once, in order. For an action id listed
    /// more than once the map keeps the last entry's fetch; the earlier ones run on, unused.
    void prefetch(std::vector<PrefetchAction> actions,
                  std::map<std::string, std::vector<EmbeddedDataItem>> embeddedData) override;
    /// Same as `cancelAll()`.
    void cancel() override;
    /// Empties both maps and cancels every fetch that was in the fetch map, without waiting. A display
    /// already waiting gets that fetch's outcome; a later one finds no fetch.
    void cancelAll();

    concurrency::Task<DisplayResult> displayLegacyNAF(std::string actionId, std::string interceptId) override;
    concurrency::Task<DisplayResult> displayNAF(std::string actionId, std::string interceptId) override;
    concurrency::Task<DisplayResult> displayBTS(std::string actionId, std::string interceptId) override;
    concurrency::Task<std::expected<NativeAlertInteraction, std::string>> displayNativeAlert(
        NativeAlertConfigBuilder configBuilder, std::string interceptId, std::string nodeId) override;

    /// The definition of `actionId` once its fetch has ended; none (after a line saying why) when no
    /// fetch was started for it, the fetch was cancelled, or it failed. Awaiting leaves the fetch in
    /// place, so every display of the action gets the same outcome.
    concurrency::Task<std::optional<ActionDefinitionResult>> awaitDefinition(std::string actionId);

private:
    struct FetchCancelled {};
    using FetchOutcome = std::variant<FetchCancelled, ActionDefinitionResult, ActionDefinitionError>;
    using FetchTask = concurrency::TaskHandle<FetchOutcome>;

    FetchTask startFetch(const std::string& actionId, ActionType actionType) const;

    // The one road of the three action displays: the definition of the kind, the embedded data, the
    // root controller and the language; the kind's presenter on the main actor; the report and stamps.
    concurrency::Task<DisplayResult> displayAction(ActionType actionType, std::string actionId,
                                                   std::string interceptId);

    concurrency::Task<std::shared_ptr<uikit::UIViewController>> rootViewController() const;
    std::string currentLanguage() const;

    Services services_;
    DisplayStamps stamps_;
    concurrency::CriticalSection<std::map<std::string, FetchTask>> actionDefinitionFetches_;
    concurrency::CriticalSection<std::map<std::string, std::vector<EmbeddedDataItem>>> interceptEmbeddedData_;
};

}  // namespace tvm
