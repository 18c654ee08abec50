/*
 * Helpers for web survey tests: a reporter that stores events in memory instead of sending them, a
 * host window whose root controller can present, a main-loop pump with a default timeout, and
 * builders for URLs and survey definitions.
 */
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/WebSurvey/BTSPresenter.hpp"
#include "PrivateSide/WebSurvey/BTSViewModel.hpp"
#include "platform/concurrency/MainLoop.hpp"
#include "platform/uikit/UIViewController.hpp"
#include "platform/uikit/UIWindow.hpp"
#include "support/RecordingLog.hpp"

namespace websurveytest {

// The optional from URL::make is dereferenced without a check, so the text must parse as a URL.
inline foundation::URL url(const char* text) {
    return *foundation::URL::make(text);
}

/// Records the events handed to the interaction reporter, as "<operation>" lines and whole.
class RecordingReporter final : public tvm::BrevolaEventReporter {
public:
    std::shared_ptr<tvm::BrevolaEventReportingApiClient> apiClient() const override { return nullptr; }
    void setApiClient(std::shared_ptr<tvm::BrevolaEventReportingApiClient>) override {}
    // Events may be reported from any thread, so appends happen under the mutex.
    void report(const tvm::ReportingEvent& event) noexcept override {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    // A copy is returned under the lock so callers can iterate without holding it.
    std::vector<tvm::ReportingEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // Maps each event, in order, to its operation name; the switch has no default, so a category
    // not listed adds no line.
    std::vector<std::string> operations() const {
        std::vector<std::string> out;
        for (const auto& event : events()) {
            switch (event.operation) {
                case tvm::OperationCategory::initiate:
                    out.emplace_back("initiate");
                    break;
                case tvm::OperationCategory::display:
                    out.emplace_back("display");
                    break;
                case tvm::OperationCategory::engage:
                    out.emplace_back("engage");
                    break;
                case tvm::OperationCategory::submit:
                    out.emplace_back("submit");
                    break;
                case tvm::OperationCategory::dismiss:
                    out.emplace_back("dismiss");
                    break;
            }
        }
        return out;
    }

private:
    // Mutable so the const readers can lock it.
    mutable std::mutex mutex_;
    std::vector<tvm::ReportingEvent> events_;
};

/// A root controller in a visible window, as the host's.
struct HostWindow {
    std::shared_ptr<uikit::UIViewController> root = std::make_shared<uikit::UIViewController>();
    // Uses `root` through `this`; this works only because `root` is declared first and so is built
    // before this initializer runs.
    std::shared_ptr<uikit::UIWindow> window = [this] {
        auto made = std::make_shared<uikit::UIWindow>(uikit::CGRect{{0, 0}, {390, 844}});
        made->setRootViewController(root);
        made->makeKeyAndVisible();
        return made;
    }();
};

// Returns false when `timeout` passes before `predicate` holds; the default is ten seconds.
inline bool pumpUntil(const std::function<bool()>& predicate,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return concurrency::MainLoop::shared().runUntil(predicate, timeout);
}

// Always BTS_1 with survey SV_1; the close mode defaults to manual.
inline tvm::BTSDefinition definition(const char* surveyURL,
                                     tvm::BTSCompletionCloseMode mode = tvm::BTSCompletionCloseMode::manual) {
    return tvm::BTSDefinition{"BTS_1", tvm::BTSOptions{"SV_1", url(surveyURL), mode}};
}

}  // namespace websurveytest
