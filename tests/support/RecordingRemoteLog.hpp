#pragma once

#include <pthread.h>

#include <mutex>
#include <string>
#include <vector>

#include "PrivateSide/Common/Logger/RemoteErrorLogging.hpp"

namespace tvmtest {

/// A line the logger forwarded to the remote error log, with the name of the thread it came on.
struct ForwardedLine {
    std::string message;
    tvm::LogTag tag;
    tvm::LogMetadata metadata;
    LogLevel level;
    std::string threadName;
};

/// A remote error log that keeps every line it is given, from any thread.
class RecordingRemoteLog final : public tvm::RemoteErrorLogging {
public:
    concurrency::Task<void> log(std::string message, tvm::LogTag tag, tvm::LogMetadata metadata,
                                LogLevel level) override {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(mutex_);
        lines_.push_back({std::move(message), tag, std::move(metadata), level, name});
        co_return;
    }

    std::vector<ForwardedLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : lines()) out.push_back(line.message);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<ForwardedLine> lines_;
};

}  // namespace tvmtest
