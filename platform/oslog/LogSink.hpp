#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/oslog/Logger.hpp"

namespace oslog {

/// Where entries go. Implementations must be safe to call from any thread at once, must not throw and
/// must not call back into a `Logger` (callers may hold locks of their own while they log).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) noexcept = 0;
};

/// The default sink: one line per entry on standard error, naming the subsystem and category.
class StandardErrorLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) noexcept override;

    /// The line written for `entry`, without the time stamp and newline:
    /// "<subsystem>[<category>] <type>: <message>". Line breaks and other control characters in the
    /// message are escaped, so an entry always stays on one line.
    static std::string formatLine(const LogEntry& entry);

private:
    std::mutex mutex_;  // keeps lines from different threads whole
};

/// Records entries in memory, for tests. Keeps at most `capacity` entries, dropping the oldest.
class CapturingLogSink final : public LogSink {
public:
    explicit CapturingLogSink(std::size_t capacity = 10'000);

    void write(const LogEntry& entry) noexcept override;

    std::vector<LogEntry> entries() const;
    /// The messages of the entries written for `category`, in order.
    std::vector<std::string> messages(const std::string& category) const;
    std::uint64_t droppedCount() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::size_t capacity_;
    std::deque<LogEntry> entries_;
    std::uint64_t dropped_ = 0;
};

/// The process-wide routing of entries: which sink receives them and which types are enabled.
class LogSystem {
public:
    /// Installs `sink` for every logger; null restores the standard error sink.
    static void setSink(std::shared_ptr<LogSink> sink);
    static std::shared_ptr<LogSink> sink();

    /// Entries below `type` are disabled. Initially `info`: debug entries are off, as on the platform.
    static void setMinimumType(OSLogType type) noexcept;
    static OSLogType minimumType() noexcept;
};

/// Installs a sink for the lifetime of the object and puts the previous one back afterwards.
class ScopedLogSink {
public:
    explicit ScopedLogSink(std::shared_ptr<LogSink> sink);
    ~ScopedLogSink();
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    std::shared_ptr<LogSink> previous_;
};

}  // namespace oslog
