#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "PrivateSide/Form/Model/NAFAnswer.hpp"

namespace tvm {

/// Which kind of question a view model is; its name goes into the question's accessibility identifier.
enum class NAFQuestionKind : std::uint8_t {
    nps,
    iconChoice,
    textChoice,
    descriptiveText,
    openText,
    unsupported
};

/// "nps", "iconChoice", "textChoice", "descriptiveText", "openText" or "unsupported".
std::string_view questionKindName(NAFQuestionKind kind);

/// "t_tvm_naf_question_" + the kind's name + "_" + the zero-based position on the page.
std::string questionAccessibilityIdentifier(NAFQuestionKind kind, int index);

using NAFQuestionEventHandler = std::function<void(const NAFQuestionEvent&)>;

/// A question of a form page as the page sees it. Used on the main thread only; the page keeps its
/// questions in `std::shared_ptr`s and sets `onEvent` when it adopts one.
class NAFQuestionViewModel {
public:
    virtual ~NAFQuestionViewModel() = default;

    virtual const std::string& id() const = 0;
    virtual NAFQuestionKind kind() const = 0;

    NAFQuestionEventHandler onEvent;

protected:
    NAFQuestionViewModel() = default;
    NAFQuestionViewModel(const NAFQuestionViewModel&) = delete;
    NAFQuestionViewModel& operator=(const NAFQuestionViewModel&) = delete;

    /// Calls `onEvent` when one is installed.
    void emit(const NAFQuestionEvent& event) const {
        if (onEvent) onEvent(event);
    }
};

/// The errors of the form's screens. No text of its own: where it is logged its description is the case
/// name with its payload, as `emptyForm(formId: "F1")`.
class NAFError {
public:
    enum class Kind { unregisteredViewModelType, emptyForm };

    /// The component factory was given a view model of a type it does not know (by its type name).
    static NAFError unregisteredViewModelType(std::string typeName) {
        return {Kind::unregisteredViewModelType, std::move(typeName)};
    }
    /// Building a form left no page that can be shown.
    static NAFError emptyForm(std::string formId) { return {Kind::emptyForm, std::move(formId)}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& value() const noexcept { return value_; }
    std::string description() const;

    friend bool operator==(const NAFError&, const NAFError&) = default;

private:
    NAFError(Kind kind, std::string value) : kind_(kind), value_(std::move(value)) {}

    Kind kind_;
    std::string value_;
};

}  // namespace tvm
