#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace foundation {

/// Where random draws come from, so that code that samples can be given a scripted source in tests.
/// Every implementation is safe to call from any thread.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    /// A whole number drawn uniformly from the closed range [low, high] (the bounds are swapped when
    /// given the wrong way round).
    virtual std::int64_t uniformInteger(std::int64_t low, std::int64_t high) = 0;
    /// A real drawn uniformly from the half-open range [low, high); `low` when the range is empty.
    virtual double uniformReal(double low, double high) = 0;

    /// The process-wide default source (a `SystemRandomSource`), created on first use, never destroyed.
    static std::shared_ptr<RandomSource> system();
};

/// A 64-bit Mersenne Twister seeded from the operating system's entropy (a full 624-word seed
/// sequence, not one word), behind a lock. Draws are unbiased: integers by rejection, reals from 53
/// random bits. Seeded by the first draw: making the source (part of a host's first call) costs nothing.
class SystemRandomSource final : public RandomSource {
public:
    SystemRandomSource();
    std::int64_t uniformInteger(std::int64_t low, std::int64_t high) override;
    double uniformReal(double low, double high) override;

private:
    std::mt19937_64& seededEngine();  // with `mutex_` held

    std::mutex mutex_;
    std::mt19937_64 engine_;  // guarded by `mutex_`
    bool seeded_ = false;     // guarded by `mutex_`
};

/// Answers scripted values in order, for tests. A scripted value outside the requested range is clamped
/// into it, so callers always get what the interface promises; once the script is used up, every draw
/// answers the low bound. Records every request.
class ScriptedRandomSource final : public RandomSource {
public:
    struct IntegerRequest {
        std::int64_t low;
        std::int64_t high;
        friend bool operator==(const IntegerRequest&, const IntegerRequest&) = default;
    };
    struct RealRequest {
        double low;
        double high;
        friend bool operator==(const RealRequest&, const RealRequest&) = default;
    };

    ScriptedRandomSource(std::vector<std::int64_t> integers = {}, std::vector<double> reals = {});

    void pushInteger(std::int64_t value);
    void pushReal(double value);

    std::int64_t uniformInteger(std::int64_t low, std::int64_t high) override;
    double uniformReal(double low, double high) override;

    std::vector<IntegerRequest> integerRequests() const;
    std::vector<RealRequest> realRequests() const;
    /// Draws answered with the low bound because the script had run out.
    std::size_t exhaustedDraws() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::int64_t> integers_;
    std::deque<double> reals_;
    std::vector<IntegerRequest> integerRequests_;
    std::vector<RealRequest> realRequests_;
    std::size_t exhausted_ = 0;
};

}  // namespace foundation
