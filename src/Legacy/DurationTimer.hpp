#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "platform/objc/Object.hpp"

namespace tvm {

/// The start of the host's duration timer.
class DurationtimerProtocol {
public:
    virtual ~DurationtimerProtocol() = default;
    /// Seconds since 1970; 0 until set.
    virtual double mStartSeconds() const = 0;
    virtual void setStartSeconds(double seconds) = 0;
};

/// The process-wide duration timer of the older interface: the host resets it, nothing reads it back.
class DurationTimer final : public objc::Object, public DurationtimerProtocol {
public:
    static constexpr std::string_view className = "TovenmarkExperience.DurationTimer";

    /// The runtime class with the class selector "init".
    static const objc::Class& classObject();

    DurationTimer();

    /// The timer the facade resets, created on first use and never destroyed.
    static std::shared_ptr<DurationTimer> shared();

    double mStartSeconds() const override { return startSeconds_.load(); }
    void setStartSeconds(double seconds) override { startSeconds_.store(seconds); }

private:
    std::atomic<double> startSeconds_{0};
};

}  // namespace tvm
