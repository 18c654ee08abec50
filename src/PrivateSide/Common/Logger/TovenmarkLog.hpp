#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/Common/Logger/DropSummary.hpp"
#include "PrivateSide/Common/Logger/LogMetadata.hpp"
#include "PrivateSide/Common/Logger/LogTag.hpp"
#include "PrivateSide/Common/Logger/OSLoggers.hpp"
#include "PrivateSide/Common/Logger/RemoteErrorLogging.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "TovenmarkExperience/LogLevel.hpp"
#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/foundation/RandomSource.hpp"

namespace tvm {

/// Sampled error lines wait in a queue for a few forwarding tasks, so that a burst of error lines costs
/// a bounded number of requests and bytes; past the bound the oldest line is dropped and counted.
struct RemoteForwardingLimits {
    std::size_t forwarders = 2;  // forwards running at once
    std::size_t queuedLines = 1024;
    std::size_t queuedBytes = 1024 * 1024;
    std::chrono::nanoseconds summaryInterval = std::chrono::seconds(10);
};

/// The framework's logger. Lines look like "[T-TVM] message" (at `debug`: "[T-TVM][TAG] message"),
/// followed by a blank and the metadata when there is any, and go through the tag's platform logger.
///
/// The level's lock is the innermost lock of the framework: it is held only to read or write the one
/// value, so callers may log while holding locks of their own.
class TovenmarkLog final : public TovenmarkLogProtocol, public std::enable_shared_from_this<TovenmarkLog> {
public:
    /// A whole number drawn uniformly from 0 to bound - 1; must be safe to call from any thread.
    using RandomProvider = std::function<int(int bound)>;

    /// The remote sample: a draw of at most `samplingRate` out of `samplingBound` forwards (21 in 100).
    static constexpr int samplingRate = 20;
    static constexpr int samplingBound = 100;

    static constexpr std::string_view linePrefix = "[T-TVM]";

    using ForwardingLimits = RemoteForwardingLimits;

    static constexpr std::string_view droppedForwardsMessage =
        "Remote error log queue full: oldest lines dropped";

    /// `randomProvider` draws the remote sample; `clock` paces the summary of dropped forwards;
    /// `forwardingExecutor` runs the forwarding tasks (the global executor unless a test runs its own).
    TovenmarkLog(LogLevel level, std::shared_ptr<OSLoggersProtocol> osLoggers, RandomProvider randomProvider,
                 Required<concurrency::Clock> clock,
                 std::optional<concurrency::Executor> forwardingExecutor = std::nullopt,
                 ForwardingLimits forwardingLimits = {});
    ~TovenmarkLog() override;

    /// The process-wide logger, level `info`, created on first use and never destroyed.
    static std::shared_ptr<TovenmarkLog> shared();

    /// Uniform draws from `source` (unbiased).
    static RandomProvider drawsFrom(std::shared_ptr<foundation::RandomSource> source);

    LogLevel logLevel() const;
    void setLogLevel(LogLevel level);

    /// The remote error log that sampled error lines go to; none (the initial state) sends nothing, but
    /// the draw is still made.
    void setRemoteErrorLog(std::shared_ptr<RemoteErrorLogging> remote);
    std::shared_ptr<RemoteErrorLogging> remoteErrorLog() const;

    void logInfo(LogTag tag, std::string_view message, const LogMetadata& metadata = {}) noexcept override;
    void logError(LogTag tag, std::string_view message, const LogMetadata& metadata = {},
                  bool sendRemote = true) noexcept override;
    void logLifecycle(bool deinitialized, std::string_view file) noexcept override;
    bool isInfoEnabled(LogTag tag) const noexcept override;

    /// The text of one line; the prefix follows the level as read now.
    std::string formatLogLine(LogTag tag, std::string_view message, const LogMetadata& metadata) const;

    /// Whether info lines with `tag` are written at `level`: every tag at `debug`; LIFECYCLE, EVALUATION
    /// and VOC at `info`; none at `error` and `none`.
    static bool isTagEnabled(LogTag tag, LogLevel level) noexcept;

    /// The name `logLifecycle` reports for `file`: the first non-empty dot-separated segment of the last
    /// non-empty "/"-separated component; none when there is no such segment.
    static std::optional<std::string_view> lifecycleName(std::string_view file) noexcept;

private:
    void offerToRemote(LogTag tag, std::string_view message, const LogMetadata& metadata);
    void startForwarder();

    // Read for every line and by every "is it enabled" check, from any thread: no lock.
    std::atomic<LogLevel> logLevel_;
    std::shared_ptr<OSLoggersProtocol> osLoggers_;
    RandomProvider randomProvider_;
    std::optional<concurrency::Executor> forwardingExecutor_;  // none: the global executor
    concurrency::CriticalSection<std::shared_ptr<RemoteErrorLogging>> remoteErrorLog_;
    ForwardingLimits forwardingLimits_;
    Required<concurrency::Clock> clock_;
    struct Forwards;
    std::shared_ptr<Forwards> forwards_;  // shared with the forwarding tasks
};

}  // namespace tvm
