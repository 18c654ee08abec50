#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace oslog {

/// The kinds of entry, in increasing severity. `notice` is what the platform calls its default type.
enum class OSLogType : std::uint8_t { debug, info, notice, error, fault };

/// Lower-case name of a type ("debug", "info", "default", "error", "fault").
std::string_view toString(OSLogType type) noexcept;

/// One entry written through a `Logger`.
struct LogEntry {
    OSLogType type = OSLogType::notice;
    std::string subsystem;
    std::string category;
    std::string message;

    bool operator==(const LogEntry&) const = default;
};

/// A writer of entries for one subsystem and category. Cheap to copy and safe to use from any thread.
/// A disabled entry costs one atomic load: it is neither built nor handed to the sink.
class Logger {
public:
    Logger(std::string subsystem, std::string category);

    /// Whether entries of `type` are written now (see `LogSystem::setMinimumType`).
    bool isEnabled(OSLogType type) const noexcept;

    /// Writes one entry to the installed sink when `type` is enabled. Never throws.
    void log(OSLogType type, std::string_view message) const noexcept;

    void debug(std::string_view message) const noexcept { log(OSLogType::debug, message); }
    void info(std::string_view message) const noexcept { log(OSLogType::info, message); }
    void notice(std::string_view message) const noexcept { log(OSLogType::notice, message); }
    void error(std::string_view message) const noexcept { log(OSLogType::error, message); }
    void fault(std::string_view message) const noexcept { log(OSLogType::fault, message); }

    const std::string& subsystem() const noexcept { return subsystem_; }
    const std::string& category() const noexcept { return category_; }

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace oslog
