#include "PrivateSide/Form/Flow/NAFPageViewModel.hpp"

#include <set>
#include <utility>

namespace tvm {

std::shared_ptr<NAFPageViewModel> NAFPageViewModel::make(
    std::vector<NAFFooterElement> footerElements,
    std::vector<std::shared_ptr<NAFQuestionViewModel>> questions,
    std::shared_ptr<TovenmarkLogProtocol> logger) {
    std::shared_ptr<NAFPageViewModel> page(
        new NAFPageViewModel(std::move(footerElements), std::move(questions), std::move(logger)));
    std::weak_ptr<NAFPageViewModel> weakPage = page;
    for (const auto& question : page->questions_) {
        if (!question) continue;
        question->onEvent = [weakPage](const NAFQuestionEvent& event) {
            if (auto alive = weakPage.lock()) alive->handleQuestionEvent(event);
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
    std::erase(questions_, nullptr);
}

std::vector<NAFElementAnswer> NAFPageViewModel::answerList() const {
    std::vector<NAFElementAnswer> list;
    std::set<std::string> taken;
    for (const auto& question : questions_) {
        const auto found = answers_.find(question->id());
        if (found == answers_.end() || !taken.insert(found->first).second) continue;
        list.push_back({found->first, found->second});
    }
    for (const auto& [elementId, answer] : answers_) {
        if (!taken.contains(elementId)) list.push_back({elementId, answer});
    }
    return list;
}

void NAFPageViewModel::handleQuestionEvent(const NAFQuestionEvent& event) {
    if (didAdvance.get()) return;
    if (const auto* cleared = std::get_if<NAFQuestionEvent::Cleared>(&event.value)) {
        answers_.erase(cleared->elementId);
        return;
    }
    const auto& answered = std::get<NAFQuestionEvent::Answered>(event.value);
    answers_.insert_or_assign(answered.elementId, answered.answer);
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
    didAdvance.set(true);
    if (onFailure) {
        auto failure = onFailure;
        failure();
    }
}

}  // namespace tvm
