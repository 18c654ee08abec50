#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/Definitions/ApiNodeCondition.hpp"
#include "PrivateSide/Definitions/InterceptMappingError.hpp"
#include "PrivateSide/Engine/Model/CalendarValues.hpp"
#include "PrivateSide/Engine/Model/Operand.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace tvm {

// Turning a decoded operand into the engine's operand. The plain date, time and weekday kinds carry
// their zone in the text; the "_LOCAL" kinds are read in the device's current zone. Pure: nothing is
// logged here, the caller reports the error.

/// The engine's operand for `operand`, or `invalidOperandValue` with the value as text and the declared
/// type when the value does not fit or does not parse.
std::expected<Operand, InterceptMappingError> mapOperand(const ApiOperand& operand);

/// A text split before its zone suffix: the last "Z", "+" or "-" starts the suffix, which must then be an
/// offset ("Z", "+05:30"). No value when there is no such character or the suffix is no offset.
struct ZoneSuffixSplit {
    std::string prefix;
    foundation::TimeZone timeZone;
};
std::optional<ZoneSuffixSplit> splitZoneSuffix(std::string_view text);

/// "hh:mm" or "hh:mm:ss" (empty pieces between colons dropped, pieces after the third ignored), each
/// piece a base-10 integer with an optional sign, in range; second 0 when absent.
std::optional<ClockTime> parseClockTime(std::string_view text, const foundation::TimeZone& timeZone);

/// A calendar day: for the plain kind, a date-time with its zone designator, taken in that zone; for the
/// local kind, a local date-time, taken in the device's zone.
std::optional<Operand> parseDateOperand(std::string_view text, bool isLocal);
/// A clock time followed by a zone suffix, or (local) a bare clock time in the device's zone.
std::optional<Operand> parseTimeOperand(std::string_view text, bool isLocal);
/// A weekday name followed by a zone suffix, or (local) a bare name in the device's zone.
std::optional<Operand> parseDayOfWeekOperand(std::string_view text, bool isLocal);

}  // namespace tvm
