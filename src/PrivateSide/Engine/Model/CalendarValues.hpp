#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace tvm {

/// A calendar day as a definition meant it, in its own zone. Descriptions end with the zone's offset at
/// `now`, the moment the text is made (not on that day), which is what the texts of failures have always
/// shown; whoever makes the text reads `now` from its clock.
struct CalendarDay {
    int year = 0;
    int month = 0;
    int day = 0;
    foundation::TimeZone timeZone;

    CalendarDay(int year, int month, int day, foundation::TimeZone timeZone)
        : year(year), month(month), day(day), timeZone(std::move(timeZone)) {}
    /// The Gregorian day of `date` in `timeZone`.
    CalendarDay(foundation::Date date, foundation::TimeZone timeZone);

    /// "2024-03-05Z", "2024-03-05+02:00".
    std::string description(foundation::Date now) const;
    bool operator==(const CalendarDay&) const = default;
};

/// A time of day in a zone. Any integers are representable; the operand mapping keeps them in range.
struct ClockTime {
    int hour = 0;
    int minute = 0;
    int second = 0;
    foundation::TimeZone timeZone;

    /// "09:05:00Z", with the zone's offset at `now`.
    std::string description(foundation::Date now) const;
    bool operator==(const ClockTime&) const = default;
};

/// A weekday (1 Sunday ... 7 Saturday) in a zone.
struct DayOfWeek {
    int weekday = 0;
    foundation::TimeZone timeZone;

    /// A value for 1 to 7 only.
    static std::optional<DayOfWeek> fromWeekday(int weekday, foundation::TimeZone timeZone);
    /// One of the seven full English names, in any letter case, blanks and line breaks around it ignored.
    static std::optional<DayOfWeek> fromDayName(std::string_view dayName, foundation::TimeZone timeZone);

    /// Weekday number to name, built once.
    static const std::map<int, std::string>& namesByWeekday();
    /// Lower-cased name to weekday number, built once.
    static const std::unordered_map<std::string, int>& weekdaysByLowercasedName();

    /// "MondayZ", with the zone's offset at `now`; "Invalid weekday (9)" for a number outside the table.
    std::string description(foundation::Date now) const;
    bool operator==(const DayOfWeek&) const = default;
};

}  // namespace tvm
