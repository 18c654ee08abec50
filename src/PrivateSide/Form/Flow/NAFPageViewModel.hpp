#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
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
    /// The latest answer of each answered question, by element id.
    const std::map<std::string, NAFAnswer>& answers() const { return answers_; }
    /// The answers as the page hands them on: in the order of the page's questions (an answer under an
    /// id that no question of the page has follows, by id).
    std::vector<NAFElementAnswer> answerList() const;

    void handleQuestionEvent(const NAFQuestionEvent& event);
    /// Asks the form to advance, once; without a handler the page fails instead.
    void advance(NAFAdvanceTrigger trigger);

private:
    NAFPageViewModel(std::vector<NAFFooterElement> footerElements,
                     std::vector<std::shared_ptr<NAFQuestionViewModel>> questions,
                     std::shared_ptr<TovenmarkLogProtocol> logger);

    std::vector<std::shared_ptr<NAFQuestionViewModel>> questions_;
    std::vector<NAFFooterElement> footerElements_;
    std::map<std::string, NAFAnswer> answers_;
    std::shared_ptr<TovenmarkLogProtocol> logger_;
};

}  // namespace tvm
