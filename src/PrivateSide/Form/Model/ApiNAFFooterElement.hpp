#pragma once

#include <map>
#include <string>
#include <type_traits>
#include <variant>

#include "PrivateSide/Common/Network/JsonDecoding.hpp"

namespace tvm {

// The elements of a native form page's footer as sent. Decode only, and strict: a footer element that
// does not decode fails the whole document.

/// The advance button's texts: its label.
struct ApiNAFAdvanceButtonText {
    std::string submit;
};

struct ApiNAFAdvanceButtonElement {
    std::string elementId;
    std::map<std::string, ApiNAFAdvanceButtonText> localizedContent;
    ApiNAFAdvanceButtonText defaultContent;
};

/// One footer element; "elementType" must be "ADVANCE_BUTTON" exactly.
struct ApiNAFFooterElement {
    std::variant<ApiNAFAdvanceButtonElement> value;
};

/// An "elementType" that names no footer kind; it carries the text as sent.
struct ApiNAFFooterElementDecodingError {
    std::string type;
    /// `unsupportedType("…")`.
    std::string description() const;
};

ApiNAFAdvanceButtonText fromJson(const JsonValue& value, std::type_identity<ApiNAFAdvanceButtonText>);
ApiNAFFooterElement fromJson(const JsonValue& value, std::type_identity<ApiNAFFooterElement>);

}  // namespace tvm
