/*
 * Shared helpers for the event-stream tests. A logger and a receiver each store what they are
 * given behind a mutex, so several threads can feed them and tests can read snapshots. collect
 * wires a Received to a stream's subject, custom builds a CustomEvent that differs only in value,
 * and startFlush or flushAndWait run a stream's flush as a task on the global executor.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "support/Wait.hpp"

namespace tvmtest {

// One recorded log call; isError tells logError from logInfo, and sendRemote is only ever set by
// logError.
struct LoggedLine {
    bool isError = false;
    tvm::LogTag tag = tvm::LogTag::eventStream;
    std::string message;
    tvm::LogMetadata metadata;
    bool sendRemote = false;
};

/// A logger that records every line it is given, whatever the level.
class RecordingLogger final : public tvm::TovenmarkLogProtocol {
public:
    // Info and error lines both go to the same list, whatever level the caller meant.
    void logInfo(tvm::LogTag tag, std::string_view message, const tvm::LogMetadata& metadata) override {
        record({false, tag, std::string(message), metadata, false});
    }
    void logError(tvm::LogTag tag, std::string_view message, const tvm::LogMetadata& metadata,
                  bool sendRemote) override {
        record({true, tag, std::string(message), metadata, sendRemote});
    }
    void logLifecycle(bool, std::string_view) override {}

    // Returns a copy taken under the lock; messages, errors and count all work on this snapshot,
    // so they never hold the mutex while filtering.
    std::vector<LoggedLine> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : lines()) out.push_back(line.message);
        return out;
    }
    std::vector<LoggedLine> errors() const {
        std::vector<LoggedLine> out;
        for (const auto& line : lines()) {
            if (line.isError) out.push_back(line);
        }
        return out;
    }
    // Counts lines whose message equals the text exactly; for example, it is 0 when the text is
    // only part of a message.
    std::size_t count(std::string_view message) const {
        std::size_t n = 0;
        for (const auto& line : lines()) n += line.message == message ? 1 : 0;
        return n;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    void record(LoggedLine line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }

    mutable std::mutex mutex_;
    std::vector<LoggedLine> lines_;
};

/// Collects what a subscriber receives: a custom event as its value, any other kind as its kind's name.
class Received {
public:
    // The variant check happens before locking, so the mutex only guards the push.
    void add(const tvm::Event& event) {
        const auto* custom = std::get_if<tvm::CustomEvent>(&event);
        std::lock_guard lock(mutex_);
        values_.push_back(custom ? custom->value : std::string(tvm::kindName(event)));
    }
    std::vector<std::string> values() const {
        std::lock_guard lock(mutex_);
        return values_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> values_;
};

/// Subscribes `received` to every event of `stream`.
inline combine::AnyCancellable collect(const tvm::EventStreaming& stream,
                                       std::shared_ptr<Received> received) {
    // The returned cancellable is what tests keep, or cancel, to control the subscription; the
    // shared_ptr keeps the receiver alive for the sink.
    return stream.eventSubject().sink([received](const tvm::Event& event) { received->add(event); });
}

// Key and timestamp are fixed, so events from this helper differ only in their value.
inline tvm::Event custom(std::string value) {
    return tvm::CustomEvent{"CUSTOM_EVENT", 1, std::move(value)};
}

/// Starts `stream.flush(milliseconds)` as a task on the global executor.
inline concurrency::TaskHandle<void> startFlush(std::shared_ptr<tvm::EventStream> stream,
                                                std::int64_t milliseconds) {
    // The stream is captured by shared_ptr, so it outlives the caller until the flush ends.
    auto body = [stream, milliseconds]() -> concurrency::Task<void> { co_await stream->flush(milliseconds); };
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
}

/// Runs `stream.flush(milliseconds)` to its end.
inline void flushAndWait(std::shared_ptr<tvm::EventStream> stream, std::int64_t milliseconds = 0) {
    // A failed wait ends only this helper; the calling test goes on to its own checks.
    auto handle = startFlush(std::move(stream), milliseconds);
    ASSERT_TRUE(waitUntil([&] { return handle.isFinished(); })) << "flush did not finish";
}

}  // namespace tvmtest
