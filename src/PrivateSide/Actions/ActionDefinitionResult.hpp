#pragma once

#include <variant>

#include "PrivateSide/Actions/BTSDefinition.hpp"
#include "PrivateSide/Form/Model/NAFDefinition.hpp"
#include "PrivateSide/Legacy/LegacyNAFDefinition.hpp"

namespace tvm {

/// The mapped definition of one action, by kind: a legacy-format form, a native form or a web survey.
using ActionDefinitionResult = std::variant<LegacyNAFDefinition, NAFDefinition, BTSDefinition>;

}  // namespace tvm
