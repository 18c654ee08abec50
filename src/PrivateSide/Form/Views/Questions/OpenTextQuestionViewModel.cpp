/*
 * Keeps an open-text question's typed text and reports each edit as an answer. The binding built
 * here lets an input read and write that text without keeping the view model alive.
 */
#include "PrivateSide/Form/Views/Questions/OpenTextQuestionViewModel.hpp"

#include <memory>

#include "platform/foundation/StringUnicode.hpp"

namespace tvm {

void OpenTextQuestionViewModel::updateText(std::string newText) {
    // The text is trimmed before `newText` is moved into `text` below, since the move leaves
    // `newText` empty.
    auto trimmed = foundation::trimmingWhitespacesAndNewlines(newText);
    text.set(std::move(newText));
    emit(NAFQuestionEvent::answered(question.id, NAFAnswer{NAFAnswer::Text{std::move(trimmed)}}));
}

swiftui::Binding<std::string> OpenTextQuestionViewModel::textBinding() {
    std::weak_ptr<OpenTextQuestionViewModel> weak =
        std::static_pointer_cast<OpenTextQuestionViewModel>(shared_from_this());
    return swiftui::Binding<std::string>(
        [weak] {
            const auto self = weak.lock();
            return self ? self->text.get() : std::string();
        },
        [weak](std::string value) {
            if (const auto self = weak.lock()) self->updateText(std::move(value));
        });
}

}  // namespace tvm
