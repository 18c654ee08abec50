/*
 * Turns question kinds into name strings, builds accessibility identifiers from those names, and
 * renders an error as its case name followed by its quoted payload.
 */
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"

#include "PrivateSide/Common/Logger/LogMetadata.hpp"

namespace tvm {

std::string_view questionKindName(NAFQuestionKind kind) {
    switch (kind) {
        case NAFQuestionKind::nps:
            return "nps";
        case NAFQuestionKind::iconChoice:
            return "iconChoice";
        case NAFQuestionKind::textChoice:
            return "textChoice";
        case NAFQuestionKind::descriptiveText:
            return "descriptiveText";
        case NAFQuestionKind::openText:
            return "openText";
        case NAFQuestionKind::unsupported:
            return "unsupported";
    }
    // Reached only for a value outside the enumerators, such as one cast from a raw byte, and
    // names it "unsupported".
    return "unsupported";
}

// For example, kind openText at index 2 gives "t_tvm_naf_question_openText_2".
std::string questionAccessibilityIdentifier(NAFQuestionKind kind, int index) {
    std::string identifier = "t_tvm_naf_question_";
    identifier += questionKindName(kind);
    identifier += '_';
    identifier += std::to_string(index);
    return identifier;
}

std::string NAFError::description() const {
    // The emptyForm case labels its payload "formId: "; the other case prints the quoted type name
    // bare.
    std::string out = kind_ == Kind::emptyForm ? "emptyForm(formId: " : "unregisteredViewModelType(";
    appendQuotedTextLiteral(out, value_);
    out += ')';
    return out;
}

}  // namespace tvm
