/*
 * SerialJobQueue runs jobs one after another on a single consumer coroutine, spawned by `enqueue`
 * when none is active. The consumer holds a shared pointer to the queue, which keeps it alive
 * until drained. Capacity bounds the jobs not yet started; a job that would exceed it is counted
 * as dropped and reported.
 */
#include "platform/concurrency/SerialJobQueue.hpp"

namespace concurrency {

SerialJobQueue::SerialJobQueue(std::optional<Executor> executor, std::size_t capacity)
    : executor_(std::move(executor)), capacity_(capacity) {}

// Built as a shared_ptr because `enqueue` needs `shared_from_this`.
std::shared_ptr<SerialJobQueue> SerialJobQueue::make(std::optional<Executor> executor, std::size_t capacity) {
    return std::shared_ptr<SerialJobQueue>(new SerialJobQueue(std::move(executor), capacity));
}

bool SerialJobQueue::enqueue(Job job) {
    bool startConsumer = false;
    {
        std::lock_guard lock(mutex_);
        // The running job is not counted, and a capacity of zero drops every job.
        if (jobs_.size() >= capacity_) {
            dropped_.fetch_add(1);
            reportFault("serial job queue full: job dropped");
            return false;
        }
        jobs_.push_back(std::move(job));
        if (!consuming_) consuming_ = startConsumer = true;
    }
    if (startConsumer)
        spawn(executor_ ? *executor_ : GlobalExecutor::executor(), consume(shared_from_this()));
    return true;
}

std::size_t SerialJobQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return jobs_.size() + (running_ ? 1 : 0);
}

Task<void> SerialJobQueue::consume(std::shared_ptr<SerialJobQueue> self) {
    for (;;) {
        Job job;
        {
            std::lock_guard lock(self->mutex_);
            // `consuming_` is cleared under the lock `enqueue` checks, so a job pushed afterwards
            // starts a new consumer.
            if (self->jobs_.empty()) {
                self->consuming_ = false;
                self->running_ = false;
                co_return;
            }
            job = std::move(self->jobs_.front());
            self->jobs_.pop_front();
            self->running_ = true;
        }
        try {
            co_await job();
        } catch (...) {
            reportFault("a serial job ended with an exception");
        }
    }
}

}  // namespace concurrency
