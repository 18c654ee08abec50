#include "platform/concurrency/GlobalExecutor.hpp"

#include <pthread.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>

namespace concurrency {
namespace {

std::size_t poolSize() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(hardware == 0 ? 2 : hardware, 2, 4);
}

struct Pool {
    const std::size_t size = poolSize();
    asio::io_context context{static_cast<int>(size)};
    asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};

    // The pool is made by the first call a host makes into the SDK, often on its main thread: that thread
    // starts one pool thread, which starts the others, since making a thread can take a millisecond on a
    // busy machine. The threads live as long as the process: the pool is never torn down under a task.
    Pool() {
        std::thread([this] {
            for (std::size_t i = 1; i < size; ++i) {
                try {
                    std::thread([this] { run(); }).detach();
                } catch (...) {
                    // No thread to be had: the pool runs with those it has.
                }
            }
            run();
        }).detach();
    }

    void run() {
        pthread_setname_np(pthread_self(), GlobalExecutor::threadName);
        context.run();
    }
};

Pool& pool() {
    static Pool* instance = new Pool();  // never destroyed
    return *instance;
}

}  // namespace

Executor GlobalExecutor::executor() {
    return pool().context.get_executor();
}

std::size_t GlobalExecutor::threadCount() {
    return pool().size;
}

}  // namespace concurrency
