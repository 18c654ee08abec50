/*
 * Helpers for drawing feedback dialogs. They parse hex colours, load and tint images from the
 * framework bundle with a fallback bundle, and provide the emoji image names. They also look
 * questions up by id or format and find key windows and the active scene. All are free functions
 * sharing no state beyond never-freed static name lists.
 */
#include "PrivateSide/EmbeddedFeedback/DialogDrawingHelpers.hpp"

#include <algorithm>
#include <array>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Scanner.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "platform/uikit/UIWindowScene.hpp"

namespace tvm {

namespace {

// The framework's own bundle, or null when the host has none with its identifier.
std::shared_ptr<const foundation::Bundle> frameworkBundle() {
    return foundation::Bundle::withIdentifier(foundation::Bundle::frameworkIdentifier);
}

template <typename Predicate>
std::optional<EmbeddedFeedbackQuestion> firstQuestion(const std::vector<EmbeddedFeedbackQuestion>& questions,
                                                      Predicate predicate) {
    // Only the first question that matches is returned, as a copy.
    const auto found = std::ranges::find_if(questions, predicate);
    if (found == questions.end()) return std::nullopt;
    return *found;
}

std::optional<EmbeddedFeedbackQuestion> questionOfFormat(
    const std::vector<EmbeddedFeedbackQuestion>& questions, std::string_view format) {
    return firstQuestion(questions, [format](const auto& question) { return question.format == format; });
}

}  // namespace

uikit::UIColorRef uiColorFromHex(std::string_view hex) {
    // Only "#" followed by exactly six characters, counted as graphemes, passes; shorthand "#fff"
    // and an added alpha pair are refused.
    if (!hex.starts_with('#')) return nullptr;
    const std::string_view digits = hex.substr(1);
    if (foundation::graphemeCount(digits) != 6) return nullptr;
    foundation::Scanner scanner{std::string(digits)};
    const auto value = scanner.scanHexInt64();
    if (!value) return nullptr;
    // For "#FF8000", the value is 0xFF8000, giving red 1.0, green 128/255 ≈ 0.502 and blue 0;
    // alpha is always 1.
    const auto component = [&value](int shift) {
        return static_cast<double>((*value >> shift) & 0xFF) / 255.0;
    };
    return uikit::UIColor::rgba(component(16), component(8), component(0), 1.0);
}

uikit::UIImageRef tinted(const uikit::UIImage& image, const uikit::UIColorRef& color) {
    auto drawn = image.maskFilled(color);
    // When masking yields nothing, an empty image is returned, so callers never get null.
    return drawn ? drawn : std::make_shared<const uikit::UIImage>();
}

std::vector<uikit::UIImageRef> loadFrameworkImages(const std::vector<std::string>& names,
                                                   const foundation::Bundle& fallback) {
    // The fallback bundle is used only when the framework bundle is absent, not for each missing
    // image.
    const auto framework = frameworkBundle();
    const auto& bundle = framework ? *framework : fallback;
    std::vector<uikit::UIImageRef> images;
    images.reserve(names.size());
    for (const auto& name : names) {
        // Names without an image are skipped, so the result may be shorter than names and its
        // indices may not line up with them.
        if (auto image = uikit::UIImage::named(name, bundle)) images.push_back(std::move(image));
    }
    return images;
}

uikit::UIImageRef frameworkTemplateImage(std::string_view name, const foundation::Bundle& fallback) {
    const auto framework = frameworkBundle();
    const auto image = uikit::UIImage::named(name, framework ? *framework : fallback);
    return image ? image->withRenderingMode(uikit::UIImage::RenderingMode::alwaysTemplate) : nullptr;
}

const std::vector<std::string>& defaultEmojiImageNames() {
    // The list is allocated once and never freed, so the returned reference stays valid during
    // static destruction; it holds five faces from angry to happiest.
    static const auto* names = new std::vector<std::string>{"default-angry", "default-sad", "default-ok",
                                                            "default-happy", "default-happiest"};
    return *names;
}

const std::vector<std::string>& defaultEmojiPressedImageNames() {
    // This list is in the same order as the unpressed list, so one index names both forms of a
    // face.
    static const auto* names =
        new std::vector<std::string>{"default-angry-dark", "default-sad-dark", "default-ok-dark",
                                     "default-happy-dark", "default-happiest-dark"};
    return *names;
}

std::ptrdiff_t indexOfQuestion(std::string_view id, const std::vector<EmbeddedFeedbackQuestion>& questions) {
    const auto found =
        std::ranges::find_if(questions, [id](const auto& question) { return question.qid == id; });
    // Returns -1 when no question has the id; otherwise, the index of the first match.
    return found == questions.end() ? -1 : std::distance(questions.begin(), found);
}

std::optional<EmbeddedFeedbackQuestion> openTextQuestion(
    const std::vector<EmbeddedFeedbackQuestion>& questions) {
    return questionOfFormat(questions, kOpenTextQuestionFormat);
}

std::optional<EmbeddedFeedbackQuestion> displayTextQuestion(
    const std::vector<EmbeddedFeedbackQuestion>& questions) {
    return questionOfFormat(questions, kDisplayTextQuestionFormat);
}

std::optional<EmbeddedFeedbackQuestion> multipleChoiceQuestion(
    const std::vector<EmbeddedFeedbackQuestion>& questions) {
    return questionOfFormat(questions, kMultipleChoiceQuestionFormat);
}

std::optional<std::vector<EmbeddedFeedbackQuestionChoice>> activeMultipleChoiceChoices(
    const std::vector<EmbeddedFeedbackQuestion>& questions) {
    // Returns nothing when there is no multiple-choice question or it has no choices. Otherwise it
    // returns the active choices, possibly none, with an absent flag counting as inactive.
    const auto question = multipleChoiceQuestion(questions);
    if (!question || !question->choices) return std::nullopt;
    std::vector<EmbeddedFeedbackQuestionChoice> active;
    for (const auto& choice : *question->choices) {
        if (choice.active.value_or(false)) active.push_back(choice);
    }
    return active;
}

std::vector<std::shared_ptr<uikit::UIWindow>> keyWindows(
    const std::vector<std::shared_ptr<uikit::UIScene>>& scenes) {
    std::vector<std::shared_ptr<uikit::UIWindow>> windows;
    for (const auto& scene : scenes) {
        // Scenes that are not window scenes, or that have no key window, add nothing.
        const auto windowScene = std::dynamic_pointer_cast<uikit::UIWindowScene>(scene);
        if (!windowScene) continue;
        if (auto window = windowScene->keyWindow()) windows.push_back(std::move(window));
    }
    return windows;
}

std::shared_ptr<uikit::UIWindow> currentKeyWindow(const uikit::UIApplication& application) {
    const auto windows = keyWindows(application.connectedScenes());
    // The last collected window wins, that is, the one from the latest scene in connectedScenes
    // order that has a key window.
    return windows.empty() ? nullptr : windows.back();
}

std::shared_ptr<uikit::UIWindowScene> foregroundActiveWindowScene(const uikit::UIApplication& application) {
    for (const auto& scene : application.connectedScenes()) {
        // The first foreground-active scene decides the result; the cast gives null when it is not
        // a window scene.
        if (scene && scene->activationState() == uikit::UIScene::ActivationState::foregroundActive) {
            return std::dynamic_pointer_cast<uikit::UIWindowScene>(scene);
        }
    }
    return nullptr;
}

const std::string& tovenmarkSurveyOpenNotification() {
    // This is the same never-freed static pattern as the emoji names, so the reference outlives
    // static destruction.
    static const auto* name = new std::string("TovenmarkSurveyOpen");
    return *name;
}

const std::string& tovenmarkSurveyDismissedNotification() {
    static const auto* name = new std::string("TovenmarkSurveyDismissed");
    return *name;
}

}  // namespace tvm
