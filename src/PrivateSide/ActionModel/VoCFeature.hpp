#pragma once

#include <expected>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "PrivateSide/ActionModel/ActionType.hpp"
#include "PrivateSide/ActionModel/EmbeddedDataItem.hpp"
#include "PrivateSide/ActionModel/NativeAlertConfigBuilder.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// The outcome of a display: presented, refused because the definition is missing or of another kind,
/// or failed because nothing could be presented.
struct DisplayFailure {
    std::string reason;
    bool operator==(const DisplayFailure&) const = default;
};
struct DisplayInvalid {
    std::string reason;
    bool operator==(const DisplayInvalid&) const = default;
};
struct DisplaySuccess {
    bool operator==(const DisplaySuccess&) const = default;
};
using DisplayResult = std::variant<DisplayFailure, DisplayInvalid, DisplaySuccess>;

/// An action to prefetch: its definition id and kind.
struct PrefetchAction {
    std::string actionId;
    ActionType actionType = ActionType::nativeAppFeedback;
    bool operator==(const PrefetchAction&) const = default;
};

/// The feedback feature of one start-up run, as the orchestration and the display resolvers see it.
/// Every display presents on the main actor itself and may be awaited from any task; none throws.
class VoCFeature {
public:
    virtual ~VoCFeature() = default;

    /// Starts one definition fetch per action at once and keeps the embedded data (by intercept id) for
    /// the displays.
    virtual void prefetch(std::vector<PrefetchAction> actions,
                          std::map<std::string, std::vector<EmbeddedDataItem>> embeddedData) = 0;
    /// Cancels the fetches still running.
    virtual void cancel() = 0;

    virtual concurrency::Task<DisplayResult> displayLegacyNAF(std::string actionId,
                                                              std::string interceptId) = 0;
    virtual concurrency::Task<DisplayResult> displayNAF(std::string actionId, std::string interceptId) = 0;
    virtual concurrency::Task<DisplayResult> displayBTS(std::string actionId, std::string interceptId) = 0;
    /// Shows the alert and waits for the user: the interaction, or the reason nothing was shown.
    virtual concurrency::Task<std::expected<NativeAlertInteraction, std::string>> displayNativeAlert(
        NativeAlertConfigBuilder configBuilder, std::string interceptId, std::string nodeId) = 0;
};

}  // namespace tvm
