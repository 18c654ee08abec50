/*
 * Time zones are thin handles to a shared immutable `Impl` that holds an ICU zone, so copies share
 * one zone. Fixed offsets are built as ICU `SimpleTimeZone`s with a "GMT±HHMM" identifier. Named
 * zones come from ICU's database, and custom "GMT+hh:mm" texts are turned into fixed offsets. One
 * leaked process-wide state, guarded by a mutex, holds an override and a cached detected system
 * zone: `current` reads them, `setCurrent` fills the override, and `resetCurrent` clears both.
 * Offset queries clamp the date and pass UTC milliseconds to ICU.
 */
#include "platform/foundation/TimeZone.hpp"

#include <unicode/simpletz.h>
#include <unicode/timezone.h>

#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

namespace foundation {

struct TimeZone::Impl {
    std::string identifier;
    std::unique_ptr<const icu::TimeZone> zone;  // only const members are used: safe across threads
    // Set to true only by `makeFixed`, so zones from the database report false even when their
    // offset never changes.
    bool fixed = false;
};

namespace {

// Longer than any tz database name; keeps hostile text away from ICU's lookups.
constexpr std::size_t kMaxIdentifierLength = 64;

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

// For example, -12600 gives magnitude 12600, which is 3 h 30 min, so "GMT-0330". And 3661 gives
// "GMT+0101" followed by "01".
std::shared_ptr<const TimeZone::Impl> makeFixed(int seconds) {
    std::string identifier = "GMT";
    if (seconds != 0) {
        const int magnitude = std::abs(seconds);
        identifier +=
            fmt::format("{}{:02}{:02}", seconds < 0 ? '-' : '+', magnitude / 3600, magnitude % 3600 / 60);
        if (magnitude % 60 != 0) identifier += fmt::format("{:02}", magnitude % 60);
    }
    auto zone =
        std::make_unique<icu::SimpleTimeZone>(seconds * 1000, icu::UnicodeString::fromUTF8(identifier));
    return std::make_shared<const TimeZone::Impl>(TimeZone::Impl{identifier, std::move(zone), true});
}

const std::shared_ptr<const TimeZone::Impl>& gmtImpl() {
    // Leaked so that zones made during static destruction still point at a live GMT impl.
    static const auto* impl = new std::shared_ptr<const TimeZone::Impl>(makeFixed(0));
    return *impl;
}

struct CurrentZone {
    std::mutex mutex;
    std::optional<TimeZone> overridden;
    std::optional<TimeZone> system;
};

CurrentZone& currentZone() {
    static auto* state = new CurrentZone();
    return *state;
}

TimeZone detectSystemZone() {
    std::unique_ptr<icu::TimeZone> detected(icu::TimeZone::detectHostTimeZone());
    // When detection fails, or ICU returns its unknown zone, the result is GMT.
    if (!detected || *detected == icu::TimeZone::getUnknown()) return TimeZone::gmt();
    icu::UnicodeString id;
    detected->getID(id);
    // The detected name goes through `fromIdentifier`, so it is checked and stored the same way as
    // any caller's name.
    return TimeZone::fromIdentifier(toUTF8(id)).value_or(TimeZone::gmt());
}

}  // namespace

// Every default-constructed zone shares the single GMT impl.
TimeZone::TimeZone() : impl_(gmtImpl()) {}

TimeZone::TimeZone(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

TimeZone TimeZone::gmt() {
    return TimeZone();
}

std::optional<TimeZone> TimeZone::fromSecondsFromGMT(int seconds) {
    if (seconds < -maximumSecondsFromGMT || seconds > maximumSecondsFromGMT) return std::nullopt;
    // An offset of zero returns the shared GMT zone, so its identifier is "GMT" and it equals
    // `gmt()`.
    if (seconds == 0) return gmt();
    return TimeZone(makeFixed(seconds));
}

std::optional<TimeZone> TimeZone::fromIdentifier(std::string_view identifier) {
    if (identifier.empty() || identifier.size() > kMaxIdentifierLength) return std::nullopt;
    if (identifier.find('\0') != std::string_view::npos) return std::nullopt;
    const auto id = icu::UnicodeString::fromUTF8(identifier);
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
    // ICU answers its unknown zone for names it does not recognise, so that zone counts as not
    // found.
    if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;

    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString canonical;
    UBool isSystemZone = false;
    icu::TimeZone::getCanonicalID(id, canonical, isSystemZone, status);
    // If `getCanonicalID` fails, the code falls through and keeps the zone under the name as
    // given.
    if (U_SUCCESS(status) && !isSystemZone) {
        // A custom "GMT+hh:mm" text: the same zone as the offset, under the offset's own identifier.
        return fromSecondsFromGMT(zone->getRawOffset() / 1000);
    }
    // The caller's spelling is kept as the identifier, so equality compares exactly that text.
    return TimeZone(std::make_shared<const Impl>(Impl{std::string(identifier), std::move(zone), false}));
}

TimeZone TimeZone::current() {
    auto& state = currentZone();
    {
        std::lock_guard lock(state.mutex);
        if (state.overridden) return *state.overridden;
        if (state.system) return *state.system;
    }
    // Detected outside the lock (it reads files); a racing first caller detects the same zone.
    TimeZone detected = detectSystemZone();
    std::lock_guard lock(state.mutex);
    // The override is checked again because `setCurrent` may have run while detection was going
    // on; the first stored system zone wins.
    if (state.overridden) return *state.overridden;
    if (!state.system) state.system = detected;
    return *state.system;
}

void TimeZone::setCurrent(const TimeZone& zone) {
    auto& state = currentZone();
    std::lock_guard lock(state.mutex);
    state.overridden = zone;
}

void TimeZone::resetCurrent() {
    auto& state = currentZone();
    std::lock_guard lock(state.mutex);
    state.overridden.reset();
    // Clearing `system` makes the next `current()` run detection again.
    state.system.reset();
}

const std::string& TimeZone::identifier() const {
    return impl_->identifier;
}

int TimeZone::secondsFromGMT(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    const double millis = date.clampedToCalendarRange().timeIntervalSince1970() * 1000.0;
    // `false` tells ICU the milliseconds are UTC, not local wall time.
    impl_->zone->getOffset(millis, false, raw, dst, status);
    // On failure, the answer falls back to the standard offset without daylight saving.
    if (U_FAILURE(status)) return impl_->zone->getRawOffset() / 1000;
    // For example, a raw offset of 3600000 plus a daylight offset of 3600000 gives 7200.
    return (raw + dst) / 1000;
}

int TimeZone::secondsFromGMT() const {
    return secondsFromGMT(Date::now());
}

bool TimeZone::isDaylightSavingTime(Date date) const {
    UErrorCode status = U_ZERO_ERROR;
    int32_t raw = 0;
    int32_t dst = 0;
    const double millis = date.clampedToCalendarRange().timeIntervalSince1970() * 1000.0;
    impl_->zone->getOffset(millis, false, raw, dst, status);
    return U_SUCCESS(status) && dst != 0;
}

bool TimeZone::isFixedOffset() const {
    return impl_->fixed;
}

}  // namespace foundation
