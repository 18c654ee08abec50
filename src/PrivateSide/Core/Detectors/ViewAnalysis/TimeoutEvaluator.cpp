/*
 * Maps the device's physical memory to the analyzer's wait. For example, 4096 MiB is at least 3000
 * MiB but below 6000 MiB, so the wait is 1.5 seconds.
 */
#include "PrivateSide/Core/Detectors/ViewAnalysis/TimeoutEvaluator.hpp"

#include "platform/foundation/ProcessInfo.hpp"

namespace tvm {

DevicePerformanceEvaluator::DevicePerformanceEvaluator()
    : ramSize(foundation::ProcessInfo::processInfo().physicalMemory()) {}

double TimeoutEvaluator::timeout() const noexcept {
    constexpr std::uint64_t mebibyte = 1024ULL * 1024ULL;
    const std::uint64_t ram = devicePerformanceEvaluator.ramSize;
    if (ram < 3000 * mebibyte) return 2.0;
    if (ram < 6000 * mebibyte) return 1.5;
    return 1.0;
}

}  // namespace tvm
