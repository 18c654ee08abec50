#pragma once

#include "platform/foundation/DateFormatter.hpp"

namespace tvm {

/// Writes and reads "yyyy-MM-dd'T'HH:mm:ssZZZZZ" in GMT with the POSIX locale: "2024-03-05T14:07:09Z".
/// Reading accepts any offset ("+05:30"). Created on first use, never changed or destroyed; safe from
/// any thread.
const foundation::DateFormatter& utcDateTimeFormatter();

/// Writes and reads "yyyy-MM-dd'T'HH:mm:ss" (no offset) with the POSIX locale, in the device's time zone
/// as it was when this formatter was first used. It keeps that zone afterwards, even when the device
/// changes zone: local texts written in one process all mean the same wall clock.
const foundation::DateFormatter& localDateTimeFormatter();

/// Makes the next `localDateTimeFormatter()` take the device's zone again. For tests that run several
/// zones in one process; formatters already handed out stay valid.
void resetLocalDateTimeFormatterForTesting();

}  // namespace tvm
