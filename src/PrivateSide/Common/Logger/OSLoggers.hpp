#pragma once

#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/LogTag.hpp"
#include "platform/oslog/Logger.hpp"

namespace tvm {

/// Where the logger's finished lines go: one platform logger per tag.
class OSLoggersProtocol {
public:
    virtual ~OSLoggersProtocol() = default;
    virtual void writeInfo(LogTag tag, std::string_view line) = 0;
    virtual void writeError(LogTag tag, std::string_view line) = 0;
};

/// One platform logger per tag, with the subsystem "T-TVM" and the tag's raw value as category, made
/// at creation and never changed, so reading them needs no lock.
class OSLoggers final : public OSLoggersProtocol {
public:
    static constexpr std::string_view subsystem = "T-TVM";

    OSLoggers();

    void writeInfo(LogTag tag, std::string_view line) override { write(tag, line, oslog::OSLogType::info); }
    void writeError(LogTag tag, std::string_view line) override { write(tag, line, oslog::OSLogType::error); }

    /// The platform logger of `tag`, or null for a value outside the declared tags.
    const oslog::Logger* logger(LogTag tag) const noexcept;

private:
    void write(LogTag tag, std::string_view line, oslog::OSLogType type) const noexcept;

    std::vector<oslog::Logger> loggers_;  // indexed by `indexOf(tag)`
};

}  // namespace tvm
