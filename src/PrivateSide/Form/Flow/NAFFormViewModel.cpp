/*
 * Maps each form outcome to its stored text; a value outside the three cases falls back to failed.
 */
#include "PrivateSide/Form/Flow/NAFFormViewModel.hpp"

namespace tvm {

std::string_view rawValue(NAFFormOutcome outcome) {
    switch (outcome) {
        case NAFFormOutcome::finished:
            return "finished";
        case NAFFormOutcome::dismissed:
            return "dismissed";
        case NAFFormOutcome::failed:
            return "failed";
    }
    return "failed";
}

}  // namespace tvm
