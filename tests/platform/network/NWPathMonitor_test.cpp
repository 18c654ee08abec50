/*
 * Checks NWPath's interface queries and how NWPathMonitor hands paths from a ScriptedPathSource to
 * a handler on the executor passed to start. Each monitor test shares a MonitorSeen between the
 * test and the handler and sends paths through the source. It then drives the main loop with
 * runUntil or runPending, or polls with waitUntil when the handler runs on the global executor.
 * The tests pin down delivery order, that cancel discards queued paths and detaches from the
 * source, that destruction also detaches, and that a flood is cut to the newest pendingLimit
 * paths.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/network/NWPathMonitor.hpp"
#include "platform/network/ScriptedPathSource.hpp"
#include "support/Wait.hpp"

using namespace network;
using namespace std::chrono_literals;
using concurrency::MainLoop;

namespace {

// Names each interface after its type plus "0", so {wifi} yields one wifi interface named
// toString(wifi) followed by "0"; status and interfaces go straight into NWPath.
NWPath pathOver(NWPath::Status status, std::vector<NWInterfaceType> types) {
    std::vector<NWInterface> interfaces;
    for (const auto type : types) interfaces.push_back({std::string(toString(type)) + "0", type});
    return NWPath(status, std::move(interfaces));
}

const NWPath wifi = pathOver(NWPath::Status::satisfied, {NWInterfaceType::wifi});
const NWPath cellular = pathOver(NWPath::Status::satisfied, {NWInterfaceType::cellular});
const NWPath offline = pathOver(NWPath::Status::unsatisfied, {});

// What a handler saw; shared, because a handler call may outlive the test's frame on another thread.
struct MonitorSeen {
    std::mutex mutex;
    std::vector<NWPath> paths;
    // Starts true and is ANDed on every add, so a single handler call off the main thread leaves
    // it false for the rest of the test.
    bool onMainThread = true;

    void add(const NWPath& path) {
        std::lock_guard lock(mutex);
        paths.push_back(path);
        onMainThread = onMainThread && MainLoop::isMainThread();
    }
    // Returns a copy taken under the lock, so the test can compare it while a handler on another
    // thread may still be appending.
    std::vector<NWPath> get() {
        std::lock_guard lock(mutex);
        return paths;
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return paths.size();
    }
};

}  // namespace

TEST(NWPath, InterfaceTypesInUse) {
    const NWPath both =
        pathOver(NWPath::Status::satisfied, {NWInterfaceType::wifi, NWInterfaceType::cellular});
    const NWPath wired = pathOver(NWPath::Status::unsatisfied, {NWInterfaceType::wiredEthernet});
    // The offline path has no interfaces, so it uses no type at all; the wired path uses its type
    // even though its status is unsatisfied.
    const struct {
        const NWPath& path;
        NWInterfaceType type;
        bool uses;
    } cases[] = {
        {both, NWInterfaceType::wifi, true},           {both, NWInterfaceType::cellular, true},
        {both, NWInterfaceType::wiredEthernet, false}, {wired, NWInterfaceType::wiredEthernet, true},
        {wired, NWInterfaceType::wifi, false},         {offline, NWInterfaceType::other, false},
        {offline, NWInterfaceType::loopback, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.path.usesInterfaceType(c.type), c.uses) << toString(c.type);
    }
    EXPECT_TRUE(both.isExpensive());
    EXPECT_FALSE(wired.isExpensive());
    EXPECT_EQ(NWPath().status(), NWPath::Status::unsatisfied);
}

TEST(NWPathMonitor, ReportsTheCurrentPathThenEachScriptedChangeInOrderOnTheGivenQueue) {
    auto source = std::make_shared<ScriptedPathSource>(wifi);
    auto seen = std::make_shared<MonitorSeen>();
    NWPathMonitor monitor(source);
    monitor.setPathUpdateHandler([seen](const NWPath& path) { seen->add(path); });
    monitor.start(MainLoop::shared().executor());
    EXPECT_EQ(seen->size(), 0u);  // never inline: on the queue

    source->send(offline);
    source->send(cellular);
    source->send(wifi);
    // Four deliveries are expected: the source's initial wifi, then the three sent paths in send
    // order.
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return seen->size() == 4; }, 5s));
    EXPECT_EQ(seen->get(), (std::vector<NWPath>{wifi, offline, cellular, wifi}));
    EXPECT_TRUE(seen->onMainThread);
    EXPECT_EQ(monitor.currentPath(), wifi);
}

TEST(NWPathMonitor, CancelDropsQueuedPathsAndStopsForGood) {
    auto source = std::make_shared<ScriptedPathSource>(wifi);
    auto seen = std::make_shared<MonitorSeen>();
    NWPathMonitor monitor(source);
    monitor.setPathUpdateHandler([seen](const NWPath& path) { seen->add(path); });
    monitor.start(MainLoop::shared().executor());
    source->send(offline);  // queued on the main loop, not yet handed out

    // Cancel must detach from the source at once and also discard what is already queued on the
    // main loop (the initial wifi and offline), which runPending below would otherwise deliver.
    monitor.cancel();
    EXPECT_EQ(source->observerCount(), 0u);
    source->send(cellular);
    monitor.start(MainLoop::shared().executor());  // a cancelled monitor stays cancelled
    MainLoop::shared().runPending();

    EXPECT_EQ(seen->size(), 0u);
    EXPECT_EQ(source->observerCount(), 0u);
    EXPECT_FALSE(monitor.currentPath());
}

TEST(NWPathMonitor, CancelFromTheHandlerAndDestructionStopTheSource) {
    auto source = std::make_shared<ScriptedPathSource>(wifi);
    auto seen = std::make_shared<MonitorSeen>();
    {
        auto monitor = std::make_shared<NWPathMonitor>(source);
        std::weak_ptr<NWPathMonitor> weak = monitor;
        // The handler captures only a weak_ptr, so it does not keep the monitor alive, and it
        // cancels the monitor from inside a delivery on the global executor.
        monitor->setPathUpdateHandler([seen, weak](const NWPath& path) {
            seen->add(path);
            if (path == offline) {
                if (auto m = weak.lock()) m->cancel();
            }
        });
        monitor->start(concurrency::GlobalExecutor::executor());
        source->send(offline);
        // The handler runs on another thread, so the test polls until cancel has removed the
        // observer; cellular, sent after that, must never arrive.
        ASSERT_TRUE(tvmtest::waitUntil([&] { return source->observerCount() == 0; }, 5s));
        source->send(cellular);
        EXPECT_EQ(seen->get(), (std::vector<NWPath>{wifi, offline}));

        // A second monitor started without a handler or an executor still registers with the same
        // source, and its destruction at the end of the scope must release it.
        NWPathMonitor second(source);
        second.start();
        EXPECT_EQ(source->observerCount(), 1u);
    }
    EXPECT_EQ(source->observerCount(), 0u);  // the destroyed monitor let go of the source
}

TEST(NWPathMonitor, AFloodKeepsOnlyTheNewestPendingPaths) {
    // The source starts with no path, so the only deliveries are the sent ones.
    auto source = std::make_shared<ScriptedPathSource>();
    auto seen = std::make_shared<MonitorSeen>();
    NWPathMonitor monitor(source);
    monitor.setPathUpdateHandler([seen](const NWPath& path) { seen->add(path); });
    monitor.start(MainLoop::shared().executor());

    // All sends land before runPending, so the queue overflows: with a limit of L the handler sees
    // if(100-L) through if99 in order, and droppedCount is 100-L.
    constexpr std::size_t sent = 100;
    for (std::size_t i = 0; i < sent; ++i) {
        source->send(NWPath(NWPath::Status::satisfied, {{"if" + std::to_string(i), NWInterfaceType::other}}));
    }
    MainLoop::shared().runPending();

    const auto paths = seen->get();
    ASSERT_EQ(paths.size(), NWPathMonitor::pendingLimit);
    EXPECT_EQ(paths.front().availableInterfaces()[0].name,
              "if" + std::to_string(sent - NWPathMonitor::pendingLimit));
    EXPECT_EQ(paths.back().availableInterfaces()[0].name, "if" + std::to_string(sent - 1));
    EXPECT_EQ(monitor.droppedCount(), sent - NWPathMonitor::pendingLimit);
}
