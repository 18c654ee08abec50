/*
 * Tests the open-text question. updateText stores the text exactly as typed and answers with a
 * trimmed copy; the test expects that no answer is ever a Cleared event, not even for an empty
 * text. Typing and deleting through the rendered input answer after each edit, and text that grows
 * past 250 characters is answered, then cut and answered again. A last test checks the title, the
 * spacing for each orientation, the input's label, placeholder and colour, and the "0 / 250"
 * counter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextContentView.hpp"
#include "support/QuestionsTestSupport.hpp"

using namespace tvm;
using namespace questiontest;
using swiftui::NodeKind;
using swiftui::ViewGraph;

namespace {

constexpr const char* kInput = "t_tvm_naf_openText";

std::shared_ptr<OpenTextQuestionViewModel> openTextModel() {
    return std::make_shared<OpenTextQuestionViewModel>(OpenTextQuestion{"Q_OPEN", "Why?", "Tell us"});
}

NAFQuestionEvent answered(std::string text) {
    return NAFQuestionEvent::answered("Q_OPEN", NAFAnswer{NAFAnswer::Text{std::move(text)}});
}

swiftui::EnvironmentValues openTextOrientation(bool landscape) {
    swiftui::EnvironmentValues environment;
    environment.set<swiftui::VerticalSizeClassKey>(landscape ? swiftui::UserInterfaceSizeClass::compact
                                                             : swiftui::UserInterfaceSizeClass::regular);
    return environment;
}

}  // namespace

TEST(OpenTextQuestion, EveryEditAnswersWithTheTrimmedTextAndNeverClears) {
    const auto viewModel = openTextModel();
    EXPECT_EQ(viewModel->id(), "Q_OPEN");
    EXPECT_EQ(viewModel->kind(), NAFQuestionKind::openText);
    EventLog log;
    viewModel->onEvent = log.handler();

    viewModel->updateText("  word\n");
    EXPECT_EQ(viewModel->text.get(), "  word\n") << "stored as typed";
    // Tabs, no-break spaces and line separators all trim away, so the answer is "".
    viewModel->updateText("\t\u00A0 \u2028");  // only blanks and separators
    // An empty text answers "" instead of clearing the answer.
    viewModel->updateText("");
    EXPECT_EQ(*log.events, (std::vector<NAFQuestionEvent>{answered("word"), answered(""), answered("")}));

    viewModel->onEvent = nullptr;
    viewModel->updateText("quiet");
    EXPECT_EQ(viewModel->text.get(), "quiet");
    EXPECT_EQ(log.events->size(), 3U) << "nothing is emitted without onEvent";
}

TEST(OpenTextQuestion, TypingThroughTheInputAnswersEachEditAndTheCutLast) {
    const auto viewModel = openTextModel();
    EventLog log;
    viewModel->onEvent = log.handler();
    ViewGraph graph(OpenTextContentView{.viewModel = viewModel}.view(), openTextOrientation(false));
    // Each typed character is its own edit: " " trims to "" and " a" to "a". The two deletions
    // leave " " and then "", and both answer "".
    ASSERT_TRUE(graph.typeText(kInput, " a"));
    ASSERT_TRUE(graph.deleteBackward(kInput));
    ASSERT_TRUE(graph.deleteBackward(kInput));
    EXPECT_EQ(*log.events,
              (std::vector<NAFQuestionEvent>{answered(""), answered("a"), answered(""), answered("")}))
        << "deleting the last character answers with the empty text";

    log.events->clear();
    // updateText answers too, so the log is cleared both before and after setting 250 characters.
    viewModel->updateText(std::string(250, 'w'));
    log.events->clear();
    // The 251-character text is answered first, then the cut 250-character text.
    ASSERT_TRUE(graph.typeText(kInput, "x"));
    EXPECT_EQ(*log.events, (std::vector<NAFQuestionEvent>{answered(std::string(250, 'w') + "x"),
                                                          answered(std::string(250, 'w'))}))
        << "the over-long text, then the cut one: the last answer is never longer than 250";
    for (const auto& event : *log.events)
        EXPECT_FALSE(std::holds_alternative<NAFQuestionEvent::Cleared>(event.value));
}

TEST(OpenTextQuestion, TitleAndInputAsLaidOut) {
    for (const bool landscape : {false, true}) {
        ViewGraph graph(OpenTextContentView{.viewModel = openTextModel()}.view(),
                        openTextOrientation(landscape), swiftui::ProposedViewSize{390, {}});
        const auto& root = graph.root();
        const auto* title = root.findAll(NodeKind::text).front();
        EXPECT_EQ(title->text(), "Why?");
        EXPECT_EQ(title->get<swiftui::TextProps>()->font, questionTitleFont());
        EXPECT_EQ(questionTitleFont(), swiftui::Font::title3());
        EXPECT_EQ(title->get<swiftui::TextProps>()->color,
                  swiftui::Color(defaultNAFTheme().colors.onSurface));
        EXPECT_TRUE(swiftui::contains(title->accessibilityTraits(), swiftui::AccessibilityTraits::isHeader));
        EXPECT_EQ(title->modifier<swiftui::modifier::Padding>()->insets, (swiftui::EdgeInsets{8, 0, 0, 0}));
        // The spacer under the title is 16 points in portrait and 8 in landscape.
        EXPECT_EQ(root.findFirst(NodeKind::spacer)->frame.size.height, landscape ? 8 : 16);

        const auto* input = root.find(kInput);
        ASSERT_NE(input, nullptr) << graph.outline();
        EXPECT_EQ(input->accessibilityLabel(), "Why?") << "the input is announced with the question";
        EXPECT_EQ(input->get<swiftui::TextFieldProps>()->placeholder, "Tell us");
        EXPECT_EQ(input->get<swiftui::TextFieldProps>()->color,
                  swiftui::Color(defaultNAFTheme().colors.onSurface));
        // The counter shows the current length over the 250-character limit.
        EXPECT_EQ(root.texts().back(), "0 / 250");
    }
}
