#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "PrivateSide/Common/RawValues.hpp"

namespace tvm {

/// The role of one alert button.
enum class NativeAlertButtonVariant {
    defaultVariant,  // an ordinary button: a tap answers that this button was clicked
    cancel,          // a tap answers that the alert was dismissed
    preferred,       // the alert's preferred action; its tint may colour the alert
};

inline constexpr RawValueTable<NativeAlertButtonVariant, 3> kNativeAlertButtonVariantRawValues{{
    {NativeAlertButtonVariant::defaultVariant, "DEFAULT"},
    {NativeAlertButtonVariant::cancel, "CANCEL"},
    {NativeAlertButtonVariant::preferred, "PREFERRED"},
}};

constexpr std::string_view toRaw(NativeAlertButtonVariant variant) noexcept {
    return rawValueIn(kNativeAlertButtonVariantRawValues, variant);
}

/// Exact and case-sensitive.
constexpr std::optional<NativeAlertButtonVariant> nativeAlertButtonVariantFromRaw(
    std::string_view raw) noexcept {
    return caseForRawValue(kNativeAlertButtonVariantRawValues, raw);
}

/// One button as defined, in display order.
struct NativeAlertButtonBuilder {
    std::string buttonId;  // also the key of its label and the id reported when it is tapped
    NativeAlertButtonVariant variant = NativeAlertButtonVariant::defaultVariant;
    std::optional<std::string> tintColor;  // "#RRGGBB", carried unchanged

    bool operator==(const NativeAlertButtonBuilder&) const = default;
};

using NativeAlertLabels = std::map<std::string, std::string>;

/// A native-alert node's alert definition, as the definition mapping received it; read-only afterwards.
struct NativeAlertConfigBuilder {
    std::vector<NativeAlertButtonBuilder> buttonConfigs;
    NativeAlertLabels defaultLabels;  // "title", "message" and one label per button id
    std::optional<std::map<std::string, NativeAlertLabels>> localizedLabels;  // upper-cased language codes

    bool operator==(const NativeAlertConfigBuilder&) const = default;
};

/// The outcome of a shown alert.
struct NativeAlertButtonClicked {
    std::string buttonId;
    bool operator==(const NativeAlertButtonClicked&) const = default;
};
struct NativeAlertDismissed {
    bool operator==(const NativeAlertDismissed&) const = default;
};
using NativeAlertInteraction = std::variant<NativeAlertButtonClicked, NativeAlertDismissed>;

}  // namespace tvm
