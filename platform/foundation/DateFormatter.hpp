#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace foundation {

/// Writes dates as text and reads them back, with a Unicode date-format pattern ("yyyy-MM-dd'T'HH:mm:ss")
/// in a fixed time zone and locale. Configured once at construction and never changed, then safe to use
/// from any number of threads; copies share one formatter.
///
/// Reading is strict, never lenient: the whole text must match the pattern (no trailing text, and no
/// white space anywhere unless the pattern has some), literals must match exactly, and each field must lie in
/// its range for the date it names (no month 13, 30 February, hour 24, second 60). A wall time that the zone
/// skips at a daylight-saving change does not exist and is refused; one that the zone shows twice is read as
/// its first occurrence.
class DateFormatter {
public:
    DateFormatter(std::string dateFormat, TimeZone timeZone, Locale locale = Locale::posix());

    const std::string& dateFormat() const;
    const TimeZone& timeZone() const;
    const Locale& locale() const;

    /// `date` written with the pattern; dates no calendar can read are clamped first
    /// (`Date::clampedToCalendarRange`). Empty only if ICU could not build a formatter for the pattern.
    std::string string(Date date) const;
    /// The date `text` names, or none when it does not match the pattern as described above.
    std::optional<Date> date(std::string_view text) const;

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

}  // namespace foundation
