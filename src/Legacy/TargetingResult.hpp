#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Legacy/TargetingResultError.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Legacy/CreativeDefinition.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "PrivateSide/Legacy/Services/VistrelService.hpp"
#include "platform/objc/Object.hpp"

namespace tvm {

/// The outcome of a legacy targeting call; 0 means the targeting passed. The removed calls answer 4; the
/// other values carry no meaning now.
enum class targetingResultStatus : int { passed = 0, legacyApiRemoved = 4 };

/// 0 to 6; anything else is none.
std::optional<targetingResultStatus> targetingResultStatusFromRaw(int raw) noexcept;
constexpr int toRaw(targetingResultStatus status) noexcept {
    return static_cast<int>(status);
}

/// What a legacy targeting call hands to its completion. Known to the object runtime with the selectors
/// "passed", "getTargetingResult", "getSurveyUrl", "getError", "getCreativeType", "setLastDisplayedTime",
/// "recordImpression" and "recordClick"; only the framework builds one. Used on the host's thread.
class TargetingResult final : public objc::Object {
public:
    static constexpr std::string_view className = "TovenmarkExperience.TargetingResult";

    /// The legacy properties store that stamps the last display (the legacy facade's, as its maker hands
    /// it in); required, like the logger.
    using PropertiesProvider = std::function<std::shared_ptr<TovenmarkProperties>()>;

    static const objc::Class& classObject();

    TargetingResult(targetingResultStatus targetingResult, std::optional<std::string> surveyUrl,
                    std::shared_ptr<TargetingResultError> error, std::optional<std::string> interceptID,
                    std::optional<std::string> creativeID, std::optional<std::string> actionSetID,
                    std::optional<CreativeType> creativeType,
                    std::shared_ptr<VistrelServiceProtocol> vistrelService, PropertiesProvider properties,
                    std::shared_ptr<TovenmarkLogProtocol> logger);

    /// Whether the status is 0.
    bool passed() const noexcept { return targetingResult == targetingResultStatus::passed; }
    int getTargetingResult() const noexcept { return toRaw(targetingResult); }
    const std::optional<std::string>& getSurveyUrl() const { return surveyUrl; }
    const std::shared_ptr<TargetingResultError>& getError() const { return error; }
    /// "MobileNotification", "MobilePopOver", "MobileEmbeddedFeedback", or none.
    std::optional<std::string> getCreativeType() const;
    /// Stamps the intercept's last display in the legacy properties; nothing without an intercept.
    void setLastDisplayedTime();
    /// Records "T_Impress" for a passed result with all three ids; logs the first missing id otherwise.
    void recordImpression();
    /// The same with "T_Click".
    void recordClick();

    // In stored order.
    const targetingResultStatus targetingResult;
    const std::optional<std::string> surveyUrl;
    const std::shared_ptr<TargetingResultError> error;
    const std::optional<std::string> interceptID;
    const std::optional<std::string> creativeID;
    const std::optional<std::string> actionSetID;
    const std::optional<CreativeType> creativeType;
    std::shared_ptr<VistrelServiceProtocol> vistrelService;

private:
    void recordMetric(const std::string& metric, std::string_view label);

    PropertiesProvider properties_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
