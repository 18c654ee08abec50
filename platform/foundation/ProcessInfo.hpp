#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace foundation {

/// Facts about the running process and its machine.
class ProcessInfo {
public:
    /// The process-wide instance, created on first use and never destroyed.
    static ProcessInfo& processInfo();

    /// Bytes of physical memory: the override when one is set, else sysconf, else /proc/meminfo; 0 only
    /// when none of them answers.
    std::uint64_t physicalMemory() const;
    /// Makes `physicalMemory()` answer `bytes` (tests); `std::nullopt` returns to the machine's figure.
    void setPhysicalMemory(std::optional<std::uint64_t> bytes);

    /// The "MemTotal" line of /proc/meminfo text, in bytes; none when it is missing or malformed.
    static std::optional<std::uint64_t> physicalMemoryFromMemInfo(std::string_view meminfo);

private:
    ProcessInfo() = default;
    static std::uint64_t machinePhysicalMemory();

    std::atomic<std::uint64_t> override_{0};
    std::atomic<bool> overridden_{false};
};

}  // namespace foundation
