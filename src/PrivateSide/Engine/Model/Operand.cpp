/*
 * Renders an operand as its value text followed by its kind in capitals, for failure and error
 * messages. Calendar kinds pass `now` on, so their zone offsets are those at the moment the
 * message is made.
 */
#include "PrivateSide/Engine/Model/Operand.hpp"

#include <fmt/format.h>

#include "PrivateSide/Common/DateTexts/NumberText.hpp"

namespace tvm {

std::string Operand::description(foundation::Date now) const {
    // Each case dereferences the accessor with the same variant index as kind(), so the pointer it
    // reads is not null.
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
            return asDate()->description(now) + " (DATE)";
        case Kind::time:
            return asTime()->description(now) + " (TIME)";
        case Kind::dayOfWeek:
            return asDayOfWeek()->description(now) + " (DAY_OF_WEEK)";
    }
    // Reached only if kind() yields a value outside the enumeration.
    return {};
}

}  // namespace tvm
