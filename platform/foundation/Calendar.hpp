#pragma once

#include <memory>
#include <optional>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace foundation {

/// The fields of an instant as a calendar reads them in its time zone.
struct DateComponents {
    int era = 1;  // 0 before the common era, 1 within it
    int year = 1;
    int month = 1;   // 1 to 12
    int day = 1;     // 1 to 31
    int hour = 0;    // 0 to 23
    int minute = 0;  // 0 to 59
    int second = 0;  // 0 to 59
    int millisecond = 0;
    int weekday = 1;  // 1 Sunday, 2 Monday ... 7 Saturday

    bool operator==(const DateComponents&) const = default;
};

/// A wall-clock time: what a clock on the wall of the zone shows.
struct WallTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

/// The Gregorian calendar (with the Julian calendar before October 1582, as the platform's) in one time
/// zone. Immutable; safe to use from several threads at once.
class Calendar {
public:
    /// A Gregorian calendar in `timeZone`.
    explicit Calendar(TimeZone timeZone = TimeZone::current());

    const TimeZone& timeZone() const { return timeZone_; }

    /// The fields of `date` in this calendar's zone. Dates no calendar can read are clamped first
    /// (`Date::clampedToCalendarRange`), so every date has fields.
    DateComponents dateComponents(Date date) const;

    /// The instant at which the zone's clocks show `wallTime`; none when a field is out of its range
    /// (month 13, 30 February, hour 24, second 60) or the year lies outside 1 to 9999.
    /// Across daylight-saving changes, as the platform's calendar answers:
    /// - a wall time the clocks skip (02:30 when they jump from 02:00 to 03:00) is read with the offset
    ///   in force before the jump, so it lands as far past the jump as it lies past its start (03:30);
    /// - a wall time the clocks show twice (02:30 when they fall back from 03:00 to 02:00) is its first
    ///   occurrence, still in daylight-saving time.
    std::optional<Date> date(const WallTime& wallTime) const;

    struct Impl;

private:
    TimeZone timeZone_;
    std::shared_ptr<const Impl> impl_;
};

}  // namespace foundation
