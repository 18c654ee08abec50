/*
 * Keeps the counts in a `State` held by `shared_ptr`, which each timer task copies, so a task that
 * outlives its `DropSummary` still has the logger, clock and counts. `add` raises the pending and
 * total counts under the lock. When no interval is running, `add` also marks one as running and
 * spawns a coroutine. The coroutine sleeps for the interval, then takes and zeroes the pending
 * count in one step and logs it.
 */
#include "PrivateSide/Common/Logger/DropSummary.hpp"

#include <utility>

#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"

namespace tvm {

struct DropSummary::State {
    struct Counts {
        std::size_t pending = 0;  // dropped in the interval that runs
        std::size_t total = 0;
        bool timing = false;  // an interval runs: its task writes the line
    };

    State(std::shared_ptr<TovenmarkLogProtocol> l, Line li, std::shared_ptr<concurrency::Clock> c,
          std::chrono::nanoseconds i, std::optional<concurrency::Executor> e)
        : logger(std::move(l)),
          line(std::move(li)),
          clock(std::move(c)),
          interval(i),
          executor(std::move(e)) {}

    std::shared_ptr<TovenmarkLogProtocol> logger;
    Line line;
    std::shared_ptr<concurrency::Clock> clock;
    std::chrono::nanoseconds interval;
    std::optional<concurrency::Executor> executor;
    concurrency::CriticalSection<Counts> counts;
};

DropSummary::DropSummary(std::shared_ptr<TovenmarkLogProtocol> logger, Line line,
                         std::shared_ptr<concurrency::Clock> clock, std::chrono::nanoseconds interval,
                         std::optional<concurrency::Executor> executor)
    : state_(std::make_shared<State>(std::move(logger), std::move(line), std::move(clock), interval,
                                     std::move(executor))) {}

void DropSummary::add(std::size_t count) noexcept {
    if (count == 0) return;
    try {
        const bool startInterval = state_->counts.withLock([&](State::Counts& counts) {
            counts.pending += count;
            counts.total += count;
            // `exchange` returns the old flag, so only the call that turns it from false to true
            // spawns a task. Example: adds of 1, 2 and 3 within one interval start one task, which
            // writes one line with "dropped" as "6"; the total is then 6.
            return !std::exchange(counts.timing, true);
        });
        if (!startInterval) return;
        auto summarize = [state = state_]() -> concurrency::Task<void> {
            co_await state->clock->sleep(state->interval);
            // Taken and reset in one step: a drop after this starts the next interval.
            const auto dropped = state->counts.withLock([](State::Counts& counts) {
                counts.timing = false;
                return std::exchange(counts.pending, 0);
            });
            state->logger->logError(state->line.tag, state->line.message,
                                    {{"dropped", std::to_string(dropped)}}, state->line.sendRemote);
        };
        try {
            concurrency::spawn(state_->executor.value_or(concurrency::GlobalExecutor::executor()),
                               std::move(summarize));
        } catch (...) {
            // If spawning throws, the flag is cleared so that the next drop tries again. The
            // pending count is kept and goes into that later line.
            state_->counts.withLock([](State::Counts& counts) { counts.timing = false; });
        }
    } catch (...) {
        // A count that cannot be kept is not worth a fault of the caller.
    }
}

std::size_t DropSummary::total() const noexcept {
    try {
        return state_->counts.withLock([](const State::Counts& counts) { return counts.total; });
    } catch (...) {
        // If taking the lock throws, 0 is returned.
        return 0;
    }
}

}  // namespace tvm
