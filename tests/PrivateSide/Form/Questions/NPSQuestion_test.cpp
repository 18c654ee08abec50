/*
 * Tests the NPS question: the helpers that split scores into rows and pick vertical gaps, and the
 * NPSQuestionContentView rendered through a ViewGraph for orientation changes, taps and answers,
 * identifiers, host translation, button looks and text scaling. The model runs from 0 to 10 with a
 * title and two end labels. Buttons are found by "t_tvm_naf_nps_<score>". shownRows reads the
 * layout back from the tree, and styled reaches the body that the button style builds, where
 * colours, borders and opacity are checked.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PrivateSide/Form/Views/FormEnvironment.hpp"
#include "PrivateSide/Form/Views/Questions/NPSQuestionContentView.hpp"
#include "support/QuestionsTestSupport.hpp"

using namespace tvm;
using namespace questiontest;
using swiftui::Node;
using swiftui::NodeKind;
using swiftui::ViewGraph;
using Rows = std::vector<std::vector<std::int64_t>>;

namespace {

std::shared_ptr<NPSQuestionViewModel> npsModel() {
    // The texts are the title, the low-end label and the high-end label, and the scale runs from 0
    // to 10.
    return std::make_shared<NPSQuestionViewModel>(
        NPSQuestion{"Q_NPS", {"Recommend?", "Not likely", "Very likely"}, 0, 10});
}

swiftui::EnvironmentValues npsOrientation(bool landscape) {
    // Compact means landscape and regular means portrait, the same convention as the view.
    swiftui::EnvironmentValues environment;
    environment.set<swiftui::VerticalSizeClassKey>(landscape ? swiftui::UserInterfaceSizeClass::compact
                                                             : swiftui::UserInterfaceSizeClass::regular);
    return environment;
}

std::string buttonId(std::int64_t score) {
    return "t_tvm_naf_nps_" + std::to_string(score);
}

// The scores shown, row by row, as the rendered tree has them.
Rows shownRows(const Node& root) {
    Rows rows;
    // Only horizontal stacks that contain buttons count as rows. Each button's first text is
    // parsed as a number; std::stoll throws on a non-numeric text such as the translated "(7)", so
    // this helper only works with untranslated numbers.
    for (const auto* row : root.findAll(NodeKind::hStack)) {
        std::vector<std::int64_t> scores;
        for (const auto* button : row->findAll(NodeKind::button))
            scores.push_back(std::stoll(button->texts().front()));
        if (!scores.empty()) rows.push_back(scores);
    }
    return rows;
}

// The style's body of the button for `score`: the label with the style's modifiers.
const Node* styled(const Node& root, std::int64_t score) {
    const auto* button = root.find(buttonId(score));
    // The button's first child is the body built by its style. Returns nullptr if the button is
    // missing or has no children.
    return button == nullptr || button->children.empty() ? nullptr : button->children.front().get();
}

}  // namespace

TEST(NPSRows, SixARowInPortraitAndOneRowInLandscape) {
    // Portrait wraps at six per row: 0 to 10 gives 6 + 5, and 1 to 13 gives 6, 6 and 1. Landscape
    // puts every score on one row, and a minimum above the maximum gives no rows.
    EXPECT_EQ(npsScoreRows(0, 10, false), (Rows{{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}}));
    EXPECT_EQ(npsScoreRows(0, 10, true), (Rows{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}));
    EXPECT_EQ(npsScoreRows(0, 5, false), (Rows{{0, 1, 2, 3, 4, 5}}));
    EXPECT_EQ(npsScoreRows(1, 13, false), (Rows{{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}, {13}}));
    EXPECT_EQ(npsScoreRows(3, 3, true), (Rows{{3}}));
    EXPECT_TRUE(npsScoreRows(5, 4, false).empty());
    // Portrait gaps are 32 and 16 and landscape gaps are 16 and 8. A later test shows these are
    // the spacer heights in tree order.
    EXPECT_EQ(npsQuestionGaps(false), (NPSQuestionGaps{32, 16}));
    EXPECT_EQ(npsQuestionGaps(true), (NPSQuestionGaps{16, 8}));
}

TEST(NPSQuestion, RowsFollowTheOrientationWhenRotated) {
    const auto viewModel = npsModel();
    ViewGraph graph(NPSQuestionContentView{.viewModel = viewModel}.view(), npsOrientation(false),
                    swiftui::ProposedViewSize{390, {}});
    EXPECT_EQ(shownRows(graph.root()), (Rows{{0, 1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}})) << graph.outline();
    EXPECT_EQ(graph.root().find(buttonId(3))->frame.size.width, 44) << "portrait buttons keep their size";

    // Rotating and widening to 660 puts all eleven buttons on one row, each wider than 44 and all
    // the same width.
    graph.setEnvironment(npsOrientation(true));
    graph.setProposal({660, {}});
    EXPECT_EQ(shownRows(graph.root()), (Rows{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}));
    const auto width = graph.root().find(buttonId(0))->frame.size.width;
    EXPECT_GT(width, 44) << "landscape buttons share the row";
    EXPECT_DOUBLE_EQ(graph.root().find(buttonId(10))->frame.size.width, width);

    // Back in portrait, the two rows return and the buttons keep 44 points, even though the
    // proposal stays at 660.
    graph.setEnvironment(npsOrientation(false));
    EXPECT_EQ(shownRows(graph.root()).size(), 2U);
    EXPECT_EQ(graph.root().find(buttonId(9))->frame.size.width, 44);
}

TEST(NPSQuestion, TheGapsOfEachOrientation) {
    for (const bool landscape : {false, true}) {
        ViewGraph graph(NPSQuestionContentView{.viewModel = npsModel()}.view(), npsOrientation(landscape),
                        swiftui::ProposedViewSize{600, {}});
        std::vector<swiftui::CGFloat> gaps;
        // Spacers are read in tree order, so the pair order matters.
        for (const auto* spacer : graph.root().findAll(NodeKind::spacer))
            gaps.push_back(spacer->frame.size.height);
        EXPECT_EQ(gaps, landscape ? (std::vector<swiftui::CGFloat>{16, 8})
                                  : (std::vector<swiftui::CGFloat>{32, 16}))
            << graph.outline(true);
    }
}

TEST(NPSQuestion, ATapSelectsThenAnswersAndATapAgainAnswersAgain) {
    const auto viewModel = npsModel();
    EventLog log;
    std::vector<std::optional<std::int64_t>> selectionWhenAnswered;
    // Recording selectedChoice as each event arrives shows the order: the selection is stored
    // first, then the answer is sent.
    viewModel->onEvent = [&, handler = log.handler()](const NAFQuestionEvent& event) {
        selectionWhenAnswered.push_back(viewModel->selectedChoice.get());
        handler(event);
    };
    ViewGraph graph(NPSQuestionContentView{.viewModel = viewModel}.view(), npsOrientation(false));
    ASSERT_TRUE(graph.tap(buttonId(7)));
    // A repeated tap on the same score is answered again rather than ignored.
    ASSERT_TRUE(graph.tap(buttonId(7)));
    ASSERT_TRUE(graph.tap(buttonId(3)));
    const auto answered = [](std::int64_t score) {
        return NAFQuestionEvent::answered("Q_NPS", NAFAnswer{NAFAnswer::Number{score}});
    };
    EXPECT_EQ(*log.events, (std::vector<NAFQuestionEvent>{answered(7), answered(7), answered(3)}));
    EXPECT_EQ(selectionWhenAnswered, (std::vector<std::optional<std::int64_t>>{7, 7, 3}))
        << "the selection is published before the answer";
    EXPECT_TRUE(swiftui::contains(graph.root().find(buttonId(3))->accessibilityTraits(),
                                  swiftui::AccessibilityTraits::isSelected));
    EXPECT_FALSE(swiftui::contains(graph.root().find(buttonId(7))->accessibilityTraits(),
                                   swiftui::AccessibilityTraits::isSelected));

    // With onEvent cleared, a tap still changes the selection but adds nothing to the log.
    viewModel->onEvent = nullptr;
    ASSERT_TRUE(graph.tap(buttonId(0)));
    EXPECT_EQ(viewModel->selectedChoice.get(), 0) << "without onEvent the selection still changes";
    EXPECT_EQ(log.events->size(), 3U);
}

TEST(NPSQuestion, IdentifiersLabelsAndTexts) {
    ViewGraph graph(NPSQuestionContentView{.viewModel = npsModel()}.view(), npsOrientation(false));
    const auto& root = graph.root();
    for (std::int64_t score = 0; score <= 10; ++score) {
        const auto* button = root.find(buttonId(score));
        ASSERT_NE(button, nullptr) << score;
        EXPECT_EQ(button->kind, NodeKind::button);
        EXPECT_EQ(button->accessibilityLabel(), std::to_string(score));
        EXPECT_EQ(button->texts(), std::vector<std::string>{std::to_string(score)});
    }
    // The title is the first text in the tree and the two end labels are the last two.
    const auto texts = root.texts();
    EXPECT_EQ(texts.front(), "Recommend?");
    EXPECT_EQ(texts[texts.size() - 2], "Not likely");
    EXPECT_EQ(texts.back(), "Very likely");
    const auto* title = root.findAll(NodeKind::text).front();
    EXPECT_TRUE(swiftui::contains(title->accessibilityTraits(), swiftui::AccessibilityTraits::isHeader));
    EXPECT_EQ(title->get<swiftui::TextProps>()->font, swiftui::Font::title3());
}

TEST(NPSQuestion, TheNumbersAreTheHostsTranslation) {
    // The host translates the "%lld" format as "(%lld)", so every number passes through the host's
    // translation.
    ViewGraph graph(NPSQuestionContentView{.viewModel = npsModel()}.view(),
                    withHostTranslating(npsOrientation(false), "%lld", "(%lld)"));
    for (std::int64_t score = 0; score <= 10; ++score) {
        const auto* button = graph.root().find(buttonId(score));
        ASSERT_NE(button, nullptr) << score;
        EXPECT_EQ(button->texts(), std::vector<std::string>{"(" + std::to_string(score) + ")"});
    }
}

TEST(NPSQuestion, SelectedAndPressedLooks) {
    const auto& colors = defaultNAFTheme().colors;
    const auto viewModel = npsModel();
    ViewGraph graph(NPSQuestionContentView{.viewModel = viewModel}.view(), npsOrientation(false));
    ASSERT_TRUE(graph.tap(buttonId(7)));

    // Score 7 is selected and score 2 is not.
    const auto* chosen = styled(graph.root(), 7);
    const auto* other = styled(graph.root(), 2);
    ASSERT_NE(chosen, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(chosen->texts(), std::vector<std::string>{"7"});
    EXPECT_EQ(chosen->findFirst(NodeKind::text)->get<swiftui::TextProps>()->color,
              swiftui::Color(colors.onAccent));
    EXPECT_EQ(other->findFirst(NodeKind::text)->get<swiftui::TextProps>()->color,
              swiftui::Color(colors.onSurface));
    // Returns black when no background is attached, so a missing background fails both the accent
    // and the clear comparisons.
    const auto fill = [](const Node& body) {
        for (const auto& attachment : body.attachments) {
            if (attachment.role == Node::Role::background)
                return attachment.node->get<swiftui::ColorProps>()->color;
        }
        return swiftui::Color::black();
    };
    const auto borders = [](const Node& body) {
        std::vector<swiftui::Color> found;
        for (const auto& attachment : body.attachments) {
            // Collects the stroke colour of every attached shape; a selected button is expected to
            // have none.
            if (const auto* shape = attachment.node->get<swiftui::ShapeProps>(); shape && shape->stroke)
                found.push_back(*shape->stroke);
        }
        return found;
    };
    EXPECT_EQ(fill(*chosen), swiftui::Color(colors.accent));
    EXPECT_EQ(fill(*other), swiftui::Color::clear());
    EXPECT_TRUE(borders(*chosen).empty()) << "a selected button has no border";
    EXPECT_EQ(borders(*other), std::vector<swiftui::Color>{swiftui::Color(colors.outline)});
    EXPECT_EQ(chosen->frame.size.width, 44);
    EXPECT_EQ(chosen->frame.size.height, 44);

    EXPECT_EQ(other->opacity(), 1);
    // While held down the body drops to 0.7 opacity. On release it returns to 1 with a 0.15-second
    // easeOut animation.
    ASSERT_TRUE(graph.setPressed(buttonId(2), true));
    EXPECT_EQ(styled(graph.root(), 2)->opacity(), 0.7) << "held down";
    ASSERT_TRUE(graph.setPressed(buttonId(2), false));
    const auto* released = styled(graph.root(), 2);
    EXPECT_EQ(released->opacity(), 1);
    const auto* animation = released->modifier<swiftui::modifier::Animation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration, 0.15);
    EXPECT_EQ(animation->curve, "easeOut");

    // Built directly with four distinct colours. The expected look uses the first and second of
    // them, clear between them, and the held-down opacity 0.7.
    const NPSChoiceButtonStyle style({swiftui::Color::rgba(1, 0, 0), swiftui::Color::rgba(0, 1, 0),
                                      swiftui::Color::rgba(0, 0, 1), swiftui::Color::rgba(1, 1, 0)},
                                     false, 44, 6, std::nullopt);
    EXPECT_EQ(style.look(true),
              (NPSChoiceButtonStyle::Look{swiftui::Color::rgba(1, 0, 0), swiftui::Color::clear(),
                                          swiftui::Color::rgba(0, 1, 0), 0.7}));
}

TEST(NPSQuestion, LargerTextGrowsTheNumbersAndLabelsNotBelowTheButtonSize) {
    auto environment = npsOrientation(false);
    // At twice the text scale, the numbers go to 36 points and the end labels to 28, and the
    // buttons stay at least 44 points tall.
    environment.set<swiftui::TextSizeScaleKey>(2.0);
    ViewGraph graph(NPSQuestionContentView{.viewModel = npsModel()}.view(), environment,
                    swiftui::ProposedViewSize{390, {}});
    const auto* number = graph.root().find(buttonId(4))->findFirst(NodeKind::text);
    EXPECT_EQ(number->get<swiftui::TextProps>()->pointSize, 36);
    const auto texts = graph.root().findAll(NodeKind::text);
    EXPECT_EQ(texts.back()->get<swiftui::TextProps>()->pointSize, 28);
    EXPECT_GE(graph.root().find(buttonId(4))->frame.size.height, 44);
}
