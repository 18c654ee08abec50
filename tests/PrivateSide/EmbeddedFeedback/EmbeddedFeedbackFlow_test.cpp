/*
 * Tests the pure decisions behind the embedded feedback flow. One is what answering the initial
 * rating does: whether the answer is posted, whether the flow finishes, stays or hands over, and
 * to which question index. The others are which follow-up layout a question index gets and its
 * extra height, how far down the follow-up card sits, and how a multiple-choice id becomes a
 * numeric tag. Questions and choices are built by small helpers, and each table-driven test names
 * its rows with SCOPED_TRACE so a failure shows which row broke.
 */
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFlow.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tvm::EmbeddedFeedbackOptions;
using tvm::EmbeddedFeedbackQuestion;
using tvm::EmbeddedFeedbackQuestionChoice;
using tvm::FollowupLayout;
using tvm::InitialAnswerOutcome;
using Next = InitialAnswerOutcome::Next;

EmbeddedFeedbackQuestion question(std::string qid, std::string format) {
    EmbeddedFeedbackQuestion made;
    made.qid = std::move(qid);
    made.format = std::move(format);
    made.appearance.questionTextColor = "#222222";
    return made;
}

// The next action is optional so that a choice can lead nowhere.
EmbeddedFeedbackQuestionChoice choice(std::string cId, std::optional<std::string> nextAction) {
    EmbeddedFeedbackQuestionChoice made;
    made.cId = std::move(cId);
    made.type = "Stars";
    made.nextAction = std::move(nextAction);
    return made;
}

// A rating whose choices lead, in order, to: the end, the thank-you message, the follow-up question,
// the multiple-choice question (absent here), nowhere (no next action), and the initial question.
EmbeddedFeedbackOptions ratingOptions(bool withThankYou, bool withFollowup) {
    // The rating always sits at index 0. The follow-up follows at index 1 when present, and the
    // thank-you comes last, at 2 with a follow-up and at 1 without one.
    EmbeddedFeedbackOptions options;
    auto rating = question("embedded-feedback-question-id-initial-question",
                           std::string(tvm::kEmbeddedFeedbackFormatPoints));
    rating.choices = std::vector<EmbeddedFeedbackQuestionChoice>{
        choice("1", "End"),
        choice("2", "embedded-feedback-question-id-thank-you-message"),
        choice("3", "embedded-feedback-question-id-follow-up-question"),
        choice("4", "embedded-feedback-question-id-multiple-choice-question"),
        choice("5", std::nullopt),
        choice("6", "embedded-feedback-question-id-initial-question"),
    };
    options.questions.push_back(rating);
    if (withFollowup)
        options.questions.push_back(question("embedded-feedback-question-id-follow-up-question",
                                             std::string(tvm::kEmbeddedFeedbackFormatOpenText)));
    if (withThankYou)
        options.questions.push_back(question("embedded-feedback-question-id-thank-you-message",
                                             std::string(tvm::kEmbeddedFeedbackFormatDisplayText)));
    return options;
}

TEST(InitialAnswerOutcomeTest, EachNextActionPostsAndLeadsAsTheTableSays) {
    struct Case {
        const char* name;
        bool withThankYou;
        bool withFollowup;
        // The tag is the index of the answered choice in the rating's choice list.
        std::int64_t tag;
        InitialAnswerOutcome expected;
    };
    // Outcomes read as {posted, next step, question index}. Tag 1 posts and hands over to the
    // thank-you at index 2. Tag 2 hands over to the follow-up at index 1 without posting. A target
    // missing from the list finishes with -1, and a thank-you target has already posted by then.
    // Tags outside 0 to 5, choices without a next action and the rating's own id all finish at
    // index 0 without posting.
    const std::vector<Case> cases{
        {"End posts and ends", true, true, 0, {true, Next::finish, 0}},
        {"thank-you posts, then hands over", true, true, 1, {true, Next::handOver, 2}},
        {"follow-up hands over without posting", true, true, 2, {false, Next::handOver, 1}},
        {"follow-up not found ends without posting", true, false, 2, {false, Next::finish, -1}},
        {"thank-you not found has posted and ends", false, true, 1, {true, Next::finish, -1}},
        {"a question id that no question has ends", true, true, 3, {false, Next::finish, -1}},
        {"a choice without next action ends", true, true, 4, {false, Next::finish, 0}},
        {"the initial question itself ends", true, true, 5, {false, Next::finish, 0}},
        {"a tag past the choices ends without posting", true, true, 6, {false, Next::finish, 0}},
        {"a negative tag ends without posting", true, true, -1, {false, Next::finish, 0}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(tvm::initialAnswerOutcome(ratingOptions(testCase.withThankYou, testCase.withFollowup),
                                            testCase.tag),
                  testCase.expected);
    }
}

TEST(InitialAnswerOutcomeTest, AQuestionWithoutChoicesStaysOpenForEveryTag) {
    auto options = ratingOptions(true, true);
    options.questions.front().choices.reset();
    for (const std::int64_t tag : {0, 4, 99}) {
        // With no choices to index, every tag keeps the rating open at index 0 without posting.
        EXPECT_EQ(tvm::initialAnswerOutcome(options, tag), (InitialAnswerOutcome{false, Next::stay, 0}));
    }
    // The legacy display's form without choices: an empty list, which stays open just the same.
    options.questions.front().choices = std::vector<EmbeddedFeedbackQuestionChoice>{};
    for (const std::int64_t tag : {0, 4, 99}) {
        EXPECT_EQ(tvm::initialAnswerOutcome(options, tag), (InitialAnswerOutcome{false, Next::stay, 0}));
    }
}

// Each format appears once, at indices 0 to 3, so the layout test can address each by position.
std::vector<EmbeddedFeedbackQuestion> fourQuestions() {
    return {question("embedded-feedback-question-id-initial-question",
                     std::string(tvm::kEmbeddedFeedbackFormatPoints)),
            question("embedded-feedback-question-id-follow-up-question",
                     std::string(tvm::kEmbeddedFeedbackFormatOpenText)),
            question("embedded-feedback-question-id-multiple-choice-question",
                     std::string(tvm::kEmbeddedFeedbackFormatMultipleChoice)),
            question("embedded-feedback-question-id-thank-you-message",
                     std::string(tvm::kEmbeddedFeedbackFormatDisplayText))};
}

TEST(FollowupLayoutTest, TheQuestionAtTheIndexAndTheDefinitionChooseTheLayout) {
    const auto questions = fourQuestions();
    // An open-text question becomes combined when a multiple-choice question is also present. Once
    // that question is removed below, the same index gives plain openText.
    EXPECT_EQ(tvm::followupLayout(questions, 1), FollowupLayout::combined);
    EXPECT_EQ(tvm::followupLayout(questions, 2), FollowupLayout::multipleChoice);
    EXPECT_EQ(tvm::followupLayout(questions, 3), FollowupLayout::thankYou);
    // Indices past the end or below zero give none rather than failing.
    EXPECT_EQ(tvm::followupLayout(questions, 0), FollowupLayout::none);  // a rating is no follow-up
    EXPECT_EQ(tvm::followupLayout(questions, 4), FollowupLayout::none);
    EXPECT_EQ(tvm::followupLayout(questions, -1), FollowupLayout::none);

    auto withoutMultipleChoice = questions;
    withoutMultipleChoice.erase(withoutMultipleChoice.begin() + 2);
    EXPECT_EQ(tvm::followupLayout(withoutMultipleChoice, 1), FollowupLayout::openText);

    // Combined uses 100 extra points; the single layouts use 150.
    EXPECT_EQ(tvm::followupExtraHeight(FollowupLayout::combined), 100);
    EXPECT_EQ(tvm::followupExtraHeight(FollowupLayout::openText), 150);
    EXPECT_EQ(tvm::followupExtraHeight(FollowupLayout::multipleChoice), 150);
}

TEST(FollowupTopPaddingTest, TheCardIsTheNeededHeightPlus16AtMost90PercentOfTheScreen) {
    struct Case {
        double needed;
        double topPadding;
    };
    // On an 800-point screen: 600 fits (card 616), 760 and 2000 are capped at 720; the margin counts
    // against the cap, so 704 fits exactly and 705 is capped.
    for (const auto& [needed, topPadding] :
         std::vector<Case>{{600, 184}, {760, 80}, {2000, 80}, {703, 81}, {704, 80}, {705, 80}, {0, 784}}) {
        SCOPED_TRACE(needed);
        const double top = tvm::followupTopPadding(800, needed, 0);
        EXPECT_DOUBLE_EQ(top, topPadding);
        EXPECT_LE(800 - top, 720);
    }
    // The third argument is subtracted from the padding: a capped card gives 80, less 30, which is
    // 50.
    EXPECT_DOUBLE_EQ(tvm::followupTopPadding(800, 760, 30), 50);
}

TEST(MultipleChoiceTagTest, ReadsSignedDecimalIdsAndGives999ForAnythingElse) {
    struct Case {
        const char* cId;
        std::int64_t tag;
    };
    // One optional sign followed by ASCII decimal digits only, with leading zeros allowed and -0
    // read as 0. Anything else, including a bare sign, doubled signs, blanks, hex, decimals and
    // values past the signed 64-bit range, becomes 999.
    const std::vector<Case> cases{
        {"1", 1},
        {"+7", 7},
        {"007", 7},
        {"-3", -3},
        {"-0", 0},
        {"9223372036854775807", 9223372036854775807},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", 999},  // past the 64-bit range
        {"7a", 999},
        {"Other", 999},
        {"", 999},
        {"+", 999},
        {"-", 999},
        {"+-7", 999},
        {"++7", 999},
        {" 7", 999},
        {"7 ", 999},
        {"0x10", 999},
        {"1.5", 999},
        {"\xd9\xa3", 999},  // an Arabic-Indic digit is no ASCII digit
    };
    for (const auto& [cId, tag] : cases) {
        SCOPED_TRACE(cId);
        EXPECT_EQ(tvm::multipleChoiceTag(cId), tag);
    }
}

}  // namespace
