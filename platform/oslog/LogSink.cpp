/*
 * Routes log entries to a sink and provides two sinks. A process-wide Routing record holds the
 * installed sink and a standard-error fallback under one mutex, and the minimum type is kept in a
 * separate atomic. StandardErrorLogSink writes each entry as one UTC-stamped, escaped line.
 * CapturingLogSink keeps a bounded queue of entries, and ScopedLogSink swaps a sink in and
 * restores the previous one when it ends.
 */
#include "platform/oslog/LogSink.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <utility>

namespace oslog {

namespace {

struct Routing {
    std::mutex mutex;
    std::shared_ptr<LogSink> installed;
    std::shared_ptr<LogSink> standardError = std::make_shared<StandardErrorLogSink>();
};

Routing& routing() {
    static auto* instance = new Routing();  // never destroyed: tasks may log during exit
    return *instance;
}

std::atomic<OSLogType> minimumTypeValue{OSLogType::info};

void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Newline and carriage return become backslash letters and tab passes through. Every other
        // byte below 0x20, and 0x7f, becomes \x and two hex digits: 0x07 gives \x07, since 0x07 >>
        // 4 is 0 and 0x07 & 0xf is 7. Bytes of 0x80 and above are kept as they are.
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        } else {
            out += c;
        }
    }
}

std::string timeStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds since the epoch taken modulo 1000; for example, 5007 ms gives 7, which is
    // printed as .007Z.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char buffer[32];
    const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    char result[48];
    // %.*s takes exactly the length strftime reported, so the stamp holds only what strftime
    // wrote.
    std::snprintf(result, sizeof result, "%.*s.%03dZ", static_cast<int>(length), buffer,
                  static_cast<int>(millis));
    return result;
}

}  // namespace

std::string StandardErrorLogSink::formatLine(const LogEntry& entry) {
    std::string line;
    line.reserve(entry.subsystem.size() + entry.category.size() + entry.message.size() + 16);
    appendEscaped(line, entry.subsystem);
    line += '[';
    appendEscaped(line, entry.category);
    line += "] ";
    line += toString(entry.type);
    line += ": ";
    appendEscaped(line, entry.message);
    return line;
}

void StandardErrorLogSink::write(const LogEntry& entry) noexcept {
    try {
        std::string line = timeStamp();
        line += ' ';
        line += formatLine(entry);
        line += '\n';
        // Formatting happens outside the lock and only the write is serialised, so whole lines
        // from threads sharing this sink do not interleave.
        std::lock_guard lock(mutex_);
        std::fwrite(line.data(), 1, line.size(), stderr);
    } catch (...) {
        // Nowhere left to report a failure of the last-resort sink.
    }
}

// A capacity of zero is raised to one, so the check below can always make room.
CapturingLogSink::CapturingLogSink(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void CapturingLogSink::write(const LogEntry& entry) noexcept {
    try {
        std::lock_guard lock(mutex_);
        // When the queue is full, the oldest entry is removed and counted as dropped, so the queue
        // keeps the latest capacity entries.
        if (entries_.size() == capacity_) {
            entries_.pop_front();
            ++dropped_;
        }
        entries_.push_back(entry);
    } catch (...) {
        // The guard in the try block was released when the exception left it, so locking again
        // here cannot deadlock.
        std::lock_guard lock(mutex_);
        ++dropped_;
    }
}

std::vector<LogEntry> CapturingLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
}

std::vector<std::string> CapturingLogSink::messages(const std::string& category) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const auto& entry : entries_) {
        if (entry.category == category) result.push_back(entry.message);
    }
    return result;
}

std::uint64_t CapturingLogSink::droppedCount() const {
    std::lock_guard lock(mutex_);
    return dropped_;
}

void CapturingLogSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    dropped_ = 0;
}

void LogSystem::setSink(std::shared_ptr<LogSink> sink) {
    auto& r = routing();
    std::lock_guard lock(r.mutex);
    r.installed = std::move(sink);
}

std::shared_ptr<LogSink> LogSystem::sink() {
    auto& r = routing();
    std::lock_guard lock(r.mutex);
    // When no sink is installed, or after a null sink is set, entries go to the standard-error
    // fallback.
    return r.installed ? r.installed : r.standardError;
}

void LogSystem::setMinimumType(OSLogType type) noexcept {
    minimumTypeValue.store(type, std::memory_order_relaxed);
}

OSLogType LogSystem::minimumType() noexcept {
    return minimumTypeValue.load(std::memory_order_relaxed);
}

ScopedLogSink::ScopedLogSink(std::shared_ptr<LogSink> sink) {
    auto& r = routing();
    std::lock_guard lock(r.mutex);
    // The previous sink, possibly null, is kept for the destructor, so nested scopes restore their
    // sinks in reverse order.
    previous_ = std::exchange(r.installed, std::move(sink));
}

ScopedLogSink::~ScopedLogSink() {
    LogSystem::setSink(std::move(previous_));
}

}  // namespace oslog
