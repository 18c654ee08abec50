#pragma once

#include <optional>
#include <string_view>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Form/Model/ApiNAFElement.hpp"
#include "PrivateSide/Form/Model/NAFElement.hpp"

namespace tvm {

// The element mappings of `ApiNAFDefinition::mapNAFPages`, which holds the page rules. Each takes the
// display's language: an element's texts are its "localizedContent" record under exactly that key, else
// its "defaultContent", as a whole (no text is taken from the other record).

/// The icon's sources, unselected before selected, in order; an absent icon or list gives an empty one.
/// A key the icon catalogue does not know is logged, once per occurrence, and kept: the views draw their
/// fallback for it.
IconStates mapIconStates(const std::optional<ApiNAFIcon>& icon, TovenmarkLogProtocol& logger);

/// `cumulative` only for "CUMULATIVE"; each choice labelled by its id in the chosen texts (empty when
/// unlabelled).
IconChoiceQuestion mapIconChoiceQuestion(const ApiNAFIconChoiceElement& element, std::string_view language,
                                         TovenmarkLogProtocol& logger);

/// `filled` only for "PRIMARY", `horizontal` only for "HORIZONTAL"; each choice labelled by its id in the
/// chosen texts (empty when unlabelled), asking for a free text only when it says so.
TextChoiceQuestion mapTextChoiceQuestion(const ApiNAFTextChoiceElement& element, std::string_view language);

}  // namespace tvm
