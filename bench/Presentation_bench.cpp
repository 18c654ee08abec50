// Presenting native forms: from the display decision to the sheet's first render, re-rendering a page
// after one answer, and the memory a shown form holds. Real form factory, presenter and sheet; the
// survey-taking service is a scripted session without network. And the legacy dialog's first screen,
// through its real presenter.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/EmbeddedFeedback/LegacyNAFPresenter.hpp"
#include "PrivateSide/Form/Flow/NAFFormFactoryImpl.hpp"
#include "PrivateSide/Form/Model/NAFDefinition.hpp"
#include "PrivateSide/Form/Presentation/NAFPresenter.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetViewModel.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "PrivateSide/Legacy/Services/TovenmarkProperties.hpp"
#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "bench/BenchSupport.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/FollowupTestSupport.hpp"
#include "support/FormTestSupport.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

using benchsupport::milliseconds;

/// Bytes the allocator has handed out and not taken back (all arenas' in-use chunks).
double heapInUse() {
    const auto info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

using benchsupport::QuietLog;
using benchsupport::QuietReporter;

/// One page of `questions` questions (NPS, text choice, open text and icon choice in turn) and a footer
/// button, mapped as a display maps it.
tvm::NAFDefinition formOf(std::size_t questions) {
    const std::string_view kinds[] = {formtest::kNps, formtest::kTextChoice, formtest::kOpenText,
                                      formtest::kIconChoice};
    auto document = formtest::baseDocument();
    auto& elements = formtest::pageOf(document)["main"]["elements"];
    elements = json::array();
    for (std::size_t i = 0; i < questions; ++i) {
        auto element = json::parse(kinds[i % 4]);
        element["elementId"] = fmt::format("Q{}", i + 1);
        elements.push_back(std::move(element));
    }
    QuietLog log;
    return tvm::mapNAFDefinition(formtest::decodeDefinition(document), log);
}

using Stage = benchsupport::ShownWindow;

/// The production form factory and presenter over a scripted survey-taking service.
class FormRig {
public:
    FormRig() { presenter_ = benchsupport::formPresenter(session_, log_); }

    /// The display decision: presents the form over `stage` and answers the sheet once its presentation
    /// has completed and its tree has been rendered for the first time.
    std::shared_ptr<swiftui::UIHostingController> show(const Stage& stage, const tvm::NAFDefinition& form) {
        if (!presenter_->present(form, stage.root, std::make_shared<QuietReporter>(), "EN", {}))
            throw std::runtime_error("the form was not presented");
        std::shared_ptr<swiftui::UIHostingController> sheet;
        auto presented = [&] {
            sheet = std::dynamic_pointer_cast<swiftui::UIHostingController>(
                stage.root->presentedViewController());
            return sheet && !sheet->isBeingPresented();
        };
        if (!concurrency::MainLoop::shared().runUntil(presented, 30s))
            throw std::runtime_error(std::string("the presentation did not complete: ") +
                                     (stage.root->presentedViewController()
                                          ? "presented, still being presented"
                                          : "nothing presented"));
        sheet->renderedTree();
        return sheet;
    }

    static void dismiss(const Stage& stage) {
        stage.root->dismiss(false);
        auto gone = [&stage] { return stage.root->presentedViewController() == nullptr; };
        if (!concurrency::MainLoop::shared().runUntil(gone, 30s))
            throw std::runtime_error("the sheet was not dismissed");
    }

private:
    std::shared_ptr<QuietLog> log_ = std::make_shared<QuietLog>();
    std::shared_ptr<foundation::FakeURLSession> session_ = std::make_shared<foundation::FakeURLSession>();
    std::shared_ptr<tvm::NAFPresenter> presenter_;
};

/// Display decision to first render of a form of 20 questions; the ratio compares it with a form of one.
void BM_FormDisplayToFirstRender(benchmark::State& state) {
    FormRig rig;
    const auto twenty = formOf(20);
    const auto one = formOf(1);
    double totalTwenty = 0;
    double totalOne = 0;
    try {
        {
            Stage warmUp;  // the icon catalogue and the platform's first-use state
            rig.show(warmUp, twenty);
            FormRig::dismiss(warmUp);
        }
        for (auto _ : state) {
            Stage first;
            auto start = Clock::now();
            rig.show(first, one);
            const auto oneTime = Clock::now() - start;
            FormRig::dismiss(first);

            Stage second;
            start = Clock::now();
            rig.show(second, twenty);
            const auto twentyTime = Clock::now() - start;
            FormRig::dismiss(second);

            state.SetIterationTime(std::chrono::duration<double>(twentyTime).count());
            totalTwenty += milliseconds(twentyTime);
            totalOne += milliseconds(oneTime);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ms_20_questions"] = totalTwenty / iterations;
    state.counters["ms_1_question"] = totalOne / iterations;
    state.counters["us_per_question_20"] = totalTwenty * 1000 / iterations / 20;
    state.counters["ratio_20_to_1"] = totalTwenty / totalOne;
}
BENCHMARK(BM_FormDisplayToFirstRender)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

/// One tap on a score of the first question of a shown page of 20 and the re-render it causes; the
/// ratio compares it with rendering the same sheet from scratch.
void BM_FormPageRerenderAfterOneAnswer(benchmark::State& state) {
    FormRig rig;
    Stage stage;
    double totalAnswer = 0;
    double totalScratch = 0;
    double renders = 0;
    try {
        auto sheet = rig.show(stage, formOf(20));
        auto& graph = sheet->graph();
        int score = 3;
        for (auto _ : state) {
            score = score == 3 ? 7 : 3;  // a new answer every time
            const std::string button = "t_tvm_naf_nps_" + std::to_string(score);
            const auto rendersBefore = graph.renderCount();
            auto start = Clock::now();
            if (!graph.tap(button)) throw std::runtime_error("no score button to tap");
            graph.root();
            const auto answerTime = Clock::now() - start;
            renders += static_cast<double>(graph.renderCount() - rendersBefore);

            start = Clock::now();
            {
                swiftui::ViewGraph scratch(sheet->rootView(), sheet->environment(), graph.proposal());
                scratch.root();
            }
            const auto scratchTime = Clock::now() - start;

            state.SetIterationTime(std::chrono::duration<double>(answerTime).count());
            totalAnswer += milliseconds(answerTime);
            totalScratch += milliseconds(scratchTime);
        }
        FormRig::dismiss(stage);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["us_after_answer"] = totalAnswer * 1000 / iterations;
    state.counters["us_from_scratch"] = totalScratch * 1000 / iterations;
    state.counters["ratio_answer_to_scratch"] = totalAnswer / totalScratch;
    state.counters["renders_per_answer"] = renders / iterations;
}
BENCHMARK(BM_FormPageRerenderAfterOneAnswer)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

/// Rendering a shown form's sheet from scratch (its root view and environment in a new graph, offered
/// the sheet's size), for forms of 1, 20 and 200 questions in one run: the time per question, what
/// each question beyond the 20th adds, and how the time per question grows (a ratio of 1 is linear;
/// below 1, the sheet's own views weigh less in a longer form).
void BM_FormRenderPerQuestion(benchmark::State& state) {
    FormRig rig;
    constexpr std::size_t kSizes[] = {1, 20, 200};
    std::vector<std::shared_ptr<swiftui::UIHostingController>> sheets;
    std::vector<Stage> stages(std::size(kSizes));
    double totals[std::size(kSizes)] = {};
    try {
        for (std::size_t i = 0; i < std::size(kSizes); ++i)
            sheets.push_back(rig.show(stages[i], formOf(kSizes[i])));
        for (auto _ : state) {
            Clock::duration iteration{};
            for (std::size_t i = 0; i < std::size(kSizes); ++i) {
                const auto render = [&sheet = *sheets[i]] {
                    auto scratch = std::make_unique<swiftui::ViewGraph>(sheet.rootView(), sheet.environment(),
                                                                        sheet.graph().proposal());
                    scratch->root();
                    return scratch;
                };
                // Untimed first: the heap the allocator handed back after another size's render is
                // taken again, which is not the render's own cost.
                render().reset();
                const auto start = Clock::now();
                auto scratch = render();
                const auto time = Clock::now() - start;
                scratch.reset();  // not timed: taking a tree down is no part of rendering it
                totals[i] += milliseconds(time) * 1000;
                if (kSizes[i] == 20) iteration = time;
            }
            state.SetIterationTime(std::chrono::duration<double>(iteration).count());
        }
        for (const auto& stage : stages) FormRig::dismiss(stage);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const auto perQuestion = [&](std::size_t i) {
        return totals[i] / iterations / static_cast<double>(kSizes[i]);
    };
    state.counters["us_per_question_1"] = perQuestion(0);
    state.counters["us_per_question_20"] = perQuestion(1);
    state.counters["us_per_question_200"] = perQuestion(2);
    state.counters["ms_20_questions"] = totals[1] / iterations / 1000;
    state.counters["us_per_added_question"] = (totals[2] - totals[1]) / iterations / 180;
    state.counters["ratio_per_question_200_to_20"] = perQuestion(2) / perQuestion(1);
}
BENCHMARK(BM_FormRenderPerQuestion)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(20);

/// Heap held by 20 forms of 20 questions shown at once, per form; the ratio compares what is still held
/// once they are dismissed with what they held while shown.
void BM_FormMemoryPerShownForm(benchmark::State& state) {
    constexpr std::size_t kForms = 20;
    FormRig rig;
    const auto form = formOf(20);
    double perForm = 0;
    double retained = 0;
    try {
        {
            Stage warmUp;
            rig.show(warmUp, form);
            FormRig::dismiss(warmUp);
        }
        for (auto _ : state) {
            concurrency::MainLoop::shared().runUntil([] { return false; }, 50ms);
            const double before = heapInUse();
            {
                std::vector<Stage> stages(kForms);
                for (const auto& stage : stages) rig.show(stage, form);
                concurrency::MainLoop::shared().runUntil([] { return false; }, 50ms);
                perForm = (heapInUse() - before) / kForms;
                for (const auto& stage : stages) FormRig::dismiss(stage);
            }
            // The sessions' tasks and the sheets' last turns finish on the loop.
            concurrency::MainLoop::shared().runUntil([] { return false; }, 100ms);
            retained = (heapInUse() - before) / kForms;
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    state.counters["KiB_per_form"] = perForm / 1024;
    state.counters["KiB_per_form_after_dismiss"] = retained / 1024;
    state.counters["ratio_after_dismiss_to_shown"] = retained / perForm;
}
BENCHMARK(BM_FormMemoryPerShownForm)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The legacy dialog's first screen: from the display decision (the presenter on the main actor) to the
/// dialog on screen with its layout solved; the ratio compares it with a native form of one question
/// to its first render.
void BM_LegacyDialogFirstScreen(benchmark::State& state) {
    FormRig formRig;
    const auto one = formOf(1);
    const tvm::PromptContent legacyForm = dialogtest::legacyRatingForm();
    const auto log = std::make_shared<QuietLog>();
    auto presenter = std::make_shared<tvm::LegacyNAFPresenter>(tvm::LegacyNAFPresenter::Services{
        .surveyBaseUrl = [] { return std::optional<std::string>("https://survey.example"); },
        .urlSession = tvm::URLSessionProtocol::shared(),
        .tovenmarkProperties = std::make_shared<tvm::TovenmarkProperties>(
            [defaults = std::make_shared<foundation::UserDefaults>(std::filesystem::path{})] {
                return defaults;
            },
            tvm::SystemClock::shared()),
        .logger = log,
        .eventReporter = std::make_shared<tvm::BrevolaEventReporterImpl>(log, tvm::SystemClock::shared()),
        .clock = tvm::SystemClock::shared(),
        .clientCallbackUtils =
            std::make_shared<tvm::ClientCallbackUtils>(concurrency::MainLoop::shared().executor()),
        .dialogHost = dialogtest::processHost(),
    });
    auto showDialog = [&presenter, &legacyForm](const Stage& stage) {
        auto body = [presenter, legacyForm, root = stage.root]() -> concurrency::Task<bool> {
            auto presentation = presenter->present(
                tvm::PromptRequest{legacyForm, root, "LNAF_bench", "SI_bench", "EN", {}, nullptr});
            const auto outcome = co_await std::move(presentation);
            co_return outcome.shown;
        };
        auto task = concurrency::spawn(concurrency::MainLoop::shared().executor(), std::move(body));
        auto onScreen = [&] {
            const auto shown = stage.root->presentedViewController();
            return task.isFinished() && shown && !shown->isBeingPresented();
        };
        if (!concurrency::MainLoop::shared().runUntil(onScreen, 30s) || !task.result().value_or(false))
            throw std::runtime_error("the dialog was not presented");
        stage.window->layoutIfNeeded();
    };
    double totalDialog = 0;
    double totalForm = 0;
    try {
        {
            Stage warmUp;
            showDialog(warmUp);
            FormRig::dismiss(warmUp);
        }
        for (auto _ : state) {
            Stage first;
            auto start = Clock::now();
            showDialog(first);
            const auto dialogTime = Clock::now() - start;
            FormRig::dismiss(first);

            Stage second;
            start = Clock::now();
            formRig.show(second, one);
            const auto formTime = Clock::now() - start;
            FormRig::dismiss(second);

            state.SetIterationTime(std::chrono::duration<double>(dialogTime).count());
            totalDialog += milliseconds(dialogTime);
            totalForm += milliseconds(formTime);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["ms_legacy_dialog"] = totalDialog / iterations;
    state.counters["ms_form_of_1_question"] = totalForm / iterations;
    state.counters["ratio_dialog_to_form"] = totalDialog / totalForm;
}
BENCHMARK(BM_LegacyDialogFirstScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
