/*
 * Decodes a form definition reply from the top down. The reply wraps the definition, which holds
 * the form id, an opaque survey connection, the pages nested under "structure", and the theme.
 * Each page needs an id and a main area and may have a footer.
 */
#include "PrivateSide/Form/Model/ApiNAFDefinition.hpp"

namespace tvm {

ApiNAFMainPage fromJson(const JsonValue& value, std::type_identity<ApiNAFMainPage>) {
    const auto object = value.object();
    const auto elements = object.member("elements");
    // A missing "elements" and an explicit null both give an empty main area; any other value goes
    // through tolerantList.
    if (!elements || elements->isNull()) return {};
    return ApiNAFMainPage{.elements = elements->tolerantList<ApiNAFElement>()};
}

ApiNAFFooter fromJson(const JsonValue& value, std::type_identity<ApiNAFFooter>) {
    return ApiNAFFooter{.elements = value.object().required<std::vector<ApiNAFFooterElement>>("elements")};
}

ApiNAFPage fromJson(const JsonValue& value, std::type_identity<ApiNAFPage>) {
    const auto object = value.object();
    return ApiNAFPage{
        .pageId = object.required<std::string>("pageId"),
        .main = object.required<ApiNAFMainPage>("main"),
        .footer = object.optional<ApiNAFFooter>("footer"),
    };
}

ApiNAFDefinition fromJson(const JsonValue& value, std::type_identity<ApiNAFDefinition>) {
    const auto object = value.object();
    // Members are decoded in a fixed order: the id, then the survey connection, then the pages,
    // then the theme.
    auto nativeAppFeedbackId = object.required<std::string>("nativeAppFeedback2Id");
    // Present, but any value: null is carried on as null.
    const auto connection = object.member("surveyConnection");
    // Only an absent key fails here, and it is reported at the member's own path. A null value
    // passes on to AnyJSONValue and becomes its null case.
    if (!connection) {
        throw JsonDecodingFailure(JsonValue::memberPath(value.path(), "surveyConnection"),
                                  "the required member is missing");
    }
    auto surveyConnection = connection->as<AnyJSONValue>();
    // The pages sit one level down: "structure" must be an object holding a required "pages" list,
    // and every page in that list must decode.
    auto pages = object.required<JsonValue>("structure").object().required<std::vector<ApiNAFPage>>("pages");
    return ApiNAFDefinition{
        .nativeAppFeedbackId = std::move(nativeAppFeedbackId),
        .surveyConnection = std::move(surveyConnection),
        .pages = std::move(pages),
        .theme = object.required<ApiNAFTheme>("theme"),
    };
}

ApiNAFDefinitionResponse fromJson(const JsonValue& value, std::type_identity<ApiNAFDefinitionResponse>) {
    // The reply's one required member is the whole definition.
    return ApiNAFDefinitionResponse{
        .nativeAppFeedbackDefinition =
            value.object().required<ApiNAFDefinition>("nativeAppFeedback2Definition"),
    };
}

}  // namespace tvm
