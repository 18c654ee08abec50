#pragma once

#include <optional>
#include <string_view>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// What the survey page tells the framework through its script bridge.
enum class BTSBridgeEvent { firstTap, endOfSurvey };

inline constexpr RawValueTable<BTSBridgeEvent, 2> kBTSBridgeEventRawValues{{
    {BTSBridgeEvent::firstTap, "firstTap"},
    {BTSBridgeEvent::endOfSurvey, "endOfSurvey"},
}};

constexpr std::string_view toRaw(BTSBridgeEvent event) noexcept {
    return rawValueIn(kBTSBridgeEventRawValues, event);
}

/// Exact: any other text (another letter case included) is no event.
constexpr std::optional<BTSBridgeEvent> btsBridgeEventFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kBTSBridgeEventRawValues, raw);
}

/// How a navigation of the survey's web view ended.
enum class BTSWebLoadState { loaded, failed };

}  // namespace tvm
