/*
 * Helpers for engine tests: they run tasks on the global executor to the end, hold coroutines
 * behind a gate until it opens, hand out scripted resolvers, provide an immediate event stream and
 * build evaluation graphs. A test scripts steps, gates, refusals or throws per node id on the
 * factory before the engine asks it for resolvers. Each resolver reports its creation, context,
 * cancellation and destruction back to the factory under one mutex, so the test thread can read
 * the counts while tasks run. Opening a gate releases a resolver held in the middle of
 * `resolve()`; cancelling its task ends the wait with false instead.
 */
#pragma once

#include <atomic>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "PrivateSide/ActionModel/VoCFeature.hpp"
#include "PrivateSide/Common/EventStream/EventStreaming.hpp"
#include "PrivateSide/Engine/Model/Intercept.hpp"
#include "PrivateSide/Engine/ResolverFactoryProtocol.hpp"
#include "platform/combine/PassthroughSubject.hpp"
#include "platform/concurrency/Continuation.hpp"
#include "platform/concurrency/GlobalExecutor.hpp"
#include "platform/concurrency/Task.hpp"
#include "support/FrameworkRig.hpp"
#include "support/Wait.hpp"

namespace enginetest {

using namespace tvm;

/// Starts `task` on the global executor.
template <typename T>
concurrency::TaskHandle<T> start(concurrency::Task<T> task) {
    // The task runs on executor threads, not on the caller's, so the caller must wait on the
    // handle to see its result.
    return concurrency::spawn(concurrency::GlobalExecutor::executor(), std::move(task));
}

/// Runs `task` to its end on the global executor and answers its value (fails the test on a timeout).
template <typename T>
T runToEnd(concurrency::Task<T> task) {
    auto handle = start(std::move(task));
    // waitUntil polls the handle; a timeout becomes an exception that the test framework reports
    // as a failure.
    if (!tvmtest::waitUntil([&] { return handle.isFinished(); }))
        throw std::runtime_error("task did not finish");
    // A void task has no value to check, so reaching its end is the whole result.
    if constexpr (!std::is_void_v<T>) {
        auto value = handle.result();
        // An empty result is turned into an exception rather than being dereferenced.
        if (!value) throw std::runtime_error("task ended without a value");
        return std::move(*value);
    }
}

/// A latch tasks can wait on: `wait()` answers true once opened, false when the waiting task is cancelled.
class Gate : public std::enable_shared_from_this<Gate> {
public:
    static std::shared_ptr<Gate> make() { return std::make_shared<Gate>(); }

    void open() {
        // Waiters are taken out under the lock but resumed after it is released, so a resumed task
        // that calls wait() or open() again cannot deadlock on mutex_.
        std::vector<concurrency::Continuation<bool>> waiters;
        {
            std::lock_guard lock(mutex_);
            // Setting the flag in the same critical section as the swap means every later wait()
            // sees it and resumes at once instead of queuing where no one would resume it.
            opened_ = true;
            waiters.swap(waiters_);
        }
        for (auto& waiter : waiters) waiter.tryResume(true);
    }

    concurrency::Task<bool> wait() {
        // The continuation can outlive the caller's reference, so the lambda keeps the gate alive;
        // this requires shared ownership, which make() provides.
        auto self = shared_from_this();
        auto enqueue = [self](concurrency::Continuation<bool> continuation) {
            {
                std::lock_guard lock(self->mutex_);
                if (!self->opened_) {
                    self->waiters_.push_back(continuation);
                    return;
                }
            }
            // Resumed outside the lock, for the same reason as in open().
            continuation.tryResume(true);
        };
        auto opened = co_await concurrency::withContinuation<bool>(std::move(enqueue));
        // A continuation that is resumed yields a value; an empty optional is the cancelled case,
        // so this answers false.
        co_return opened.has_value();
    }

private:
    std::mutex mutex_;
    bool opened_ = false;
    std::vector<concurrency::Continuation<bool>> waiters_;
};

/// What the scripted resolver of one node does: optionally wait for a gate, then answer `result`.
/// A cancelled wait answers the not-found failure "<id> cancelled" with restart, as waiting resolvers do.
struct Step {
    // By default a node resolves at once to success with an empty payload and waits on no gate.
    ResolverResult result = ResolverResult::success({});
    std::shared_ptr<Gate> gate;
};

/// A resolver factory that answers scripted results per node id and counts what it makes.
class ScriptedResolverFactory final : public ResolverFactoryProtocol {
public:
    void script(const NodeId& id, Step step) {
        std::lock_guard lock(mutex_);
        // A later call replaces the step for the same id; each resolver copies its step when it is
        // made, so resolvers that already exist keep the old one.
        steps_[id] = std::move(step);
    }
    void refuse(const NodeId& id, std::string text) {
        std::lock_guard lock(mutex_);
        refusals_[id] = std::move(text);
    }
    void throwFor(const NodeId& id) {
        std::lock_guard lock(mutex_);
        throwing_[id] = true;
    }

    /// Resolvers made for `id`.
    int made(const NodeId& id) const {
        std::lock_guard lock(mutex_);
        const auto found = made_.find(id);
        return found == made_.end() ? 0 : found->second;
    }
    /// Resolvers of `id` that have been destroyed (after their one `resolve()`).
    int ended(const NodeId& id) const {
        std::lock_guard lock(mutex_);
        const auto found = ended_.find(id);
        return found == ended_.end() ? 0 : found->second;
    }
    /// Resolvers of `id` whose wait was ended by cancellation.
    int cancelled(const NodeId& id) const {
        std::lock_guard lock(mutex_);
        const auto found = cancelled_.find(id);
        return found == cancelled_.end() ? 0 : found->second;
    }
    /// Whether the child task that resolved `id` has finished, its result handed to its group. (The group
    /// holds each child's context until it takes the child's result, so an expired context proves it.)
    bool childFinished(const NodeId& id) const {
        std::lock_guard lock(mutex_);
        const auto found = contexts_.find(id);
        return found != contexts_.end() && found->second.expired();
    }
    /// Resolvers alive now.
    int alive() const { return alive_->load(); }

    std::expected<std::unique_ptr<Resolver>, EvaluationError> makeResolver(const EvaluationNode& node,
                                                                           const std::string&) override {
        {
            std::lock_guard lock(mutex_);
            // Throwing is checked before refusal, so a node marked both way throws. Only
            // evaluation nodes consult these two maps.
            if (throwing_.contains(node.id)) throw std::runtime_error("scripted factory failure");
            if (const auto refused = refusals_.find(node.id); refused != refusals_.end())
                return std::unexpected(EvaluationError{refused->second});
        }
        // The lock is released first because make() takes the same non-recursive mutex.
        return make(node.id);
    }
    std::unique_ptr<Resolver> makeActionResolver(const ActionNode& node, const std::string&) override {
        // Action and alert resolvers are always made, with no refusal or throw.
        return make(node.id);
    }
    std::unique_ptr<Resolver> makeNativeAlertResolver(const NativeAlertNode& node,
                                                      const std::string&) override {
        return make(node.id);
    }

private:
    class ScriptedResolver final : public Resolver {
    public:
        ScriptedResolver(ScriptedResolverFactory* owner, NodeId id, Step step)
            : owner_(owner), id_(std::move(id)), step_(std::move(step)) {}
        // ended() therefore counts destructions, not completed resolves.
        ~ScriptedResolver() override { owner_->recordEnd(id_); }

        concurrency::Task<ResolverResult> resolve() override {
            auto context = co_await concurrency::currentContext();
            // Only a weak reference is stored, and the local is reset next, so the coroutine frame
            // does not keep the context alive; otherwise childFinished() could never become true.
            owner_->recordContext(id_, context);
            context.reset();
            if (step_.gate) {
                // A local copy of the gate keeps it alive across the suspension.
                auto gate = step_.gate;
                const bool opened = co_await gate->wait();
                if (!opened) {
                    owner_->recordCancel(id_);
                    // This is the same id-plus-" cancelled" not-found failure, with restart, that
                    // the Step comment describes.
                    co_return ResolverResult::failure(ResolverFailure::notFound(id_ + " cancelled"), true);
                }
            }
            co_return step_.result;
        }

    private:
        ScriptedResolverFactory* owner_;  // outlives its resolvers in every test
        NodeId id_;
        Step step_;
    };

    std::unique_ptr<Resolver> make(const NodeId& id) {
        Step step;
        {
            std::lock_guard lock(mutex_);
            // The made count is raised before construction and under the same lock as the step
            // lookup, so it matches the step that was handed out.
            ++made_[id];
            if (const auto found = steps_.find(id); found != steps_.end()) step = found->second;
        }
        // alive_ is atomic and is updated outside the mutex; it drops again in recordEnd when the
        // resolver is destroyed.
        alive_->fetch_add(1);
        return std::make_unique<ScriptedResolver>(this, id, std::move(step));
    }
    void recordEnd(const NodeId& id) {
        {
            std::lock_guard lock(mutex_);
            ++ended_[id];
        }
        alive_->fetch_sub(1);
    }
    void recordContext(const NodeId& id, const std::shared_ptr<concurrency::TaskContext>& context) {
        std::lock_guard lock(mutex_);
        contexts_[id] = context;
    }
    void recordCancel(const NodeId& id) {
        std::lock_guard lock(mutex_);
        ++cancelled_[id];
    }

    mutable std::mutex mutex_;
    std::map<NodeId, Step> steps_;
    std::map<NodeId, std::string> refusals_;
    std::map<NodeId, bool> throwing_;
    std::map<NodeId, int> made_;
    std::map<NodeId, int> ended_;
    std::map<NodeId, int> cancelled_;
    // Weak, so the factory never extends a child's context; expiry is what childFinished() tests.
    std::map<NodeId, std::weak_ptr<concurrency::TaskContext>> contexts_;
    std::shared_ptr<std::atomic<int>> alive_ = std::make_shared<std::atomic<int>>(0);
};

using FakeVoCFeature = tvmtest::FakeVoCFeature;

/// An event stream that sends at once and tells how many subscribers it has.
class CountingStream final : public EventStreaming {
public:
    // Subscribers receive each event synchronously, during this call.
    void publish(const Event& event) override { subject_.send(event); }
    void startBuffering() override {}
    // Nothing is buffered, so a flush completes at once whatever the argument.
    concurrency::Task<void> flush(std::int64_t) override { co_return; }
    combine::AnyPublisher<Event> eventSubject() const override { return subject_.eraseToAnyPublisher(); }
    std::size_t subscribers() const { return subject_.subscriberCount(); }

private:
    combine::PassthroughSubject<Event> subject_;
};

// Graph builders.
inline ConditionDetail textCondition(std::string text, Operator op = Operator::EQ,
                                     std::string property = "p") {
    // For example, textCondition("x") compares property "p" EQ the string operand "x".
    return ConditionDetail{std::move(property), op, Operand::string(std::move(text))};
}
inline Node initialNode(std::vector<NodeId> next) {
    // The initial node's id is always "INIT", so other nodes refer to it by that name.
    return InitialNode{"INIT", std::move(next)};
}
inline Node evaluationNode(NodeId id, std::vector<NodeId> next,
                           EvaluationType type = EvaluationType::customProperty,
                           ConditionDetail condition = textCondition("x")) {
    return EvaluationNode{std::move(id), type, Condition::leaf("condition", std::move(condition)),
                          std::move(next)};
}
inline Node actionNode(NodeId id, ActionType type = ActionType::nativeAppFeedback,
                       std::string actionId = "a1") {
    return ActionNode{std::move(id), type, std::move(actionId)};
}
inline Node logicNode(NodeId id, LogicType type, std::vector<NodeId> previous, std::vector<NodeId> next) {
    return LogicalNode{std::move(id), type, std::move(previous), std::move(next)};
}
inline Node alertNode(NodeId id, std::map<std::string, std::vector<NodeId>> mapping = {}) {
    // Each alert gets a default-built config, and by default its mapping is empty.
    return NativeAlertNode{std::move(id), std::make_shared<const NativeAlertConfigBuilder>(),
                           std::move(mapping)};
}
inline EvaluationLogic logicOf(std::vector<Node> nodes) {
    EvaluationLogic::Nodes map;
    for (auto& node : nodes) {
        // The id is read before the node is moved, because the order in which emplace's arguments
        // are evaluated is unspecified.
        NodeId id = nodeId(node);
        // emplace keeps the first node for a given id; a later node with the same id is dropped.
        map.emplace(std::move(id), std::move(node));
    }
    return EvaluationLogic(std::move(map));
}

inline ResolverResult failing(std::string message, bool restart, RestartCue cue = RestartCue::anyChange) {
    // For example, failing("m", true) is a not-found failure "m" that asks for a restart on any
    // change.
    return ResolverResult::failure(ResolverFailure::notFound(std::move(message)), restart, cue);
}

}  // namespace enginetest
