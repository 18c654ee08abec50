/*
 * Tests NAFFormViewModelImpl, which walks a list of page view models and ends once as finished,
 * dismissed or failed. It advances on a footer button, or after a delay once a question on a page
 * without a footer is answered. Answers go from each page through NAFResponseCoordinator to a fake
 * response manager. The tests compare its recorded submissions, the fake reporter's engage count
 * and the log lines. The delayed advance sleeps on an injected clock: with ManualClock the tests
 * wait for a sleeper, move time by hand, and pump the main loop until a condition holds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "PrivateSide/Form/Flow/NAFFormView.hpp"
#include "PrivateSide/Form/Flow/NAFFormViewModelImpl.hpp"
#include "PrivateSide/Form/Network/SurveyTakingModels.hpp"
#include "PrivateSide/Form/Response/NAFResponseCoordinator.hpp"
#include "PrivateSide/Form/Views/Questions/IconChoiceQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NAFUnsupportedElementViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NPSQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceQuestionViewModel.hpp"
#include "platform/concurrency/Clock.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/swiftui/ViewGraph.hpp"
#include "support/FlowTestSupport.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;
using namespace flowtest;

namespace {

// The advance delay in nanoseconds; the same value is handed to the form and used when moving the
// manual clock.
constexpr std::uint64_t kDelay = 50'000'000;  // 50 ms

class FormFlow : public ::testing::Test {
protected:
    using Pages = std::vector<std::shared_ptr<NAFPageViewModel>>;

    std::shared_ptr<NAFPageViewModel> page(std::vector<NAFFooterElement> footerElements,
                                           std::vector<std::shared_ptr<NAFQuestionViewModel>> questions) {
        return NAFPageViewModel::make(std::move(footerElements), std::move(questions), log);
    }

    // A given delayClock replaces the fixture's ManualClock only where real time is needed. onEnd
    // appends every outcome, so tests can see whether the form ended more than once.
    void build(Pages pages, std::shared_ptr<concurrency::Clock> delayClock = nullptr) {
        auto made =
            NAFFormViewModelImpl::make("F1", std::move(pages),
                                       {coordinator, reporter, log, kDelay, delayClock ? delayClock : clock,
                                        concurrency::MainLoop::shared().executor()});
        ASSERT_TRUE(made.has_value());
        form = *made;
        form->onEnd = [this](NAFFormOutcome outcome) { outcomes.push_back(outcome); };
    }

    // Lets the waiting automatic advance reach its wait, then lets the time pass.
    void passTheDelay() {
        // Time is moved only once the advance is sleeping on the clock, so the advance reaches a
        // registered waiter.
        ASSERT_TRUE(pumpUntil([&] { return clock->sleeperCount() == 1; }));
        clock->advance(std::chrono::nanoseconds(kDelay));
        ASSERT_TRUE(pumpUntil([&] { return !form->isAdvanceScheduled(); }));
    }

    // The pages submitted, once `count` have arrived and nothing more came after a few more turns.
    std::vector<std::vector<std::string>> submitted(std::size_t count) {
        // The extra pump after the count is reached gives late submissions a chance to arrive, so
        // an unexpected extra one makes the comparison fail.
        EXPECT_TRUE(pumpUntil([&] { return manager->submissionCount() >= count; }));
        pump();
        // The submissions are read under the manager's mutex.
        std::lock_guard lock(manager->mutex);
        return manager->submissions;
    }

    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<FakeEventReporter> reporter = std::make_shared<FakeEventReporter>();
    std::shared_ptr<FakeResponseManager> manager = std::make_shared<FakeResponseManager>();
    std::shared_ptr<NAFResponseCoordinator> coordinator = std::make_shared<NAFResponseCoordinator>(
        manager, "de", log, concurrency::MainLoop::shared().executor());
    std::shared_ptr<concurrency::ManualClock> clock = std::make_shared<concurrency::ManualClock>();
    std::shared_ptr<NAFFormViewModelImpl> form;
    std::vector<NAFFormOutcome> outcomes;
};

using Submissions = std::vector<std::vector<std::string>>;

// A footer page records an answer but stays put until its button is pressed. Pressing the button
// on the last page finishes the form, logging the outcome as finished.
TEST_F(FormFlow, FooterButtonsAdvanceAtOnceAndTheLastOneFinishes) {
    auto first = question("Q1");
    build({page(footer(), {first, question("Q2")}), page(footer(), {descriptive("D1")})});
    ASSERT_EQ(form->currentPageViewModel.get(), form->pageViewModels()[0]);

    // Answering 9 records Q1 but does not move a page that has a footer.
    first->answer(9);
    EXPECT_EQ(form->currentPageIndex(), 0) << "a page with a footer waits for its button";
    form->pageViewModels()[0]->advance(NAFAdvanceTrigger::advanceButton);
    EXPECT_EQ(form->currentPageIndex(), 1);
    EXPECT_EQ(form->currentPageViewModel.get(), form->pageViewModels()[1]);
    EXPECT_TRUE(outcomes.empty());

    // A page without answers still reports engage and hands over an empty list.
    form->pageViewModels()[1]->advance(NAFAdvanceTrigger::advanceButton);
    EXPECT_EQ(outcomes, std::vector{NAFFormOutcome::finished});
    EXPECT_EQ(reporter->engages, 2);
    // Two submissions: Q1 from the first page, then an empty list from the descriptive page.
    EXPECT_EQ(submitted(2), (Submissions{{"Q1"}, {}}));
    EXPECT_EQ(log->linesWith("NAF flow ended.").at(0).metadata, (LogMetadata{{"outcome", "finished"}}));
}

// On a footer-less page the first answer reports engage and submits Q1 at once, while the page
// change waits for the delay.
TEST_F(FormFlow, AnAnswerOnAPageWithoutFooterAdvancesAfterTheDelay) {
    auto first = question("Q1");
    auto second = question("Q2");
    build({page({}, {first, second}), page({}, {question("Q3")})});

    first->answer(3);
    EXPECT_TRUE(form->isAdvanceScheduled());
    EXPECT_EQ(form->currentPageIndex(), 0) << "the next page shows after the delay, not at once";
    EXPECT_EQ(reporter->engages, 1);
    EXPECT_EQ(submitted(1), (Submissions{{"Q1"}}));

    // The page is locked while the advance waits: the other question's answer goes nowhere.
    second->answer(4);
    ASSERT_TRUE(pumpUntil([&] { return clock->sleeperCount() == 1; }));
    // One nanosecond short of the delay keeps page 0; the last nanosecond then lets the change
    // happen.
    clock->advance(std::chrono::nanoseconds(kDelay - 1));
    pump();
    EXPECT_EQ(form->currentPageIndex(), 0);
    clock->advance(std::chrono::nanoseconds(1));
    ASSERT_TRUE(pumpUntil([&] { return form->currentPageIndex() == 1; }));
    EXPECT_FALSE(form->isAdvanceScheduled());
    EXPECT_EQ(submitted(1), (Submissions{{"Q1"}}));
    EXPECT_TRUE(outcomes.empty());
}

// With no next page, the delayed advance ends the form as finished instead of moving.
TEST_F(FormFlow, AnAutomaticAdvanceOnTheLastPageFinishesAfterTheDelay) {
    auto only = question("Q1");
    build({page({}, {only})});
    only->answer(1);
    EXPECT_TRUE(outcomes.empty());
    passTheDelay();
    EXPECT_EQ(outcomes, std::vector{NAFFormOutcome::finished});
}

// With the system clock, real elapsed time until page 1 shows must be at least the 50 ms delay.
TEST_F(FormFlow, TheRealClockWaitsTheInjectedDelay) {
    auto only = question("Q1");
    build({page({}, {only}), page(footer(), {question("Q2")})}, tvm::SystemClock::shared());
    const auto start = std::chrono::steady_clock::now();
    only->answer(1);
    ASSERT_TRUE(pumpUntil([&] { return form->currentPageIndex() == 1; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::nanoseconds(kDelay));
}

// Closing while the advance sleeps ends the form as dismissed and cancels the advance. Later time
// passing neither moves the page nor adds an engage or submission.
TEST_F(FormFlow, ClosingDuringTheWaitCancelsTheAdvanceAndRecordsNothingAgain) {
    auto only = question("Q1");
    build({page({}, {only}), page(footer(), {question("Q2")})});
    only->answer(5);
    ASSERT_TRUE(pumpUntil([&] { return clock->sleeperCount() == 1; }));

    form->close();
    EXPECT_EQ(outcomes, std::vector{NAFFormOutcome::dismissed});
    EXPECT_FALSE(form->isAdvanceScheduled());
    // Twice the delay, well past the moment the cancelled advance would have woken.
    clock->advance(std::chrono::nanoseconds(kDelay * 2));
    pump();
    EXPECT_EQ(form->currentPageIndex(), 0) << "the cancelled advance never runs";
    EXPECT_EQ(reporter->engages, 1) << "engage came from the answer; the close adds none";
    EXPECT_EQ(submitted(1), (Submissions{{"Q1"}}));
    EXPECT_EQ(outcomes.size(), 1u);
}

// Closing finishes the form only on the last page when that page holds nothing but descriptive
// texts; every other row is dismissed. Answers already given stay submitted and closing adds no
// engage.
TEST_F(FormFlow, ClosingEndsByWhatTheCurrentPageHolds) {
    struct Row {
        std::string name;
        bool lastPage;  // close on the second of two pages
        bool descriptiveOnly;
        bool answer;
        NAFFormOutcome outcome;
        int engages;
        Submissions submissions;
    };
    const std::vector<Row> rows{
        {"unanswered page", false, false, false, NAFFormOutcome::dismissed, 0, {}},
        {"answered page not yet advanced", false, false, true, NAFFormOutcome::dismissed, 1, {{"Q1"}}},
        {"last page of descriptive texts", true, true, false, NAFFormOutcome::finished, 0, {}},
        {"descriptive page that is not the last", false, true, false, NAFFormOutcome::dismissed, 0, {}},
        {"last page with texts and a question", true, false, false, NAFFormOutcome::dismissed, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row starts from fresh collaborators, so counts and submissions from earlier rows
        // do not leak in.
        log = std::make_shared<tvmtest::RecordingLog>();
        reporter = std::make_shared<FakeEventReporter>();
        manager = std::make_shared<FakeResponseManager>();
        coordinator = std::make_shared<NAFResponseCoordinator>(manager, "de", log,
                                                               concurrency::MainLoop::shared().executor());
        outcomes.clear();
        auto q1 = question("Q1");
        std::vector<std::shared_ptr<NAFQuestionViewModel>> questions{descriptive("D1"), descriptive("D2")};
        if (!row.descriptiveOnly) questions.push_back(q1);
        // The page with Q0 goes after the tested page, or before it when the tested page must be
        // the last.
        Pages pages{page(footer(), {question("Q0")})};
        if (row.lastPage) {
            pages.push_back(page(footer(), questions));
        } else {
            pages.insert(pages.begin(), page(footer(), questions));
        }
        build(pages);
        if (row.lastPage) {
            // Moving past page Q0 submits its answers once; the baselines taken next leave that
            // submission out.
            pages[0]->advance(NAFAdvanceTrigger::advanceButton);
            ASSERT_TRUE(pumpUntil([&] { return manager->submissionCount() == 1; }));
        }
        const int engagesBefore = reporter->engages;
        const auto submissionsBefore = manager->submissionCount();
        if (row.answer) q1->answer(7);

        form->close();
        EXPECT_EQ(outcomes, std::vector{row.outcome});
        EXPECT_EQ(reporter->engages - engagesBefore, row.engages);
        auto all = submitted(submissionsBefore + row.submissions.size());
        // Drops submissions made before the close so only what this row caused is compared.
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(submissionsBefore));
        EXPECT_EQ(all, row.submissions);
    }
}

// Once finished, further close, failure and advance calls change nothing: one outcome, one end log
// line, one engage and one submission remain.
TEST_F(FormFlow, TheFormEndsOnceWhateverComesAfter) {
    auto only = question("Q1");
    build({page(footer(), {only})});
    form->pageViewModels()[0]->advance(NAFAdvanceTrigger::advanceButton);
    form->close();
    form->close();
    form->handlePageFailure();
    form->handlePageAdvance({}, NAFAdvanceTrigger::advanceButton);
    EXPECT_EQ(outcomes, std::vector{NAFFormOutcome::finished});
    EXPECT_EQ(log->linesWith("NAF flow ended.").size(), 1u);
    EXPECT_EQ(reporter->engages, 1);
    EXPECT_EQ(submitted(1).size(), 1u);
}

TEST_F(FormFlow, APageThatCannotAdvanceFailsTheForm) {
    build({page(footer(), {question("Q1")}), page(footer(), {question("Q2")})});
    // Clearing onAdvance leaves the page with no handler for its advance request.
    form->pageViewModels()[0]->onAdvance = nullptr;  // as if the form never bound it
    form->pageViewModels()[0]->advance(NAFAdvanceTrigger::advanceButton);
    // An advance with no handler ends the form as failed, logs the inconsistency once, and reports
    // no engage.
    EXPECT_EQ(outcomes, std::vector{NAFFormOutcome::failed});
    EXPECT_EQ(
        log->linesWith("NAF page requested advance with no onAdvance handler set; internal inconsistency.")
            .size(),
        1u);
    EXPECT_EQ(log->linesWith("NAF flow ended.").at(0).metadata, (LogMetadata{{"outcome", "failed"}}));
    EXPECT_EQ(reporter->engages, 0);
}

// make with no pages returns emptyForm for F9. It logs an error line that is marked for remote
// sending, has the voc tag and carries the form id as metadata.
TEST_F(FormFlow, AFormWithoutPagesIsRefusedAndLogged) {
    auto made = NAFFormViewModelImpl::make(
        "F9", Pages{},
        {coordinator, reporter, log, kDelay, clock, concurrency::MainLoop::shared().executor()});
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), NAFError::emptyForm("F9"));
    const auto lines = log->linesWith("NAF form has no displayable pages; presentation aborted.");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].error);
    EXPECT_TRUE(lines[0].sendRemote);
    EXPECT_EQ(lines[0].tag, LogTag::voc);
    EXPECT_EQ(lines[0].metadata, (LogMetadata{{"formId", "F9"}}));
}

// A second startResponseSession adds nothing: the manager sees one session, in the coordinator's
// language "de".
TEST_F(FormFlow, TheSessionStartsOnce) {
    build({page(footer(), {question("Q1")})});
    form->startResponseSession();
    form->startResponseSession();
    ASSERT_TRUE(pumpUntil([&] {
        std::lock_guard lock(manager->mutex);
        return !manager->sessions.empty();
    }));
    pump();
    std::lock_guard lock(manager->mutex);
    EXPECT_EQ(manager->sessions, std::vector<std::string>{"de"});
}

TEST_F(FormFlow, AFormGoneDuringTheWaitAdvancesNothing) {
    auto only = question("Q1");
    build({page({}, {only}), page(footer(), {question("Q2")})});
    // A weak pointer watches whether releasing the fixture's pointer destroys the form while its
    // advance sleeps.
    std::weak_ptr<NAFFormViewModelImpl> weakForm = form;
    only->answer(2);
    ASSERT_TRUE(pumpUntil([&] { return clock->sleeperCount() == 1; }));
    form.reset();
    EXPECT_TRUE(weakForm.expired()) << "the waiting task holds the form only weakly";
    // After the form is gone the woken task finds nothing to advance: no outcome, and no sleeper
    // remains.
    clock->advance(std::chrono::nanoseconds(kDelay));
    pump();
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(clock->sleeperCount(), 0u);
}

}  // namespace

namespace {

// makeQuestionViewModels maps each element variant to its view model type, in order and with ids
// kept, and accepts a repeated choice id c1. Handlers are left unset until the page installs them.
// A footer with no buttons gives an empty footer list.
TEST_F(FormFlow, EveryElementGetsItsQuestionAndEveryPageItsFooter) {
    const NAFPage first{"P1",
                        {{DescriptiveTextQuestion{"D1", "Hi"}},
                         {TextChoiceQuestion{"T1",
                                             "Pick",
                                             TextChoiceButtonVariant::filled,
                                             TextChoiceLayout::vertical,
                                             {{"c1", "One", false}, {"c1", "Again", true}}}},
                         {NAFUnsupportedElement{"U1", "SLIDER"}},
                         {NPSQuestion{"N1", {"Recommend?", "No", "Yes"}, 0, 10}},
                         {IconChoiceQuestion{"I1", "Thumbs", {}, {}}},
                         {OpenTextQuestion{"O1", "Why?", "Tell us"}}},
                        NAFFooter{footer()}};
    const NAFPage second{
        "P2", {{DescriptiveTextQuestion{"D2", "Bye"}}}, NAFFooter{}};  // a footer without buttons

    const auto questions = NAFFormViewModelImpl::makeQuestionViewModels(first, log);
    ASSERT_EQ(questions.size(), 6u);
    EXPECT_EQ(typeid(*questions[0]), typeid(DescriptiveTextQuestionViewModel));
    EXPECT_EQ(typeid(*questions[1]), typeid(TextChoiceQuestionViewModel));
    EXPECT_EQ(typeid(*questions[2]), typeid(NAFUnsupportedElementViewModel));
    EXPECT_EQ(typeid(*questions[3]), typeid(NPSQuestionViewModel));
    EXPECT_EQ(typeid(*questions[4]), typeid(IconChoiceQuestionViewModel));
    EXPECT_EQ(typeid(*questions[5]), typeid(OpenTextQuestionViewModel));
    std::vector<std::string> ids;
    for (const auto& made : questions) {
        ids.push_back(made->id());
        EXPECT_FALSE(made->onEvent) << "the page installs the handler";
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"D1", "T1", "U1", "N1", "I1", "O1"}));
    EXPECT_EQ(std::static_pointer_cast<NAFUnsupportedElementViewModel>(questions[2])->type, "SLIDER");

    auto made = NAFFormViewModelImpl::make(
        "F1", std::vector<NAFPage>{first, second},
        {coordinator, reporter, log, kDelay, clock, concurrency::MainLoop::shared().executor()});
    ASSERT_TRUE(made.has_value());
    const auto& pages = (*made)->pageViewModels();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0]->footerElements(), footer());
    EXPECT_TRUE(pages[1]->footerElements().empty())
        << "an empty footer is no footer: the page advances by itself";
    for (const auto& question : pages[0]->questions()) EXPECT_TRUE(question->onEvent);
}

// Nothing checks identifiers: a page may repeat one element id across its questions and its footer,
// and each of them is still shown and answered on its own.
TEST_F(FormFlow, APageThatRepeatsElementIdsTakesEachQuestionThroughTheView) {
    // Builds an option with two states, each an SDK icon whose name is made from face.
    const auto icon = [](std::string id, std::string label, const std::string& face) {
        return IconChoiceOption{std::move(id), std::move(label),
                                IconStates{{IconSource{IconSourceType::sdk, "EmojiMono" + face + "Icon"}},
                                           {IconSource{IconSourceType::sdk, "EmojiColor" + face + "Icon"}}}};
    };
    const IconChoiceQuestion icons{"Q",
                                   "Faces",
                                   {SelectedHighlight::individual},
                                   {icon("up", "Happy", "Happy"), icon("up", "Fine", "OK")}};
    const NPSQuestion nps{"Q", {"Recommend?", "No", "Yes"}, 0, 10};
    const OpenTextQuestion firstText{"Q", "First?", "Type here"};
    const OpenTextQuestion secondText{"Q", "Second?", "Type here"};
    struct Row {
        const char* name;
        std::vector<NAFElement> elements;
        std::function<bool(swiftui::ViewGraph&)> answerTheSecond;
        SurveyAnswer submitted;
    };
    // Every question and both footer buttons share id Q. Each row answers only the second question
    // through the view, by its position-based identifier, and expects just that answer in the
    // single submission.
    const Row rows[] = {
        {"two open texts",
         {{firstText}, {secondText}},
         [](swiftui::ViewGraph& graph) { return graph.typeText("t_tvm_naf_question_openText_1", "second"); },
         {.elementId = "Q", .value = AnyJSONValue::string("second")}},
        {"an NPS, then icons whose choice ids repeat too",
         {{nps}, {icons}},
         [](swiftui::ViewGraph& graph) { return graph.tap("t_tvm_naf_iconChoice_1"); },
         {.elementId = "Q",
          .choices = std::map<std::string, SurveyChoiceSelection>{{"up", {.selected = true}}}}},
        {"icons, then an NPS",
         {{icons}, {nps}},
         [](swiftui::ViewGraph& graph) { return graph.tap("t_tvm_naf_nps_7"); },
         {.elementId = "Q", .value = AnyJSONValue::integer(7)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        manager = std::make_shared<FakeResponseManager>();
        coordinator = std::make_shared<NAFResponseCoordinator>(manager, "de", log,
                                                               concurrency::MainLoop::shared().executor());
        // Two footer buttons with the same id; both must still draw their own labels.
        const NAFPage page{"P1", row.elements,
                           NAFFooter{{{NAFAdvanceButton{"Q", "Send"}}, {NAFAdvanceButton{"Q", "Later"}}}}};
        auto made = NAFFormViewModelImpl::make(
            "F1", std::vector<NAFPage>{page},
            {coordinator, reporter, log, kDelay, clock, concurrency::MainLoop::shared().executor()});
        ASSERT_TRUE(made.has_value());
        swiftui::ViewGraph graph(NAFFormView{*made}.view());

        EXPECT_TRUE(row.answerTheSecond(graph)) << graph.outline();
        std::vector<std::string> labels;
        for (const auto* button : graph.root().findAll([](const swiftui::Node& node) {
                 return node.kind == swiftui::NodeKind::button &&
                        node.accessibilityIdentifier() == "t_tvm_naf_advanceButton";
             })) {
            const auto texts = button->texts();
            labels.push_back(texts.empty() ? "" : texts.front());
        }
        EXPECT_EQ(labels, (std::vector<std::string>{"Send", "Later"})) << "each footer button draws its own";
        // Tapping the shared advance identifier must produce exactly one submission, holding the
        // second question's answer.
        ASSERT_TRUE(graph.tap("t_tvm_naf_advanceButton"));
        EXPECT_TRUE(pumpUntil([&] { return manager->submissionCount() == 1; }));
        std::lock_guard lock(manager->mutex);
        std::vector<std::vector<nlohmann::json>> submitted;  // as JSON, for readable failures
        for (const auto& answers : manager->submittedAnswers) {
            submitted.emplace_back();
            for (const auto& answer : answers) submitted.back().push_back(toJson(answer));
        }
        EXPECT_EQ(submitted, (std::vector<std::vector<nlohmann::json>>{{toJson(row.submitted)}}));
    }
}

}  // namespace

// Each outcome reads back from its own raw text. Anything differing in letter case, surrounding
// spaces, length or spelling, including the empty text, gives no outcome.
TEST(FormOutcome, IsMadeFromItsExactRawTextOnly) {
    for (const auto outcome : {NAFFormOutcome::finished, NAFFormOutcome::dismissed, NAFFormOutcome::failed}) {
        EXPECT_EQ(nafFormOutcomeFromRaw(rawValue(outcome)), outcome) << rawValue(outcome);
    }
    for (const std::string_view other : {"Finished", "DISMISSED", " failed", "failed ", "", "finish"}) {
        EXPECT_EQ(nafFormOutcomeFromRaw(other), std::nullopt) << '"' << other << '"';
    }
}
