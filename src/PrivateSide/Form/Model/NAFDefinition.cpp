/*
 * Builds the kept form from a decoded definition, extracting its survey id and its mapped theme.
 */
#include "PrivateSide/Form/Model/NAFDefinition.hpp"

#include <utility>

namespace tvm {

namespace {

// A non-object, an empty object, a missing member or a non-string "surveyId" all give none.
std::optional<std::string> surveyIdIn(const AnyJSONValue& surveyConnection) {
    const auto* object = surveyConnection.asObject();
    if (object == nullptr || object->empty()) return std::nullopt;
    const auto member = object->find("surveyId");
    if (member == object->end()) return std::nullopt;
    if (const auto* text = member->second.asString()) return *text;
    return std::nullopt;
}

}  // namespace

NAFDefinition mapNAFDefinition(ApiNAFDefinition definition, TovenmarkLogProtocol& logger) {
    auto theme = mapNAFTheme(definition.theme, logger);
    auto surveyId = surveyIdIn(definition.surveyConnection);
    // Braced members are initialised in order, so the id and the connection are copied before the
    // last member moves the definition away.
    return NAFDefinition{
        .nativeAppFeedbackId = definition.nativeAppFeedbackId,
        .surveyId = std::move(surveyId),
        .surveyConnection = definition.surveyConnection,
        .theme = std::move(theme),
        .apiDefinition = std::move(definition),
    };
}

}  // namespace tvm
