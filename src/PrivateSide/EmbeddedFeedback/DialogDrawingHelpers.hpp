#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Legacy/EmbeddedFeedbackOptions.hpp"
#include "platform/uikit/UIColor.hpp"
#include "platform/uikit/UIImage.hpp"

namespace foundation {
class Bundle;
}  // namespace foundation

namespace uikit {
class UIApplication;
class UIScene;
class UIWindow;
class UIWindowScene;
}  // namespace uikit

namespace tvm {

// Small helpers shared by the embedded feedback dialog's screens and the legacy screens: colours from
// the definition's hex texts, the darker colour of a pressed button, tinting, the rating images, the
// question lookups and the key window. Main thread, apart from the lazily built constants.

/// `UIColor(hex:)`: "#" followed by exactly six characters read as one hexadecimal number with the
/// platform scanner's rules (leading white space skipped, an optional "0x", reading stops at the first
/// non-digit, at least one digit), as opaque red, green and blue. Null for anything else.
uikit::UIColorRef uiColorFromHex(std::string_view hex);

/// `UIImage.tinted(with:)`: a new image of the receiver's size and scale whose opaque pixels are
/// `color`. An image without a bitmap (nothing to mask with) gives the empty image `UIImage()`.
uikit::UIImageRef tinted(const uikit::UIImage& image, const uikit::UIColorRef& color);

/// The images of `names` in the framework's own bundle (`fallback`, the host's main bundle, when the
/// framework's is not there), in order; a name without an image is skipped.
std::vector<uikit::UIImageRef> loadFrameworkImages(const std::vector<std::string>& names,
                                                   const foundation::Bundle& fallback);
/// One image of the same bundle drawn as a template, or null.
uikit::UIImageRef frameworkTemplateImage(std::string_view name, const foundation::Bundle& fallback);

/// The names of the default emoji faces, "default-angry" ... "default-happiest", and of their pressed
/// forms, "default-angry-dark" ... "default-happiest-dark".
const std::vector<std::string>& defaultEmojiImageNames();
const std::vector<std::string>& defaultEmojiPressedImageNames();

inline constexpr std::string_view kOpenTextQuestionFormat = "embedded-feedback-question-format-open-text";
inline constexpr std::string_view kDisplayTextQuestionFormat =
    "embedded-feedback-question-format-display-text";
inline constexpr std::string_view kMultipleChoiceQuestionFormat =
    "embedded-feedback-question-format-multiple-choice";

/// The index of the first question whose QID is `id`, or -1.
std::ptrdiff_t indexOfQuestion(std::string_view id, const std::vector<EmbeddedFeedbackQuestion>& questions);
/// A copy of the first question of that format, or none.
std::optional<EmbeddedFeedbackQuestion> openTextQuestion(
    const std::vector<EmbeddedFeedbackQuestion>& questions);
std::optional<EmbeddedFeedbackQuestion> displayTextQuestion(
    const std::vector<EmbeddedFeedbackQuestion>& questions);
std::optional<EmbeddedFeedbackQuestion> multipleChoiceQuestion(
    const std::vector<EmbeddedFeedbackQuestion>& questions);
/// The multiple-choice question's choices whose `Active` is present and true, in order; none when
/// there is no such question or it has no choice list.
std::optional<std::vector<EmbeddedFeedbackQuestionChoice>> activeMultipleChoiceChoices(
    const std::vector<EmbeddedFeedbackQuestion>& questions);

/// The key window of every window scene of `scenes` that has one, in the scenes' order.
std::vector<std::shared_ptr<uikit::UIWindow>> keyWindows(
    const std::vector<std::shared_ptr<uikit::UIScene>>& scenes);
/// The last of `keyWindows` of `application`'s connected scenes, or null.
std::shared_ptr<uikit::UIWindow> currentKeyWindow(const uikit::UIApplication& application);
/// `application`'s first connected scene that is foreground-active, when it is a window scene; else null.
std::shared_ptr<uikit::UIWindowScene> foregroundActiveWindowScene(const uikit::UIApplication& application);

/// "TovenmarkSurveyOpen" and "TovenmarkSurveyDismissed".
const std::string& tovenmarkSurveyOpenNotification();
const std::string& tovenmarkSurveyDismissedNotification();

}  // namespace tvm
