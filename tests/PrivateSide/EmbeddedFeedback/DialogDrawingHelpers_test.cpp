/*
 * Tests the free helpers behind the embedded feedback dialog. These cover parsing hex colour text,
 * tinting images, looking up questions and active choices by format and id, finding key windows
 * and the foreground-active window scene, and the two notification names. The window and scene
 * tests use the process-wide UIApplication, so each one disconnects the scenes it connects before
 * it ends. The foreground-scene test also disconnects every already connected scene first.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

namespace tvm {
namespace {

TEST(DialogDrawingHelpers, ColourFromHexFollowsTheScannersRules) {
    struct Case {
        const char* text;
        std::optional<std::array<double, 3>> rgb;
    };
    // A leading '#' and exactly six characters after it are required. The rest is then scanned as
    // hex, skipping white space, accepting a 0x prefix and stopping at the first non-hex
    // character, and the number is split into red, green and blue bytes. So "#12ZZZZ" reads 0x12,
    // which fills only blue; "# 1A2B3" reads 0x1A2B3, giving 0x01, 0xA2 and 0xB3; and "#0x1234"
    // gives green 0x12 and blue 0x34.
    const Case cases[] = {
        {"#FF0000", std::array{1.0, 0.0, 0.0}},
        {"#ff0000", std::array{1.0, 0.0, 0.0}},
        {"FF0000", std::nullopt},
        {"#FFF", std::nullopt},
        {"#FF000080", std::nullopt},
        {"#", std::nullopt},
        {"", std::nullopt},
        {"#12ZZZZ", std::array{0.0, 0.0, 0x12 / 255.0}},  // the read stops at the first Z
        {"#ZZZZZZ", std::nullopt},                        // no digit
        {"#0x1234", std::array{0.0, 0x12 / 255.0, 0x34 / 255.0}},
        {"# 1A2B3", std::array{0x01 / 255.0, 0xA2 / 255.0, 0xB3 / 255.0}},  // white space skipped
        {"#00AA00", std::array{0.0, 0xAA / 255.0, 0.0}},
        {"#\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", std::nullopt},  // six characters, no digit
    };
    for (const auto& c : cases) {
        const auto color = uiColorFromHex(c.text);
        if (!c.rgb) {
            // A null colour is how a refused text shows up.
            EXPECT_EQ(color, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(color, nullptr) << c.text;
        const auto rgba = color->rgbaComponents();
        ASSERT_TRUE(rgba) << c.text;
        EXPECT_DOUBLE_EQ((*rgba)[0], (*c.rgb)[0]) << c.text;
        EXPECT_DOUBLE_EQ((*rgba)[1], (*c.rgb)[1]) << c.text;
        EXPECT_DOUBLE_EQ((*rgba)[2], (*c.rgb)[2]) << c.text;
        // Alpha is never taken from the text: every accepted colour is opaque.
        EXPECT_EQ((*rgba)[3], 1.0) << c.text;
    }
}

TEST(DialogDrawingHelpers, TintingKeepsTheSizeAndAnImageWithoutBitmapGivesTheEmptyImage) {
    const auto grey = uikit::UIColor::rgba(81.0 / 255, 85.0 / 255, 89.0 / 255, 1);
    const uikit::UIImage star("Star", uikit::CGSize{40, 40}, false,
                              uikit::UIImage::RenderingMode::alwaysTemplate);
    // Tinting a template image keeps its 40 by 40 size and records the tint colour.
    const auto drawn = tinted(star, grey);
    EXPECT_EQ(drawn->size(), star.size());
    EXPECT_EQ(*drawn->tintColor(), *grey);

    // An image with no bitmap still yields a non-null result, just one without bitmap or tint.
    const auto empty = tinted(uikit::UIImage(), grey);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->hasBitmap());
    EXPECT_EQ(empty->tintColor(), nullptr);
}

// The question text is optional and left unset unless given.
EmbeddedFeedbackQuestion question(std::string qid, std::string format, std::optional<std::string> text = {}) {
    EmbeddedFeedbackQuestion q;
    q.qid = std::move(qid);
    q.format = std::move(format);
    q.questionText = std::move(text);
    return q;
}

// The active flag has three states so that tests can tell an unset flag from an explicit false.
EmbeddedFeedbackQuestionChoice choice(std::string id, std::optional<bool> active) {
    EmbeddedFeedbackQuestionChoice c;
    c.cId = std::move(id);
    c.type = "MultipleChoice";
    c.active = active;
    return c;
}

TEST(DialogDrawingHelpers, QuestionLookupsTakeTheFirstMatch) {
    // The id "first" appears twice, at index 1 and index 3, so the index lookup must return the
    // earlier one.
    const std::vector<EmbeddedFeedbackQuestion> questions{
        question("embedded-feedback-question-id-initial-question",
                 "embedded-feedback-question-format-points"),
        question("first", std::string(kOpenTextQuestionFormat), "first open"),
        question("second", std::string(kOpenTextQuestionFormat), "second open"),
        question("first", std::string(kDisplayTextQuestionFormat), "thanks"),
    };
    // Format lookups take the first question of that format, so the second open-text question is
    // never returned.
    EXPECT_EQ(openTextQuestion(questions)->questionText, "first open");
    EXPECT_EQ(displayTextQuestion(questions)->questionText, "thanks");
    EXPECT_FALSE(multipleChoiceQuestion(questions));
    EXPECT_EQ(indexOfQuestion("first", questions), 1);
    EXPECT_EQ(indexOfQuestion("embedded-feedback-question-id-initial-question", questions), 0);
    // Ids are compared case-sensitively, and -1 means no match, including for an empty list.
    EXPECT_EQ(indexOfQuestion("First", questions), -1) << "case-sensitive";
    EXPECT_EQ(indexOfQuestion("nowhere", questions), -1);
    EXPECT_EQ(indexOfQuestion("first", {}), -1);
    EXPECT_FALSE(openTextQuestion({}));
    // Without any multiple-choice question the choice lookup gives an empty optional, not an empty
    // list.
    EXPECT_FALSE(activeMultipleChoiceChoices(questions)) << "no multiple-choice question";
}

TEST(DialogDrawingHelpers, ActiveChoicesNeedAnExplicitTrue) {
    auto multiple = question("mc", std::string(kMultipleChoiceQuestionFormat));
    EXPECT_FALSE(activeMultipleChoiceChoices({multiple})) << "no choice list";

    // A present list with no explicit true gives an empty list, which is still distinct from
    // having no list at all.
    multiple.choices = std::vector{choice("1", false), choice("2", std::nullopt)};
    const auto none = activeMultipleChoiceChoices({multiple});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    multiple.choices = std::vector{choice("1", true), choice("2", false), choice("Other", true)};
    // The choices come from the first multiple-choice question, in their original order. The
    // second question, which has no choices, does not turn the result into none.
    const auto offered =
        activeMultipleChoiceChoices({multiple, question("mc2", std::string(kMultipleChoiceQuestionFormat))});
    ASSERT_TRUE(offered);
    ASSERT_EQ(offered->size(), 2U);
    EXPECT_EQ((*offered)[0].cId, "1");
    EXPECT_EQ((*offered)[1].cId, "Other");
}

TEST(DialogDrawingHelpers, KeyWindowsComeFromWindowScenesThatHaveOne) {
    auto withKey = std::make_shared<uikit::UIWindowScene>();
    auto window = uikit::UIWindow::make(withKey);
    window->makeKey();
    auto withoutKey = std::make_shared<uikit::UIWindowScene>();
    auto other = uikit::UIWindow::make(withoutKey);
    auto plain = std::make_shared<uikit::UIScene>();
    auto laterKey = std::make_shared<uikit::UIWindowScene>();
    auto later = uikit::UIWindow::make(laterKey);
    later->makeKey();

    EXPECT_TRUE(keyWindows({}).empty());
    // Plain scenes and window scenes without a key window add nothing.
    EXPECT_TRUE(keyWindows({plain, withoutKey}).empty());
    EXPECT_EQ(keyWindows({plain, withKey, withoutKey, laterKey}),
              (std::vector<std::shared_ptr<uikit::UIWindow>>{window, later}));

    auto& application = uikit::UIApplication::shared();
    // The shared application may already hold scenes from elsewhere, so the window before
    // connecting is kept for comparison.
    const auto before = currentKeyWindow(application);
    application.connectScene(withoutKey);
    EXPECT_EQ(currentKeyWindow(application), before) << "a scene without a key window adds nothing";
    application.connectScene(withKey);
    application.connectScene(laterKey);
    // When several connected scenes have key windows, the one from the last scene wins.
    EXPECT_EQ(currentKeyWindow(application), later) << "the last key window";
    application.disconnectScene(laterKey);
    application.disconnectScene(withKey);
    application.disconnectScene(withoutKey);
}

TEST(DialogDrawingHelpers, ForegroundActiveSceneIsTheFirstAndMustBeAWindowScene) {
    auto& application = uikit::UIApplication::shared();
    for (const auto& scene : application.connectedScenes()) application.disconnectScene(scene);
    // With nothing connected there is no foreground-active window scene.
    EXPECT_EQ(foregroundActiveWindowScene(application), nullptr);

    auto plain = std::make_shared<uikit::UIScene>();
    auto windowScene = std::make_shared<uikit::UIWindowScene>();
    application.connectScene(plain);
    application.connectScene(windowScene);
    plain->setActivationState(uikit::UIScene::ActivationState::foregroundInactive);
    windowScene->setActivationState(uikit::UIScene::ActivationState::foregroundActive);
    EXPECT_EQ(foregroundActiveWindowScene(application), windowScene);

    // The first connected scene in the foreground-active state decides the answer. If it is not a
    // window scene the result is null, and later scenes are not searched.
    plain->setActivationState(uikit::UIScene::ActivationState::foregroundActive);
    EXPECT_EQ(foregroundActiveWindowScene(application), nullptr)
        << "the first active scene is not a window scene";
    application.disconnectScene(plain);
    application.disconnectScene(windowScene);
}

TEST(DialogDrawingHelpers, NotificationNames) {
    EXPECT_EQ(tovenmarkSurveyOpenNotification(), "TovenmarkSurveyOpen");
    EXPECT_EQ(tovenmarkSurveyDismissedNotification(), "TovenmarkSurveyDismissed");
    // Both calls return the same object, so the name is stored once, not rebuilt on each call.
    EXPECT_EQ(&tovenmarkSurveyOpenNotification(), &tovenmarkSurveyOpenNotification());
}

}  // namespace
}  // namespace tvm
