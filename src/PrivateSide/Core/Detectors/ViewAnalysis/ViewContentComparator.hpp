#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/uikit/UIView.hpp"

namespace uikit {
class UILabel;
class UITextField;
class UITextView;
}  // namespace uikit

namespace tvm {

/// A view whose shown text can be written out, so that two captures can be compared as text.
class TextSerializable {
public:
    virtual ~TextSerializable() = default;
    /// Appends this view's part of the serialized content to `out`.
    virtual void appendTextSerialization(std::string& out) const = 0;
};

/// The platform's classes cannot derive from our interface, so labels, text fields and text views take
/// part through these adapters, and `textSerializable` decides which applies with `dynamic_cast`.
class LabelTextSerialization final : public TextSerializable {
public:
    explicit LabelTextSerialization(const uikit::UILabel& label) : label_(label) {}
    void appendTextSerialization(std::string& out) const override;

private:
    const uikit::UILabel& label_;
};

class TextFieldTextSerialization final : public TextSerializable {
public:
    explicit TextFieldTextSerialization(const uikit::UITextField& field) : field_(field) {}
    void appendTextSerialization(std::string& out) const override;

private:
    const uikit::UITextField& field_;
};

class TextViewTextSerialization final : public TextSerializable {
public:
    explicit TextViewTextSerialization(const uikit::UITextView& view) : view_(view) {}
    void appendTextSerialization(std::string& out) const override;

private:
    const uikit::UITextView& view_;
};

/// The adapter for `view` when it shows text (a label, a text field or a text view), else null. The
/// adapter refers to `view` and must not outlive it.
std::unique_ptr<TextSerializable> textSerializable(const uikit::UIView& view);

/// A point size as a decimal with at least one fractional digit, in the shortest form that reads back to
/// the same value ("17.0", "12.5"). Very small or very large sizes keep the exponent form the shortest
/// round-trip gives ("1e-05", "1e+16"), which already reads back exactly; non-finite values are "nan",
/// "inf" and "-inf".
std::string formatPointSize(double pointSize);

/// Writes out the text shown in a view tree, so that a change of text or focus can be detected.
class ViewContentComparator {
public:
    explicit ViewContentComparator(std::shared_ptr<uikit::UIView> rootView)
        : rootView_(std::move(rootView)) {}

    /// The view whose content is serialized (the window).
    const std::shared_ptr<uikit::UIView>& rootView() const { return rootView_; }

    /// The serialization of `view` when it shows text, then that of each subview, depth first, in the
    /// order of the subviews, with nothing between the parts. Main thread.
    std::string serializedContent(const uikit::UIView& view) const;

    /// SHA-256 of the text's UTF-8 bytes, as 64 lower-case hexadecimal digits.
    static std::string contentDigest(std::string_view text);

private:
    std::shared_ptr<uikit::UIView> rootView_;
};

}  // namespace tvm
