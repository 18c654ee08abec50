#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "PrivateSide/ActionModel/MappingError.hpp"
#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Common/RawValues.hpp"
#include "platform/foundation/URL.hpp"

namespace tvm {

// The web-survey definition as the feedback service sends it. Decode only.

struct ApiBTSOptions {
    std::string surveyId;
    std::string surveyUrl;
    std::optional<std::string> completionCloseMode;
};

struct ApiBTSDefinition {
    std::string bigTovenmarkSurveyId;
    ApiBTSOptions options;
    // Read so that a reply of the wrong shape is refused as the service's model would refuse it; unused.
    std::optional<std::int64_t> bigTovenmarkSurveyRevision;
    std::optional<std::string> title;
    std::optional<std::string> projectId;
    std::optional<std::string> schemeVersion;
};

struct ApiBTSDefinitionResponse {
    ApiBTSDefinition bigTovenmarkSurveyDefinition;
};

ApiBTSOptions fromJson(const JsonValue& value, std::type_identity<ApiBTSOptions>);
ApiBTSDefinition fromJson(const JsonValue& value, std::type_identity<ApiBTSDefinition>);
ApiBTSDefinitionResponse fromJson(const JsonValue& value, std::type_identity<ApiBTSDefinitionResponse>);

/// Whether the survey screen closes by itself when the survey ends.
enum class BTSCompletionCloseMode { manual, autoClose };

inline constexpr RawValueTable<BTSCompletionCloseMode, 2> kBTSCompletionCloseModeRawValues{{
    {BTSCompletionCloseMode::manual, "manual"},
    {BTSCompletionCloseMode::autoClose, "auto_close"},
}};

constexpr std::string_view toRaw(BTSCompletionCloseMode mode) noexcept {
    return rawValueIn(kBTSCompletionCloseModeRawValues, mode);
}

/// Exact and case-sensitive.
constexpr std::optional<BTSCompletionCloseMode> btsCompletionCloseModeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kBTSCompletionCloseModeRawValues, raw);
}

struct BTSOptions {
    std::string surveyId;       // the survey whose "surveyTaken:" stamp a display writes
    foundation::URL surveyURL;  // an absolute https address with a host
    BTSCompletionCloseMode completionCloseMode = BTSCompletionCloseMode::manual;

    bool operator==(const BTSOptions&) const = default;
};

/// A web survey ready to be shown.
struct BTSDefinition {
    std::string bigTovenmarkSurveyId;
    BTSOptions options;

    bool operator==(const BTSDefinition&) const = default;
};

/// The options with the survey address checked: trimmed of white space and line breaks, parsed, https
/// in any letter case and with a non-empty host; anything else fails with
/// `castingFailure("String", "URL")`. Only "auto_close" exactly closes the screen by itself.
std::expected<BTSOptions, MappingError> mapBTSOptions(const ApiBTSOptions& options);

}  // namespace tvm
