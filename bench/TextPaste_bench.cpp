// Pasting 1 MB of text into the two text boxes a user can fill: the native form's open-text question
// (in its sheet, production factory and presenter) and the legacy dialog's follow-up text box. Each
// benchmark measures the longest main-loop slice the paste causes: the paste through the first responder
// with the layout of that turn, then what the loop runs afterwards. Three texts: plain (ASCII lines),
// emoji (families, flags and toned thumbs, several code points a character) and combining sequences.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "PrivateSide/Common/Network/NetworkClient.hpp"
#include "PrivateSide/Form/Flow/NAFFormFactoryImpl.hpp"
#include "PrivateSide/Form/Model/NAFDefinition.hpp"
#include "PrivateSide/Form/Presentation/NAFPresenter.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetViewModel.hpp"
#include "bench/BenchSupport.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/foundation/FakeURLSession.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIViewOutline.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/FollowupTestSupport.hpp"
#include "support/FormTestSupport.hpp"
#include "support/Pasting.hpp"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

using benchsupport::milliseconds;

/// What the main loop runs after the paste's own turn (each round bounds the turns it ran).
double longestLaterSlice() {
    return tvmtest::longestSlice([] {}).count();
}

using benchsupport::QuietLog;
using benchsupport::QuietReporter;

/// One page holding one open-text question and a footer button, mapped as a display maps it.
tvm::NAFDefinition openTextForm() {
    auto document = formtest::baseDocument();
    formtest::pageOf(document)["main"]["elements"] = json::array({json::parse(formtest::kOpenText)});
    QuietLog log;
    return tvm::mapNAFDefinition(formtest::decodeDefinition(document), log);
}

using FormStage = benchsupport::ShownWindow;

/// The production form presenter over a scripted survey-taking service; shows the form and answers
/// its sheet once on screen.
std::shared_ptr<swiftui::UIHostingController> showForm(const FormStage& stage) {
    auto log = std::make_shared<QuietLog>();
    auto session = std::make_shared<foundation::FakeURLSession>();
    auto presenter = benchsupport::formPresenter(session, log);
    if (!presenter->present(openTextForm(), stage.root, std::make_shared<QuietReporter>(), "EN", {}))
        throw std::runtime_error("the form was not presented");
    std::shared_ptr<swiftui::UIHostingController> sheet;
    auto presented = [&] {
        sheet =
            std::dynamic_pointer_cast<swiftui::UIHostingController>(stage.root->presentedViewController());
        return sheet && !sheet->isBeingPresented();
    };
    if (!concurrency::MainLoop::shared().runUntil(presented, 30s))
        throw std::runtime_error("the form's sheet did not come on screen");
    sheet->renderedTree();
    return sheet;
}

void dismiss(const std::shared_ptr<uikit::UIViewController>& root) {
    root->dismiss(false);
    auto gone = [&root] { return root->presentedViewController() == nullptr; };
    if (!concurrency::MainLoop::shared().runUntil(gone, 30s)) throw std::runtime_error("not dismissed");
}

/// 1 MB pasted into the form's open-text question: the slice of the paste and the sheet's layout, the
/// longest later slice, and the outline of the sheet afterwards.
void BM_PasteIntoFormOpenText(benchmark::State& state) {
    const auto pasted = tvmtest::pastedMegabytes().at(static_cast<std::size_t>(state.range(0)));
    const auto& text = pasted.text;
    double pasteTotal = 0;
    double laterLongest = 0;
    double outlineTotal = 0;
    std::size_t kept = 0;
    try {
        for (auto _ : state) {
            FormStage stage;
            auto sheet = showForm(stage);
            auto& graph = sheet->graph();
            if (!graph.focus("t_tvm_naf_openText")) throw std::runtime_error("no open-text input");
            longestLaterSlice();

            const auto start = Clock::now();
            if (!tvmtest::pasteIntoFirstResponder(text)) throw std::runtime_error("nothing took the paste");
            graph.root();
            stage.window->layoutIfNeeded();
            const auto held = Clock::now() - start;
            laterLongest = std::max(laterLongest, longestLaterSlice());

            const auto outlineStart = Clock::now();
            benchmark::DoNotOptimize(graph.outline());
            outlineTotal += milliseconds(Clock::now() - outlineStart);

            const auto* input = graph.root().find("t_tvm_naf_openText");
            if (input == nullptr) throw std::runtime_error("the input went away");
            kept = foundation::graphemeCount(input->get<swiftui::TextFieldProps>()->value);
            state.SetIterationTime(std::chrono::duration<double>(held).count());
            pasteTotal += milliseconds(held);
            dismiss(stage.root);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetLabel(pasted.name);
    state.counters["ms_paste_slice"] = pasteTotal / iterations;
    state.counters["ms_longest_later_slice"] = laterLongest;
    state.counters["ms_outline"] = outlineTotal / iterations;
    state.counters["characters_kept"] = static_cast<double>(kept);
}
BENCHMARK(BM_PasteIntoFormOpenText)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// 1 MB pasted into the legacy dialog's follow-up text box (and into its "Other" box, which grows with
/// its text): the slice of each paste with the card's layout, and the outline of the card afterwards.
void BM_PasteIntoDialogTextBoxes(benchmark::State& state) {
    using Controller = tvm::EmbeddedFeedbackFollowupQuestionViewController;
    const auto pasted = tvmtest::pastedMegabytes().at(static_cast<std::size_t>(state.range(0)));
    const auto& text = pasted.text;
    double pasteTotal = 0;
    double otherTotal = 0;
    double outlineTotal = 0;
    double laterLongest = 0;
    try {
        for (auto _ : state) {
            dialogtest::Stage stage;
            uikit::UITextMeasurement::setMeasurer(nullptr);  // the platform's own measurer
            const auto definition = dialogtest::options();
            auto responses = std::make_shared<dialogtest::RecordingResponseManager>();
            auto controller = Controller::make(
                stage.root, dialogtest::creative(definition), responses,
                dialogtest::indexOf(definition, dialogtest::kFollowUp), "en",
                uikit::UIDeviceOrientation::portrait,
                std::make_shared<tvm::ClientCallbackUtils>(concurrency::MainLoop::shared().executor()),
                std::make_shared<QuietLog>(), dialogtest::processHost());
            stage.show(controller);
            auto& view = *controller->followupQuestionView();
            longestLaterSlice();

            if (!view.followupQuestionTextInput->becomeFirstResponder())
                throw std::runtime_error("the text box takes no focus");
            auto start = Clock::now();
            if (!tvmtest::pasteIntoFirstResponder(text)) throw std::runtime_error("nothing took the paste");
            stage.window->layoutIfNeeded();
            const auto held = Clock::now() - start;
            laterLongest = std::max(laterLongest, longestLaterSlice());

            view.multipleChoices.back()->tap();  // "Other" makes its box editable
            if (!view.multipleChoiceOtherOptionTextBox ||
                !view.multipleChoiceOtherOptionTextBox->becomeFirstResponder())
                throw std::runtime_error("the other box takes no focus");
            start = Clock::now();
            if (!tvmtest::pasteIntoFirstResponder(text)) throw std::runtime_error("nothing took the paste");
            stage.window->layoutIfNeeded();
            const auto other = Clock::now() - start;
            laterLongest = std::max(laterLongest, longestLaterSlice());

            const auto outlineStart = Clock::now();
            benchmark::DoNotOptimize(uikit::outline(*controller->view()));
            outlineTotal += milliseconds(Clock::now() - outlineStart);

            state.SetIterationTime(std::chrono::duration<double>(std::max(held, other)).count());
            pasteTotal += milliseconds(held);
            otherTotal += milliseconds(other);
            dismiss(stage.root);
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetLabel(pasted.name);
    state.counters["ms_paste_slice"] = pasteTotal / iterations;
    state.counters["ms_other_box_paste_slice"] = otherTotal / iterations;
    state.counters["ms_longest_later_slice"] = laterLongest;
    state.counters["ms_outline"] = outlineTotal / iterations;
}
BENCHMARK(BM_PasteIntoDialogTextBoxes)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
