/*
 * Exercises TextChoiceQuestionViewModel through its three mutating calls, select, deselect and
 * updateOpenText, and checks the chosen id, the kept open text, the chosen option, the options
 * still shown as buttons, the NAFQuestionEvents sent to onEvent and the errors written to a
 * RecordingLog. A table of cases replays a script of steps against a fresh model and log each
 * time, then compares everything at the end. Separate checks cover the starting state, including
 * the first-position index built from options with duplicate ids, and how many objectWillChange
 * notifications each call sends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PrivateSide/Form/Views/Questions/TextChoiceQuestionViewModel.hpp"
#include "support/RecordingLog.hpp"

using namespace tvm;

namespace {

// Every inconsistent open-text update is expected to log exactly this message.
constexpr std::string_view kInconsistency =
    "Text choice open text updated while the open-text input is hidden; internal inconsistency.";

// A, B plain, O open text.
TextChoiceQuestion plainAndOther() {
    // Only O has the open-text flag set, the third field of each option.
    return TextChoiceQuestion{"Q1",
                              "Why?",
                              TextChoiceButtonVariant::outline,
                              TextChoiceLayout::vertical,
                              {{"A", "Alpha", false}, {"B", "Beta", false}, {"O", "Other", true}}};
}

// Each id twice, the two of a pair differing in label and open-text flag.
TextChoiceQuestion duplicates() {
    return TextChoiceQuestion{
        "Q2",
        "Which?",
        TextChoiceButtonVariant::filled,
        TextChoiceLayout::horizontal,
        {{"D", "First D", false}, {"O", "First O", true}, {"D", "Second D", true}, {"O", "Second O", false}}};
}

// One replayed call: value is an option id for select and deselect and the text for type;
// isOpenText matters only to select, which receives the flag from its caller.
struct Step {
    enum class Kind { select, deselect, type };
    Kind kind;
    std::string value;
    bool isOpenText = false;
};
Step select(std::string id, bool isOpenText = false) {
    return {Step::Kind::select, std::move(id), isOpenText};
}
Step deselect(std::string id) {
    return {Step::Kind::deselect, std::move(id)};
}
Step type(std::string text) {
    return {Step::Kind::type, std::move(text)};
}

// The answered event the model should send: one chosen id, with no text for a plain option and a
// string, possibly empty, for an open-text one.
NAFQuestionEvent chose(const std::string& element, const std::string& id,
                       std::optional<std::string> text = std::nullopt) {
    return NAFQuestionEvent::answered(element, NAFAnswer{NAFAnswer::Choices{{id}, std::move(text)}});
}

// Pairs each id with its label so the two entries that share an id can still be told apart.
std::vector<std::string> ids(const std::vector<TextChoiceOption>& options) {
    std::vector<std::string> out;
    for (const auto& option : options) out.push_back(option.id + ":" + option.label);
    return out;
}

}  // namespace

// With duplicates each id maps to the index of its first entry, D to 0 and O to 1, and with
// nothing chosen all four options are displayed in order.
TEST(TextChoiceModel, StartsWithNothingChosenAndKnowsEachIdsFirstPosition) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    const TextChoiceQuestionViewModel model(duplicates(), log);
    EXPECT_EQ(model.id(), "Q2");
    EXPECT_EQ(model.kind(), NAFQuestionKind::textChoice);
    // No handler is set at construction; the case without a handler below shows that state still
    // changes without one.
    EXPECT_FALSE(model.onEvent);
    EXPECT_EQ(model.selectedId(), std::nullopt);
    EXPECT_EQ(model.openText(), "");
    EXPECT_EQ(model.selectedOption(), std::nullopt);
    EXPECT_EQ(model.optionIndicesByID().size(), 2U);
    EXPECT_EQ(model.optionIndicesByID().at("D"), 0);
    EXPECT_EQ(model.optionIndicesByID().at("O"), 1);
    EXPECT_EQ(ids(model.displayedOptions()),
              (std::vector<std::string>{"D:First D", "O:First O", "D:Second D", "O:Second O"}));
}

TEST(TextChoiceModel, SelectionOpenTextDuplicatesMissingHandlerAndInconsistentUpdates) {
    // inconsistencies is the number of error lines expected in the log, and a false handler leaves
    // onEvent unset.
    struct Case {
        std::string name;
        TextChoiceQuestion question;
        std::vector<Step> steps;
        std::vector<NAFQuestionEvent> events;
        std::optional<std::string> selectedId;
        std::string openText;
        std::optional<std::string> selectedLabel;
        std::vector<std::string> displayed;
        std::size_t inconsistencies = 0;
        bool handler = true;
    };
    const std::vector<std::string> all{"A:Alpha", "B:Beta", "O:Other"};
    // The rules these cases pin down: open text is kept as typed but reported trimmed, Unicode
    // blanks and line separators included, and blanks alone report an empty string rather than
    // none. Identical text or reselecting the chosen option sends nothing, and deselecting acts
    // only on the chosen id. Switching away drops the text, and typing while no open-text option
    // is chosen is logged and ignored. With duplicate ids, the first entry decides whether the
    // input shows and hides every button with that id, while the flag passed to select is what
    // gets reported.
    const std::vector<Case> cases{
        {"a plain option: its id and no text",
         plainAndOther(),
         {select("A")},
         {chose("Q1", "A")},
         "A",
         "",
         "Alpha",
         all},
        {"an open-text option: its id and an empty text, its button gives way",
         plainAndOther(),
         {select("O", true)},
         {chose("Q1", "O", "")},
         "O",
         "",
         "Other",
         {"A:Alpha", "B:Beta"}},
        {"typed text is kept as typed and reported trimmed, on every change",
         plainAndOther(),
         {select("O", true), type("  abc\n"), type("  abc\n ")},
         {chose("Q1", "O", ""), chose("Q1", "O", "abc"), chose("Q1", "O", "abc")},
         "O",
         "  abc\n ",
         "Other",
         {"A:Alpha", "B:Beta"}},
        {"Unicode blanks and line separators are trimmed too",
         plainAndOther(),
         {select("O", true), type("\u00A0\u2003abc d\u2028\u0085")},
         {chose("Q1", "O", ""), chose("Q1", "O", "abc d")},
         "O",
         "\u00A0\u2003abc d\u2028\u0085",
         "Other",
         {"A:Alpha", "B:Beta"}},
        {"blanks only: an empty text, not none",
         plainAndOther(),
         {select("O", true), type(" \t ")},
         {chose("Q1", "O", ""), chose("Q1", "O", "")},
         "O",
         " \t ",
         "Other",
         {"A:Alpha", "B:Beta"}},
        {"the same text again emits nothing",
         plainAndOther(),
         {select("O", true), type("x"), type("x")},
         {chose("Q1", "O", ""), chose("Q1", "O", "x")},
         "O",
         "x",
         "Other",
         {"A:Alpha", "B:Beta"}},
        {"the chosen option chosen again: nothing",
         plainAndOther(),
         {select("A"), select("A")},
         {chose("Q1", "A")},
         "A",
         "",
         "Alpha",
         all},
        {"deselecting the chosen plain option clears the answer",
         plainAndOther(),
         {select("A"), deselect("A")},
         {chose("Q1", "A"), NAFQuestionEvent::cleared("Q1")},
         std::nullopt,
         "",
         std::nullopt,
         all},
        {"deselecting another option or with nothing chosen: nothing",
         plainAndOther(),
         {deselect("A"), select("A"), deselect("B")},
         {chose("Q1", "A")},
         "A",
         "",
         "Alpha",
         all},
        {"deselecting the open-text option drops its text",
         plainAndOther(),
         {select("O", true), type("hi"), deselect("O")},
         {chose("Q1", "O", ""), chose("Q1", "O", "hi"), NAFQuestionEvent::cleared("Q1")},
         std::nullopt,
         "",
         std::nullopt,
         all},
        {"switching away drops the typed text; coming back starts empty",
         plainAndOther(),
         {select("O", true), type("hi"), select("B"), select("O", true)},
         {chose("Q1", "O", ""), chose("Q1", "O", "hi"), chose("Q1", "B"), chose("Q1", "O", "")},
         "O",
         "",
         "Other",
         {"A:Alpha", "B:Beta"}},
        {"typing while a plain option is chosen is logged each time and changes nothing",
         plainAndOther(),
         {select("A"), type("x"), type("y")},
         {chose("Q1", "A")},
         "A",
         "",
         "Alpha",
         all,
         2},
        {"typing with nothing chosen is logged and changes nothing",
         plainAndOther(),
         {type("x")},
         {},
         std::nullopt,
         "",
         std::nullopt,
         all,
         1},
        {"without a handler the state still changes",
         plainAndOther(),
         {select("O", true), type("hi"), select("A"), deselect("A"), select("O", true), type("yo")},
         {},
         "O",
         "yo",
         "Other",
         {"A:Alpha", "B:Beta"},
         0,
         false},
        {"duplicates: the first plain D is the chosen option, every button stays",
         duplicates(),
         {select("D")},
         {chose("Q2", "D")},
         "D",
         "",
         "First D",
         {"D:First D", "O:First O", "D:Second D", "O:Second O"}},
        {"duplicates: the first O is open text, so both O buttons give way",
         duplicates(),
         {select("O", true), type("t")},
         {chose("Q2", "O", ""), chose("Q2", "O", "t")},
         "O",
         "t",
         "First O",
         {"D:First D", "D:Second D"}},
        {"duplicates: the second D's flag is reported, but the first D decides the input",
         duplicates(),
         {select("D", true), type("t")},
         {chose("Q2", "D", "")},
         "D",
         "",
         "First D",
         {"D:First D", "O:First O", "D:Second D", "O:Second O"},
         1},
    };

    // A fresh model and log for each case keep events and logged errors from leaking between
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto log = std::make_shared<tvmtest::RecordingLog>();
        auto model = std::make_shared<TextChoiceQuestionViewModel>(c.question, log);
        std::vector<NAFQuestionEvent> events;
        // Events are collected in order, so the comparison below also checks their sequence.
        if (c.handler) model->onEvent = [&events](const NAFQuestionEvent& event) { events.push_back(event); };
        for (const auto& step : c.steps) {
            switch (step.kind) {
                case Step::Kind::select:
                    model->select(step.value, step.isOpenText);
                    break;
                case Step::Kind::deselect:
                    model->deselect(step.value);
                    break;
                case Step::Kind::type:
                    model->updateOpenText(step.value);
                    break;
            }
        }
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(model->selectedId(), c.selectedId);
        EXPECT_EQ(model->openText(), c.openText);
        const auto selected = model->selectedOption();
        // Compared by label, because with duplicate ids the id alone cannot tell which entry was
        // picked.
        EXPECT_EQ(selected ? std::optional(selected->label) : std::nullopt, c.selectedLabel);
        EXPECT_EQ(ids(model->displayedOptions()), c.displayed);
        const auto errors = log->errors();
        // ASSERT stops the case if the count is off, so each line checked below belongs to an
        // expected error.
        ASSERT_EQ(errors.size(), c.inconsistencies);
        for (const auto& line : errors) {
            EXPECT_EQ(line.message, kInconsistency);
            EXPECT_EQ(line.tag, LogTag::voc);
            // Each error carries the question's id under elementId and the voc tag, and is marked
            // to be sent remotely.
            EXPECT_EQ(line.metadata, (LogMetadata{{"elementId", c.question.id}}));
            EXPECT_TRUE(line.sendRemote);
        }
    }
}

// Counts objectWillChange notifications: one for each published value that actually changes.
TEST(TextChoiceModel, AnnouncesEveryChangeOfItsPublishedState) {
    auto model = std::make_shared<TextChoiceQuestionViewModel>(plainAndOther(),
                                                               std::make_shared<tvmtest::RecordingLog>());
    int changes = 0;
    auto subscription = model->objectWillChange().sink([&changes](const std::monostate&) { ++changes; });
    model->select("O", true);  // the selection, then the cleared text
    EXPECT_EQ(changes, 2);
    model->updateOpenText("a");
    EXPECT_EQ(changes, 3);
    model->updateOpenText("a");  // unchanged: not stored again
    EXPECT_EQ(changes, 3);
    // Choosing the option that is already chosen changes nothing, so no notification is sent.
    model->select("O", true);
    EXPECT_EQ(changes, 3);
    // Deselecting the chosen open-text option changes two values, the selection and the typed "a",
    // so two notifications are sent.
    model->deselect("O");
    EXPECT_EQ(changes, 5);
}
