#pragma once

#include <array>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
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

/// One button ready for display.
struct NativeAlertButton {
    std::string buttonId;
    std::string label;
    NativeAlertButtonVariant variant = NativeAlertButtonVariant::defaultVariant;
    std::optional<std::string> tintColor;

    bool operator==(const NativeAlertButton&) const = default;
};

/// An alert ready for display, its texts chosen for one language.
struct NativeAlertConfig {
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::vector<NativeAlertButton> buttons;  // in the order they are added to the alert

    bool operator==(const NativeAlertConfig&) const = default;
};

/// A native-alert node's alert definition, as the definition mapping received it; read-only afterwards.
struct NativeAlertConfigBuilder {
    /// A label found neither in the language's table nor in the defaults.
    struct BuildError {
        std::string key;

        /// "missingDefaultLabel(key: \"<key>\")".
        std::string description() const;
        bool operator==(const BuildError&) const = default;
    };

    std::vector<NativeAlertButtonBuilder> buttonConfigs;
    NativeAlertLabels defaultLabels;  // "title", "message" and one label per button id
    std::optional<std::map<std::string, NativeAlertLabels>> localizedLabels;  // upper-cased language codes

    /// The alert in `language` (a survey language code, or "default"): the table stored under the code
    /// upper-cased, else the defaults (with an info line unless the code is "default"); each label the
    /// table lacks comes from the defaults (with an info line). Resolves the title, the message, then the
    /// buttons in order, and fails at the first label the defaults lack too. Writes only info lines.
    std::expected<NativeAlertConfig, BuildError> build(const std::string& language,
                                                       TovenmarkLogProtocol& log) const;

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
