// The dead-tap check: every tap takes a layer snapshot and a text serialization of the whole window
// now and again after the delay, then compares them. Both captures run on the main thread, so these
// figures are what each tap costs it, on a window of 1,000 views.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerComparator.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalysis/LayerSnapshot.hpp"
#include "PrivateSide/Core/Detectors/ViewAnalysis/ViewContentComparator.hpp"
#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIWindow.hpp"

namespace {

/// 1,000 views: the window, 111 rows of nine (a container, three labels, a text field, an image view and
/// three plain views, one nested in another), and 0 left over.
std::shared_ptr<uikit::UIWindow> makeWindow() {
    auto window = std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 390, 844));
    int views = 1;
    for (int row = 0; views < 1000; ++row) {
        auto container = std::make_shared<uikit::UIView>(uikit::CGRect::make(0, row * 44.0, 390, 44));
        container->setBackgroundColor(uikit::CGColor::rgb(1, 1, 1));
        window->addSubview(container);
        ++views;
        for (int i = 0; i < 3 && views < 1000; ++i, ++views) {
            auto label = std::make_shared<uikit::UILabel>(uikit::CGRect::make(10 + i * 100.0, 4, 90, 20));
            label->setText("Row " + std::to_string(row) + " item " + std::to_string(i));
            container->addSubview(label);
        }
        if (views < 1000) {
            auto field = std::make_shared<uikit::UITextField>(uikit::CGRect::make(10, 24, 200, 18));
            field->setText("value " + std::to_string(row));
            container->addSubview(field);
            ++views;
        }
        if (views < 1000) {
            container->addSubview(std::make_shared<uikit::UIImageView>(
                std::make_shared<const uikit::UIImage>("chevron", uikit::CGSize{12, 12}, true)));
            ++views;
        }
        std::shared_ptr<uikit::UIView> parent = container;
        for (int i = 0; i < 3 && views < 1000; ++i, ++views) {
            auto view = std::make_shared<uikit::UIView>(uikit::CGRect::make(300, 2, 20, 20));
            parent->addSubview(view);
            if (i == 1) parent = view;
        }
    }
    return window;
}

void BM_Snapshot(benchmark::State& state) {
    const auto window = makeWindow();
    for (auto _ : state) benchmark::DoNotOptimize(tvm::makeLayerSnapshot(*window, false, true, {}));
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

void BM_CompareEqualSnapshots(benchmark::State& state) {
    const auto window = makeWindow();
    const auto before = tvm::makeLayerSnapshot(*window, false, true, {});
    const auto after = tvm::makeLayerSnapshot(*window, false, true, {});
    for (auto _ : state) {
        if (!tvm::LayerComparator::areLayersEqual(*before, *after)) state.SkipWithError("unequal");
    }
}
BENCHMARK(BM_CompareEqualSnapshots)->Unit(benchmark::kMicrosecond);

void BM_SerializeAndDigest(benchmark::State& state) {
    const auto window = makeWindow();
    const tvm::ViewContentComparator comparator(window);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            tvm::ViewContentComparator::contentDigest(comparator.serializedContent(*window)));
    }
}
BENCHMARK(BM_SerializeAndDigest)->Unit(benchmark::kMicrosecond);

/// One whole analysis: both captures, the comparison and both digests.
void BM_WholeAnalysis(benchmark::State& state) {
    const auto window = makeWindow();
    const tvm::ViewContentComparator comparator(window);
    for (auto _ : state) {
        const auto before = tvm::makeLayerSnapshot(*window, false, true, {});
        const std::string beforeText = comparator.serializedContent(*window);
        const auto after = tvm::makeLayerSnapshot(*window, false, true, {});
        const std::string afterText = comparator.serializedContent(*window);
        const bool equal = tvm::LayerComparator::areLayersEqual(*before, *after) &&
                           tvm::ViewContentComparator::contentDigest(beforeText) ==
                               tvm::ViewContentComparator::contentDigest(afterText);
        if (!equal) state.SkipWithError("unequal");
    }
}
BENCHMARK(BM_WholeAnalysis)->Unit(benchmark::kMicrosecond);

}  // namespace
