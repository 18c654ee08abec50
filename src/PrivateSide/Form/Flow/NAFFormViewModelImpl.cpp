/*
 * Runs one form as a small state machine over its page view models. Pages report through onAdvance
 * and onFailure callbacks bound after construction; each advance first reports engage and records
 * the answers, then moves on at once or, for an automatic trigger, through a task that sleeps on
 * the delay clock on the main executor. The state is Active, ScheduledAdvance while that task
 * waits, or Ended; end is the one way into Ended, cancels any pending wait and calls onEnd.
 */
#include "PrivateSide/Form/Flow/NAFFormViewModelImpl.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "PrivateSide/Form/Views/Questions/DescriptiveTextQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/IconChoiceQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NAFUnsupportedElementViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/NPSQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/OpenTextQuestionViewModel.hpp"
#include "PrivateSide/Form/Views/Questions/TextChoiceQuestionViewModel.hpp"

namespace tvm {

namespace {

// Merges the lambdas below into one visitor; std::visit needs a handler for every alternative of
// the element, so a new element type fails to compile until it gets one.
template <typename... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

std::shared_ptr<NAFQuestionViewModel> makeQuestionViewModel(
    const NAFElement& element, const std::shared_ptr<TovenmarkLogProtocol>& logger) {
    return std::visit(
        Overloaded{
            [](const DescriptiveTextQuestion& question) -> std::shared_ptr<NAFQuestionViewModel> {
                return std::make_shared<DescriptiveTextQuestionViewModel>(question);
            },
            [&](const TextChoiceQuestion& question) -> std::shared_ptr<NAFQuestionViewModel> {
                return std::make_shared<TextChoiceQuestionViewModel>(question, logger);
            },
            [](const NAFUnsupportedElement& unsupported) -> std::shared_ptr<NAFQuestionViewModel> {
                return std::make_shared<NAFUnsupportedElementViewModel>(unsupported.id, unsupported.type);
            },
            [](const NPSQuestion& question) -> std::shared_ptr<NAFQuestionViewModel> {
                return std::make_shared<NPSQuestionViewModel>(question);
            },
            [](const IconChoiceQuestion& question) -> std::shared_ptr<NAFQuestionViewModel> {
                return std::make_shared<IconChoiceQuestionViewModel>(question);
            },
            [](const OpenTextQuestion& question) -> std::shared_ptr<NAFQuestionViewModel> {
                return std::make_shared<OpenTextQuestionViewModel>(question);
            },
        },
        element.value);
}

}  // namespace

std::vector<std::shared_ptr<NAFQuestionViewModel>> NAFFormViewModelImpl::makeQuestionViewModels(
    const NAFPage& page, const std::shared_ptr<TovenmarkLogProtocol>& logger) {
    std::vector<std::shared_ptr<NAFQuestionViewModel>> questions;
    questions.reserve(page.elements.size());
    for (const auto& element : page.elements) questions.push_back(makeQuestionViewModel(element, logger));
    return questions;
}

// A page without footer is handed an empty footer list; the checks and the callback binding happen
// in the overload that takes page view models.
std::expected<std::shared_ptr<NAFFormViewModelImpl>, NAFError> NAFFormViewModelImpl::make(
    std::string formId, const std::vector<NAFPage>& pages, Services services) {
    std::vector<std::shared_ptr<NAFPageViewModel>> pageViewModels;
    pageViewModels.reserve(pages.size());
    for (const auto& page : pages) {
        pageViewModels.push_back(
            NAFPageViewModel::make(page.footer ? page.footer->elements : std::vector<NAFFooterElement>{},
                                   makeQuestionViewModels(page, services.logger), services.logger));
    }
    return make(std::move(formId), std::move(pageViewModels), std::move(services));
}

std::expected<std::shared_ptr<NAFFormViewModelImpl>, NAFError> NAFFormViewModelImpl::make(
    std::string formId, std::vector<std::shared_ptr<NAFPageViewModel>> pages, Services services) {
    // Null page view models are dropped before the check, so a form whose pages all yield none
    // counts as empty.
    std::erase(pages, nullptr);
    if (pages.empty()) {
        if (services.logger) {
            services.logger->logError(LogTag::voc, "NAF form has no displayable pages; presentation aborted.",
                                      {{"formId", formId}});
        }
        return std::unexpected(NAFError::emptyForm(std::move(formId)));
    }
    // The constructor is private, so the form is built with new inside a shared_ptr rather than
    // with make_shared.
    std::shared_ptr<NAFFormViewModelImpl> form(
        new NAFFormViewModelImpl(std::move(formId), std::move(pages), std::move(services)));
    // Binding needs shared_from_this, which works only once a shared_ptr owns the form, so it
    // cannot happen in the constructor.
    form->bindPageCallbacks();
    return form;
}

NAFFormViewModelImpl::NAFFormViewModelImpl(std::string formId,
                                           std::vector<std::shared_ptr<NAFPageViewModel>> pages,
                                           Services services)
    : formId_(std::move(formId)), pageViewModels_(std::move(pages)), services_(std::move(services)) {
    // front() is valid here: make refuses an empty page list.
    currentPageViewModel.set(pageViewModels_.front());
}

NAFFormViewModelImpl::~NAFFormViewModelImpl() {
    // The waiting task holds the form only weakly; cancelling it ends its wait now.
    if (const auto* scheduled = std::get_if<ScheduledAdvance>(&state_)) scheduled->task.cancel();
}

void NAFFormViewModelImpl::bindPageCallbacks() {
    // Pages are owned by the form, so their callbacks hold it weakly; a strong capture would keep
    // form and pages alive through each other.
    std::weak_ptr<NAFFormViewModelImpl> weakSelf =
        std::static_pointer_cast<NAFFormViewModelImpl>(ObservableObject::shared_from_this());
    for (const auto& page : pageViewModels_) {
        page->onAdvance = [weakSelf](std::vector<NAFElementAnswer> answers, NAFAdvanceTrigger trigger) {
            if (auto self = weakSelf.lock()) self->handlePageAdvance(std::move(answers), trigger);
        };
        page->onFailure = [weakSelf] {
            if (auto self = weakSelf.lock()) self->handlePageFailure();
        };
    }
}

void NAFFormViewModelImpl::handlePageAdvance(std::vector<NAFElementAnswer> answers,
                                             NAFAdvanceTrigger trigger) {
    // During a scheduled advance or after the end, a further request is dropped along with its
    // answers.
    if (!std::holds_alternative<Active>(state_)) return;
    // Answers are recorded before moving on, so the last page's answers reach the coordinator
    // before end calls onEnd.
    if (services_.eventReporter) services_.eventReporter->reportEngage();
    if (services_.responseCoordinator) services_.responseCoordinator->record(std::move(answers));
    if (trigger == NAFAdvanceTrigger::automatic) {
        scheduleAdvance();
    } else {
        advance();
    }
}

void NAFFormViewModelImpl::handlePageFailure() {
    end(NAFFormOutcome::failed);
}

void NAFFormViewModelImpl::advance() {
    if (!std::holds_alternative<Active>(state_)) return;
    // With three pages last is 2: on index 1 the form moves to page 2; on index 2 it ends
    // finished.
    const auto last = static_cast<int>(pageViewModels_.size()) - 1;
    if (currentPageIndex_ >= last) {
        end(NAFFormOutcome::finished);
        return;
    }
    ++currentPageIndex_;
    // Setting the published page makes the form view render the new page under a new index
    // identity.
    currentPageViewModel.set(pageViewModels_[static_cast<std::size_t>(currentPageIndex_)]);
}

void NAFFormViewModelImpl::scheduleAdvance() {
    if (!std::holds_alternative<Active>(state_)) return;
    std::weak_ptr<NAFFormViewModelImpl> weakSelf =
        std::static_pointer_cast<NAFFormViewModelImpl>(ObservableObject::shared_from_this());
    std::shared_ptr<concurrency::Clock> clock = services_.delayClock;
    // The unsigned delay is clamped to the largest count the signed duration holds before the
    // cast, so a huge setting cannot turn negative.
    const auto delay = std::chrono::nanoseconds(static_cast<std::int64_t>(std::min<std::uint64_t>(
        services_.autoAdvanceDelayNanoseconds, std::chrono::nanoseconds::max().count())));
    auto wait = [weakSelf, clock, delay]() -> concurrency::Task<void> {
        auto sleeping = clock->sleep(delay);
        const bool slept = co_await std::move(sleeping);
        if (!slept) co_return;  // cancelled: the form ended meanwhile
        // The second check covers a cancellation that arrives after the sleep has completed.
        if (co_await concurrency::isCancelled()) co_return;
        // If the form is gone the wait ends without effect.
        if (auto self = weakSelf.lock()) self->performScheduledAdvance();
    };
    // The state is set before the task can run: it runs on the main actor, after this call returns.
    state_ = ScheduledAdvance{concurrency::spawn(services_.mainExecutor, std::move(wait))};
}

void NAFFormViewModelImpl::performScheduledAdvance() {
    // Reached only from the wait; an end in the meantime has left the state Ended, so nothing
    // moves.
    if (!std::holds_alternative<ScheduledAdvance>(state_)) return;
    // Back to Active first, since advance acts only in that state.
    state_ = Active{};
    advance();
}

void NAFFormViewModelImpl::end(NAFFormOutcome outcome) {
    // Repeated ends are ignored, so onEnd runs at most once.
    if (std::holds_alternative<Ended>(state_)) return;
    if (const auto* scheduled = std::get_if<ScheduledAdvance>(&state_)) scheduled->task.cancel();
    // Ended is set before logging and the handler, so a close or page event triggered from onEnd
    // returns early.
    state_ = Ended{};
    if (services_.logger) {
        services_.logger->logInfo(LogTag::voc, "NAF flow ended.",
                                  {{"outcome", std::string(rawValue(outcome))}});
    }
    if (onEnd) {
        auto handler = onEnd;  // the handler may replace itself
        handler(outcome);
    }
}

// Answers still on the current page are recorded before ending; a page whose didAdvance is set has
// already handed its answers over, so they are not recorded twice.
void NAFFormViewModelImpl::close() {
    if (std::holds_alternative<Ended>(state_)) return;
    const auto& page = currentPageViewModel.get();
    auto answers = page && !page->didAdvance.get() ? page->answerList() : std::vector<NAFElementAnswer>{};
    if (!answers.empty()) {
        if (services_.eventReporter) services_.eventReporter->reportEngage();
        if (services_.responseCoordinator) services_.responseCoordinator->record(std::move(answers));
    }
    // Closing on a last page of descriptive text only counts as finished; anywhere else it is
    // dismissed.
    end(isOnFinalDescriptivePage() ? NAFFormOutcome::finished : NAFFormOutcome::dismissed);
}

void NAFFormViewModelImpl::startResponseSession() {
    if (services_.responseCoordinator) services_.responseCoordinator->start();
}

bool NAFFormViewModelImpl::isOnFinalDescriptivePage() const {
    // With three pages, index 2 holding two descriptive texts gives true; index 1, or a last page
    // with no questions or with one question of another kind, gives false.
    if (currentPageIndex_ < static_cast<int>(pageViewModels_.size()) - 1) return false;
    const auto& page = pageViewModels_[static_cast<std::size_t>(currentPageIndex_)];
    const auto& questions = page->questions();
    if (questions.empty()) return false;
    for (const auto& question : questions) {
        if (dynamic_cast<const DescriptiveTextQuestionViewModel*>(question.get()) == nullptr) return false;
    }
    return true;
}

}  // namespace tvm
