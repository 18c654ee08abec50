#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerComparator.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalysis/TimeoutEvaluator.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalysis/ViewContentComparator.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalyzer.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/Executor.hpp"

namespace tvm {

/// Decides whether a tap changed the window: a capture of the layer tree and of the shown text now, and
/// another after a delay that depends on the device's memory; unchanged when the layer trees compare
/// equal and the texts' digests are equal. Held by `std::shared_ptr` (the delayed work holds it weakly).
class ViewAnalyzerImpl final : public ViewAnalyzer, public std::enable_shared_from_this<ViewAnalyzerImpl> {
public:
    /// Schedules `work` on the main thread `seconds` from now.
    using Dispatcher = std::function<void(double seconds, std::function<void()> work)>;

    static constexpr const char* deallocatedMessage = "ViewAnalyzer was deallocated before completion.";

    /// The delay is fixed here from `timeoutEvaluator` (from the machine's memory); `dispatcher` runs the
    /// second capture after it.
    ViewAnalyzerImpl(ViewContentComparator viewContentComparator, LayerComparator layerComparator,
                     TimeoutEvaluator timeoutEvaluator, Dispatcher dispatcher);

    /// Seconds between the two captures.
    double timeout() const noexcept { return timeout_; }

    /// Main thread. Takes the "before" capture now; `completion` is called exactly once, on the main
    /// thread, after the delay (never inside this call).
    void analyze(Completion completion) override;

    /// Runs work on `mainExecutor` after a delay on `clock`, so a manual clock moves it.
    static Dispatcher clockDispatcher(std::shared_ptr<concurrency::Clock> clock,
                                      concurrency::Executor mainExecutor);

private:
    struct Capture {
        std::shared_ptr<uikit::CALayer> layers;
        std::string text;
    };

    Capture capture() const;
    static void compareAfterDelay(const std::weak_ptr<ViewAnalyzerImpl>& weakSelf, const Capture& before,
                                  const Completion& completion);

    const double timeout_;
    ViewContentComparator viewContentComparator_;
    LayerComparator layerComparator_;
    TimeoutEvaluator timeoutEvaluator_;
    Dispatcher dispatcher_;
};

}  // namespace tvm
