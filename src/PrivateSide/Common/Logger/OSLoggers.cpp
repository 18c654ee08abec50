/*
 * Builds one platform logger per tag, in declaration order, and sends each finished line to the
 * logger at the tag's index, unless that logger has the line's type disabled.
 */
#include "PrivateSide/Common/Logger/OSLoggers.hpp"

#include <string>

namespace tvm {

OSLoggers::OSLoggers() {
    loggers_.reserve(kLogTagCount);
    for (LogTag tag : allLogTags) loggers_.emplace_back(std::string(subsystem), std::string(toRaw(tag)));
}

const oslog::Logger* OSLoggers::logger(LogTag tag) const noexcept {
    const auto index = indexOf(tag);
    // A value outside the declared tags gets null instead of reading past the vector.
    return index < loggers_.size() ? &loggers_[index] : nullptr;
}

void OSLoggers::write(LogTag tag, std::string_view line, oslog::OSLogType type) const noexcept {
    const oslog::Logger* target = logger(tag);
    if (target == nullptr || !target->isEnabled(type)) return;
    target->log(type, line);
}

}  // namespace tvm
