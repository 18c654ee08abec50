#pragma once

#include <string>

#include "PrivateSide/Common/Logger/LogMetadata.hpp"
#include "PrivateSide/Common/Logger/LogTag.hpp"
#include "TovenmarkExperience/LogLevel.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

/// The remote error log as the logger sees it: forwards one sampled error message. The logger awaits
/// it in a task of its own on the global executor, so it may take its time; it must not throw.
class RemoteErrorLogging {
public:
    virtual ~RemoteErrorLogging() = default;
    virtual concurrency::Task<void> log(std::string message, LogTag tag, LogMetadata metadata,
                                        LogLevel level) = 0;
};

}  // namespace tvm
