// Event delivery: the stream calls its subscribers synchronously under its lock, so these are the
// costs a publishing thread (the main thread, a detector) pays per event.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "PrivateSide/Common/EventStream/EventStream.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLog.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"

namespace {

/// A stream that sends at once, on a logger at the default level (its info lines are off, as in
/// production).
std::shared_ptr<tvm::EventStream> makeSendingStream() {
    auto stream = std::make_shared<tvm::EventStream>(
        std::make_shared<tvm::TovenmarkLog>(LogLevel::info, nullptr,
                                            tvm::TovenmarkLog::drawsFrom(foundation::RandomSource::system()),
                                            tvm::SystemClock::shared()),
        tvm::SystemClock::shared());
    auto body = [stream]() -> concurrency::Task<void> { co_await stream->flush(0); };
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(body));
    while (!handle.isFinished()) std::this_thread::yield();
    return stream;
}

const tvm::Event kEvent = tvm::CustomEvent{"CUSTOM_EVENT", 1700000000000, "checkout"};

void BM_PublishOneEventToThousandSubscribers(benchmark::State& state) {
    auto stream = makeSendingStream();
    auto deliveries = std::make_shared<std::uint64_t>(0);  // written only on the publishing thread
    std::vector<combine::AnyCancellable> subscriptions;
    for (int i = 0; i < 1000; ++i) {
        subscriptions.push_back(
            stream->eventSubject().sink([deliveries](const tvm::Event&) { ++*deliveries; }));
    }
    for (auto _ : state) stream->publish(kEvent);
    if (*deliveries != static_cast<std::uint64_t>(state.iterations()) * 1000)
        state.SkipWithError("lost deliveries");
    state.SetItemsProcessed(state.iterations());
    state.counters["deliveries"] =
        benchmark::Counter(static_cast<double>(*deliveries), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PublishOneEventToThousandSubscribers)->Unit(benchmark::kMicrosecond);

void BM_PublishMillionEventsToOneSubscriber(benchmark::State& state) {
    constexpr int kEvents = 1'000'000;
    auto stream = makeSendingStream();
    auto received = std::make_shared<std::uint64_t>(0);
    auto subscription = stream->eventSubject().sink([received](const tvm::Event&) { ++*received; });
    for (auto _ : state) {
        for (int i = 0; i < kEvents; ++i) stream->publish(kEvent);
    }
    if (*received != static_cast<std::uint64_t>(state.iterations()) * kEvents)
        state.SkipWithError("lost events");
    state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_PublishMillionEventsToOneSubscriber)->Unit(benchmark::kMillisecond);

}  // namespace
