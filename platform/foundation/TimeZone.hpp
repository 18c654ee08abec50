#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Date.hpp"

namespace foundation {

/// A time zone from the tz database (with its daylight-saving rules) or a fixed offset from GMT. An
/// immutable value, cheap to copy and safe to share between threads. Two zones are equal when their
/// identifiers are, as on the platform.
class TimeZone {
public:
    /// Fixed offsets are limited to 18 hours either side of GMT, as on the platform.
    static constexpr int maximumSecondsFromGMT = 18 * 3600;

    /// GMT. A default-constructed zone is GMT too, so the type can sit in default-initialised state.
    TimeZone();
    static TimeZone gmt();

    /// A zone that is always `seconds` ahead of GMT. Its identifier is "GMT" for 0, otherwise "GMT",
    /// the sign and the offset as HHMM (and SS when the offset has leftover seconds), e.g. "GMT-0330".
    /// None beyond `maximumSecondsFromGMT`.
    static std::optional<TimeZone> fromSecondsFromGMT(int seconds);

    /// A zone by its tz database name ("Europe/Berlin", "UTC", "GMT") or a custom "GMT+hh:mm" text;
    /// none for names the database does not know (names are case-sensitive).
    static std::optional<TimeZone> fromIdentifier(std::string_view identifier);

    /// The device's zone: the one set with `setCurrent`, otherwise the system's (TZ, /etc/localtime),
    /// read once and kept until `resetCurrent`. GMT when the system names no zone it knows.
    static TimeZone current();
    /// Overrides the device's zone for the whole process (tests use it).
    static void setCurrent(const TimeZone& zone);
    /// Drops the override and the kept system zone; the next `current()` reads the system again.
    static void resetCurrent();

    const std::string& identifier() const;

    /// The offset from GMT in seconds at `date`, daylight saving included.
    int secondsFromGMT(Date date) const;
    /// The offset from GMT in seconds now (`Date::now()`).
    int secondsFromGMT() const;
    bool isDaylightSavingTime(Date date) const;
    /// True when the offset never changes (GMT and the zones made from an offset).
    bool isFixedOffset() const;

    bool operator==(const TimeZone& other) const { return identifier() == other.identifier(); }

    struct Impl;

private:
    explicit TimeZone(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> impl_;
};

}  // namespace foundation
