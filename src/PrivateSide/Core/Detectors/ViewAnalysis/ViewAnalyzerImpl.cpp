/*
 * Decides whether the screen changed by capturing the window's layer tree and the root view's
 * serialized text, waiting a memory-dependent delay, capturing again and comparing the two.
 * analyze takes the first capture at once and hands the comparison to the dispatcher.
 * compareAfterDelay takes the second capture and reports Equal only when both the layer trees and
 * the text digests agree. The analyzer is held weakly across the wait, and whenever the delayed
 * work runs, it calls the completion once.
 */
#include "PrivateSide/Core/Detectors/ViewAnalysis/ViewAnalyzerImpl.hpp"

#include <chrono>
#include <cmath>
#include <exception>

#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerSnapshot.hpp"
#include "platform/concurrency/TaskContext.hpp"

namespace tvm {

namespace {

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace

ViewAnalyzerImpl::ViewAnalyzerImpl(ViewContentComparator viewContentComparator,
                                   LayerComparator layerComparator, TimeoutEvaluator timeoutEvaluator,
                                   Dispatcher dispatcher)
    : timeout_(timeoutEvaluator.timeout()),
      viewContentComparator_(std::move(viewContentComparator)),
      layerComparator_(std::move(layerComparator)),
      timeoutEvaluator_(timeoutEvaluator),
      dispatcher_(std::move(dispatcher)) {}

ViewAnalyzerImpl::Dispatcher ViewAnalyzerImpl::clockDispatcher(std::shared_ptr<concurrency::Clock> clock,
                                                               concurrency::Executor mainExecutor) {
    return [clock = std::move(clock), mainExecutor = std::move(mainExecutor)](double seconds,
                                                                              std::function<void()> work) {
        // A NaN, infinite, zero or negative delay runs the work without waiting; for example, 1.5
        // seconds becomes 1,500,000,000 nanoseconds.
        const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
        const auto duration =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(delay));
        auto later = [clock, duration, work = std::move(work)]() -> concurrency::Task<void> {
            // The work runs also if the wait ends early, so that its completion is never lost.
            co_await clock->sleep(duration);
            try {
                work();
            } catch (...) {
                concurrency::reportFault("a delayed view analysis raised an exception");
            }
        };
        // The work is spawned on the main executor, where the snapshots are taken.
        concurrency::spawn(mainExecutor, std::move(later));
    };
}

ViewAnalyzerImpl::Capture ViewAnalyzerImpl::capture() const {
    Capture result;
    if (const auto& window = layerComparator_.window()) {
        // Snapshots the presentation layers without masking, so in-flight animations are captured
        // as shown; a missing window leaves the layers null.
        result.layers = makeLayerSnapshot(*window, false, true, {});
    }
    if (const auto& root = viewContentComparator_.rootView()) {
        result.text = viewContentComparator_.serializedContent(*root);
    }
    return result;
}

void ViewAnalyzerImpl::analyze(Completion completion) {
    // Held weakly, so a pending analysis does not by itself keep the analyzer alive through the
    // delay.
    std::weak_ptr<ViewAnalyzerImpl> weakSelf = weak_from_this();
    std::function<void()> work;
    try {
        work = [weakSelf, before = capture(), completion] {
            compareAfterDelay(weakSelf, before, completion);
        };
    } catch (...) {
        // The "before" capture failed: the caller still hears once, after the delay, as always.
        work = [message = describe(std::current_exception()), completion] { completion(Error{message}); };
    }
    dispatcher_(timeout_, std::move(work));
}

void ViewAnalyzerImpl::compareAfterDelay(const std::weak_ptr<ViewAnalyzerImpl>& weakSelf,
                                         const Capture& before, const Completion& completion) {
    ComparisonResult result = NotEqual{};
    try {
        const auto self = weakSelf.lock();
        // An analyzer destroyed during the wait reports an error instead of a comparison.
        if (!self) {
            result = Error{deallocatedMessage};
        } else {
            const Capture after = self->capture();
            bool layersEqual = false;
            if (before.layers && after.layers) {
                layersEqual = LayerComparator::areLayersEqual(*before.layers, *after.layers);
            } else {
                // Two missing trees count as equal; one missing and one present do not.
                layersEqual = !before.layers && !after.layers;
            }
            const std::string beforeDigest = ViewContentComparator::contentDigest(before.text);
            const std::string afterDigest = ViewContentComparator::contentDigest(after.text);
            result = layersEqual && beforeDigest == afterDigest ? ComparisonResult{Equal{}}
                                                                : ComparisonResult{NotEqual{}};
        }
    } catch (...) {
        result = Error{describe(std::current_exception())};
    }
    completion(result);
}

}  // namespace tvm
