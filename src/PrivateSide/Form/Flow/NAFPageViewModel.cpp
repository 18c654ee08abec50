/*
 * Builds one page's view model and routes each question's events back to it, keeping one answer
 * slot per question by position. The form installs onAdvance and onFailure. A footer button or, on
 * a page without footer, the first answer then hands the collected answers to onAdvance at most
 * once. didAdvance guards that single call and also stops later answers.
 */
#include "PrivateSide/Form/Flow/NAFPageViewModel.hpp"

#include <utility>

namespace tvm {

std::shared_ptr<NAFPageViewModel> NAFPageViewModel::make(
    std::vector<NAFFooterElement> footerElements,
    std::vector<std::shared_ptr<NAFQuestionViewModel>> questions,
    std::shared_ptr<TovenmarkLogProtocol> logger) {
    // The constructor is private, so make is the only way in. The page has to be owned by a
    // shared_ptr before the question callbacks can hold a weak reference to it.
    std::shared_ptr<NAFPageViewModel> page(
        new NAFPageViewModel(std::move(footerElements), std::move(questions), std::move(logger)));
    // The page owns its questions, so a strong capture in onEvent would form a cycle and keep both
    // alive. Once the page is gone, its questions' events are dropped.
    std::weak_ptr<NAFPageViewModel> weakPage = page;
    // Each question reports under its position: element ids may repeat within a page.
    for (std::size_t position = 0; position < page->questions_.size(); ++position) {
        page->questions_[position]->onEvent = [weakPage, position](const NAFQuestionEvent& event) {
            if (auto alive = weakPage.lock()) alive->handleQuestionEvent(position, event);
        };
    }
    return page;
}

NAFPageViewModel::NAFPageViewModel(std::vector<NAFFooterElement> footerElements,
                                   std::vector<std::shared_ptr<NAFQuestionViewModel>> questions,
                                   std::shared_ptr<TovenmarkLogProtocol> logger)
    : questions_(std::move(questions)),
      footerElements_(std::move(footerElements)),
      logger_(std::move(logger)) {
    // Null questions are removed before make assigns positions, so position i always names both
    // questions_[i] and answers_[i]; every slot starts empty.
    std::erase(questions_, nullptr);
    answers_.resize(questions_.size());
}

std::vector<NAFElementAnswer> NAFPageViewModel::answerList() const {
    std::vector<NAFElementAnswer> list;
    for (std::size_t position = 0; position < questions_.size(); ++position) {
        // With three questions answered at positions 0 and 2, the list holds two entries: the ids
        // of questions 0 and 2, in that order.
        if (answers_[position]) list.push_back({questions_[position]->id(), *answers_[position]});
    }
    return list;
}

void NAFPageViewModel::handleQuestionEvent(std::size_t position, const NAFQuestionEvent& event) {
    // Events that arrive after the page advanced, or that carry a position outside the slots,
    // change nothing.
    if (didAdvance.get() || position >= answers_.size()) return;
    auto& slot = answers_[position];
    if (std::holds_alternative<NAFQuestionEvent::Cleared>(event.value)) {
        slot.reset();
        return;
    }
    slot = std::get<NAFQuestionEvent::Answered>(event.value).answer;
    // Without footer buttons nothing else could advance the page, so the first answer does. A
    // cleared answer never does.
    if (footerElements_.empty()) advance(NAFAdvanceTrigger::automatic);
}

void NAFPageViewModel::advance(NAFAdvanceTrigger trigger) {
    if (didAdvance.get()) return;
    if (onAdvance) {
        // Set first, so that nothing the handler does can make the page ask again.
        didAdvance.set(true);
        auto handler = onAdvance;  // the handler may replace itself
        handler(answerList(), trigger);
        return;
    }
    if (logger_) {
        logger_->logError(
            LogTag::voc, "NAF page requested advance with no onAdvance handler set; internal inconsistency.");
    }
    // Set even on failure, so that later answers and later calls to advance stay ignored.
    didAdvance.set(true);
    if (onFailure) {
        // Copied for the same reason as the advance handler.
        auto failure = onFailure;
        failure();
    }
}

}  // namespace tvm
