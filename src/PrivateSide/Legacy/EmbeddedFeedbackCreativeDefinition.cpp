/*
 * Builds an embedded-feedback creative from its document. The top-level CreativeDefinition object
 * must hold a CreativeID text and decodable Options. The survey version is copied out of those
 * options before they are moved into the new shared definition.
 */
#include "PrivateSide/Legacy/EmbeddedFeedbackCreativeDefinition.hpp"

#include <utility>

namespace tvm {

EmbeddedFeedbackCreativeDefinition::EmbeddedFeedbackCreativeDefinition(
    EmbeddedFeedbackOptions options, std::string creativeID, std::optional<std::string> surveyVersionId)
    : options(std::move(options)),
      creativeID(std::move(creativeID)),
      surveyVersionId(std::move(surveyVersionId)) {}

std::shared_ptr<EmbeddedFeedbackCreativeDefinition> fromJson(
    const JsonValue& value, std::type_identity<std::shared_ptr<EmbeddedFeedbackCreativeDefinition>>) {
    const auto creative =
        value.object().required<JsonValue>(CreativeDefinition::CreativeKeys::creativeDefinition).object();
    auto creativeID = creative.required<std::string>(CreativeDefinition::CreativeDefinitionKeys::creativeID);
    auto options =
        creative.required<EmbeddedFeedbackOptions>(CreativeDefinition::CreativeDefinitionKeys::options);
    // Taken as a copy before options is handed over in the call below, so it never reads a
    // moved-from value.
    auto surveyVersionId = options.surveyVersionId;
    return std::make_shared<EmbeddedFeedbackCreativeDefinition>(std::move(options), std::move(creativeID),
                                                                std::move(surveyVersionId));
}

}  // namespace tvm
