/*
 * Tests a NAF page view model and its rendered view. The model should send one answer per answered
 * question in the page's order, advance once through a footer button or, with no footer, on the
 * first answer, and then lock. The view should name each question by kind and position, lay out
 * the footer buttons, and move accessibility focus only after `pump()`. The `Page` fixture builds
 * pages through `make`, which records every `onAdvance` call in `advances` so tests can count and
 * inspect them. View tests render into a `ViewGraph` and drive it with `tap` and `pump`.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Form/Flow/NAFFormView.hpp"
#include "PrivateSide/Form/Flow/NAFFormViewModelImpl.hpp"
#include "PrivateSide/Form/Flow/NAFPageView.hpp"
#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/NAFUnsupportedElementViewModel.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "support/FlowTestSupport.hpp"
#include "support/HostServicesTestSupport.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using namespace flowtest;
using swiftui::NodeKind;
using swiftui::View;
using swiftui::ViewGraph;

namespace {

// One recorded `onAdvance` call: the answers the page sent and what triggered the advance.
struct Advance {
    std::vector<NAFElementAnswer> answers;
    NAFAdvanceTrigger trigger;
};

class Page : public ::testing::Test {
protected:
    // Builds a page that shares the fixture's `log` and records each advance into `advances`.
    // Capturing `this` holds because the fixture lives for the whole test.
    std::shared_ptr<NAFPageViewModel> make(std::vector<NAFFooterElement> footerElements,
                                           std::vector<std::shared_ptr<NAFQuestionViewModel>> questions) {
        auto page = NAFPageViewModel::make(std::move(footerElements), std::move(questions), log);
        page->onAdvance = [this](std::vector<NAFElementAnswer> answers, NAFAdvanceTrigger trigger) {
            advances.push_back({std::move(answers), trigger});
        };
        return page;
    }

    // Shared with every page built by `make`, so a test can read the errors those pages log.
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::vector<Advance> advances;
};

// Answers are given out of order, replaced and taken back. What goes out follows construction
// order (`Q_B`, `Q_A`), not id order or answer order.
TEST_F(Page, AnswersGoOutInTheQuestionsOrderWithTheLastAnswerOfEach) {
    auto first = question("Q_B");
    auto second = question("Q_A");
    auto third = question("Q_C");
    auto page = make(footer(), {first, second, third});

    third->answer(1);
    second->answer(2);
    first->answer(3);
    first->answer(4);  // replaces the earlier answer
    third->clear();    // takes the answer back
    EXPECT_TRUE(advances.empty()) << "a page with a footer waits for its button";

    // Only the first advance reaches `onAdvance`; the second finds the page already advanced.
    page->advance(NAFAdvanceTrigger::advanceButton);
    page->advance(NAFAdvanceTrigger::advanceButton);  // a second quick tap
    ASSERT_EQ(advances.size(), 1u);
    EXPECT_EQ(advances[0].trigger, NAFAdvanceTrigger::advanceButton);
    // Trace: `first` ends at 4 and `second` at 2; `third` was cleared, so it has no entry at all.
    EXPECT_EQ(advances[0].answers, (std::vector<NAFElementAnswer>{{"Q_B", number(4)}, {"Q_A", number(2)}}));
    EXPECT_TRUE(page->didAdvance.get());
}

// Answers are kept per question, not per id, so three questions with id `Q` keep separate slots.
TEST_F(Page, QuestionsSharingAnIdKeepTheirAnswersApart) {
    auto first = question("Q");
    auto second = question("Q");
    auto third = question("Q");
    auto page = make(footer(), {first, second, third});

    third->answer(3);
    first->answer(1);
    second->answer(2);
    second->clear();  // takes back its own answer only
    page->advance(NAFAdvanceTrigger::advanceButton);
    ASSERT_EQ(advances.size(), 1u);
    // Trace: `third` holds 3, `first` 1 and `second` nothing after its clear, giving `{Q,1},{Q,3}`
    // in page order.
    EXPECT_EQ(advances[0].answers, (std::vector<NAFElementAnswer>{{"Q", number(1)}, {"Q", number(3)}}))
        << "one entry per answered question, in the page's order";
}

// Without footer elements the first answer advances with the `automatic` trigger; a clear never
// does.
TEST_F(Page, WithoutFooterTheFirstAnswerAdvancesAndLocksThePage) {
    auto first = question("Q1");
    auto second = question("Q2");
    auto page = make({}, {first, second});

    first->clear();
    EXPECT_TRUE(advances.empty()) << "taking an answer back does not advance";
    second->answer(6);
    ASSERT_EQ(advances.size(), 1u);
    EXPECT_EQ(advances[0].trigger, NAFAdvanceTrigger::automatic);
    EXPECT_EQ(advances[0].answers, (std::vector<NAFElementAnswer>{{"Q2", number(6)}}));

    // After the advance the page is locked, so this answer and clear change neither `advances` nor
    // `answers()`.
    first->answer(1);
    second->clear();
    EXPECT_EQ(advances.size(), 1u);
    // `answers()` holds one optional per question, in page order; the unanswered first question
    // stays `nullopt`.
    EXPECT_EQ(page->answers(), (std::vector<std::optional<NAFAnswer>>{std::nullopt, number(6)}))
        << "a locked page ignores further answers and clears";
}

// Built without `make`, so `onAdvance` is unset. The first advance logs one error and calls
// `onFailure`; the second is stopped by `didAdvance`.
TEST_F(Page, WithoutAHandlerThePageFailsOnce) {
    auto page = NAFPageViewModel::make(footer(), {question("Q1")}, log);
    int failures = 0;
    page->onFailure = [&] { ++failures; };
    page->advance(NAFAdvanceTrigger::advanceButton);
    page->advance(NAFAdvanceTrigger::advanceButton);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(page->didAdvance.get());
    const auto errors = log->errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message,
              "NAF page requested advance with no onAdvance handler set; internal inconsistency.");
    // The error carries the `voc` tag, is marked to be sent remotely and has no metadata.
    EXPECT_EQ(errors[0].tag, LogTag::voc);
    EXPECT_TRUE(errors[0].sendRemote);
    EXPECT_TRUE(errors[0].metadata.empty());
}

// `reset()` destroys the page at once, while the question stays alive through `kept`.
TEST_F(Page, AQuestionOutlivingItsPageReportsToNothing) {
    auto kept = question("Q1");
    make({}, {kept}).reset();
    kept->answer(1);  // the page is gone; its handler does nothing
    EXPECT_TRUE(advances.empty());
}

// The page view, rendered.

std::shared_ptr<NAFUnsupportedElementViewModel> unsupported(std::string id) {
    return std::make_shared<NAFUnsupportedElementViewModel>(std::move(id), "SLIDER");
}

// Identifiers follow `t_tvm_naf_question_<kind>_<index>`, where the index is the position in the
// page. The question at index 1 gets no view, yet the unsupported element keeps index 2.
TEST_F(Page, TheViewIdentifiesEachQuestionByKindAndPositionAndLeavesOutWhatItCannotShow) {
    auto page = make(footer({"B1", "B2"}), {descriptive("D1", "Hello"), question("X"), unsupported("U1"),
                                            descriptive("D2", "Bye")});
    ViewGraph graph(NAFPageView{page}.view());
    const auto& root = graph.root();

    EXPECT_NE(root.find("t_tvm_naf_question_descriptiveText_0"), nullptr) << graph.outline();
    EXPECT_EQ(root.find("t_tvm_naf_question_nps_1"), nullptr) << "the factory has no view for the double";
    EXPECT_NE(root.find("t_tvm_naf_question_unsupported_2"), nullptr);
    EXPECT_NE(root.find("t_tvm_naf_question_descriptiveText_3"), nullptr);
    // Question texts come first, then the footer labels in footer order.
    EXPECT_EQ(root.texts(), (std::vector<std::string>{"Hello", "[SLIDER]", "Bye", "Next B1", "Next B2"}));

    // The question stack is the only `vStack` with spacing 24. It holds three children because the
    // question without a view is left out.
    const auto questions = root.findAll([](const swiftui::Node& node) {
        return node.kind == NodeKind::vStack && std::get<swiftui::StackProps>(node.props).spacing == 24;
    });
    ASSERT_EQ(questions.size(), 1u) << graph.outline();
    EXPECT_EQ(questions[0]->children.size(), 3u);
    const auto buttons = root.findAll([](const swiftui::Node& node) {
        return node.kind == NodeKind::button && node.accessibilityIdentifier() == "t_tvm_naf_advanceButton";
    });
    ASSERT_EQ(buttons.size(), 2u);
    // Each button's explicit id is its footer element id, and it uses the `TovenmarkButtonStyle`
    // style.
    EXPECT_EQ(buttons[0]->explicitId(), "B1");
    EXPECT_EQ(buttons[0]->get<swiftui::ButtonProps>()->styleName, "TovenmarkButtonStyle");
    // The footer buttons sit in an `hStack` with spacing 12.
    const auto* row = root.findFirst(NodeKind::hStack);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::get<swiftui::StackProps>(row->props).spacing, 12);
}

// Whether the page's questions (the stack spaced by the element spacing) take taps.
bool questionsTakeTouches(ViewGraph& graph) {
    // Expects exactly one question stack and reports that stack's `AllowsHitTestingKey` from its
    // environment. It returns false if no stack is found.
    const auto stacks = graph.root().findAll([](const swiftui::Node& node) {
        return node.kind == NodeKind::vStack && std::get<swiftui::StackProps>(node.props).spacing == 24;
    });
    EXPECT_EQ(stacks.size(), 1u);
    return !stacks.empty() && stacks[0]->environment.get<swiftui::AllowsHitTestingKey>();
}

// With only a descriptive element nothing is answerable, so the advance carries an empty answer
// list.
TEST_F(Page, TheButtonAdvancesThePageAndLocksItsQuestions) {
    auto page = make(footer(), {descriptive("D1")});
    ViewGraph graph(NAFPageView{page}.view());
    EXPECT_TRUE(questionsTakeTouches(graph));

    ASSERT_TRUE(graph.tap("t_tvm_naf_advanceButton"));
    ASSERT_EQ(advances.size(), 1u);
    EXPECT_TRUE(advances[0].answers.empty());
    EXPECT_FALSE(questionsTakeTouches(graph)) << "the questions are locked";
    // The tap still lands on the button; only the page's `didAdvance` guard stops the second
    // advance.
    EXPECT_TRUE(graph.tap("t_tvm_naf_advanceButton")) << "the button stays tappable";
    EXPECT_EQ(advances.size(), 1u) << "and the page ignores the second tap";
}

// With no footer there is neither a button nor the `hStack` row that holds buttons.
TEST_F(Page, APageWithoutFooterShowsNoButtons) {
    auto page = make({}, {descriptive("D1")});
    ViewGraph graph(NAFPageView{page}.view());
    EXPECT_EQ(graph.root().find("t_tvm_naf_advanceButton"), nullptr);
    EXPECT_EQ(graph.root().findFirst(NodeKind::hStack), nullptr);
}

// True only if the node exists and carries an `AccessibilityFocused` modifier whose focus value is
// currently true.
bool focused(ViewGraph& graph, std::string_view identifier) {
    const auto* node = graph.root().find(identifier);
    if (node == nullptr) return false;
    const auto* focus = node->modifier<swiftui::modifier::AccessibilityFocused>();
    return focus != nullptr && focus->focus.get();
}

// Focus is set only after `pump()` runs pending main-loop work, and only with host services
// present.
TEST_F(Page, TheFirstQuestionTakesTheFocusAfterThePageAppears) {
    auto page = make(footer(), {descriptive("D1"), descriptive("D2")});
    ViewGraph graph(NAFPageView{page}.view(), tvmtest::withHostServices());
    EXPECT_FALSE(focused(graph, "t_tvm_naf_question_descriptiveText_0")) << "not while the page appears";
    // Snapshot of the tree, so node identity can be compared after the body is evaluated again.
    const auto before = graph.tree();
    pump();
    EXPECT_TRUE(focused(graph, "t_tvm_naf_question_descriptiveText_0")) << graph.outline();
    // Pointer equality shows the second question's node was reused rather than rebuilt.
    EXPECT_EQ(graph.root().find("t_tvm_naf_question_descriptiveText_1"),
              before->find("t_tvm_naf_question_descriptiveText_1"))
        << "the page's body evaluated again keeps the questions whose inputs are as they were";
    EXPECT_EQ(graph.root()
                  .find("t_tvm_naf_question_descriptiveText_1")
                  ->modifier<swiftui::modifier::AccessibilityFocused>(),
              nullptr);

    // Without the host's main actor the focus stays where it was, and nothing fails.
    ViewGraph unhosted(NAFPageView{make(footer(), {descriptive("D3")})}.view());
    // This graph was built without `withHostServices()`, so pumping leaves its focus unset.
    pump();
    ASSERT_NE(unhosted.root().find("t_tvm_naf_question_descriptiveText_0"), nullptr) << unhosted.outline();
    EXPECT_FALSE(focused(unhosted, "t_tvm_naf_question_descriptiveText_0"));
}

// A form with two single-element pages. The form view shows the current page, and each page's view
// state begins empty.
TEST_F(Page, ANewPageStartsWithFreshViewState) {
    // This local `log` shadows the fixture's, so these pages do not log into the fixture's `log`.
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto made =
        NAFFormViewModelImpl::make("F1",
                                   std::vector<std::shared_ptr<NAFPageViewModel>>{
                                       NAFPageViewModel::make(footer(), {descriptive("P0")}, log),
                                       NAFPageViewModel::make(footer(), {unsupported("P1")}, log)},
                                   {nullptr, std::make_shared<FakeEventReporter>(), log, 0,
                                    tvm::SystemClock::shared(), concurrency::MainLoop::shared().executor()});
    // `make` returns an optional-like result, which must hold a form for these inputs.
    ASSERT_TRUE(made.has_value());
    auto form = *made;
    ViewGraph graph(NAFFormView{form}.view(), tvmtest::withHostServices());
    EXPECT_FALSE(focused(graph, "t_tvm_naf_question_descriptiveText_0"));
    pump();
    ASSERT_TRUE(focused(graph, "t_tvm_naf_question_descriptiveText_0"));
    // The outline carries the current page index as `id=0`; after the advance it shows `id=1`.
    EXPECT_NE(graph.outline().find("id=0"), std::string::npos);

    // Tapping the first page's button moves the form to page 1 and swaps the rendered page.
    ASSERT_TRUE(graph.tap("t_tvm_naf_advanceButton"));
    EXPECT_EQ(form->currentPageIndex(), 1);
    EXPECT_EQ(graph.root().texts().front(), "[SLIDER]") << "the form view follows the current page";
    EXPECT_NE(graph.outline().find("id=1"), std::string::npos);
    // The new page's first element gets index 0 in its identifier, and no focus until the next
    // `pump()`.
    EXPECT_FALSE(focused(graph, "t_tvm_naf_question_unsupported_0"))
        << "the new page's view state starts over: no focus until it has appeared";
    pump();
    EXPECT_TRUE(focused(graph, "t_tvm_naf_question_unsupported_0")) << graph.outline();
}

}  // namespace
