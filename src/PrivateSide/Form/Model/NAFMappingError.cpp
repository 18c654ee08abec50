/*
 * Renders a mapping error as its kind's name and label, then the carried text quoted and closed by
 * ")", e.g. "emptyPage(pageId: " followed by the quoted id.
 */
#include "PrivateSide/Form/Model/NAFMappingError.hpp"

#include "PrivateSide/Common/Logger/LogMetadata.hpp"

namespace tvm {

std::string NAFMappingError::description() const {
    std::string out;
    switch (kind_) {
        case Kind::emptyPage:
            out = "emptyPage(pageId: ";
            break;
        case Kind::emptyForm:
            out = "emptyForm(formId: ";
            break;
        case Kind::invalidThemeColor:
            out = "invalidThemeColor(hex: ";
            break;
    }
    appendQuotedTextLiteral(out, value_);
    out += ')';
    return out;
}

}  // namespace tvm
