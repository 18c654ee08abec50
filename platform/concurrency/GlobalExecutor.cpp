#include "platform/concurrency/GlobalExecutor.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace concurrency {
namespace {

std::size_t poolSize() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(hardware == 0 ? 2 : hardware, 2, 4);
}

thread_local bool onPoolThread = false;

struct Pool {
    const std::size_t size = poolSize();
    asio::io_context context{static_cast<int>(size)};
    asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
    std::mutex mutex;
    std::condition_variable stopped;
    std::size_t running = 0;  // threads inside run(), guarded by `mutex`

    // The pool is made by the first call a host makes into the SDK, often on its main thread: that thread
    // starts one pool thread, which starts the others, since making a thread can take a millisecond on a
    // busy machine. The pool itself is never destroyed: a task that still holds its executor stays valid.
    Pool() {
        running = 1;
        std::thread([this] {
            for (std::size_t i = 1; i < size; ++i) {
                try {
                    {
                        std::lock_guard lock(mutex);
                        ++running;
                    }
                    std::thread([this] { run(); }).detach();
                } catch (...) {
                    // No thread to be had: the pool runs with those it has.
                    std::lock_guard lock(mutex);
                    --running;
                }
            }
            run();
        }).detach();
        // Registered once the pool exists, so it runs before the destructors of every static object made
        // before it (a host's tables, the tests' fixtures) at process exit.
        std::atexit([] { GlobalExecutor::shutdown(); });
    }

    void run() {
        onPoolThread = true;
        pthread_setname_np(pthread_self(), GlobalExecutor::threadName);
        context.run();
        std::lock_guard lock(mutex);
        --running;
        stopped.notify_all();
    }

    void stop() {
        context.stop();
        // A pool thread that stops the pool (exit called from a task) cannot wait for itself. A task
        // blocked for good would hold exit forever, so the wait is bounded.
        const std::size_t self = onPoolThread ? 1 : 0;
        std::unique_lock lock(mutex);
        stopped.wait_for(lock, std::chrono::seconds(5), [&] { return running <= self; });
    }
};

std::atomic<Pool*> made{nullptr};

Pool& pool() {
    static Pool* instance = [] {
        auto* created = new Pool();  // never destroyed
        made.store(created, std::memory_order_release);
        return created;
    }();
    return *instance;
}

}  // namespace

Executor GlobalExecutor::executor() {
    return pool().context.get_executor();
}

std::size_t GlobalExecutor::threadCount() {
    return pool().size;
}

void GlobalExecutor::shutdown() noexcept {
    // A pool that was never made has nothing to stop; making one now would only start threads.
    if (Pool* existing = made.load(std::memory_order_acquire)) existing->stop();
}

}  // namespace concurrency
