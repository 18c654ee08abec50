#pragma once

#include <string>

namespace uikit {

/// How lines of text are aligned; the raw values are the platform's.
enum class NSTextAlignment : int {
    left = 0,
    center = 1,
    right = 2,
    justified = 3,
    natural = 4,
};

/// Styled text; only its characters are modelled.
class NSAttributedString {
public:
    NSAttributedString() = default;
    explicit NSAttributedString(std::string string) : string_(std::move(string)) {}

    /// The characters without their attributes.
    const std::string& string() const { return string_; }

    friend bool operator==(const NSAttributedString&, const NSAttributedString&) = default;

private:
    std::string string_;
};

}  // namespace uikit
