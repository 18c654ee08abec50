#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Form/Flow/NAFAdvanceTrigger.hpp"
#include "PrivateSide/Form/Flow/NAFFormViewModel.hpp"
#include "PrivateSide/Form/Flow/NAFPageViewModel.hpp"
#include "PrivateSide/Form/Model/NAFPage.hpp"
#include "PrivateSide/Form/Response/NAFResponseCoordinator.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/swiftui/State.hpp"

namespace tvm {

/// Drives one form from its first page to its end: moves on when a page asks (at once from a footer
/// button, after `autoAdvanceDelayNanoseconds` for an answer on a page without footer), hands each
/// page's answers to the response coordinator, reports engage, and ends once, telling `onEnd` whether
/// the form was finished, dismissed or failed. Main thread only.
class NAFFormViewModelImpl final : public NAFFormViewModel, public swiftui::ObservableObject {
public:
    /// What a form view model works with besides its pages.
    struct Services {
        std::shared_ptr<NAFResponseCoordinator> responseCoordinator;
        std::shared_ptr<NAFEventReporting> eventReporter;
        std::shared_ptr<TovenmarkLogProtocol> logger;
        std::uint64_t autoAdvanceDelayNanoseconds = 0;
        /// The automatic advance's wait.
        Required<concurrency::Clock> delayClock;
        /// Where the automatic advance's task runs: the main actor.
        concurrency::Executor mainExecutor;
    };

    /// A page view model per page, with a question view model per element; `emptyForm` (logged) when
    /// there is no page.
    static std::expected<std::shared_ptr<NAFFormViewModelImpl>, NAFError> make(
        std::string formId, const std::vector<NAFPage>& pages, Services services);
    /// Over page view models already made.
    static std::expected<std::shared_ptr<NAFFormViewModelImpl>, NAFError> make(
        std::string formId, std::vector<std::shared_ptr<NAFPageViewModel>> pages, Services services);

    /// The question view models of a page's elements, in element order, without `onEvent`.
    static std::vector<std::shared_ptr<NAFQuestionViewModel>> makeQuestionViewModels(
        const NAFPage& page, const std::shared_ptr<TovenmarkLogProtocol>& logger);

    ~NAFFormViewModelImpl() override;

    /// The page on screen.
    swiftui::Published<std::shared_ptr<NAFPageViewModel>> currentPageViewModel{*this, nullptr};

    int currentPageIndex() const { return currentPageIndex_; }
    const std::vector<std::shared_ptr<NAFPageViewModel>>& pageViewModels() const { return pageViewModels_; }
    const std::string& formId() const { return formId_; }

    void close() override;
    void startResponseSession() override;

    /// The current page is the last, has questions, and all of them are descriptive texts.
    bool isOnFinalDescriptivePage() const;
    bool hasEnded() const { return std::holds_alternative<Ended>(state_); }
    bool isAdvanceScheduled() const { return std::holds_alternative<ScheduledAdvance>(state_); }

    /// A page's request to move on; ignored unless the form is active.
    void handlePageAdvance(std::vector<NAFElementAnswer> answers, NAFAdvanceTrigger trigger);
    /// A page could not advance: the form ends failed.
    void handlePageFailure();

private:
    struct Active {};
    struct ScheduledAdvance {
        concurrency::TaskHandle<void> task;
    };
    struct Ended {};

    NAFFormViewModelImpl(std::string formId, std::vector<std::shared_ptr<NAFPageViewModel>> pages,
                         Services services);
    void bindPageCallbacks();
    void advance();
    void scheduleAdvance();
    void performScheduledAdvance();
    void end(NAFFormOutcome outcome);

    std::string formId_;
    std::vector<std::shared_ptr<NAFPageViewModel>> pageViewModels_;
    Services services_;
    int currentPageIndex_ = 0;
    std::variant<ScheduledAdvance, Active, Ended> state_{Active{}};
};

}  // namespace tvm
