/*
 * Reports the machine's physical memory through the process-wide ProcessInfo, with an override for
 * tests that takes precedence. physicalMemory checks the override flag first. Otherwise it returns
 * a figure computed once, on its first call, by machinePhysicalMemory. That function multiplies
 * sysconf's page count by the page size and falls back to parsing /proc/meminfo through
 * physicalMemoryFromMemInfo. The override value and its flag are two atomics stored in a fixed
 * order, so a reader that sees the flag set also sees the value stored before it.
 */
#include "platform/foundation/ProcessInfo.hpp"

#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace foundation {

// Because the instance is never deleted, the reference stays valid during static destruction, and
// the function-local static makes its creation thread-safe.
ProcessInfo& ProcessInfo::processInfo() {
    static ProcessInfo* instance = new ProcessInfo();  // never destroyed
    return *instance;
}

std::uint64_t ProcessInfo::physicalMemory() const {
    // The acquire load pairs with the release store in setPhysicalMemory, so once the flag reads
    // true the override value stored before it is visible.
    if (overridden_.load(std::memory_order_acquire)) return override_.load(std::memory_order_relaxed);
    // The machine's memory does not change while we run: read it once.
    static const std::uint64_t machine = machinePhysicalMemory();
    return machine;
}

void ProcessInfo::setPhysicalMemory(std::optional<std::uint64_t> bytes) {
    // The value is stored before the flag. Clearing stores 0 and then false, after which
    // physicalMemory returns to the cached machine figure.
    override_.store(bytes.value_or(0), std::memory_order_relaxed);
    overridden_.store(bytes.has_value(), std::memory_order_release);
}

std::uint64_t ProcessInfo::machinePhysicalMemory() {
    // sysconf answers -1 for an unsupported name, and the positivity checks below reject that.
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // The division test rejects a page count whose product with the page size would overflow 64
    // bits; either failure falls through to /proc/meminfo.
    if (pages > 0 && pageSize > 0 &&
        static_cast<std::uint64_t>(pages) <=
            std::numeric_limits<std::uint64_t>::max() / static_cast<std::uint64_t>(pageSize)) {
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }
    // When the file cannot be opened the stream yields no text, the parser finds no MemTotal line,
    // and the answer is 0.
    std::ifstream in("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return physicalMemoryFromMemInfo(text).value_or(0);
}

std::optional<std::uint64_t> ProcessInfo::physicalMemoryFromMemInfo(std::string_view meminfo) {
    constexpr std::string_view label = "MemTotal:";
    std::size_t at = 0;
    // Walks one line per pass. `at` jumps past each newline, and a last line without one ends at
    // the text's end because find's npos is clamped to the size.
    while (at < meminfo.size()) {
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        // Only the first line starting with the label is parsed, and its success or failure is the
        // answer, so a later MemTotal line is never consulted.
        if (!line.starts_with(label)) continue;
        line.remove_prefix(label.size());
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        std::uint64_t kibibytes = 0;
        // For an unsigned target from_chars takes only digits, so a sign or other text leaves next
        // at the start and is rejected; a number too large for 64 bits reports an error.
        const auto [next, error] = std::from_chars(line.data(), line.data() + line.size(), kibibytes);
        if (error != std::errc() || next == line.data()) return std::nullopt;
        std::string_view unit(next, static_cast<std::size_t>(line.data() + line.size() - next));
        while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
        while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\r')) unit.remove_suffix(1);
        // The unit must be exactly kB after trimming spaces and a trailing carriage return. For
        // example, "MemTotal:   16384 kB" gives 16384 * 1024 = 16777216 bytes, while "MB" or no
        // unit gives none. The division bound keeps the multiplication from wrapping.
        if (unit != "kB" || kibibytes > std::numeric_limits<std::uint64_t>::max() / 1024) return std::nullopt;
        return kibibytes * 1024;
    }
    return std::nullopt;
}

}  // namespace foundation
