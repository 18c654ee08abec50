#include "platform/concurrency/GlobalExecutor.hpp"

#include <pthread.h>

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <thread>
#include <vector>

namespace concurrency {
namespace {

std::size_t poolSize() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(hardware == 0 ? 2 : hardware, 2, 4);
}

struct Pool {
    asio::io_context context{static_cast<int>(poolSize())};
    asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
    std::vector<std::thread> threads;

    Pool() {
        const std::size_t size = poolSize();
        threads.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            threads.emplace_back([this] {
                pthread_setname_np(pthread_self(), GlobalExecutor::threadName);
                context.run();
            });
        }
        // The threads live as long as the process: the pool is never torn down under a task.
        for (auto& thread : threads) thread.detach();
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
    return pool().threads.size();
}

}  // namespace concurrency
