/*
 * Tests the text views: plain and attributed text held as one value, default fonts, which views
 * take focus and accept text input, an image view filling its layer, bytes typed into the first
 * responder, and how the outline cuts long text. Focus is one process-wide first responder, so the
 * tests that take it give it back before they end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UIResponder.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIViewOutline.hpp"

namespace {

using uikit::NSAttributedString;

// A label's plain and attributed text are one stored value: setting either changes what the other
// reads, and clearing it with nullopt leaves both empty.
TEST(TextViews, TextAndAttributedTextAreOneValue) {
    uikit::UILabel label;
    EXPECT_FALSE(label.text());
    EXPECT_FALSE(label.attributedText());
    label.setText("a");
    EXPECT_EQ(label.attributedText(), NSAttributedString("a"));
    label.setAttributedText(NSAttributedString("b"));
    EXPECT_EQ(label.text(), "b");
    label.setText(std::nullopt);
    EXPECT_FALSE(label.attributedText());

    // Editable text reads as empty, never as none.
    uikit::UITextField field;
    EXPECT_EQ(field.text(), "");
    EXPECT_EQ(field.attributedText(), NSAttributedString(""));
    field.setText("x");
    // Clearing a text field's attributed text leaves an empty string, not nothing, so text() below
    // reads as empty.
    field.setAttributedText(std::nullopt);
    EXPECT_EQ(field.text(), "");
    uikit::UITextView textView;
    EXPECT_EQ(textView.text(), "");
}

TEST(TextViews, FontsAndFocus) {
    auto label = std::make_shared<uikit::UILabel>();
    label->setFont(uikit::UIFont::systemFont(9));
    // Passing null resets the label to its default font, a 17-point system font, rather than to no
    // font.
    label->setFont(nullptr);
    ASSERT_TRUE(label->font());
    EXPECT_EQ(label->font()->pointSize(), 17.0);
    EXPECT_FALSE(label->becomeFirstResponder());

    auto field = std::make_shared<uikit::UITextField>();
    EXPECT_FALSE(field->font());
    EXPECT_TRUE(field->becomeFirstResponder());
    auto textView = std::make_shared<uikit::UITextView>();
    EXPECT_TRUE(textView->becomeFirstResponder());
    // Only one responder holds focus at a time, so the text view taking it takes it from the
    // field.
    EXPECT_FALSE(field->isFirstResponder());
    textView->resignFirstResponder();

    EXPECT_NE(dynamic_cast<uikit::UITextInput*>(field.get()), nullptr);
    EXPECT_NE(dynamic_cast<uikit::UITextInput*>(textView.get()), nullptr);
    EXPECT_EQ(dynamic_cast<uikit::UITextInput*>(static_cast<uikit::UIView*>(label.get())), nullptr);
    EXPECT_EQ(field->objcClass().name(), "UITextField");
    EXPECT_TRUE(field->isKindOfClass(uikit::UIControl::classObject()));
    EXPECT_EQ(textView->objcClass().name(), "UITextView");
    EXPECT_EQ(label->objcClass().name(), "UILabel");
}

TEST(TextViews, ImageViewShowsItsImageUntinted) {
    uikit::UIImageView view;
    EXPECT_FALSE(view.layer()->contents);
    view.setImage(std::make_shared<const uikit::UIImage>("logo", uikit::CGSize{3, 4}, true));
    ASSERT_TRUE(view.layer()->contents);
    EXPECT_EQ(view.layer()->contents->name, "logo");
    EXPECT_EQ(view.layer()->contents->size, (uikit::CGSize{3, 4}));
    EXPECT_FALSE(view.layer()->contents->tint);
    view.setImage(nullptr);
    EXPECT_FALSE(view.layer()->contents);
    EXPECT_EQ(view.objcClass().name(), "UIImageView");
}

}  // namespace

TEST(TextViews, TextPutInThroughTheFirstResponderGoesAtTheEndAsWellFormedText) {
    struct Changes final : uikit::UITextViewDelegate {
        int count = 0;
        void textViewDidChange(uikit::UITextView&) override { ++count; }
    };
    const auto insert = [](std::string_view text) {
        auto* input = dynamic_cast<uikit::UIKeyInput*>(uikit::UIResponder::currentFirstResponder().get());
        // ASSERT inside the lambda returns only from the lambda, so the test is marked failed but
        // carries on.
        ASSERT_NE(input, nullptr);
        input->insertText(text);
    };
    auto changes = std::make_shared<Changes>();
    auto textView = std::make_shared<uikit::UITextView>();
    textView->setDelegate(changes);
    textView->setText("ab");
    ASSERT_TRUE(textView->becomeFirstResponder());
    // The literal is split so the d is not read as one more hex digit of the escape before it.
    insert("c\xFF" "d\xE2\x82");  // a byte that starts nothing, and a sequence cut short
    // Each bad piece becomes one U+FFFD replacement character, and the single insert gives a
    // single delegate change.
    EXPECT_EQ(textView->text(), "abc\uFFFDd\uFFFD");
    EXPECT_EQ(changes->count, 1);

    textView->setEditable(false);
    insert("e");
    EXPECT_EQ(textView->text(), "abc\uFFFDd\uFFFD") << "a text view that is not editable takes nothing";
    EXPECT_EQ(changes->count, 1);

    auto field = std::make_shared<uikit::UITextField>();
    ASSERT_TRUE(field->becomeFirstResponder());
    insert("caf\xC3");
    insert("\xA9!");  // the rest of the cut sequence comes alone: it is no character either
    // Each insert is cleaned on its own, so no bytes are kept back to join with the next call.
    EXPECT_EQ(field->text(), "caf\uFFFD\uFFFD!");
    field->resignFirstResponder();
}

TEST(TextViews, TheOutlineShowsTheStartOfALongTextAndItsLength) {
    auto textView = std::make_shared<uikit::UITextView>();
    std::string text(1 << 20, 'a');
    text.replace(510, 4, "\U0001F600");  // the cut at 512 bytes falls inside this character
    textView->setText(text);
    const auto line = uikit::describeView(*textView);
    EXPECT_LT(line.size(), 1000U);
    // The 4-byte character starts at 510, so the cut at 512 moves back to 510 to keep the text
    // whole; an ellipsis and the full size, 1 << 20 = 1048576 bytes, follow.
    EXPECT_NE(line.find(" text=\"" + text.substr(0, 510) + "\"\u2026 (1048576 bytes)"), std::string::npos) << line.substr(0, 80);

    textView->setText("short \"quoted\"");
    // Quotes inside the text are written as they are, not escaped, and the editable flag comes
    // after.
    EXPECT_NE(uikit::describeView(*textView).find(" text=\"short \"quoted\"\" editable"), std::string::npos);
}
