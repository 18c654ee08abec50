/*
 * Covers the parts of the view analyzer: the timeout chosen from the device memory, the text
 * serialization of labels and text inputs, and its digest. It also covers the analyzer itself,
 * which captures the window, waits out the timeout through a dispatcher, captures again and
 * reports Equal, NotEqual or Error to a completion. HeldDispatcher stores the delayed work, so a
 * test can change the tree between the two captures and then run the work by hand. The last test
 * checks the real clock dispatcher against a manual clock on the main loop.
 */
#include "PrivateSide/Core/Detectors/ViewAnalysis/ViewAnalyzerImpl.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/ProcessInfo.hpp"
#include "support/ViewTree.hpp"

namespace {

using tvm::DevicePerformanceEvaluator;
using tvm::LayerComparator;
using tvm::TimeoutEvaluator;
using tvm::ViewAnalyzer;
using tvm::ViewAnalyzerImpl;
using tvm::ViewContentComparator;
using tvmtest::ViewTree;

constexpr std::uint64_t MiB = 1024ULL * 1024ULL;

// The bounds are exclusive. Below 3000 MiB the delay is 2 s, from 3000 MiB up to just under 6000
// MiB it is 1.5 s, and from 6000 MiB on it is 1 s. The decimal rows hit the same bounds:
// 3,145,728,000 is 3000 × 1,048,576 and 6,291,456,000 is 6000 × 1,048,576.
TEST(TimeoutEvaluator, DelayFollowsTheMemoryWithExclusiveUpperBounds) {
    struct Case {
        std::uint64_t ram;
        double timeout;
    };
    const Case cases[] = {
        {0, 2.0},          {2999 * MiB, 2.0},       {3000 * MiB - 1, 2.0},
        {3000 * MiB, 1.5}, {3'145'728'000ULL, 1.5}, {6000 * MiB - 1, 1.5},
        {6000 * MiB, 1.0}, {6'291'456'000ULL, 1.0}, {64 * 1024 * MiB, 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeoutEvaluator(DevicePerformanceEvaluator(c.ram)).timeout(), c.timeout) << c.ram;
    }
}

// The default evaluator reads the physical memory from the shared process information when it is
// built. Resetting the figure to nullopt afterwards keeps it from reaching other tests.
TEST(TimeoutEvaluator, MemoryIsReadFromTheProcessInformationAtCreation) {
    auto& info = foundation::ProcessInfo::processInfo();
    info.setPhysicalMemory(3000 * MiB);
    const DevicePerformanceEvaluator evaluator;
    ViewTree tree;
    // A null dispatcher is enough, since analyze is never called on this analyzer.
    const ViewAnalyzerImpl analyzer(ViewContentComparator(tree.window), LayerComparator(tree.window),
                                    TimeoutEvaluator(), nullptr);
    info.setPhysicalMemory(std::nullopt);

    EXPECT_EQ(evaluator.ramSize, 3000 * MiB);
    EXPECT_EQ(analyzer.timeout(), 1.5);
    // Fixed at creation: a later change of the figure does not move it.
    EXPECT_EQ(TimeoutEvaluator(evaluator).timeout(), 1.5);
}

// Each line is indented four spaces, lines are separated by a bar and a newline, and the text is
// written twice. A label with nothing set writes nil for its text and the default system font at
// 17.0.
TEST(ViewContentComparator, SerializesALabel) {
    uikit::UILabel label;
    label.setText("Hello");
    label.setFont(std::make_shared<const uikit::UIFont>("Helvetica-Bold", 12.5));
    label.setTextAlignment(uikit::NSTextAlignment::center);
    // A null window is enough, because serializedContent is given the view directly.
    const ViewContentComparator comparator(nullptr);

    EXPECT_EQ(comparator.serializedContent(label),
              "    Text: Hello, Hello|\n    Font: Helvetica-Bold, 12.5|\n    TextAlignment: 1");

    uikit::UILabel empty;
    EXPECT_EQ(comparator.serializedContent(empty),
              "    Text: nil, nil|\n    Font: .SFUI-Regular, 17.0|\n    TextAlignment: 4");
}

// Text inputs add a fourth line with their focus state. A field without a font writes nil and 0.0.
TEST(ViewContentComparator, SerializesTextInputsWithTheirFocus) {
    auto field = std::make_shared<uikit::UITextField>();
    field->setText("user@example.com");
    field->setTextAlignment(uikit::NSTextAlignment::left);
    const ViewContentComparator comparator(nullptr);

    EXPECT_EQ(comparator.serializedContent(*field),
              "    Text: user@example.com, user@example.com|\n    Font: nil, 0.0|\n    TextAlignment: 0|\n"
              "    IsFirstResponder: false");

    auto textView = std::make_shared<uikit::UITextView>();
    textView->setAttributedText(uikit::NSAttributedString("Notes"));
    textView->setFont(uikit::UIFont::systemFont(14));
    ASSERT_TRUE(textView->becomeFirstResponder());
    EXPECT_EQ(comparator.serializedContent(*textView),
              "    Text: Notes, Notes|\n    Font: .SFUI-Regular, 14.0|\n    TextAlignment: 4|\n"
              "    IsFirstResponder: true");
    // Gives the focus back, so it does not carry past this test.
    textView->resignFirstResponder();
}

// Returns one view's own piece of the serialization; a view that is not text-serializable gives an
// empty string.
std::string partOf(const uikit::UIView& view) {
    std::string out;
    if (const auto serializable = tvm::textSerializable(view)) serializable->appendTextSerialization(out);
    return out;
}

// The walk is depth-first, parent before children, in subview order. first was inserted at index
// 0, so it leads; its nested label follows before the tree's label; and the field appended last
// ends the text. Plain views add nothing, so the result is just the four pieces joined.
TEST(ViewContentComparator, WritesTheTreeDepthFirstInSubviewOrder) {
    ViewTree tree;
    auto first = std::make_shared<uikit::UILabel>();
    first->setText("A");
    auto nested = std::make_shared<uikit::UILabel>();
    nested->setText("B");
    first->addSubview(nested);
    auto last = std::make_shared<uikit::UITextField>();
    last->setText("C");
    tree.window->insertSubview(first, 0);
    tree.window->addSubview(last);
    const ViewContentComparator comparator(tree.window);

    EXPECT_EQ(comparator.serializedContent(*tree.window),
              partOf(*first) + partOf(*nested) + partOf(*tree.label) + partOf(*last));
    // Keeps the order check meaningful by making sure the pieces differ.
    EXPECT_NE(partOf(*first), partOf(*nested));
    EXPECT_EQ(partOf(*tree.child), "");
}

// Whole numbers get .0 appended, and fractions print in full, as 1/3 shows. 1e-5 and 1e16 switch
// to exponent form, while 1e15 still prints every digit.
TEST(ViewContentComparator, PointSizesKeepOneFractionalDigitAtLeast) {
    const std::pair<double, const char*> cases[] = {
        {17, "17.0"},
        {12.5, "12.5"},
        {0.1, "0.1"},
        {0, "0.0"},
        {1.0 / 3, "0.3333333333333333"},
        {1e15, "1000000000000000.0"},
        {1e-5, "1e-05"},
        {1e16, "1e+16"},
        {-2, "-2.0"},
    };
    for (const auto& [size, text] : cases) EXPECT_EQ(tvm::formatPointSize(size), text) << text;
}

// A window holding only a plain view serializes to nothing, and that empty text is still digested
// like any other.
TEST(ViewContentComparator, DigestIsTheLowerCaseSha256OfTheText) {
    auto window = std::make_shared<uikit::UIWindow>(uikit::CGRect::make(0, 0, 10, 10));
    window->addSubview(std::make_shared<uikit::UIView>());
    const ViewContentComparator comparator(window);
    const std::string text = comparator.serializedContent(*window);

    EXPECT_EQ(text, "");
    EXPECT_EQ(ViewContentComparator::contentDigest(text),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(ViewContentComparator::contentDigest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

/// Holds the delayed work until the test runs it, so the tree can change between the two captures.
struct HeldDispatcher {
    // Each requested delay, in call order.
    std::vector<double> delays;
    std::vector<std::function<void()>> work;

    ViewAnalyzerImpl::Dispatcher dispatcher() {
        // Captures this, so the holder must outlive every use of the dispatcher.
        return [this](double seconds, std::function<void()> w) {
            delays.push_back(seconds);
            work.push_back(std::move(w));
        };
    }
};

struct Outcome {
    std::vector<ViewAnalyzer::ComparisonResult> results;
    ViewAnalyzer::Completion completion() {
        // Captures this, so the Outcome must outlive the analysis that reports to it.
        return [this](const ViewAnalyzer::ComparisonResult& r) { results.push_back(r); };
    }
};

// Each row runs one analysis on a 2 s timeout, the value for a memory figure of 0. The first
// capture is taken inside analyze, and no result exists until the held work runs. The change made
// in between decides the verdict: opacity alone is not a change, while text, alignment, position
// and a new subview are.
TEST(ViewAnalyzer, ComparesTheCapturesAcrossTheDelay) {
    struct Case {
        const char* name;
        std::function<void(ViewTree&)> between;
        ViewAnalyzer::ComparisonResult expected;
    };
    const Case cases[] = {
        {"nothing changed", [](ViewTree&) {}, ViewAnalyzer::Equal{}},
        {"opacity only", [](ViewTree& t) { t.child->setAlpha(0.5); }, ViewAnalyzer::Equal{}},
        {"label text", [](ViewTree& t) { t.label->setText("Goodbye"); }, ViewAnalyzer::NotEqual{}},
        {"label alignment", [](ViewTree& t) { t.label->setTextAlignment(uikit::NSTextAlignment::right); },
         ViewAnalyzer::NotEqual{}},
        {"a view moved",
         [](ViewTree& t) {
             t.child->setCenter({0, 0});
         },
         ViewAnalyzer::NotEqual{}},
        {"a screen pushed over", [](ViewTree& t) { t.window->addSubview(std::make_shared<uikit::UIView>()); },
         ViewAnalyzer::NotEqual{}},
    };
    for (const auto& c : cases) {
        ViewTree tree;
        HeldDispatcher held;
        Outcome outcome;
        auto analyzer = std::make_shared<ViewAnalyzerImpl>(
            ViewContentComparator(tree.window), LayerComparator(tree.window),
            TimeoutEvaluator(DevicePerformanceEvaluator(0)), held.dispatcher());
        analyzer->analyze(outcome.completion());
        ASSERT_EQ(held.work.size(), 1U) << c.name;
        EXPECT_EQ(held.delays.front(), 2.0) << c.name;
        EXPECT_TRUE(outcome.results.empty()) << c.name;

        c.between(tree);
        held.work.front()();
        ASSERT_EQ(outcome.results.size(), 1U) << c.name;
        EXPECT_EQ(outcome.results.front(), c.expected) << c.name;
    }
}

// Focus is part of the serialized content, so a field gaining focus between the captures is a
// change even though nothing moved.
TEST(ViewAnalyzer, AFocusChangeAloneIsAChange) {
    ViewTree tree;
    auto field = std::make_shared<uikit::UITextField>(uikit::CGRect::make(0, 300, 100, 30));
    tree.container->addSubview(field);
    HeldDispatcher held;
    Outcome outcome;
    auto analyzer =
        std::make_shared<ViewAnalyzerImpl>(ViewContentComparator(tree.window), LayerComparator(tree.window),
                                           TimeoutEvaluator(), held.dispatcher());
    analyzer->analyze(outcome.completion());
    ASSERT_TRUE(field->becomeFirstResponder());
    held.work.front()();
    field->resignFirstResponder();
    ASSERT_EQ(outcome.results.size(), 1U);
    EXPECT_EQ(outcome.results.front(), ViewAnalyzer::ComparisonResult{ViewAnalyzer::NotEqual{}});
}

// Each analysis keeps the capture taken when it started. The first saw the old text and reports
// NotEqual; the second started after the change and reports Equal, although both finish against
// the same tree.
TEST(ViewAnalyzer, OverlappingAnalysesKeepTheirOwnBeforeCapture) {
    ViewTree tree;
    HeldDispatcher held;
    Outcome first, second;
    auto analyzer =
        std::make_shared<ViewAnalyzerImpl>(ViewContentComparator(tree.window), LayerComparator(tree.window),
                                           TimeoutEvaluator(), held.dispatcher());
    analyzer->analyze(first.completion());
    tree.label->setText("changed");
    analyzer->analyze(second.completion());
    for (const auto& work : held.work) work();

    ASSERT_EQ(first.results.size(), 1U);
    ASSERT_EQ(second.results.size(), 1U);
    EXPECT_EQ(first.results.front(), ViewAnalyzer::ComparisonResult{ViewAnalyzer::NotEqual{}});
    EXPECT_EQ(second.results.front(), ViewAnalyzer::ComparisonResult{ViewAnalyzer::Equal{}});
}

// The delayed work does not keep the analyzer alive. Once the only owner is reset, running the
// work reports an Error instead of comparing.
TEST(ViewAnalyzer, AnAnalyzerGoneBeforeTheDelayAnswersAnError) {
    ViewTree tree;
    HeldDispatcher held;
    Outcome outcome;
    auto analyzer =
        std::make_shared<ViewAnalyzerImpl>(ViewContentComparator(tree.window), LayerComparator(tree.window),
                                           TimeoutEvaluator(), held.dispatcher());
    analyzer->analyze(outcome.completion());
    analyzer.reset();
    held.work.front()();
    ASSERT_EQ(outcome.results.size(), 1U);
    EXPECT_EQ(outcome.results.front(), ViewAnalyzer::ComparisonResult{ViewAnalyzer::Error{
                                           "ViewAnalyzer was deallocated before completion."}});
}

// The work is queued on the main loop's executor and waits on the given clock. It runs only after
// the manual clock has moved 1.5 s: never during the call, never from real time alone, and always
// on the main thread.
TEST(ViewAnalyzer, ClockDispatcherRunsTheWorkOnTheMainLoopWhenItsClockHasPassedTheDelay) {
    using namespace std::chrono_literals;
    auto& loop = concurrency::MainLoop::shared();
    auto clock = std::make_shared<concurrency::ManualClock>();
    bool ran = false;
    bool onMainThread = false;
    ViewAnalyzerImpl::clockDispatcher(clock, loop.executor())(1.5, [&] {
        ran = true;
        onMainThread = concurrency::MainLoop::isMainThread();
    });
    EXPECT_FALSE(ran);  // never inside the call
    // Waits until the work is sleeping on the clock, so the advances below cannot happen before it
    // starts waiting.
    ASSERT_TRUE(loop.runUntil([&] { return clock->sleeperCount() == 1; }, 10s));
    clock->advance(1499ms);
    EXPECT_FALSE(loop.runUntil([&] { return ran; }, 100ms));  // real time does not move it
    clock->advance(1ms);
    ASSERT_TRUE(loop.runUntil([&] { return ran; }, 10s));
    EXPECT_TRUE(onMainThread);
}

}  // namespace
