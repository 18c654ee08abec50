#include "platform/foundation/Date.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/TimeZone.hpp"

namespace foundation {
namespace {

// Calendars work on milliseconds in a range of about +-5.8 million years; staying well inside it keeps
// every field computation exact and defined.
constexpr double kCalendarLimitSeconds = 1.0e14;

struct NowSource {
    std::mutex mutex;
    std::shared_ptr<const Date::NowProvider> provider;  // null: the system clock
    // Whether `provider` is set, read without the lock: a process that never sets one (a host) reads
    // the system clock without taking it.
    std::atomic<bool> provided{false};
};

NowSource& nowSource() {
    static auto* source = new NowSource();
    return *source;
}

Date systemNow() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return Date::fromTimeIntervalSince1970(std::chrono::duration<double>(sinceEpoch).count());
}

}  // namespace

Date Date::now() {
    auto& source = nowSource();
    if (!source.provided.load(std::memory_order_acquire)) return systemNow();
    std::shared_ptr<const NowProvider> provider;
    {
        std::lock_guard lock(source.mutex);
        provider = source.provider;
    }
    // Called outside the lock: a test's provider may itself read shared state.
    return provider ? (*provider)() : systemNow();
}

void Date::setNowProvider(NowProvider provider) {
    auto shared = provider ? std::make_shared<const NowProvider>(std::move(provider)) : nullptr;
    auto& source = nowSource();
    std::lock_guard lock(source.mutex);
    source.provided.store(shared != nullptr, std::memory_order_release);
    source.provider = std::move(shared);
}

std::int64_t Date::millisecondsSince1970() const {
    const double milliseconds = timeIntervalSince1970() * 1000.0;
    if (auto exact = truncatedToInt64(milliseconds)) return *exact;
    if (std::isnan(milliseconds)) return 0;
    return milliseconds > 0 ? std::numeric_limits<std::int64_t>::max()
                            : std::numeric_limits<std::int64_t>::min();
}

std::string Date::description() const {
    static const auto* formatter = new DateFormatter("yyyy-MM-dd HH:mm:ss xx", TimeZone::gmt());
    return formatter->string(*this);
}

Date Date::clampedToCalendarRange() const {
    if (std::isnan(seconds_)) return Date();
    const double since1970 =
        std::clamp(timeIntervalSince1970(), -kCalendarLimitSeconds, kCalendarLimitSeconds);
    return fromTimeIntervalSince1970(since1970);
}

std::optional<std::int64_t> truncatedToInt64(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double truncated = std::trunc(value);
    // 2^63 is exact as a double; every double in [-2^63, 2^63) converts without overflow.
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (truncated < -kTwoTo63 || truncated >= kTwoTo63) return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

}  // namespace foundation
