#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "support/RecordingLog.hpp"
#include "support/Wait.hpp"

namespace tvmtest {

/// Collects what a subscriber receives: a custom event as its value, any other kind as its kind's name.
class Received {
public:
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
    return stream.eventSubject().sink([received](const tvm::Event& event) { received->add(event); });
}

inline tvm::Event custom(std::string value) {
    return tvm::CustomEvent{"CUSTOM_EVENT", 1, std::move(value)};
}

/// Starts `stream.flush(milliseconds)` as a task on the global executor.
inline concurrency::TaskHandle<void> startFlush(std::shared_ptr<tvm::EventStream> stream,
                                                std::int64_t milliseconds) {
    auto body = [stream, milliseconds]() -> concurrency::Task<void> { co_await stream->flush(milliseconds); };
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
}

/// Runs `stream.flush(milliseconds)` to its end.
inline void flushAndWait(std::shared_ptr<tvm::EventStream> stream, std::int64_t milliseconds = 0) {
    auto handle = startFlush(std::move(stream), milliseconds);
    ASSERT_TRUE(waitUntil([&] { return handle.isFinished(); })) << "flush did not finish";
}

}  // namespace tvmtest
