#include "PrivateSide/Engine/Model/Operand.hpp"

#include <fmt/format.h>

#include "PrivateSide/Common/DateTexts/NumberText.hpp"

namespace tvm {

std::string Operand::description() const {
    switch (kind()) {
        case Kind::string:
            return *asString() + " (STRING)";
        case Kind::integer:
            return fmt::format("{} (INTEGER)", *asInteger());
        case Kind::doubleValue:
            return numberText(*asDouble()) + " (DOUBLE)";
        case Kind::boolean:
            return *asBoolean() ? "true (BOOLEAN)" : "false (BOOLEAN)";
        case Kind::dateTime:
            return asDateTime()->description() + " (DATETIME)";
        case Kind::date:
            return asDate()->description() + " (DATE)";
        case Kind::time:
            return asTime()->description() + " (TIME)";
        case Kind::dayOfWeek:
            return asDayOfWeek()->description() + " (DAY_OF_WEEK)";
    }
    return {};
}

}  // namespace tvm
