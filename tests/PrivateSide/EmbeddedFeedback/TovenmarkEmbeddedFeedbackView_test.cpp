/*
 * Drives the embedded feedback dialog through the same setup calls its screen makes, under a fixed
 * text measurer. It checks the resulting geometry, colours, accessibility, error logging and press
 * feedback. Dialog runs setupDialog, setupCloseButtonBar and setupInitialQuestion in that order,
 * then picks the answer controls by the question's format and style. It wires touch-down and
 * touch-up-outside on each control to the view's pressed and unpressed colour methods. The
 * creative builders start from a plain rating question and vary one field at a time, and the
 * colour helpers compare CGColors component by component.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "PrivateSide/EmbeddedFeedback/DialogTheme.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackView.hpp"
#include "platform/uikit/UITextMeasurement.hpp"
#include "support/RecordingLog.hpp"

namespace tvm {
namespace {

using uikit::CGRect;
using uikit::UIColor;
using uikit::UIColorRef;

// A 390 by 844 screen; all the worked dialog geometry below is computed on it.
constexpr uikit::CGFloat kScreenWidth = 390;
constexpr uikit::CGFloat kScreenHeight = 844;

// The sizes the dialog's worked geometry is given in: the question fits on `questionLines` lines of 24
// points; a bold 16-point button title is 8 points a character.
class PartMeasurer {
public:
    // Installs a process-wide measurer. Text in the 20-point question font measures the offered
    // width less 10 (290 when none is given) by 24 points per line. Any other text is 8 points per
    // character and 20 high, so "Yes" measures 24 by 20.
    explicit PartMeasurer(int questionLines = 1) {
        uikit::UITextMeasurement::setMeasurer(
            [questionLines](std::string_view text, const uikit::UIFont& font,
                            std::optional<uikit::CGFloat> width, std::optional<int>) -> uikit::CGSize {
                if (font.pointSize() == 20) return {width.value_or(300) - 10, 24.0 * questionLines};
                return {8.0 * static_cast<double>(text.size()), 20};
            });
    }
    // Clearing the measurer on destruction keeps one test's sizes out of the next, and copying is
    // deleted so only one object clears it.
    ~PartMeasurer() { uikit::UITextMeasurement::setMeasurer(nullptr); }
    PartMeasurer(const PartMeasurer&) = delete;
    PartMeasurer& operator=(const PartMeasurer&) = delete;
};

// A button choice that ends the flow; only the id and the display text vary.
EmbeddedFeedbackQuestionChoice choice(std::string id, std::optional<std::string> display) {
    EmbeddedFeedbackQuestionChoice c;
    c.cId = std::move(id);
    c.display = std::move(display);
    c.type = "Button";
    c.nextAction = "End";
    return c;
}

// Style and appearance style are separate arguments so a test can drop one and keep the other, as
// the missing icon style case does.
EmbeddedFeedbackQuestion ratingQuestion(std::optional<std::string> style,
                                        std::optional<std::string> appearanceStyle) {
    EmbeddedFeedbackQuestion q;
    q.surveyQuestionId = "QID1";
    q.qid = "embedded-feedback-question-id-initial-question";
    q.questionText = "How helpful was this page?";
    q.format = "embedded-feedback-question-format-points";
    q.style = std::move(style);
    q.appearance.questionTextColor = "#222222";
    q.appearance.style = std::move(appearanceStyle);
    return q;
}

// Two choices with ids 1 and 2; the yes text comes first and becomes the left button.
EmbeddedFeedbackQuestion yesNoQuestion(std::string yes = "Yes", std::string no = "No") {
    auto q = ratingQuestion(std::string(kQuestionStyleYesNo), std::string(kQuestionStyleYesNo));
    q.format = "embedded-feedback-question-format-yes-no";
    q.choices = std::vector{choice("1", std::move(yes)), choice("2", std::move(no))};
    return q;
}

// Thumbs carry no choices; the yes-no format together with the thumbs style is what routes Dialog
// to setupThumbButtons.
EmbeddedFeedbackQuestion thumbsQuestion() {
    auto q = ratingQuestion(std::string(kQuestionStyleThumbs), std::string(kQuestionStyleThumbs));
    q.format = "embedded-feedback-question-format-yes-no";
    return q;
}

// Builds one question and the submit button appearance, with translations keyed by language only
// when they are given.
std::shared_ptr<EmbeddedFeedbackCreativeDefinition> creativeWith(
    EmbeddedFeedbackQuestion question,
    std::optional<std::map<std::string, EmbeddedFeedbackTranslation>> translations = {}) {
    EmbeddedFeedbackOptions options;
    options.submitButtonAppearance = {"#FFFFFF", "#007AC0", "Submit"};
    options.questions = {std::move(question)};
    options.translations = std::move(translations);
    return std::make_shared<EmbeddedFeedbackCreativeDefinition>(std::move(options), "creative-1",
                                                                std::nullopt);
}

// Rebuilds the definition from a copy of the plain options with themeOverriddenThroughSdk set,
// which Dialog then reads as its themed flag.
std::shared_ptr<EmbeddedFeedbackCreativeDefinition> themed(EmbeddedFeedbackQuestion question) {
    auto plain = creativeWith(std::move(question));
    auto options = plain->options;
    options.themeOverriddenThroughSdk = true;
    return std::make_shared<EmbeddedFeedbackCreativeDefinition>(std::move(options), "creative-1",
                                                                std::nullopt);
}

// A colour without RGBA components yields -1 in each slot, so expectColor fails on every component
// instead of the test stopping.
std::array<double, 4> rgba(const uikit::CGColorRef& color) {
    const auto components = UIColor::withCGColor(color)->rgbaComponents();
    return components ? *components : std::array<double, 4>{-1, -1, -1, -1};
}

// Converts 0 to 255 channel values to the 0 to 1 range; for example, (0, 122, 192) becomes about
// (0, 0.478, 0.753), with alpha 1.
std::array<double, 4> rgba255(double r, double g, double b, double a = 1) {
    return {r / 255, g / 255, b / 255, a};
}

// Compares within 1e-9 and names the component on failure, so scaled values such as 0.8 times a
// channel need not match bit for bit.
void expectColor(const uikit::CGColorRef& actual, std::array<double, 4> expected, const std::string& what) {
    const auto got = rgba(actual);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << what << " component " << i;
}

// Pattern colours are told apart by their description, which names the image and its size; a
// missing colour reads "none".
std::string patternName(const uikit::CGColorRef& color) {
    const auto ui = UIColor::withCGColor(color);
    return ui ? ui->description() : "none";
}

// The dialog built as its screen builds it, with the screen's touch-down and touch-up-outside targets
// on every answer control.
struct Dialog {
    // The log is declared before view, which is built with it, so member order guarantees the log
    // exists first.
    std::shared_ptr<tvmtest::RecordingLog> log = std::make_shared<tvmtest::RecordingLog>();
    std::shared_ptr<EmbeddedFeedbackCreativeDefinition> creative;
    TovenmarkEmbeddedFeedbackView view;
    std::vector<std::shared_ptr<uikit::UIAction>> actions;

    // Runs setup in the screen's order, starting with the body because yes and no buttons need its
    // width. Then come the close bar, the question and the answer controls. A yes-no format with
    // neither the thumbs nor the yes-no style calls no control setup. The actions capture this, so
    // a Dialog must stay where it was built.
    explicit Dialog(std::shared_ptr<EmbeddedFeedbackCreativeDefinition> definition,
                    uikit::CGFloat width = kScreenWidth,
                    std::optional<std::vector<uikit::UIImageRef>> faces = {},
                    std::optional<std::vector<uikit::UIImageRef>> pressedFaces = {})
        : creative(std::move(definition)),
          view(log, foundation::Bundle::main(), std::move(faces), std::move(pressedFaces)) {
        const bool themed = creative->options.themeOverriddenThroughSdk;
        view.setupDialog(themed, width, kScreenHeight);
        view.setupCloseButtonBar(themed, width);
        view.setupInitialQuestion(*creative, "en");
        const auto& q = creative->options.questions.front();
        if (q.format == "embedded-feedback-question-format-yes-no") {
            if (q.style == kQuestionStyleThumbs) view.setupThumbButtons(q, themed);
            if (q.style == kQuestionStyleYesNo) view.setupYesNoButtons(*creative, "en", width);
        } else {
            view.setupRatingButtons(*creative);
        }
        for (const auto& button : view.initialQuestionResponseButtons) {
            auto* target = button.get();
            auto down = std::make_shared<uikit::UIAction>(
                [this, target](const auto&) { view.usePressedStateButtonColor(*target, *creative); });
            auto outside = std::make_shared<uikit::UIAction>(
                [this, target](const auto&) { view.useUnpressedStateButtonColor(*target, *creative); });
            button->addAction(down, uikit::UIControlEvents::touchDown);
            button->addAction(outside, uikit::UIControlEvents::touchUpOutside);
        }
    }

    // at() throws on an index past the last control, so a short row fails loudly.
    std::shared_ptr<uikit::UIButton> control(std::size_t index) const {
        return view.initialQuestionResponseButtons.at(index);
    }
    // Each background is found in the icon row by its control's tag plus 100, so control 3's
    // background has tag 103.
    std::shared_ptr<uikit::UIView> background(std::int64_t tag) const {
        return view.iconBar->viewWithTag(tag + 100);
    }
};

TEST(TovenmarkEmbeddedFeedbackView, WorkedGeometryOnA390By844Screen) {
    PartMeasurer measurer;
    Dialog stars(
        creativeWith(ratingQuestion(std::string(kQuestionStyleStars), std::string(kQuestionStyleStars))));
    // The question starts at x 32, spans 390 - 64 = 326, and is one 24-point line high.
    EXPECT_EQ(stars.view.initialQuestion->frame(), CGRect::make(32, 40, 326, 24)) << stars.view.outline();
    // The row starts 22 points below the question, at 40 + 24 + 22 = 86, and is centred: (390 -
    // 320) / 2 = 35.
    EXPECT_EQ(stars.view.iconBar->frame(), CGRect::make(35, 86, 320, 68)) << stars.view.outline();
    ASSERT_EQ(stars.view.initialQuestionResponseButtons.size(), 5U);
    // Five 40-point stars sit at a 64-point pitch from 12; the last ends at 268 + 40 = 308,
    // leaving 12 on the right as well.
    for (std::size_t i = 0; i < 5; ++i) {
        const auto x = 12 + 64 * static_cast<double>(i);
        EXPECT_EQ(stars.control(i)->frame(), CGRect::make(x, 0, 40, 40)) << i;
        EXPECT_EQ(stars.view.initialQuestionResponseButtonBackgrounds.at(i)->frame(),
                  CGRect::make(x, 0, 40, 40));
    }

    Dialog thumbs(creativeWith(thumbsQuestion()));
    // The 168-wide row is centred at (390 - 168) / 2 = 111. Thumbs at 16 and 100, each 52 wide,
    // leave 16 at each end and 32 between them.
    EXPECT_EQ(thumbs.view.iconBar->frame(), CGRect::make(111, 86, 168, 68)) << thumbs.view.outline();
    ASSERT_EQ(thumbs.view.initialQuestionResponseButtons.size(), 2U);
    EXPECT_EQ(thumbs.control(0)->frame(), CGRect::make(16, 0, 52, 44));
    EXPECT_EQ(thumbs.control(1)->frame(), CGRect::make(100, 0, 52, 44));

    Dialog yesNo(creativeWith(yesNoQuestion()));
    EXPECT_EQ(yesNo.view.iconBar->frame(), CGRect::make(0, 86, 390, 68)) << yesNo.view.outline();
    ASSERT_TRUE(yesNo.view.yesButton && yesNo.view.noButton);
    // Yes and no sit at their 100-point minimum: 83 + 100 + 24 + 100 + 83 = 390, so the pair is
    // centred with a 24-point gap.
    EXPECT_EQ(yesNo.view.yesButton->frame(), CGRect::make(83, 0, 100, 44));
    EXPECT_EQ(yesNo.view.noButton->frame(), CGRect::make(207, 0, 100, 44));
    // 86 + 68 / 2 = 120, so dialogBottomBuffer must be 100 for the sum to reach 220.
    EXPECT_EQ(yesNo.view.iconBar->frame().origin.y + yesNo.view.iconBar->frame().size.height / 2 +
                  yesNo.view.dialogBottomBuffer,
              220)
        << "the screen makes the dialog 220 high";

    Dialog narrow(
        creativeWith(ratingQuestion(std::string(kQuestionStyleStars), std::string(kQuestionStyleStars))),
        320);
    // On a 320-wide dialog, the 320-wide star row takes the full width at x 0.
    EXPECT_EQ(narrow.view.iconBar->frame(), CGRect::make(0, 86, 320, 68)) << "the row spans a 320 dialog";
}

TEST(TovenmarkEmbeddedFeedbackView, BodyCloseBarAndQuestion) {
    PartMeasurer measurer;
    Dialog dialog(creativeWith(yesNoQuestion()));
    const auto& view = dialog.view;

    // The body is the bottom 30 percent of the screen: 0.3 * 844 = 253.2 high, starting at y
    // 590.8.
    EXPECT_EQ(view.dialog->frame(),
              CGRect::make(0, kScreenHeight - 0.3 * kScreenHeight, 390, 0.3 * kScreenHeight));
    expectColor(view.dialog->backgroundColor(), {1, 1, 1, 1}, "dialog background");
    const auto& layer = *view.dialog->layer();
    EXPECT_EQ(layer.cornerRadius, 20);
    EXPECT_FALSE(layer.masksToBounds);
    EXPECT_EQ(layer.shadowRadius, 4);
    expectColor(layer.shadowColor, {0, 0, 0, 1}, "shadow");
    EXPECT_EQ(view.dialog->accessibilityIdentifier(), "embeddedFeedbackInitialQuestionBody");
    EXPECT_EQ(view.dialog->accessibilityLabel(), "Dialog") << "the key, as the host has no strings";
    EXPECT_FALSE(view.dialog->isAccessibilityElement());
    // 151 is the cap that yes and no widths are clamped to, as the width test below shows.
    EXPECT_EQ(view.maxYesNoButtonWidth, 151);

    EXPECT_EQ(view.closeButtonBar->frame(), CGRect::make(0, 0, 390, 50));
    // The 50-point square button sits at the right edge, 390 - 50 = 340, with a 10-point inset on
    // every side of its image.
    EXPECT_EQ(view.closeButton->frame(), CGRect::make(340, 0, 50, 50));
    EXPECT_EQ(view.closeButton->imageEdgeInsets(), uikit::UIEdgeInsets::all(10));
    ASSERT_NE(view.closeButton->currentImage(), nullptr);
    EXPECT_EQ(view.closeButton->currentImage()->name(), "close_button");
    EXPECT_EQ(*view.closeButton->currentImage()->tintColor(), *EmbeddedFeedbackColors::grey());
    EXPECT_EQ(view.closeButton->accessibilityIdentifier(), "dialogCloseButton");
    EXPECT_EQ(view.closeButton->accessibilityLabel(), "Close");
    EXPECT_TRUE(view.closeButton->isAccessibilityElement());
    EXPECT_EQ(view.closeButton->superview(), view.closeButtonBar);

    const auto& question = *view.initialQuestion;
    EXPECT_EQ(question.text(), "How helpful was this page?");
    EXPECT_EQ(*question.textColor(), *UIColor::rgba(34.0 / 255, 34.0 / 255, 34.0 / 255, 1));
    EXPECT_EQ(question.font()->fontName(), ".SFUI-Bold");
    EXPECT_EQ(question.font()->pointSize(), 20);
    EXPECT_EQ(question.numberOfLines(), 0);
    EXPECT_EQ(question.lineBreakMode(), uikit::NSLineBreakMode::byWordWrapping);
    EXPECT_EQ(question.accessibilityIdentifier(), "initialQuestion");
    EXPECT_EQ(question.accessibilityTraits(), uikit::UIAccessibilityTraitHeader);
    EXPECT_TRUE(question.isAccessibilityElement());

    // Close button, question, answers in creation order, dialog.
    const auto order = accessibilityOrder(view.accessibleElements);
    const std::vector<std::shared_ptr<objc::Object>> expected{view.closeButton, view.initialQuestion,
                                                              view.yesButton, view.noButton, view.dialog};
    EXPECT_EQ(order, expected);
}

TEST(TovenmarkEmbeddedFeedbackView, QuestionTextColoursAndTranslations) {
    PartMeasurer measurer;
    auto question = ratingQuestion(std::string(kQuestionStyleStars), std::string(kQuestionStyleStars));
    question.appearance.questionTextColor = "#00AA00";
    EmbeddedFeedbackTranslation german;
    // An "en" entry with a set to true replaces the question text, since Dialog always asks for
    // "en".
    german.a = true;
    german.mainQuestionText = "Wie hilfreich war diese Seite?";
    Dialog translated(
        creativeWith(question, std::map<std::string, EmbeddedFeedbackTranslation>{{"en", german}}));
    EXPECT_EQ(translated.view.initialQuestion->text(), "Wie hilfreich war diese Seite?");
    // #00AA00 parses to (0, 170/255, 0).
    EXPECT_EQ(*translated.view.initialQuestion->textColor(), *UIColor::rgba(0, 0xAA / 255.0, 0, 1));

    question.appearance.questionTextColor = "not a colour";
    // An unparsable colour falls back to the question grey rather than failing.
    Dialog fallback(creativeWith(question));
    EXPECT_EQ(*fallback.view.initialQuestion->textColor(), *EmbeddedFeedbackColors::questionGrey());
}

TEST(TovenmarkEmbeddedFeedbackView, LongQuestionsPushTheRowDownAndAnEmptyOneIsNotPlaced) {
    {
        // Scoped so that its destructor clears the measurer before the one-line measurer below
        // takes over.
        PartMeasurer threeLines(3);
        Dialog dialog(creativeWith(thumbsQuestion()));
        EXPECT_EQ(dialog.view.initialQuestion->frame().size.height, 72);
        // The row keeps its 22-point gap below the taller question: 40 + 72 + 22 = 134.
        EXPECT_EQ(dialog.view.iconBar->frame().origin.y, 72 + 62) << dialog.view.outline();
    }
    PartMeasurer measurer;
    auto question = thumbsQuestion();
    question.questionText.reset();
    EmbeddedFeedbackTranslation inactive;
    // With no text but an "en" entry present, the question stays empty and unplaced and no error
    // is logged. This differs from the no question text case below, which has no translations.
    Dialog dialog(
        creativeWith(question, std::map<std::string, EmbeddedFeedbackTranslation>{{"en", inactive}}));
    EXPECT_EQ(dialog.view.initialQuestion->text(), "");
    EXPECT_EQ(dialog.view.initialQuestion->frame(), CGRect{}) << "not placed";
    // With no question placed, the row moves up to where the question would have started, at y 40.
    EXPECT_EQ(dialog.view.iconBar->frame().origin.y, 40);
    EXPECT_TRUE(dialog.log->errors().empty());
}

TEST(TovenmarkEmbeddedFeedbackView, ErrorLinesSuppressTheAnswerControls) {
    PartMeasurer measurer;
    // Each case names the single error line expected and how many controls are still made.
    struct Case {
        const char* name;
        std::shared_ptr<EmbeddedFeedbackCreativeDefinition> creative;
        const char* line;
        std::size_t controls;
    };
    auto withoutText = thumbsQuestion();
    withoutText.questionText.reset();
    auto oneChoice = yesNoQuestion();
    oneChoice.choices->pop_back();
    auto noDisplay = yesNoQuestion();
    (*noDisplay.choices)[1].display.reset();
    auto noChoices = yesNoQuestion();
    noChoices.choices.reset();
    // Only a missing question text still leaves both thumbs; every choice problem and a missing
    // icon style stop all controls.
    const Case cases[] = {
        {"no question text", creativeWith(withoutText),
         "No initialQuestion text found in TovenmarkEmbeddedFeedbackView", 2},
        {"one choice", creativeWith(oneChoice), "Button text not defined", 0},
        {"no display", creativeWith(noDisplay), "Button text not defined", 0},
        {"no choices", creativeWith(noChoices), "Button text not defined", 0},
        {"no icon style", creativeWith(ratingQuestion(std::nullopt, std::string(kQuestionStyleStars))),
         "No icon style provided. Canceled building the intercept", 0},
    };
    // Every failure logs exactly one remote voc error with no metadata.
    for (const auto& c : cases) {
        Dialog dialog(c.creative);
        const auto errors = dialog.log->errors();
        ASSERT_EQ(errors.size(), 1U) << c.name;
        EXPECT_EQ(errors[0].message, c.line) << c.name;
        EXPECT_EQ(errors[0].tag, LogTag::voc) << c.name;
        EXPECT_TRUE(errors[0].sendRemote) << c.name;
        EXPECT_TRUE(errors[0].metadata.empty()) << c.name;
        EXPECT_EQ(dialog.view.initialQuestionResponseButtons.size(), c.controls) << c.name;
        // With no controls the row is never added to the dialog; with controls but no question,
        // the row keeps an empty frame.
        if (c.controls == 0) {
            EXPECT_EQ(dialog.view.iconBar->superview(), nullptr) << c.name << ": the row is not added";
        } else {
            EXPECT_EQ(dialog.view.iconBar->frame(), CGRect{}) << c.name << ": the row keeps its frame";
        }
        // The close button is placed whatever else failed.
        EXPECT_EQ(dialog.view.closeButton->superview(), dialog.view.closeButtonBar) << c.name;
    }

    // Yes and no made before the dialog body knows its width.
    const auto log = std::make_shared<tvmtest::RecordingLog>();
    // Built without setupDialog, so the body has no width for yes and no to use.
    TovenmarkEmbeddedFeedbackView early(log, foundation::Bundle::main());
    early.setupYesNoButtons(*creativeWith(yesNoQuestion()), "en", kScreenWidth);
    // This line goes to the plain message list, not to the error list.
    EXPECT_EQ(log->messages(), std::vector<std::string>{"Unable to show buttons"});
    EXPECT_FALSE(early.yesButton);
}

TEST(TovenmarkEmbeddedFeedbackView, YesAndNoShareOneWidthBetween100And151) {
    PartMeasurer measurer;
    // A 40-character no title measures 320 points, so both buttons clamp to 151.
    Dialog dialog(creativeWith(yesNoQuestion("Sure", std::string(40, 'n'))));
    EXPECT_EQ(dialog.view.yesButton->frame().size.width, 151);
    EXPECT_EQ(dialog.view.noButton->frame().size.width, 151);
    // Three characters measure 24, below the 100-point minimum; twelve characters measure 96 and
    // give a width of 120.
    EXPECT_EQ(dialog.view.yesNoButtonWidth("Yes", "No"), 100);
    EXPECT_EQ(dialog.view.yesNoButtonWidth(std::string(12, 'y'), "No"), 120);

    const auto& yes = *dialog.view.yesButton;
    EXPECT_EQ(yes.currentTitle(), "Sure");
    EXPECT_EQ(yes.accessibilityLabel(), "Sure");
    // Tags follow choice order: yes is 0 and no is 1.
    EXPECT_EQ(yes.tag(), 0);
    EXPECT_EQ(dialog.view.noButton->tag(), 1);
    EXPECT_EQ(*yes.currentTitleColor(), *EmbeddedFeedbackColors::blue());
    EXPECT_EQ(yes.titleLabel()->font()->description(), ".SFUI-Bold 16");
    expectColor(yes.backgroundColor(), {1, 1, 1, 1}, "yes background");
    // A 2-point border in (0, 122, 192) with 4-point corners surrounds a white fill.
    expectColor(yes.layer()->borderColor, rgba255(0, 122, 192), "yes border");
    EXPECT_EQ(yes.layer()->borderWidth, 2);
    EXPECT_EQ(yes.layer()->cornerRadius, 4);
}

TEST(TovenmarkEmbeddedFeedbackView, StarsPressedAndDraggedOff) {
    PartMeasurer measurer;
    Dialog dialog(
        creativeWith(ratingQuestion(std::string(kQuestionStyleStars), std::string(kQuestionStyleStars))));
    const auto grey = rgba255(81, 85, 89);
    for (std::size_t i = 0; i < 5; ++i) {
        const auto star = dialog.control(i);
        EXPECT_EQ(star->tag(), static_cast<std::int64_t>(i));
        EXPECT_EQ(star->currentImage()->name(), "Star");
        // The star image takes the border grey, while the fill behind it comes from the tagged
        // background view.
        EXPECT_EQ(*star->currentImage()->tintColor(), *EmbeddedFeedbackColors::grey()) << "the border colour";
        EXPECT_EQ(star->accessibilityIdentifier(), dialog.view.ratingButtonAccessibilityIdentifiers[i]);
        expectColor(dialog.background(static_cast<std::int64_t>(i))->tintColor(), {1, 1, 1, 1}, "background");
    }
    EXPECT_EQ(dialog.control(0)->accessibilityLabel(), "OneLowestRating");

    // Pressing star 3 fills the backgrounds of stars 0 to 3 in grey (81, 85, 89) and leaves star 4
    // white.
    dialog.control(3)->touchDown();
    for (std::int64_t j = 0; j < 5; ++j) {
        expectColor(dialog.background(j)->tintColor(), j <= 3 ? grey : std::array<double, 4>{1, 1, 1, 1},
                    "pressed background " + std::to_string(j));
    }
    // Dragging off restores every background, not only the pressed one.
    dialog.control(3)->touchUpOutside();
    for (std::int64_t j = 0; j < 5; ++j)
        expectColor(dialog.background(j)->tintColor(), {1, 1, 1, 1}, "released");

    auto coloured = ratingQuestion(std::string(kQuestionStyleStars), std::string(kQuestionStyleStars));
    // A stars colour replaces the grey on the image, on the control's tint and in the pressed
    // fill.
    coloured.appearance.starsColor = "#00FF00";
    Dialog green(creativeWith(coloured));
    EXPECT_EQ(*green.control(0)->currentImage()->tintColor(), *UIColor::rgba(0, 1, 0, 1)) << "tinted again";
    expectColor(green.control(0)->tintColor(), {0, 1, 0, 1}, "star tint");
    green.control(1)->touchDown();
    expectColor(green.background(1)->tintColor(), {0, 1, 0, 1}, "pressed in the stars colour");
}

TEST(TovenmarkEmbeddedFeedbackView, DefaultFacesArePatternsThatDarkenWhilePressed) {
    PartMeasurer measurer;
    Dialog dialog(
        creativeWith(ratingQuestion(std::string(kQuestionStyleEmoji), std::string(kEmojiStyleDefault))));
    ASSERT_EQ(dialog.view.initialQuestionResponseButtons.size(), 5U);
    // Default faces are drawn as a pattern background, so the control has no image and its
    // 20-point radius makes the 40-point control round; no separate background views exist.
    EXPECT_EQ(dialog.control(2)->currentImage(), nullptr) << "the face is the background";
    EXPECT_EQ(dialog.control(2)->layer()->cornerRadius, 20);
    EXPECT_EQ(patternName(dialog.control(2)->backgroundColor()), "UIColor(pattern: default-ok 40x40)");
    EXPECT_TRUE(dialog.view.initialQuestionResponseButtonBackgrounds.empty());

    dialog.control(2)->touchDown();
    // Only the pressed face switches to its dark pattern; its neighbour keeps its normal one.
    EXPECT_EQ(patternName(dialog.control(2)->backgroundColor()), "UIColor(pattern: default-ok-dark 40x40)");
    EXPECT_EQ(patternName(dialog.control(1)->backgroundColor()), "UIColor(pattern: default-sad 40x40)");
    dialog.control(2)->touchUpOutside();
    EXPECT_EQ(patternName(dialog.control(2)->backgroundColor()), "UIColor(pattern: default-ok 40x40)");
}

TEST(TovenmarkEmbeddedFeedbackView, MissingDefaultFacesLeaveTheirControlsUnchanged) {
    PartMeasurer measurer;
    const auto mainBundle = foundation::Bundle::main();
    // Faces are supplied only for positions 0 to 2, and pressed faces only for positions 0 and 1.
    const auto faces = loadFrameworkImages({"default-angry", "default-sad", "default-ok"}, *mainBundle);
    const auto pressed = loadFrameworkImages({"default-angry-dark", "default-sad-dark"}, *mainBundle);
    ASSERT_EQ(faces.size(), 3U);
    Dialog dialog(
        creativeWith(ratingQuestion(std::string(kQuestionStyleEmoji), std::string(kEmojiStyleDefault))),
        kScreenWidth, faces, pressed);
    ASSERT_EQ(dialog.view.initialQuestionResponseButtons.size(), 5U) << "every control is still made";
    // Control 4 has no face, so it gets no background, and pressing it leaves none.
    EXPECT_EQ(dialog.control(4)->backgroundColor(), nullptr);

    dialog.control(4)->touchDown();
    EXPECT_EQ(dialog.control(4)->backgroundColor(), nullptr);
    // Control 2 has a face but no pressed face, so pressing it keeps the normal face.
    dialog.control(2)->touchDown();
    EXPECT_EQ(patternName(dialog.control(2)->backgroundColor()), "UIColor(pattern: default-ok 40x40)")
        << "no pressed face: the colour stays";
    // Releasing a control that has no face sets nothing.
    dialog.control(3)->touchUpOutside();
    EXPECT_EQ(dialog.control(3)->backgroundColor(), nullptr);
}

TEST(TovenmarkEmbeddedFeedbackView, CustomFacesDarkenToFourFifths) {
    PartMeasurer measurer;
    Dialog dialog(
        creativeWith(ratingQuestion(std::string(kQuestionStyleEmoji), std::string(kEmojiStyleCustom))));
    const auto face = dialog.control(0);
    // The custom face's fill, border and background start as (255, 234, 121), while the image
    // itself stays grey.
    const auto yellow = rgba255(0xFF, 0xEA, 0x79);
    EXPECT_EQ(face->currentImage()->name(), "angry");
    EXPECT_EQ(*face->currentImage()->tintColor(), *EmbeddedFeedbackColors::grey());
    expectColor(face->tintColor(), yellow, "fill");
    expectColor(face->backgroundColor(), yellow, "background");
    expectColor(face->layer()->borderColor, yellow, "border");
    EXPECT_EQ(face->layer()->borderWidth, 2);

    face->touchDown();
    // Pressing scales each colour channel by 0.8 and keeps alpha at 1, so 255 becomes 204.
    const std::array<double, 4> darker{yellow[0] * 0.8, yellow[1] * 0.8, yellow[2] * 0.8, 1};
    expectColor(face->tintColor(), darker, "pressed fill");
    expectColor(face->backgroundColor(), darker, "pressed background");
    expectColor(face->layer()->borderColor, darker, "pressed border");
    face->touchUpOutside();
    expectColor(face->backgroundColor(), yellow, "released");
}

TEST(TovenmarkEmbeddedFeedbackView, ThumbsDarkenOnlyTheTouchedBackground) {
    PartMeasurer measurer;
    Dialog dialog(creativeWith(thumbsQuestion()));
    ASSERT_TRUE(dialog.view.thumbsUpButton && dialog.view.thumbsDownButton);
    // Thumbs up is control 0 and thumbs down is control 1.
    EXPECT_EQ(dialog.view.thumbsUpButton, dialog.control(0));
    EXPECT_EQ(dialog.view.thumbsDownButton->accessibilityLabel(), "ThumbsDownButton");
    EXPECT_EQ(dialog.view.thumbsUpButton->currentImage()->name(), "thumbsup");
    // Template rendering lets the control's tint colour the thumb image.
    EXPECT_EQ(dialog.view.thumbsUpButton->currentImage()->renderingMode(),
              uikit::UIImage::RenderingMode::alwaysTemplate);
    expectColor(dialog.control(1)->tintColor(), rgba255(81, 85, 89), "thumb");
    expectColor(dialog.background(0)->tintColor(), {1, 1, 1, 1}, "up background");
    expectColor(dialog.background(1)->tintColor(), {1, 1, 1, 1}, "down background");

    dialog.control(1)->touchDown();
    // Only the touched thumb's background darkens, to 0.8 grey.
    expectColor(dialog.background(1)->tintColor(), {0.8, 0.8, 0.8, 1}, "pressed down background");
    expectColor(dialog.background(0)->tintColor(), {1, 1, 1, 1}, "untouched up background");
    dialog.control(1)->touchUpOutside();
    // Dragging off leaves a pale grey (238, 238, 239), not the white the background started with.
    expectColor(dialog.background(1)->tintColor(), rgba255(238, 238, 239), "pale grey after dragging off");
}

TEST(TovenmarkEmbeddedFeedbackView, YesAndNoDarkenThenTurnGreyWithoutAFillColour) {
    PartMeasurer measurer;
    Dialog dialog(creativeWith(yesNoQuestion()));
    dialog.view.noButton->touchDown();
    expectColor(dialog.view.noButton->backgroundColor(), {0.8, 0.8, 0.8, 1}, "pressed");
    expectColor(dialog.view.yesButton->backgroundColor(), {1, 1, 1, 1}, "untouched");
    dialog.view.noButton->touchUpOutside();
    // Without a fill colour, dragging off turns the button grey (81, 85, 89) rather than back to
    // white.
    expectColor(dialog.view.noButton->backgroundColor(), rgba255(81, 85, 89), "grey after dragging off");

    auto filled = yesNoQuestion();
    filled.appearance.buttonFillColor = "#0000FF";
    Dialog blue(creativeWith(filled));
    blue.view.yesButton->touchDown();
    // With a blue fill, pressing darkens the blue channel by 0.8, from 1 to 0.8.
    expectColor(blue.view.yesButton->backgroundColor(), {0, 0, 0.8, 1}, "pressed fill");
    // Dialog wires no touch-up-inside action, so the pressed colour stays.
    blue.view.yesButton->touchUpInside();
    expectColor(blue.view.yesButton->backgroundColor(), {0, 0, 0.8, 1},
                "the answer keeps the pressed colour");
    blue.view.yesButton->touchUpOutside();
    expectColor(blue.view.yesButton->backgroundColor(), {0, 0, 1, 1}, "the fill colour again");
}

TEST(TovenmarkEmbeddedFeedbackView, ThemedDialogTakesTheLegacyThemesColours) {
    PartMeasurer measurer;
    // The current theme supplies every expected colour in this test.
    const auto theme = currentEmbeddedAppFeedbackTheme();

    Dialog faces(themed(ratingQuestion(std::string(kQuestionStyleEmoji), std::string(kEmojiStyleDefault))));
    const auto face = faces.control(1);
    // Themed default faces use the plain names that themedImageName gives and are drawn as images
    // rather than patterns.
    EXPECT_EQ(face->currentImage()->name(), "Sad") << "default faces take their plain names";
    EXPECT_EQ(*face->currentImage()->tintColor(), *theme->emojiTheme->tintColor);
    EXPECT_EQ(*UIColor::withCGColor(face->backgroundColor()), *theme->emojiTheme->backgroundColor)
        << "no pattern";
    EXPECT_EQ(*UIColor::withCGColor(face->layer()->borderColor), *theme->emojiTheme->borderColor);
    face->touchDown();
    // Pressing a themed face keeps the theme's background colour.
    EXPECT_EQ(*UIColor::withCGColor(face->backgroundColor()), *theme->emojiTheme->backgroundColor);
    EXPECT_EQ(face->layer()->borderWidth, 2);

    Dialog thumbs(themed(thumbsQuestion()));
    EXPECT_EQ(*UIColor::withCGColor(thumbs.control(0)->tintColor()),
              *theme->thumbsButtonsTheme->thumbUpColor);
    EXPECT_EQ(*UIColor::withCGColor(thumbs.background(1)->tintColor()),
              *theme->thumbsButtonsTheme->thumbDownBackground);
    thumbs.control(1)->touchDown();
    EXPECT_EQ(*UIColor::withCGColor(thumbs.background(1)->tintColor()),
              *theme->thumbsButtonsTheme->pressedThumbColor);
    thumbs.control(1)->touchUpOutside();
    EXPECT_EQ(*UIColor::withCGColor(thumbs.background(1)->tintColor()),
              *theme->thumbsButtonsTheme->pressedThumbColor)
        << "also after dragging off";

    Dialog stars(themed(ratingQuestion(std::string(kQuestionStyleStars), std::string(kQuestionStyleStars))));
    EXPECT_EQ(*UIColor::withCGColor(stars.background(0)->tintColor()), *theme->starTheme->backgroundColor);
    stars.control(2)->touchUpOutside();
    EXPECT_EQ(*UIColor::withCGColor(stars.background(2)->tintColor()),
              *theme->starTheme->pressedBackgroundColor);

    Dialog yesNo(themed(yesNoQuestion()));
    EXPECT_EQ(*yesNo.view.noButton->currentTitleColor(), *theme->yesNoButtonsTheme->noButtonTitleColor);
    EXPECT_EQ(*UIColor::withCGColor(yesNo.view.dialog->backgroundColor()), *theme->dialogBackgroundColor);
    EXPECT_EQ(*yesNo.view.closeButton->currentImage()->tintColor(), *theme->closeButtonColor);
    EXPECT_EQ(yesNo.view.initialQuestion->font(), theme->initialQuestionFont);
    yesNo.view.yesButton->touchUpOutside();
    EXPECT_EQ(*UIColor::withCGColor(yesNo.view.yesButton->backgroundColor()),
              *theme->yesNoButtonsTheme->pressedButtonBackground);
}

TEST(TovenmarkEmbeddedFeedbackView, ThemedImageNames) {
    // themedImageName maps a default face and its dark variant to the same plain name, in whatever
    // case each mapping gives. It returns anything else unchanged, including the differently cased
    // "default-Sad" and the empty string.
    const std::pair<const char*, const char*> cases[] = {
        {"default-sad", "Sad"},
        {"default-sad-dark", "Sad"},
        {"default-ok", "OK"},
        {"default-ok-dark", "OK"},
        {"default-happy", "happy"},
        {"default-happy-dark", "happy"},
        {"default-happiest", "Happiest"},
        {"default-angry-dark", "angry"},
        {"default-angry", "angry"},
        {"Star", "Star"},
        {"default-Sad", "default-Sad"},
        {"", ""},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(EmbeddedFeedbackRatingsButton::themedImageName(name), plain);
}

}  // namespace
}  // namespace tvm
