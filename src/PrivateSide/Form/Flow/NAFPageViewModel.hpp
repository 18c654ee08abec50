#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Form/Flow/NAFAdvanceTrigger.hpp"
#include "PrivateSide/Form/Model/NAFAnswer.hpp"
#include "PrivateSide/Form/Model/NAFPage.hpp"
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"
#include "platform/swiftui/State.hpp"

namespace tvm {

/// One page of a running form: collects its questions' answers and asks the form, once, to move on,
/// either from a footer button or, on a page without footer, at the first answer. Main thread only.
class NAFPageViewModel final : public swiftui::ObservableObject {
public:
    using AdvanceHandler = std::function<void(std::vector<NAFElementAnswer>, NAFAdvanceTrigger)>;

    /// Adopts `questions`: each one's `onEvent` reaches the page for as long as the page lives.
    static std::shared_ptr<NAFPageViewModel> make(
        std::vector<NAFFooterElement> footerElements,
        std::vector<std::shared_ptr<NAFQuestionViewModel>> questions,
        std::shared_ptr<TovenmarkLogProtocol> logger);

    /// The page has asked to advance (or failed to); set once, never reset. Once set, the page takes no
    /// more answers.
    swiftui::Published<bool> didAdvance{*this, false};

    /// Installed by the form.
    AdvanceHandler onAdvance;
    std::function<void()> onFailure;

    const std::vector<std::shared_ptr<NAFQuestionViewModel>>& questions() const { return questions_; }
    const std::vector<NAFFooterElement>& footerElements() const { return footerElements_; }
    /// The latest answer of each question, by its position among `questions()` (none where it has no
    /// answer). Kept by position, not by element id: questions of a page may share an id.
    const std::vector<std::optional<NAFAnswer>>& answers() const { return answers_; }
    /// The answers as the page hands them on: one entry per answered question, under that question's
    /// element id, in the questions' order (questions sharing an id give one entry each).
    std::vector<NAFElementAnswer> answerList() const;

    /// Asks the form to advance, once; without a handler the page fails instead.
    void advance(NAFAdvanceTrigger trigger);

private:
    NAFPageViewModel(std::vector<NAFFooterElement> footerElements,
                     std::vector<std::shared_ptr<NAFQuestionViewModel>> questions,
                     std::shared_ptr<TovenmarkLogProtocol> logger);

    /// An event of the question at `position` among `questions_`.
    void handleQuestionEvent(std::size_t position, const NAFQuestionEvent& event);

    std::vector<std::shared_ptr<NAFQuestionViewModel>> questions_;
    std::vector<NAFFooterElement> footerElements_;
    std::vector<std::optional<NAFAnswer>> answers_;  // one slot per question
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
