#pragma once

#include <expected>

#include "PrivateSide/ActionModel/MappingError.hpp"
#include "PrivateSide/Legacy/ApiLegacyNAFDefinition.hpp"
#include "PrivateSide/Legacy/LegacyNAFDefinition.hpp"

namespace tvm {

/// The mapped definition, or `MappingError::missingField` naming the enumeration (its plain name) and
/// the first text that is none of its cases: questions in order; in each the step id, format, style,
/// appearance style, then each choice's style and next step. Nothing after that text is read, and no
/// part of the definition is kept. Logs nothing.
std::expected<LegacyNAFDefinition, MappingError> mapLegacyNAFDefinition(
    const ApiLegacyNAFDefinition& definition);

}  // namespace tvm
