/*
 * Converts between instants and Gregorian wall-clock fields in one time zone using ICU. The
 * constructor builds one configured calendar as a shared const prototype. Each call clones that
 * prototype, so concurrent calls never share mutable ICU fields. If ICU could not build the
 * calendar, both methods return defaults or none.
 */
#include "platform/foundation/Calendar.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

namespace foundation {

struct Calendar::Impl {
    // Configured once; every call works on its own clone, since ICU calendars keep their fields inside.
    std::unique_ptr<const icu::Calendar> prototype;
};

namespace {

std::unique_ptr<icu::Calendar> makeCalendar(const TimeZone& timeZone) {
    const auto id = icu::UnicodeString::fromUTF8(timeZone.identifier());
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createTimeZone(id), status);
    if (U_FAILURE(status)) return nullptr;
    calendar->setLenient(true);  // out-of-range fields are refused before ICU sees them
    // These choose the first occurrence of a repeated wall time, and read a skipped one with the
    // offset before the jump, so it lands after the jump.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    return calendar;
}

bool inRange(int value, int low, int high) {
    return value >= low && value <= high;
}

}  // namespace

// timeZone_ is declared before impl_, so it is already initialized when makeCalendar reads it; the
// moved-from parameter is not used.
Calendar::Calendar(TimeZone timeZone)
    : timeZone_(std::move(timeZone)), impl_(std::make_shared<const Impl>(Impl{makeCalendar(timeZone_)})) {}

DateComponents Calendar::dateComponents(Date date) const {
    DateComponents components;
    if (!impl_->prototype) return components;
    std::unique_ptr<icu::Calendar> calendar(impl_->prototype->clone());
    UErrorCode status = U_ZERO_ERROR;
    // ICU takes milliseconds since 1970. Clamping keeps not-a-number and huge dates within what
    // the calendar can compute.
    calendar->setTime(date.clampedToCalendarRange().timeIntervalSince1970() * 1000.0, status);
    auto field = [&](UCalendarDateFields which) { return calendar->get(which, status); };
    components.era = field(UCAL_ERA);
    components.year = field(UCAL_YEAR);
    // ICU months count from 0, so January reads as 1.
    components.month = field(UCAL_MONTH) + 1;
    components.day = field(UCAL_DATE);
    components.hour = field(UCAL_HOUR_OF_DAY);
    components.minute = field(UCAL_MINUTE);
    components.second = field(UCAL_SECOND);
    components.millisecond = field(UCAL_MILLISECOND);
    components.weekday = field(UCAL_DAY_OF_WEEK);
    // Any failed field read discards every field and returns the defaults, 1 January of year 1.
    if (U_FAILURE(status)) return DateComponents{};
    return components;
}

std::optional<Date> Calendar::date(const WallTime& wallTime) const {
    if (!impl_->prototype) return std::nullopt;
    // The calendar is lenient, so ranges are checked here. Day 31 passes even for February and is
    // caught by the round trip below.
    if (!inRange(wallTime.year, 1, 9999) || !inRange(wallTime.month, 1, 12) ||
        !inRange(wallTime.day, 1, 31) || !inRange(wallTime.hour, 0, 23) || !inRange(wallTime.minute, 0, 59) ||
        !inRange(wallTime.second, 0, 59)) {
        return std::nullopt;
    }
    std::unique_ptr<icu::Calendar> calendar(impl_->prototype->clone());
    // clear() resets the clone's fields, so the milliseconds that set() leaves untouched are zero.
    calendar->clear();
    calendar->set(wallTime.year, wallTime.month - 1, wallTime.day, wallTime.hour, wallTime.minute,
                  wallTime.second);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;

    // The lenient calendar rolls 30 February over into March; a day that does not exist in this
    // calendar (or in this zone) is refused instead.
    calendar->setTime(millis, status);
    // For example, 30 February 2023 reads back as 2 March. Its month differs from the one
    // requested, so it is refused.
    const bool sameDay = calendar->get(UCAL_YEAR, status) == wallTime.year &&
                         calendar->get(UCAL_MONTH, status) == wallTime.month - 1 &&
                         calendar->get(UCAL_DATE, status) == wallTime.day;
    if (U_FAILURE(status) || !sameDay) return std::nullopt;
    return Date::fromTimeIntervalSince1970(millis / 1000.0);
}

}  // namespace foundation
