// The form's questions filled as a person fills them: an open text given a pasted megabyte or text that
// is not valid UTF-8 through the keyboard's first responder, and pages whose questions share an element
// id; then the answers as the survey-taking service (the emulator) received them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "PrivateSide/Core/Composition/CompositionRoot.hpp"
#include "PrivateSide/Form/Flow/NAFFormFactoryImpl.hpp"
#include "PrivateSide/Form/Flow/NAFPageView.hpp"
#include "PrivateSide/Form/Model/NAFDefinition.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/swiftui/UIHostingController.hpp"
#include "support/FormTestSupport.hpp"
#include "support/FrameworkRig.hpp"
#include "support/Pasting.hpp"
#include "support/Paths.hpp"
#include "support/PresentationTestSupport.hpp"
#include "tools/emulator/Emulator.hpp"
#include "tools/emulator/SurveySessionReplies.hpp"

namespace {

using namespace tvm;
using namespace std::chrono_literals;

// The longest the main thread may be held by a paste and what follows it. Release builds stay under
// 50 ms for a megabyte and a Debug build under the sanitizers near 0.3 s; this leaves room for a loaded
// two-core machine, while a paste that copies, counts or measures the whole text again and again (seconds
// before) stays far above.
constexpr auto kLongestSliceUnderSanitizers = 2000ms;

constexpr const char* kOpenTextInput = "t_tvm_naf_openText";
constexpr const char* kResponsesPattern = "/brevola-survey-taking-service/v1/sessions/{sessionId}/responses";

// One page: a score and an open-text question, then the submit button.
NAFDefinition scoreAndOpenTextForm() {
    auto document = formtest::baseDocument();
    formtest::pageOf(document)["main"]["elements"].push_back(nlohmann::json::parse(formtest::kOpenText));
    tvmtest::RecordingLog log;
    return mapNAFDefinition(formtest::decodeDefinition(document), log);
}

// One page of `elements` (as the service sends them), then the submit button.
NAFDefinition formOf(const std::vector<nlohmann::json>& elements) {
    auto document = formtest::baseDocument();
    formtest::pageOf(document)["main"]["elements"] = elements;
    tvmtest::RecordingLog log;
    return mapNAFDefinition(formtest::decodeDefinition(document), log);
}

// `element` (one of formtest's) under `elementId`, its question text `questionText` when given.
nlohmann::json withId(std::string_view element, const std::string& elementId,
                      const std::string& questionText = {}) {
    auto made = nlohmann::json::parse(element);
    made["elementId"] = elementId;
    if (!questionText.empty()) made["defaultContent"]["questionText"] = questionText;
    return made;
}

// The production presenter and form factory, their survey-taking client talking to the emulator.
class FormTextEntry : public testing::Test {
protected:
    void SetUp() override {
        emulator::Emulator::Options options;
        options.fixturesDir = tvmtest::emulatorFixturesDir();  // a survey session and its answers' reply
        emu = std::make_unique<emulator::Emulator>(options);
        ASSERT_TRUE(emu->start());
        environment = tvmtest::makeTestEnvironment(emu->baseUrl(), log);
        auto factory = std::make_shared<NAFFormFactoryImpl>(
            "B1", "P1", environment.logger,
            [environment = environment] { return environment.makeServiceClientBase(); }, environment.clock,
            environment.mainExecutor);
        presenter = makeNAFPresenter(environment, factory);
    }

    // Presents the form over `stage` and answers its view graph once the sheet is on screen.
    swiftui::ViewGraph& show(presentationtest::Stage& stage,
                             NAFDefinition definition = scoreAndOpenTextForm()) {
        const auto reporter = makePromptReporterProvider(environment)(
            "SI_text", LocationSegment::action(LocationSegment::ActionType::nativeAppFeedback, "NAF_1"));
        EXPECT_TRUE(presenter->present(std::move(definition), stage.root, reporter, "EN", {}));
        std::shared_ptr<swiftui::UIHostingController> shown;
        const bool onScreen = concurrency::MainLoop::shared().runUntil(
            [&] {
                shown = std::dynamic_pointer_cast<swiftui::UIHostingController>(
                    stage.root->presentedViewController());
                return shown && !shown->isBeingPresented();
            },
            20s);
        if (!onScreen) throw std::runtime_error("the form's sheet did not come on screen");
        sheet = shown;
        return sheet->graph();
    }

    // The answers of the first page the service received.
    nlohmann::json submittedAnswers() {
        std::vector<emulator::RecordedRequest> submitted;
        concurrency::MainLoop::shared().runUntil(
            [&] {
                submitted = emulator::requestsMatching(*emu, "POST", kResponsesPattern);
                return !submitted.empty();
            },
            20s);
        if (submitted.empty()) return nullptr;
        return nlohmann::json::parse(submitted.front().body).at("answers");
    }

    static std::string valueOf(const nlohmann::json& answers, const std::string& elementId) {
        for (const auto& answer : answers)
            if (answer.at("elementId") == elementId) return answer.at("value").dump();
        return "<none>";
    }

    std::unique_ptr<emulator::Emulator> emu;
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    Environment environment;
    std::shared_ptr<NAFPresenter> presenter;
    std::shared_ptr<swiftui::UIHostingController> sheet;
};

}  // namespace

TEST_F(FormTextEntry, TextThatIsNotUTF8ArrivesWithReplacementCharactersBesideTheOtherAnswers) {
    presentationtest::Stage stage;
    auto& graph = show(stage);
    ASSERT_TRUE(graph.tap("t_tvm_naf_nps_7"));
    ASSERT_TRUE(graph.tap(kOpenTextInput));  // the keyboard comes up for the input
    // A truncated sequence, a byte that never starts one, and an encoded surrogate.
    ASSERT_TRUE(tvmtest::pasteIntoFirstResponder("caf\xC3 \xFFok \xED\xA0\x80"));
    ASSERT_TRUE(graph.tap(kNAFAdvanceButtonIdentifier));

    const auto answers = submittedAnswers();
    ASSERT_TRUE(answers.is_array()) << testing::PrintToString(log->messages());
    EXPECT_EQ(valueOf(answers, "Q_NPS"), "7");
    EXPECT_EQ(valueOf(answers, "Q_OPEN"), nlohmann::json("caf\uFFFD \uFFFDok \uFFFD\uFFFD\uFFFD").dump());
    EXPECT_EQ(log->count("JSON encoding failed"), 0U);
}

TEST_F(FormTextEntry, APastedMegabyteHoldsTheMainThreadBrieflyAndKeepsTheFirst250Characters) {
    for (const auto& [name, text] : tvmtest::pastedMegabytes()) {
        SCOPED_TRACE(name);
        emu->clearRequests();
        presentationtest::Stage stage;
        auto& graph = show(stage);
        ASSERT_TRUE(graph.tap(kOpenTextInput));

        const auto held = tvmtest::longestSlice([&] {
            ASSERT_TRUE(tvmtest::pasteIntoFirstResponder(text));
            stage.window->layoutIfNeeded();
        });
        EXPECT_LT(held, kLongestSliceUnderSanitizers) << held.count() << " ms";

        const auto kept = foundation::graphemePrefix(text, 250);
        const auto* input = graph.root().find(kOpenTextInput);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->get<swiftui::TextFieldProps>()->value, kept);
        const auto texts = graph.root().texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), "250 / 250"), texts.end())
            << "the counter under the input: " << testing::PrintToString(texts);
        ASSERT_TRUE(graph.tap(kNAFAdvanceButtonIdentifier));

        const auto answers = submittedAnswers();
        ASSERT_TRUE(answers.is_array());
        EXPECT_EQ(valueOf(answers, "Q_OPEN"),
                  nlohmann::json(foundation::trimmingWhitespacesAndNewlines(kept)).dump());
        ASSERT_TRUE(stage.settleDismissed()) << "the submitted form closes its sheet";
    }
}

// Questions of one page may share an element id: each keeps its own answer, and each answered one goes
// out as an entry of its own under that id, in the page's order (whatever order they were answered in).
TEST_F(FormTextEntry, QuestionsSharingAnElementIdEachSendTheirOwnAnswerInPageOrder) {
    using Graph = swiftui::ViewGraph;
    constexpr const char* kFirstText = "t_tvm_naf_question_openText_0";
    constexpr const char* kSecondText = "t_tvm_naf_question_openText_1";
    const auto twoTexts =
        std::vector{withId(formtest::kOpenText, "Q", "First?"), withId(formtest::kOpenText, "Q", "Second?")};
    const auto erase = [](Graph& graph, const char* input, int characters) {
        for (int i = 0; i < characters; ++i)
            if (!graph.deleteBackward(input)) return false;
        return true;
    };
    struct Row {
        const char* name;
        std::vector<nlohmann::json> elements;
        std::function<bool(Graph&)> answer;
        nlohmann::json sent;
    };
    const Row rows[] = {
        {"two open texts", twoTexts,
         [&](Graph& graph) {
             return graph.typeText(kFirstText, "one") && graph.typeText(kSecondText, "two");
         },
         R"([{"elementId":"Q","value":"one"},{"elementId":"Q","value":"two"}])"_json},
        {"two open texts, the first cleared again", twoTexts,
         [&](Graph& graph) {
             return graph.typeText(kFirstText, "one") && graph.typeText(kSecondText, "two") &&
                    erase(graph, kFirstText, 3);
         },
         R"([{"elementId":"Q","value":""},{"elementId":"Q","value":"two"}])"_json},
        {"an open text answered after the score below it",
         {withId(formtest::kOpenText, "Q"), withId(formtest::kNps, "Q")},
         [&](Graph& graph) { return graph.tap("t_tvm_naf_nps_9") && graph.typeText(kFirstText, "fine"); },
         R"([{"elementId":"Q","value":"fine"},{"elementId":"Q","value":9}])"_json},
        {"a score, then a choice taken back",
         {withId(formtest::kNps, "Q"), withId(formtest::kTextChoice, "Q")},
         [&](Graph& graph) {
             return graph.tap("t_tvm_naf_nps_7") && graph.tap("t_tvm_naf_textChoice_0") &&
                    graph.tap("t_tvm_naf_textChoice_0");
         },
         R"([{"elementId":"Q","value":7}])"_json},
        {"distinct ids, as ever",
         {nlohmann::json::parse(formtest::kNps), nlohmann::json::parse(formtest::kOpenText)},
         [&](Graph& graph) { return graph.typeText(kSecondText, "fine") && graph.tap("t_tvm_naf_nps_7"); },
         R"([{"elementId":"Q_NPS","value":7},{"elementId":"Q_OPEN","value":"fine"}])"_json},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        emu->clearRequests();
        presentationtest::Stage stage;
        auto& graph = show(stage, formOf(row.elements));
        ASSERT_TRUE(row.answer(graph)) << graph.outline();
        ASSERT_TRUE(graph.tap(kNAFAdvanceButtonIdentifier));

        EXPECT_EQ(submittedAnswers(), row.sent) << testing::PrintToString(log->messages());
        ASSERT_TRUE(stage.settleDismissed()) << "the submitted form closes its sheet";
    }
}
