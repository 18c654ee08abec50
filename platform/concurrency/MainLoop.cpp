/*
 * MainLoop wraps a single-threaded io_context whose work guard keeps `run` blocking while the loop
 * is idle. The host drives it with `run`, which lasts until `stop`, or pumps it with `runUntil`
 * and `runPending`. `stopRequested` lets a stop that comes before `run` still take effect.
 */
#include "platform/concurrency/MainLoop.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

namespace concurrency {

struct MainLoop::Impl {
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
    std::atomic<bool> stopRequested{false};  // a stop asked for before `run` started is kept for it
};

MainLoop::MainLoop() : impl_(new Impl()) {}

MainLoop& MainLoop::shared() {
    // Never deleted, so the reference stays valid during static destruction.
    static MainLoop* instance = new MainLoop();  // never destroyed
    return *instance;
}

Executor MainLoop::executor() {
    return impl_->context.get_executor();
}

void MainLoop::run() {
    // A stop requested before this call makes `run` return at once and clears the request.
    if (impl_->stopRequested.exchange(false)) return;
    // A stopped io_context stays stopped until restarted.
    impl_->context.restart();
    impl_->context.run();
    // Clears the request of the stop that ended this run, so the next `run` is not skipped.
    impl_->stopRequested.store(false);
}

void MainLoop::stop() {
    impl_->stopRequested.store(true);
    impl_->context.stop();
}

bool MainLoop::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    if (impl_->context.stopped()) impl_->context.restart();
    while (!predicate()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Runs at most 5ms at a time so the predicate is rechecked even when no work arrives: a
        // 12ms timeout runs slices of 5, 5 and 2.
        const auto slice =
            std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(5));
        impl_->context.run_one_for(slice);
    }
    return true;
}

void MainLoop::runPending() {
    if (impl_->context.stopped()) impl_->context.restart();
    impl_->context.poll();
}

void MainLoop::post(std::function<void()> work) {
    asio::post(impl_->context, std::move(work));
}

bool MainLoop::isMainThread() noexcept {
    // On Linux, the initial thread's id equals the process id.
    return ::syscall(SYS_gettid) == ::getpid();
}

}  // namespace concurrency
