/*
 * Writes entries for a subsystem and category: a Logger first checks the type against the
 * process-wide minimum in LogSystem, and only then builds an entry and hands it to the installed
 * sink.
 */
#include "platform/oslog/Logger.hpp"

#include <utility>

#include "platform/oslog/LogSink.hpp"

namespace oslog {

std::string_view toString(OSLogType type) noexcept {
    switch (type) {
        case OSLogType::debug:
            return "debug";
        case OSLogType::info:
            return "info";
        case OSLogType::notice:
            return "default";
        case OSLogType::error:
            return "error";
        case OSLogType::fault:
            return "fault";
    }
    // Reached only for a value outside the enumerators.
    return "default";
}

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

bool Logger::isEnabled(OSLogType type) const noexcept {
    return type >= LogSystem::minimumType();
}

void Logger::log(OSLogType type, std::string_view message) const noexcept {
    if (!isEnabled(type)) return;
    try {
        // Fetched on each call, so a newly installed sink takes effect at once, and the local copy
        // keeps the sink alive through write.
        auto sink = LogSystem::sink();
        sink->write(LogEntry{type, subsystem_, category_, std::string(message)});
    } catch (...) {
        // Out of memory while building the entry: logging never fails towards its caller.
    }
}

}  // namespace oslog
