#include "PrivateSide/Core/Detectors/ViewAnalysis/ViewAnalyzerImpl.hpp"

#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <cmath>
#include <exception>

#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerSnapshot.hpp"
#include "platform/concurrency/MainLoop.hpp"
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

ViewAnalyzerImpl::Dispatcher ViewAnalyzerImpl::mainLoopDispatcher() {
    return [](double seconds, std::function<void()> work) {
        namespace asio = boost::asio;
        const double delay = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
        auto timer = std::make_shared<asio::steady_timer>(
            concurrency::MainLoop::shared().executor(),
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(delay)));
        // The handler keeps its timer alive until it has run. The work runs also if the wait ends early,
        // so that its completion is never lost.
        timer->async_wait([timer, work = std::move(work)](const boost::system::error_code&) {
            try {
                work();
            } catch (...) {
                concurrency::reportFault("a delayed view analysis raised an exception");
            }
        });
    };
}

ViewAnalyzerImpl::Capture ViewAnalyzerImpl::capture() const {
    Capture result;
    if (const auto& window = layerComparator_.window()) {
        result.layers = makeLayerSnapshot(*window, false, true, {});
    }
    if (const auto& root = viewContentComparator_.rootView()) {
        result.text = viewContentComparator_.serializedContent(*root);
    }
    return result;
}

void ViewAnalyzerImpl::analyze(Completion completion) {
    if (!dispatcher_) dispatcher_ = mainLoopDispatcher();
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
        if (!self) {
            result = Error{deallocatedMessage};
        } else {
            const Capture after = self->capture();
            bool layersEqual = false;
            if (before.layers && after.layers) {
                layersEqual = LayerComparator::areLayersEqual(*before.layers, *after.layers);
            } else {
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
