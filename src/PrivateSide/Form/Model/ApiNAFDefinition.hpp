#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Network/JsonDecoding.hpp"
#include "PrivateSide/Form/Model/AnyJSONValue.hpp"
#include "PrivateSide/Form/Model/ApiNAFElement.hpp"
#include "PrivateSide/Form/Model/ApiNAFFooterElement.hpp"
#include "PrivateSide/Form/Model/ApiNAFTheme.hpp"
#include "PrivateSide/Form/Model/NAFMappingError.hpp"
#include "PrivateSide/Form/Model/NAFPage.hpp"

namespace tvm {

// A native form definition as the feedback service sends it. Decode only. Strict everywhere but in one
// place: the list of a page's main-area elements, where an element that does not decode is dropped and
// the others are kept. Anything else that does not decode fails the whole document.

/// A page's main area; "elements" absent or null is an empty list.
struct ApiNAFMainPage {
    std::vector<ApiNAFElement> elements;
};

/// A page's footer; its "elements" are required and every one must decode.
struct ApiNAFFooter {
    std::vector<ApiNAFFooterElement> elements;
};

struct ApiNAFPage {
    std::string pageId;
    ApiNAFMainPage main;
    std::optional<ApiNAFFooter> footer;
};

struct ApiNAFDefinition {
    std::string nativeAppFeedbackId;  // "nativeAppFeedback2Id"
    AnyJSONValue surveyConnection;    // the key is required; null is a value like any other
    std::vector<ApiNAFPage> pages;    // "pages" inside the object under "structure"
    ApiNAFTheme theme;

    /// The form id and the pages for the display language `language`: each element's texts are the
    /// record of "localizedContent" whose key is exactly `language`, else "defaultContent", taken whole.
    /// A page left without elements is dropped; none left fails with `emptyForm` and the form id. Icon
    /// source keys the catalogue does not know are logged (one line each) and kept.
    std::expected<std::pair<std::string, std::vector<NAFPage>>, NAFMappingError> mapNAFPages(
        std::string_view language, TovenmarkLogProtocol& logger) const;
};

/// The reply of a native form's definition request.
struct ApiNAFDefinitionResponse {
    ApiNAFDefinition nativeAppFeedbackDefinition;  // "nativeAppFeedback2Definition"
};

ApiNAFMainPage fromJson(const JsonValue& value, std::type_identity<ApiNAFMainPage>);
ApiNAFFooter fromJson(const JsonValue& value, std::type_identity<ApiNAFFooter>);
ApiNAFPage fromJson(const JsonValue& value, std::type_identity<ApiNAFPage>);
ApiNAFDefinition fromJson(const JsonValue& value, std::type_identity<ApiNAFDefinition>);
ApiNAFDefinitionResponse fromJson(const JsonValue& value, std::type_identity<ApiNAFDefinitionResponse>);

}  // namespace tvm
