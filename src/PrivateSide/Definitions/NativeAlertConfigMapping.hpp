#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/NativeAlertConfigBuilder.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Definitions/ApiNode.hpp"
#include "PrivateSide/Definitions/InterceptMappingError.hpp"

namespace tvm {

/// The alert a native-alert node describes, as the builder the action presentation shows it from.
/// Refuses a node without buttons (`insufficientNativeAlertButtons`), then one without texts
/// (`missingNativeAlertLocalizedTexts`), then one with two or more cancel buttons (`multipleCancelButtons`).
/// Language keys are upper-cased; the per-language labels are an empty map when none are sent. Only a
/// preferred button takes a tint, the light-mode colour, and only when the tint is not automatic.
std::expected<NativeAlertConfigBuilder, InterceptMappingError> mapNativeAlertConfig(
    const std::optional<std::vector<ApiNativeAlertButton>>& buttons,
    const std::optional<NativeAlertLocalizedTexts>& localizedTexts, TovenmarkLogProtocol& logger);

/// "DEFAULT", "CANCEL" or "PREFERRED" in any letter case; anything else, and no text at all, is a
/// default button, with one error line (tag VOC) naming the text as sent.
NativeAlertButtonVariant mapNativeAlertButtonVariant(const std::optional<std::string>& text,
                                                     TovenmarkLogProtocol& logger);

}  // namespace tvm
