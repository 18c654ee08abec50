/*
 * Two random sources share one interface: a lazily seeded 64-bit Mersenne Twister, and a scripted
 * source that replays queued values in order. Each public method of both takes the object's own
 * mutex before touching its state. The system engine is seeded inside that lock on its first draw.
 * Real draws from the engine take one 64-bit word under the lock and scale it with `scaleToRange`
 * outside it. The scripted source clamps each value into the request and records the request as
 * the caller gave it.
 */
#include "platform/foundation/RandomSource.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace foundation {
namespace {

// [low, high) from 53 random bits; rounding can reach `high` for some ranges, which is stepped back.
double scaleToRange(std::uint64_t bits, double low, double high) {
    // Empty ranges and NaN bounds fail `low < high`, so the low bound comes back and the bits go
    // unused.
    if (!(low < high)) return low;
    // The top 53 bits scaled by 2^-53: for example, a shifted value of 2^52 gives 0.5.
    const double unit = static_cast<double>(bits >> 11) * 0x1.0p-53;  // [0, 1)
    const double value = low + (high - low) * unit;
    // `nextafter(high, low)` is the largest double below `high`, which keeps the result half-open.
    return value < high ? value : std::nextafter(high, low);
}

}  // namespace

std::shared_ptr<RandomSource> RandomSource::system() {
    // The pointer is leaked on purpose, so the shared pointer outlives static destruction and late
    // callers still get a live source.
    static auto* instance = new std::shared_ptr<RandomSource>(std::make_shared<SystemRandomSource>());
    return *instance;
}

SystemRandomSource::SystemRandomSource() = default;

std::mt19937_64& SystemRandomSource::seededEngine() {
    if (!seeded_) {
        std::random_device device;
        // 312 state words times 2 gives 624 32-bit words, enough entropy to cover every 64-bit
        // word of the engine's state.
        std::array<std::uint32_t, std::mt19937_64::state_size * 2> words{};
        std::generate(words.begin(), words.end(), std::ref(device));
        std::seed_seq seed(words.begin(), words.end());
        engine_.seed(seed);
        seeded_ = true;
    }
    return engine_;
}

std::int64_t SystemRandomSource::uniformInteger(std::int64_t low, std::int64_t high) {
    if (low > high) std::swap(low, high);
    // The distribution holds no shared state, so it is built before the lock; only the engine
    // needs guarding.
    std::uniform_int_distribution<std::int64_t> distribution(low, high);  // rejection sampling: no bias
    std::lock_guard lock(mutex_);
    return distribution(seededEngine());
}

double SystemRandomSource::uniformReal(double low, double high) {
    std::uint64_t bits = 0;
    {
        std::lock_guard lock(mutex_);
        // Only the raw draw happens under the lock; the floating-point scaling runs after it is
        // released.
        bits = seededEngine()();
    }
    return scaleToRange(bits, low, high);
}

// The vectors are copied into deques, so each draw can pop from the front cheaply.
ScriptedRandomSource::ScriptedRandomSource(std::vector<std::int64_t> integers, std::vector<double> reals)
    : integers_(integers.begin(), integers.end()), reals_(reals.begin(), reals.end()) {}

void ScriptedRandomSource::pushInteger(std::int64_t value) {
    std::lock_guard lock(mutex_);
    integers_.push_back(value);
}

void ScriptedRandomSource::pushReal(double value) {
    std::lock_guard lock(mutex_);
    reals_.push_back(value);
}

std::int64_t ScriptedRandomSource::uniformInteger(std::int64_t low, std::int64_t high) {
    std::lock_guard lock(mutex_);
    // The request is recorded before the swap, so tests see the bounds in the order the caller
    // passed them.
    integerRequests_.push_back({low, high});
    if (low > high) std::swap(low, high);
    if (integers_.empty()) {
        ++exhausted_;
        // An exhausted script answers the smaller bound, because the swap above has already run.
        return low;
    }
    const std::int64_t value = integers_.front();
    integers_.pop_front();
    // For example, a scripted 12 asked for [1, 6] gives 6, and a scripted -3 gives 1.
    return std::clamp(value, low, high);
}

double ScriptedRandomSource::uniformReal(double low, double high) {
    std::lock_guard lock(mutex_);
    realRequests_.push_back({low, high});
    if (reals_.empty()) {
        ++exhausted_;
        return low;
    }
    const double value = reals_.front();
    reals_.pop_front();
    if (!(low < high) || !(value >= low)) return low;  // NaN lands on the low bound too
    // A scripted value at or above `high` becomes the double just below it, as the system source
    // does.
    return value < high ? value : std::nextafter(high, low);
}

std::vector<ScriptedRandomSource::IntegerRequest> ScriptedRandomSource::integerRequests() const {
    std::lock_guard lock(mutex_);
    return integerRequests_;
}

std::vector<ScriptedRandomSource::RealRequest> ScriptedRandomSource::realRequests() const {
    std::lock_guard lock(mutex_);
    return realRequests_;
}

std::size_t ScriptedRandomSource::exhaustedDraws() const {
    std::lock_guard lock(mutex_);
    return exhausted_;
}

}  // namespace foundation
