#include <gtest/gtest.h>

#include "platform/uikit/UIImage.hpp"
#include "platform/uikit/UITextViews.hpp"

namespace {

using uikit::NSAttributedString;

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
    field.setAttributedText(std::nullopt);
    EXPECT_EQ(field.text(), "");
    uikit::UITextView textView;
    EXPECT_EQ(textView.text(), "");
}

TEST(TextViews, FontsAndFocus) {
    auto label = std::make_shared<uikit::UILabel>();
    label->setFont(uikit::UIFont::systemFont(9));
    label->setFont(nullptr);
    ASSERT_TRUE(label->font());
    EXPECT_EQ(label->font()->pointSize(), 17.0);
    EXPECT_FALSE(label->becomeFirstResponder());

    auto field = std::make_shared<uikit::UITextField>();
    EXPECT_FALSE(field->font());
    EXPECT_TRUE(field->becomeFirstResponder());
    auto textView = std::make_shared<uikit::UITextView>();
    EXPECT_TRUE(textView->becomeFirstResponder());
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
