#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace tvm {

/// The zone's offset from GMT at `date` (daylight saving included) as "Z" or a sign with two-digit hours
/// and minutes: "+05:30", "-03:30". Leftover seconds of an odd offset are dropped, so an offset of -30
/// seconds reads "-00:00".
std::string timeZoneOffsetText(const foundation::TimeZone& zone, foundation::Date date);

/// A fixed-offset zone from "Z" or "+hh:mm" / "-hh:mm", or none. Lenient where definitions in the field
/// rely on it: the hour and minute fields are split at every ":" with empty fields dropped ("+05::30"
/// reads), fields after the minutes are ignored ("+05:30:99" reads), and each field may carry its own
/// sign ("+-0:30" reads as +00:30). Strict elsewhere: "Z" in upper case only, a leading sign required,
/// minutes required, hours 0-14 ahead of GMT or 0-12 behind it, minutes 0-59. Never logs.
std::optional<foundation::TimeZone> parseTimeZoneOffset(std::string_view text);

}  // namespace tvm
