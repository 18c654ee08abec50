#pragma once

#include <cstdint>

namespace tvm {

/// The device's physical memory, read once when the evaluator is created.
class DevicePerformanceEvaluator {
public:
    /// Reads the machine's figure from the process information.
    DevicePerformanceEvaluator();
    explicit DevicePerformanceEvaluator(std::uint64_t ramSize) : ramSize(ramSize) {}

    /// Bytes.
    std::uint64_t ramSize;
};

/// How long the view analyzer waits between its two captures: devices with less memory take longer to
/// settle after a tap.
class TimeoutEvaluator {
public:
    TimeoutEvaluator() = default;
    explicit TimeoutEvaluator(DevicePerformanceEvaluator evaluator) : devicePerformanceEvaluator(evaluator) {}

    /// Seconds: 2.0 below 3000 MiB, 1.5 below 6000 MiB, 1.0 from there on.
    double timeout() const noexcept;

    DevicePerformanceEvaluator devicePerformanceEvaluator{};
};

}  // namespace tvm
