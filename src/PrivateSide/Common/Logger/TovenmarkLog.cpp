#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"

#include <algorithm>
#include <utility>

#include "PrivateSide/Common/Logger/DropOldestQueue.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/RandomSource.hpp"

namespace tvm {

namespace {

constexpr bool isInfoLevelTag(LogTag tag) noexcept {
    return tag == LogTag::lifecycle || tag == LogTag::evaluation || tag == LogTag::voc;
}

/// The next non-empty segment of `text` between `separator`s, starting at `position`; advances it.
std::optional<std::string_view> nextSegment(std::string_view text, char separator, std::size_t& position) {
    while (position < text.size()) {
        const auto end = std::min(text.find(separator, position), text.size());
        const auto segment = text.substr(position, end - position);
        position = end + 1;
        if (!segment.empty()) return segment;
    }
    return std::nullopt;
}

/// The logger as its own drop summary holds it: weakly, so that the logger does not keep itself alive.
class WeakLogger final : public TovenmarkLogProtocol {
public:
    explicit WeakLogger(std::weak_ptr<TovenmarkLog> log) : log_(std::move(log)) {}
    void logInfo(LogTag tag, std::string_view message, const LogMetadata& metadata) override {
        if (auto log = log_.lock()) log->logInfo(tag, message, metadata);
    }
    void logError(LogTag tag, std::string_view message, const LogMetadata& metadata,
                  bool sendRemote) override {
        if (auto log = log_.lock()) log->logError(tag, message, metadata, sendRemote);
    }
    void logLifecycle(bool deinitialized, std::string_view file) override {
        if (auto log = log_.lock()) log->logLifecycle(deinitialized, file);
    }

private:
    std::weak_ptr<TovenmarkLog> log_;
};

}  // namespace

struct TovenmarkLog::Forwards {
    struct Line {
        std::shared_ptr<RemoteErrorLogging> remote;
        std::string message;
        LogTag tag;
        LogMetadata metadata;
    };
    explicit Forwards(const ForwardingLimits& limits)
        : queue({limits.queuedLines, limits.queuedBytes, limits.forwarders}) {}

    DropOldestQueue<Line> queue;
    concurrency::CriticalSection<std::unique_ptr<DropSummary>> dropped;  // made with the first drop
};

TovenmarkLog::TovenmarkLog(LogLevel level, std::shared_ptr<OSLoggersProtocol> osLoggers,
                           RandomProvider randomProvider, Required<concurrency::Clock> clock,
                           std::optional<concurrency::Executor> forwardingExecutor,
                           ForwardingLimits forwardingLimits)
    : logLevel_(level),
      osLoggers_(osLoggers ? std::move(osLoggers) : std::make_shared<OSLoggers>()),
      randomProvider_(requiredCallable(std::move(randomProvider), "the logger needs its random draws")),
      forwardingExecutor_(std::move(forwardingExecutor)),
      forwardingLimits_(forwardingLimits),
      clock_(std::move(clock)),
      forwards_(std::make_shared<Forwards>(forwardingLimits)) {}

TovenmarkLog::~TovenmarkLog() = default;

TovenmarkLog::RandomProvider TovenmarkLog::drawsFrom(std::shared_ptr<foundation::RandomSource> source) {
    if (!source) missingCollaborator("the logger's draws need a random source");
    return [source = std::move(source)](int bound) {
        if (bound <= 1) return 0;
        return static_cast<int>(source->uniformInteger(0, bound - 1));
    };
}

LogLevel TovenmarkLog::logLevel() const {
    return logLevel_.load(std::memory_order_relaxed);
}

void TovenmarkLog::setLogLevel(LogLevel level) {
    logLevel_.store(level, std::memory_order_relaxed);
}

void TovenmarkLog::setRemoteErrorLog(std::shared_ptr<RemoteErrorLogging> remote) {
    remoteErrorLog_.set(std::move(remote));
}

std::shared_ptr<RemoteErrorLogging> TovenmarkLog::remoteErrorLog() const {
    return remoteErrorLog_.get();
}

bool TovenmarkLog::isTagEnabled(LogTag tag, LogLevel level) noexcept {
    switch (level) {
        case LogLevel::debug:
            return true;
        case LogLevel::info:
            return isInfoLevelTag(tag);
        case LogLevel::error:
        case LogLevel::none:
            return false;
    }
    return false;
}

bool TovenmarkLog::isInfoEnabled(LogTag tag) const noexcept {
    return isTagEnabled(tag, logLevel());
}

std::string TovenmarkLog::formatLogLine(LogTag tag, std::string_view message,
                                        const LogMetadata& metadata) const {
    std::string line;
    line.reserve(linePrefix.size() + message.size() + 24);
    line += linePrefix;
    if (logLevel() == LogLevel::debug) {
        line += '[';
        line += toRaw(tag);
        line += ']';
    }
    line += ' ';
    line += message;
    if (!metadata.empty()) {
        line += ' ';
        appendRenderedMetadata(line, metadata);
    }
    return line;
}

void TovenmarkLog::logInfo(LogTag tag, std::string_view message, const LogMetadata& metadata) noexcept {
    try {
        if (!isTagEnabled(tag, logLevel())) return;
        osLoggers_->writeInfo(tag, formatLogLine(tag, message, metadata));
    } catch (...) {
        // Logging never fails towards its caller; a line that cannot be built is lost.
    }
}

void TovenmarkLog::logError(LogTag tag, std::string_view message, const LogMetadata& metadata,
                            bool sendRemote) noexcept {
    try {
        if (logLevel() != LogLevel::none) osLoggers_->writeError(tag, formatLogLine(tag, message, metadata));
    } catch (...) {
        // As above; the remote offer below is independent of the local line.
    }
    if (!sendRemote) return;
    try {
        offerToRemote(tag, message, metadata);
    } catch (...) {
        // The remote offer never reaches the caller either.
    }
}

void TovenmarkLog::offerToRemote(LogTag tag, std::string_view message, const LogMetadata& metadata) {
    // The draw is made at every level (also `none`) and whether or not a remote log is installed.
    const int draw = randomProvider_(samplingBound);
    if (draw > samplingRate) return;
    auto remote = remoteErrorLog();
    if (!remote) return;
    // Counted as before the queue kept each line's size beside it.
    std::size_t bytes = sizeof(Forwards::Line) + sizeof(std::size_t) + message.size();
    for (const auto& [key, value] : metadata) bytes += key.size() + value.size() + 2 * sizeof(std::string);
    auto pushed = forwards_->queue.push({std::move(remote), std::string(message), tag, metadata}, bytes);
    if (!pushed.dropped.empty()) {
        DropSummary* summary = forwards_->dropped.withLock([&](std::unique_ptr<DropSummary>& made) {
            if (!made) {
                // Not forwarded itself: it is about the queue it would join.
                made = std::make_unique<DropSummary>(
                    std::make_shared<WeakLogger>(weak_from_this()),
                    DropSummary::Line{LogTag::network, std::string(droppedForwardsMessage), false}, clock_,
                    forwardingLimits_.summaryInterval, forwardingExecutor_);
            }
            return made.get();
        });
        summary->add(pushed.dropped.size());
    }
    if (pushed.startsWorker) startForwarder();
}

void TovenmarkLog::startForwarder() {
    // A few forwarders take the waiting lines oldest first until none is left, so a burst of error lines
    // never becomes a burst of tasks and requests.
    auto forward = [forwards = forwards_]() -> concurrency::Task<void> {
        for (;;) {
            auto next = forwards->queue.take();
            if (!next) co_return;
            try {
                co_await next->remote->log(std::move(next->message), next->tag, std::move(next->metadata),
                                           LogLevel::error);
            } catch (...) {
                // Whatever happens to a forwarded line stays with it.
            }
        }
    };
    // The global pool is reached only now, so a process that never forwards never starts it for us.
    auto executor = forwardingExecutor_ ? *forwardingExecutor_ : concurrency::GlobalExecutor::executor();
    try {
        concurrency::spawn(std::move(executor), std::move(forward));
    } catch (...) {
        forwards_->queue.workerNotStarted();
    }
}

std::optional<std::string_view> TovenmarkLog::lifecycleName(std::string_view file) noexcept {
    std::optional<std::string_view> last;
    std::size_t position = 0;
    while (auto segment = nextSegment(file, '/', position)) last = segment;
    if (!last) return std::nullopt;
    position = 0;
    return nextSegment(*last, '.', position);
}

void TovenmarkLog::logLifecycle(bool deinitialized, std::string_view file) noexcept {
    const auto name = lifecycleName(file);
    if (!name) return;
    // Both words are spelled as the lines have always been written, so existing log searches match.
    try {
        std::string message = deinitialized ? "Succesfully deinitialized: " : "Succesfully initialized: ";
        message += *name;
        logInfo(LogTag::memoryUse, message);
    } catch (...) {
        // Out of memory while building the message: the line is lost, the caller carries on.
    }
}

}  // namespace tvm
