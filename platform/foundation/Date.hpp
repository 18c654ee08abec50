#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace foundation {

/// Seconds, as the platform counts intervals between dates.
using TimeInterval = double;

/// A point in time: seconds since 2001-01-01T00:00:00Z held as a double, as on the platform. Any double
/// is a value (stored dates come from the outside world); the helpers that turn it into integers or
/// calendar fields never invoke undefined behaviour on non-finite or huge values.
class Date {
public:
    /// Seconds from 1970-01-01T00:00:00Z to the reference date 2001-01-01T00:00:00Z.
    static constexpr TimeInterval timeIntervalBetween1970AndReferenceDate = 978307200.0;

    /// The reference date itself. "Now" is `Date::now()`, never a default-constructed value.
    constexpr Date() = default;
    constexpr explicit Date(TimeInterval secondsSinceReferenceDate) : seconds_(secondsSinceReferenceDate) {}

    static constexpr Date fromTimeIntervalSinceReferenceDate(TimeInterval seconds) { return Date(seconds); }
    static constexpr Date fromTimeIntervalSince1970(TimeInterval seconds) {
        return Date(seconds - timeIntervalBetween1970AndReferenceDate);
    }

    /// The current date from the process's date source (the system clock unless a test replaced it).
    static Date now();

    /// Replaces the source of `now()` for the whole process (tests fix time with it); an empty function
    /// restores the system clock. Safe to call while other threads read `now()`.
    using NowProvider = std::function<Date()>;
    static void setNowProvider(NowProvider provider);
    static void resetNowProvider() { setNowProvider(nullptr); }

    constexpr TimeInterval timeIntervalSinceReferenceDate() const { return seconds_; }
    constexpr TimeInterval timeIntervalSince1970() const {
        return seconds_ + timeIntervalBetween1970AndReferenceDate;
    }
    constexpr TimeInterval timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }
    constexpr Date addingTimeInterval(TimeInterval interval) const { return Date(seconds_ + interval); }

    /// Milliseconds since 1970 as the event timestamps carry them: `timeIntervalSince1970() * 1000` cut
    /// toward zero. Where that is no 64-bit integer the answer saturates: not-a-number gives 0, values
    /// beyond the range give its nearest end.
    std::int64_t millisecondsSince1970() const;

    /// The platform's standard description: the moment in UTC, as "2024-03-05 14:07:09 +0000".
    std::string description() const;

    /// The same instant, or the nearest one that calendars can read: within about three million years
    /// of 1970; not-a-number reads as the reference date. Calendars and formatters read dates through it.
    Date clampedToCalendarRange() const;

    /// Comparison follows the double: a not-a-number date is unordered and equal to nothing.
    constexpr auto operator<=>(const Date&) const = default;

private:
    TimeInterval seconds_ = 0.0;
};

/// `value` cut toward zero when the result is a 64-bit integer; none for not-a-number, infinities and
/// values out of range (converting those is undefined behaviour in C++).
std::optional<std::int64_t> truncatedToInt64(double value);

}  // namespace foundation
