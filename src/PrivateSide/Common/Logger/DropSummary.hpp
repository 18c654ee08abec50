#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Common/Logger/LogTag.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/Executor.hpp"

namespace tvm {

/// Counts what a bounded queue dropped and writes one error line per interval with the count ("dropped"
/// in the metadata), never a line per item: the first drop after a quiet spell starts an interval, and
/// when it ends one line tells how many were dropped in it. At most one timer task runs at a time.
class DropSummary {
public:
    struct Line {
        LogTag tag;
        std::string message;
        /// Off for the remote error log's own line, which must not feed the queue it is about.
        bool sendRemote = true;
    };

    /// `executor` none: the global executor.
    DropSummary(std::shared_ptr<TovenmarkLogProtocol> logger, Line line,
                std::shared_ptr<concurrency::Clock> clock, std::chrono::nanoseconds interval,
                std::optional<concurrency::Executor> executor = std::nullopt);

    /// Counts `count` more drops; never blocks or throws.
    void add(std::size_t count = 1) noexcept;

    /// Drops counted since the start.
    std::size_t total() const noexcept;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace tvm
