/*
 * Decodes a footer element from JSON. Its "elementType" must equal "ADVANCE_BUTTON", or decoding
 * fails with an unsupportedType description. A matching element then reads its id, its texts per
 * language and its default texts, each holding the button's "submit" label.
 */
#include "PrivateSide/Form/Model/ApiNAFFooterElement.hpp"

#include "PrivateSide/Common/Logger/LogMetadata.hpp"

namespace tvm {

std::string ApiNAFFooterElementDecodingError::description() const {
    return "unsupportedType(" + quotedTextLiteral(type) + ")";
}

ApiNAFAdvanceButtonText fromJson(const JsonValue& value, std::type_identity<ApiNAFAdvanceButtonText>) {
    return ApiNAFAdvanceButtonText{.submit = value.object().required<std::string>("submit")};
}

ApiNAFFooterElement fromJson(const JsonValue& value, std::type_identity<ApiNAFFooterElement>) {
    const auto object = value.object();
    const auto type = object.required<std::string>("elementType");
    // Letter case counts: "advance_button" fails here just as an unknown kind does.
    if (type != "ADVANCE_BUTTON") value.fail(ApiNAFFooterElementDecodingError{type}.description());
    return {ApiNAFAdvanceButtonElement{
        .elementId = object.required<std::string>("elementId"),
        .localizedContent =
            object.required<std::map<std::string, ApiNAFAdvanceButtonText>>("localizedContent"),
        .defaultContent = object.required<ApiNAFAdvanceButtonText>("defaultContent"),
    }};
}

}  // namespace tvm
