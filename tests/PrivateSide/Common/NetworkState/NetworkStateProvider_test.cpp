/*
 * Tests NetworkStateProvider, which turns NWPath updates into two readable facts: whether the
 * device is connected, and its NetworkType. It also tests NetworkType's raw-string mapping and the
 * NetworkStateMonitoring holder. The provider's getters are awaited, so every read runs inside a
 * task on the global executor. Paths are either applied directly through updateNetworkState or
 * sent through a ScriptedPathSource that a running monitor observes, and observerCount shows
 * whether monitoring is live. Monitoring starts once per provider and ends when its task is
 * cancelled, when the holder is stopped, or when the holder is destroyed or replaced.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PrivateSide/Common/NetworkState/NetworkStateMonitoring.hpp"
#include "PrivateSide/Common/NetworkState/NetworkStateProvider.hpp"
#include "PrivateSide/Common/NetworkState/NetworkType.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/network/NWPath.hpp"
#include "platform/network/ScriptedPathSource.hpp"
#include "support/Wait.hpp"

using namespace tvm;
using namespace std::chrono_literals;
using network::NWInterface;
using network::NWInterfaceType;
using network::NWPath;
using network::ScriptedPathSource;
using tvmtest::waitUntil;

namespace {

// A local pair of the two facts, comparable and printable so EXPECT_EQ can report mismatches.
struct NetworkState {
    bool isConnected;
    NetworkType connectionType;
    bool operator==(const NetworkState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const NetworkState& state) {
    return out << (state.isConnected ? "connected" : "not connected") << " " << toRaw(state.connectionType);
}

/// Reads both facts the way holders do: from a task.
NetworkState stateOf(const std::shared_ptr<NetworkStateProviderProtocol>& provider) {
    auto read = [provider]() -> concurrency::Task<NetworkState> {
        const bool connected = co_await provider->isConnected();
        const NetworkType type = co_await provider->connectionType();
        co_return NetworkState{connected, type};
    };
    auto handle = concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(read));
    EXPECT_TRUE(waitUntil([&] { return handle.isFinished(); }));
    // The EXPECT above records a timeout. An empty result falls back to connected wifi.
    return handle.result().value_or(NetworkState{true, NetworkType::wifi});
}

// Names the interfaces if0, if1 and so on in the order given, so each case controls interface
// order.
NWPath path(NWPath::Status status, std::vector<NWInterfaceType> types) {
    std::vector<NWInterface> interfaces;
    for (const auto type : types) interfaces.push_back({"if" + std::to_string(interfaces.size()), type});
    return NWPath(status, std::move(interfaces));
}

constexpr auto satisfied = NWPath::Status::satisfied;
constexpr auto unsatisfied = NWPath::Status::unsatisfied;

// Polls for up to 10 seconds, spawning a fresh read task on each poll.
bool waitForState(const std::shared_ptr<NetworkStateProviderProtocol>& provider, NetworkState expected) {
    return waitUntil([&] { return stateOf(provider) == expected; }, 10s);
}

}  // namespace

// Raw values round-trip and must match exactly. Wrong case, lower-case underscores, a trailing
// space, an empty string or an unlisted name all give nullopt.
TEST(NetworkType, ConvertsFromExactRawValuesOnly) {
    for (const auto type : {NetworkType::wifi, NetworkType::mobileData, NetworkType::unknown}) {
        EXPECT_EQ(networkTypeFromRaw(toRaw(type)), type) << toRaw(type);
    }
    EXPECT_EQ(toRaw(NetworkType::mobileData), "MOBILE_DATA");
    EXPECT_EQ(networkTypeFromRaw("MOBILE_DATA"), NetworkType::mobileData);
    for (const char* raw : {"wifi", "Wifi", "mobile_data", "UNKNOWN ", "", "ETHERNET"}) {
        EXPECT_EQ(networkTypeFromRaw(raw), std::nullopt) << raw;
    }
}

TEST(NetworkStateProvider, AnswersNotConnectedAndUnknownUntilAPathArrives) {
    // No path has been seen: neither by a provider that does not monitor, nor by one whose source has
    // reported nothing yet.
    auto idle = std::make_shared<NetworkStateProvider>(std::make_shared<ScriptedPathSource>());
    EXPECT_EQ(stateOf(idle), (NetworkState{false, NetworkType::unknown}));

    auto source = std::make_shared<ScriptedPathSource>();
    // Monitoring starts in a task. Waiting for one observer makes sure the source is subscribed
    // before the state is read.
    auto monitoring = makeNetworkStateProvider(source);
    ASSERT_TRUE(waitUntil([&] { return source->observerCount() == 1; }));
    EXPECT_EQ(stateOf(monitoring.provider()), (NetworkState{false, NetworkType::unknown}));
    EXPECT_EQ(toRaw(stateOf(monitoring.provider()).connectionType), "UNKNOWN");
}

TEST(NetworkStateProvider, DerivesTheStateFromEachPath) {
    struct Case {
        const char* name;
        NWPath path;
        NetworkState expected;
    };
    // Connected depends only on the status being satisfied, and unsatisfied paths still report
    // their interface type. Wifi wins over cellular even when listed second. Wired, loopback and
    // other map to unknown.
    const std::vector<Case> cases = {
        {"wifi", path(satisfied, {NWInterfaceType::wifi}), {true, NetworkType::wifi}},
        {"cellular", path(satisfied, {NWInterfaceType::cellular}), {true, NetworkType::mobileData}},
        {"wired", path(satisfied, {NWInterfaceType::wiredEthernet}), {true, NetworkType::unknown}},
        {"cellular before wifi",
         path(satisfied, {NWInterfaceType::cellular, NWInterfaceType::wifi}),
         {true, NetworkType::wifi}},
        {"loopback and other",
         path(satisfied, {NWInterfaceType::loopback, NWInterfaceType::other}),
         {true, NetworkType::unknown}},
        {"unsatisfied wifi", path(unsatisfied, {NWInterfaceType::wifi}), {false, NetworkType::wifi}},
        {"needs a connection, cellular",
         path(NWPath::Status::requiresConnection, {NWInterfaceType::cellular}),
         {false, NetworkType::mobileData}},
        {"nothing", path(unsatisfied, {}), {false, NetworkType::unknown}},
    };
    // Each case starts from two opposite states, so every field has to change at least once.
    const std::vector<NWPath> primers = {path(satisfied, {NWInterfaceType::wifi}),
                                         path(unsatisfied, {NWInterfaceType::cellular})};
    for (const auto& c : cases) {
        for (const auto& primer : primers) {
            // The source never sends, so only the two direct updates change this provider.
            auto provider = std::make_shared<NetworkStateProvider>(std::make_shared<ScriptedPathSource>());
            provider->updateNetworkState(primer);
            provider->updateNetworkState(c.path);
            EXPECT_EQ(stateOf(provider), c.expected) << c.name;
        }
    }
}

TEST(NetworkStateProvider, MonitoringAppliesABurstInOrderAndStopsWhenCancelled) {
    // The source starts out holding an unsatisfied path with no interfaces.
    auto source = std::make_shared<ScriptedPathSource>(path(unsatisfied, {}));
    auto monitoring = makeNetworkStateProvider(source);
    ASSERT_TRUE(waitUntil([&] { return source->observerCount() == 1; }));

    source->send(path(satisfied, {NWInterfaceType::cellular}));
    ASSERT_TRUE(waitForState(monitoring.provider(), {true, NetworkType::mobileData}));

    // Fifteen paths are sent back to back, with no wait between them.
    for (int round = 0; round < 5; ++round) {
        source->send(path(satisfied, {NWInterfaceType::wifi}));
        source->send(path(satisfied, {NWInterfaceType::cellular}));
        source->send(path(unsatisfied, {NWInterfaceType::wiredEthernet}));
    }
    // The last path gives a state no earlier path of the burst gives, so reaching it means all were applied.
    source->send(path(satisfied, {NWInterfaceType::loopback}));
    ASSERT_TRUE(waitForState(monitoring.provider(), {true, NetworkType::unknown}));

    // Cancelling ends the monitoring task and cancels the monitor; the last values stay readable.
    monitoring.stop();
    ASSERT_TRUE(waitUntil([&] { return monitoring.monitoringTask().isFinished(); }));
    EXPECT_EQ(source->observerCount(), 0u);
    EXPECT_EQ(stateOf(monitoring.provider()), (NetworkState{true, NetworkType::unknown}));
    // Nothing observes the source any more, so this path changes nothing.
    source->send(path(satisfied, {NWInterfaceType::wifi}));
    EXPECT_EQ(stateOf(monitoring.provider()), (NetworkState{true, NetworkType::unknown}));
}

// Two tasks call startMonitoring on one provider. Exactly one of them finishes early, the other
// keeps monitoring, and the source has a single observer.
TEST(NetworkStateProvider, MonitoringStartsOncePerProvider) {
    auto source = std::make_shared<ScriptedPathSource>(path(satisfied, {NWInterfaceType::wifi}));
    auto provider = std::make_shared<NetworkStateProvider>(source);
    auto run = [provider]() -> concurrency::Task<void> { co_await provider->startMonitoring(); };
    auto first = concurrency::spawn(concurrency::GlobalExecutor::executor(), run);
    auto second = concurrency::spawn(concurrency::GlobalExecutor::executor(), run);
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() != second.isFinished(); }));
    ASSERT_TRUE(waitForState(provider, {true, NetworkType::wifi}));
    EXPECT_EQ(source->observerCount(), 1u);

    // Cancelling both also ends the running monitor, which removes its observer.
    first.cancel();
    second.cancel();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished(); }));
    EXPECT_EQ(source->observerCount(), 0u);
}

TEST(NetworkStateMonitoring, ReleasingOrReplacingTheHolderStopsItsMonitoring) {
    auto source = std::make_shared<ScriptedPathSource>(path(satisfied, {NWInterfaceType::wifi}));
    std::vector<concurrency::TaskHandle<void>> replaced;
    {
        NetworkStateMonitoring current;
        for (int run = 0; run < 10; ++run) {
            // The default holder has no valid task, so the first pass records nothing. Later
            // passes record the task that the assignment is about to replace.
            if (current.monitoringTask().isValid()) replaced.push_back(current.monitoringTask());
            current = makeNetworkStateProvider(source);
        }
        // Ten monitors were started, but only the current one stays subscribed.
        ASSERT_TRUE(waitUntil([&] { return source->observerCount() == 1; }));
        for (const auto& task : replaced) EXPECT_TRUE(task.isCancelled());
        ASSERT_TRUE(waitForState(current.provider(), {true, NetworkType::wifi}));
        // Kept so that the task's end can be checked after the holder leaves scope.
        replaced.push_back(current.monitoringTask());
    }
    // The last holder is gone too: nothing monitors any more.
    ASSERT_TRUE(waitUntil([&] { return source->observerCount() == 0; }));
    for (const auto& task : replaced) {
        EXPECT_TRUE(waitUntil([&] { return task.isFinished(); }));
    }
}
