/*
 * Decodes the web-survey definition reply and checks its options into a ready-to-show form. The
 * three fromJson overloads nest: the response reads its definition, which reads its options, each
 * through the same object accessor. mapBTSOptions then turns the raw options into BTSOptions,
 * rejecting any survey address that is not an absolute https address with a host and choosing a
 * close mode.
 */
#include "PrivateSide/Actions/BTSDefinition.hpp"

#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

// A missing or mistyped required key fails the decode; an absent optional key becomes none.
ApiBTSOptions fromJson(const JsonValue& value, std::type_identity<ApiBTSOptions>) {
    const auto object = value.object();
    return ApiBTSOptions{
        .surveyId = object.required<std::string>("surveyId"),
        .surveyUrl = object.required<std::string>("surveyUrl"),
        .completionCloseMode = object.optional<std::string>("completionCloseMode"),
    };
}

ApiBTSDefinition fromJson(const JsonValue& value, std::type_identity<ApiBTSDefinition>) {
    const auto object = value.object();
    return ApiBTSDefinition{
        .bigTovenmarkSurveyId = object.required<std::string>("bigTovenmarkSurveyId"),
        .options = object.required<ApiBTSOptions>("options"),
        .bigTovenmarkSurveyRevision = object.optional<std::int64_t>("bigTovenmarkSurveyRevision"),
        .title = object.optional<std::string>("title"),
        .projectId = object.optional<std::string>("projectId"),
        .schemeVersion = object.optional<std::string>("schemeVersion"),
    };
}

ApiBTSDefinitionResponse fromJson(const JsonValue& value, std::type_identity<ApiBTSDefinitionResponse>) {
    const auto object = value.object();
    return ApiBTSDefinitionResponse{
        .bigTovenmarkSurveyDefinition = object.required<ApiBTSDefinition>("bigTovenmarkSurveyDefinition"),
    };
}

// Every rejection below gives the same error, so a caller cannot tell an empty address from a
// wrong scheme.
std::expected<BTSOptions, MappingError> mapBTSOptions(const ApiBTSOptions& options) {
    const auto refused = [] { return std::unexpected(MappingError::castingFailure("String", "URL")); };

    const std::string trimmed = foundation::trimmingWhitespacesAndNewlines(options.surveyUrl);
    // An address of only spaces or line breaks is empty once trimmed and is refused before
    // parsing.
    if (trimmed.empty()) return refused();
    auto url = foundation::URL::make(trimmed);
    if (!url) return refused();
    // The page is loaded with the survey's embedded data in its body: never over plain http.
    const auto scheme = url->scheme();
    // The comparison ignores case, so "HTTPS" passes and "http" or "ftp" fail.
    if (!scheme || !foundation::equalsIgnoringCase(*scheme, "https")) return refused();
    const auto host = url->host();
    if (!host || host->empty()) return refused();

    // An absent mode and an unknown one, for example "AUTO_CLOSE", both fall back to manual.
    const auto mode = options.completionCloseMode
                          ? btsCompletionCloseModeFromRaw(*options.completionCloseMode)
                          : std::nullopt;
    return BTSOptions{
        .surveyId = options.surveyId,
        .surveyURL = std::move(*url),
        .completionCloseMode = mode.value_or(BTSCompletionCloseMode::manual),
    };
}

}  // namespace tvm
