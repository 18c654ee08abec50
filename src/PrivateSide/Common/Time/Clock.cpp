/*
 * Gives the SDK its device clock, with the platform's wall date, the steady clock's time and the
 * concurrency library's task sleep behind the Clock interface.
 */
#include "PrivateSide/Common/Time/Clock.hpp"

#include "platform/concurrency/Sleep.hpp"

namespace tvm {

std::shared_ptr<SystemClock> SystemClock::shared() {
    // The heap pointer is never deleted, so the clock outlives static destruction; every call
    // returns a copy of this one shared_ptr.
    static auto* instance = new std::shared_ptr<SystemClock>(std::make_shared<SystemClock>());
    return *instance;
}

foundation::Date SystemClock::date() const {
    return foundation::Date::now();
}

std::chrono::steady_clock::time_point SystemClock::now() const {
    return std::chrono::steady_clock::now();
}

concurrency::Task<bool> SystemClock::sleep(std::chrono::nanoseconds duration) {
    return concurrency::sleepFor(duration);
}

}  // namespace tvm
