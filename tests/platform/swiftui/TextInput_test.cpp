/*
 * Exercises text entry, focus and hit testing through the ViewGraph drivers and the UIKit
 * responder layer. Note gives a Binding whose setter logs each value before publishing it, so a
 * test can count the writes that a keystroke, paste or delete made. twoFields places a vertical
 * text field and a text editor, each with its own focus state, in one form that observes both
 * notes. Focus moves by tapping, by typing into a field, or by sending resignFirstResponder
 * through UIApplication. The first responder is reached through a static accessor, so several
 * tests send that action at their end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/swiftui/ViewGraph.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIResponder.hpp"
#include "platform/uikit/UITextInput.hpp"

using namespace swiftui;

namespace {

// A screen model with one text, recording every write as the keyboard makes it.
class Note final : public ObservableObject {
public:
    // Published, so any component that observes this note renders again on set; writes is a plain
    // vector and triggers nothing.
    Published<std::string> text{*this, ""};
    std::vector<std::string> writes;

    // The getter and setter capture this, so the note must outlive any binding it hands out; the
    // tests keep notes in shared pointers captured by the component.
    Binding<std::string> binding() {
        return Binding<std::string>([this] { return text.get(); },
                                    [this](std::string value) {
                                        writes.push_back(value);
                                        text.set(std::move(value));
                                    });
    }
};

// Two fields, each with its own focus state, as two inputs of one form.
View twoFields(const std::shared_ptr<Note>& first, const std::shared_ptr<Note>& second) {
    return View::component("Form", [first, second](ViewContext& context) {
        context.observe(first);
        context.observe(second);
        const auto firstFocus = context.focusState();
        const auto secondFocus = context.focusState();
        return View::vStack({View::textField("First", first->binding(), Axis::vertical)
                                 .focused(firstFocus.binding())
                                 .accessibilityIdentifier("first"),
                             View::textEditor(second->binding())
                                 .focused(secondFocus.binding())
                                 .accessibilityIdentifier("second"),
                             View::text("first focused: " + std::to_string(firstFocus.get()))});
    });
}

}  // namespace

TEST(TextInput, TypingWritesOneCharacterAtATimeAndDeletingTakesAWholeCharacter) {
    auto note = std::make_shared<Note>();
    ViewGraph graph(twoFields(note, std::make_shared<Note>()));
    // One write for each user-perceived character: the flag is made of two code points and the
    // accented e of two, yet each gives one write, three in all.
    ASSERT_TRUE(graph.typeText("first", "a🇨🇭é"));  // a flag and "e" with a combining accent
    EXPECT_EQ(note->writes, (std::vector<std::string>{"a", "a🇨🇭", "a🇨🇭é"}));
    const auto* field = graph.root().find("first");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->get<TextFieldProps>()->value, "a🇨🇭é");
    EXPECT_NE(graph.outline().find("TextField \"First\" axis=vertical value=\"a🇨🇭é\" #first [focused]"),
              std::string::npos)
        << graph.outline();

    // Each delete takes one whole character, first the accented e and then the flag, leaving "a".
    ASSERT_TRUE(graph.deleteBackward("first"));
    ASSERT_TRUE(graph.deleteBackward("first"));
    EXPECT_EQ(note->text.get(), "a");
    ASSERT_TRUE(graph.replaceText("first", "pasted"));
    EXPECT_EQ(note->writes.back(), "pasted");
    // An identifier that names no input makes the driver return false.
    EXPECT_FALSE(graph.typeText("missing", "x"));
}

TEST(TextInput, OneInputHasTheFocusAndResigningTheFirstResponderEndsEditing) {
    auto first = std::make_shared<Note>();
    auto second = std::make_shared<Note>();
    ViewGraph graph(twoFields(first, second));
    EXPECT_FALSE(graph.isFocused("first"));

    ASSERT_TRUE(graph.tap("first"));
    EXPECT_TRUE(graph.isFocused("first"));
    EXPECT_EQ(graph.root().texts().back(), "first focused: 1") << "the focus binding follows";
    EXPECT_NE(uikit::UIResponder::currentFirstResponder(), nullptr);

    // Typing into the editor moves the focus there, and the first field loses it, since only one
    // input holds it at a time.
    ASSERT_TRUE(graph.typeText("second", "x"));
    EXPECT_TRUE(graph.isFocused("second"));
    EXPECT_FALSE(graph.isFocused("first")) << graph.outline();
    EXPECT_EQ(graph.root().texts().back(), "first focused: 0");

    // Hiding the keyboard sends this action to whatever has the focus.
    EXPECT_TRUE(uikit::UIApplication::shared().sendAction(uikit::UIResponder::resignFirstResponderSelector,
                                                          nullptr, nullptr, nullptr));
    EXPECT_FALSE(graph.isFocused("second"));
    EXPECT_EQ(uikit::UIResponder::currentFirstResponder(), nullptr);
}

TEST(TextInput, OnChangeRunsAfterEachChangedRenderAndNotAtFirst) {
    auto note = std::make_shared<Note>();
    std::vector<std::string> seen;
    const auto root = View::component("Limited", [note, &seen](ViewContext& context) {
        context.observe(note);
        const auto text = note->binding();
        return View::textField("", text).accessibilityIdentifier("field").onChange<std::string>(
            note->text.get(), [&seen, text](const std::string& changed) {
                seen.push_back(changed);
                if (changed.size() > 2) text.set(changed.substr(0, 2));  // a change made by the action
            });
    });
    ViewGraph graph(root);
    (void)graph.root();
    EXPECT_TRUE(seen.empty()) << "the first render only records the value";
    ASSERT_TRUE(graph.typeText("field", "abc"));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "ab", "abc", "ab"}));
    EXPECT_EQ(note->text.get(), "ab");
    // A new proposal renders again with an equal value, so the action does not run.
    graph.setProposal({300, 300});  // a render without a change of the value
    (void)graph.root();
    EXPECT_EQ(seen.size(), 4U);
}

TEST(TextInput, AViewThatTakesNoTapsLetsThemThrough) {
    int taps = 0;
    ViewGraph graph(
        View::vStack({View::text("behind").onTapGesture([&taps] { ++taps; }).accessibilityIdentifier("open"),
                      View::text("through")
                          .onTapGesture([&taps] { ++taps; })
                          .accessibilityIdentifier("through")
                          .allowsHitTesting(false)}));
    EXPECT_TRUE(graph.tap("open"));
    // allowsHitTesting(false) makes the tap fail and its handler never runs, so the count stays at
    // 1.
    EXPECT_FALSE(graph.tap("through"));
    EXPECT_EQ(taps, 1);
}

TEST(TextInput, AVerticalFieldGrowsByLinesAndAnEditorTakesItsSpace) {
    auto note = std::make_shared<Note>();
    note->text.set("12345678901234567890");  // 20 characters of 8 points at size 16
    const auto field = View::textField("", note->binding(), Axis::vertical).font(Font::system(16));
    ViewGraph graph(
        View::vStack(
            {field.accessibilityIdentifier("tall"),
             View::textField("", note->binding()).font(Font::system(16)).accessibilityIdentifier("one"),
             View::textEditor(note->binding()).accessibilityIdentifier("editor")},
            0),
        {}, ProposedViewSize{80, 400});
    const auto& root = graph.root();
    // 20 characters of 8 points make 160 points, which fits twice into the width of 80, so there
    // are two lines of 1.2 × 16 = 19.2.
    EXPECT_EQ(root.find("tall")->frame.size.height, 2 * 1.2 * 16) << graph.outline(true);
    // A field without the vertical axis stays one line high whatever its text.
    EXPECT_EQ(root.find("one")->frame.size.height, 1.2 * 16);
    // The editor takes the whole proposed width of 80.
    EXPECT_EQ(root.find("editor")->frame.size.width, 80);
}

TEST(TextInput, TextPutInThroughTheFirstResponderGoesIntoTheFocusedInputAsWellFormedText) {
    auto first = std::make_shared<Note>();
    auto second = std::make_shared<Note>();
    ViewGraph graph(twoFields(first, second));
    const auto insert = [](std::string_view text) {
        // With no focused input the responder is null, and a responder that is not a key input
        // fails the cast; either way nothing is inserted and the lambda returns false.
        auto* input = dynamic_cast<uikit::UIKeyInput*>(uikit::UIResponder::currentFirstResponder().get());
        if (input != nullptr) input->insertText(text);
        return input != nullptr;
    };
    EXPECT_FALSE(insert("nothing has the focus"));

    ASSERT_TRUE(graph.typeText("second", "ab"));
    ASSERT_TRUE(insert("c\xFF" "d\xE2\x82"));  // a byte that starts nothing, and a sequence cut short
    // The whole insertion is one write, and each ill-formed piece is replaced by U+FFFD.
    EXPECT_EQ(second->writes, (std::vector<std::string>{"a", "ab", "abc\uFFFDd\uFFFD"})) << "one write for the paste";
    EXPECT_TRUE(first->writes.empty());

    // The drivers take what the keyboard would: ill-formed bytes arrive as replacement characters.
    ASSERT_TRUE(graph.typeText("first", "x\xC3"));
    // As the expected text shows, each of these two bytes becomes its own replacement character.
    ASSERT_TRUE(graph.replaceText("second", "\xC0\xAF"));
    EXPECT_EQ(first->writes, (std::vector<std::string>{"x", "x\uFFFD"}));
    EXPECT_EQ(second->text.get(), "\uFFFD\uFFFD");
    EXPECT_TRUE(uikit::UIApplication::shared().sendAction(uikit::UIResponder::resignFirstResponderSelector,
                                                          nullptr, nullptr, nullptr));
}

TEST(TextInput, TheOutlineShowsTheStartOfALongValueAndItsLength) {
    auto note = std::make_shared<Note>();
    ViewGraph graph(twoFields(note, std::make_shared<Note>()));
    // 1 << 20 is 1048576 bytes, the length the outline reports.
    ASSERT_TRUE(graph.replaceText("first", std::string(1 << 20, 'a')));
    const auto outline = graph.outline();
    // The outline keeps only the first 512 bytes of the value, then an ellipsis and the byte
    // count, so the whole outline stays below 2000 characters.
    EXPECT_LT(outline.size(), 2000U) << outline.substr(0, 200);
    EXPECT_NE(outline.find("value=\"" + std::string(512, 'a') + "\"\u2026 (1048576 bytes) #first"), std::string::npos)
        << outline.substr(0, 200);
    EXPECT_TRUE(uikit::UIApplication::shared().sendAction(uikit::UIResponder::resignFirstResponderSelector,
                                                          nullptr, nullptr, nullptr));
}
