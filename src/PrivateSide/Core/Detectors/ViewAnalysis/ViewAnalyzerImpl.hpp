#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerComparator.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalysis/TimeoutEvaluator.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalysis/ViewContentComparator.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalyzer.hpp"

namespace tvm {

/// Decides whether a tap changed the window: a capture of the layer tree and of the shown text now, and
/// another after a delay that depends on the device's memory; unchanged when the layer trees compare
/// equal and the texts' digests are equal. Held by `std::shared_ptr` (the delayed work holds it weakly).
class ViewAnalyzerImpl final : public ViewAnalyzer, public std::enable_shared_from_this<ViewAnalyzerImpl> {
public:
    /// Schedules `work` on the main thread `seconds` from now.
    using Dispatcher = std::function<void(double seconds, std::function<void()> work)>;

    static constexpr const char* deallocatedMessage = "ViewAnalyzer was deallocated before completion.";

    /// The delay is fixed here from `timeoutEvaluator` (by default from the machine's memory). Without a
    /// dispatcher, the first analysis creates one that runs the work on the main loop after the delay.
    ViewAnalyzerImpl(ViewContentComparator viewContentComparator, LayerComparator layerComparator,
                     TimeoutEvaluator timeoutEvaluator = TimeoutEvaluator(), Dispatcher dispatcher = nullptr);

    /// Seconds between the two captures.
    double timeout() const noexcept { return timeout_; }

    /// Main thread. Takes the "before" capture now; `completion` is called exactly once, on the main
    /// thread, after the delay (never inside this call).
    void analyze(Completion completion) override;

    /// Runs work on the main loop after a delay, on a timer of the loop's own.
    static Dispatcher mainLoopDispatcher();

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
