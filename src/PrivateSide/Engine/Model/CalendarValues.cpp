/*
 * Turns dates into calendar values of a zone and renders them as text. CalendarDay splits a date
 * into year, month and day through the zone's calendar, and every description ends with the zone's
 * offset at the given `now`. DayOfWeek keeps two lookup tables that are built lazily, and the
 * name-to-number table is derived from the number-to-name table. That keeps names and numbers in
 * step, so both parsers accept exactly the seven entries of the first table.
 */
#include "PrivateSide/Engine/Model/CalendarValues.hpp"

#include <fmt/format.h>

#include "PrivateSide/Common/DateTexts/TimeZoneOffset.hpp"
#include "platform/foundation/Calendar.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

// timeZone is set in the member list before the body runs, so the calendar below reads the
// moved-in member; reading `zone` there would see the moved-from parameter.
CalendarDay::CalendarDay(foundation::Date date, foundation::TimeZone zone) : timeZone(std::move(zone)) {
    const auto components = foundation::Calendar(timeZone).dateComponents(date);
    year = components.year;
    month = components.month;
    day = components.day;
}

std::string CalendarDay::description(foundation::Date now) const {
    // Zero-padded widths: year 2024, month 3 and day 5 give "2024-03-05", followed by the offset
    // text of the zone at `now`.
    return fmt::format("{:04d}-{:02d}-{:02d}{}", year, month, day, timeZoneOffsetText(timeZone, now));
}

std::string ClockTime::description(foundation::Date now) const {
    return fmt::format("{:02d}:{:02d}:{:02d}{}", hour, minute, second, timeZoneOffsetText(timeZone, now));
}

const std::map<int, std::string>& DayOfWeek::namesByWeekday() {
    // Function-local statics: built once, also when threads arrive together.
    static const std::map<int, std::string> names{{1, "Sunday"},    {2, "Monday"},   {3, "Tuesday"},
                                                  {4, "Wednesday"}, {5, "Thursday"}, {6, "Friday"},
                                                  {7, "Saturday"}};
    return names;
}

const std::unordered_map<std::string, int>& DayOfWeek::weekdaysByLowercasedName() {
    // Derived from namesByWeekday on first use, so a name added there also becomes parseable; the
    // lambda runs once, under the static's initialisation guard.
    static const std::unordered_map<std::string, int> weekdays = [] {
        std::unordered_map<std::string, int> table;
        for (const auto& [weekday, name] : namesByWeekday())
            table.emplace(foundation::lowercased(name), weekday);
        return table;
    }();
    return weekdays;
}

std::optional<DayOfWeek> DayOfWeek::fromWeekday(int weekday, foundation::TimeZone timeZone) {
    // Membership in the name table is the range check, so 0 or 8 answers no value.
    if (!namesByWeekday().contains(weekday)) return std::nullopt;
    return DayOfWeek{weekday, std::move(timeZone)};
}

std::optional<DayOfWeek> DayOfWeek::fromDayName(std::string_view dayName, foundation::TimeZone timeZone) {
    // The name is trimmed and then lower-cased, so " MONDAY\n" finds 2; the number still passes
    // through fromWeekday's check.
    const auto found = weekdaysByLowercasedName().find(
        foundation::lowercased(foundation::trimmingWhitespacesAndNewlines(dayName)));
    if (found == weekdaysByLowercasedName().end()) return std::nullopt;
    return fromWeekday(found->second, std::move(timeZone));
}

std::string DayOfWeek::description(foundation::Date now) const {
    const auto found = namesByWeekday().find(weekday);
    // weekday is a public field, so a value made without the factories can hold any number; it
    // renders as text here instead of failing.
    if (found == namesByWeekday().end()) return fmt::format("Invalid weekday ({})", weekday);
    return found->second + timeZoneOffsetText(timeZone, now);
}

}  // namespace tvm
