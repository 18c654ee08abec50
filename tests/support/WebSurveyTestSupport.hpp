/*
 * Provides the fixtures web-survey tests build on: a visible host window with a root controller to
 * present over, and a way to run the main loop until a condition holds. It also supplies a survey
 * definition with fixed ids, where only the survey address and close mode vary.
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
#include "support/RecordingInteractionReporter.hpp"
#include "support/RecordingLog.hpp"

namespace websurveytest {

inline foundation::URL url(const char* text) {
    // Dereferences the result without checking it, so the text must be a URL that make accepts.
    return *foundation::URL::make(text);
}

using RecordingReporter = tvmtest::RecordingInteractionReporter;

/// A root controller in a visible window, as the host's.
struct HostWindow {
    // Declared before window, whose initializer reads it; members are initialized in declaration
    // order, so swapping the two would hand the window an empty root.
    std::shared_ptr<uikit::UIViewController> root = std::make_shared<uikit::UIViewController>();
    std::shared_ptr<uikit::UIWindow> window = [this] {
        auto made = std::make_shared<uikit::UIWindow>(uikit::CGRect{{0, 0}, {390, 844}});
        made->setRootViewController(root);
        made->makeKeyAndVisible();
        return made;
    }();
};

// Same as the survey-taking helper but with a 10 s default; answers false on timeout.
inline bool pumpUntil(const std::function<bool()>& predicate,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    return concurrency::MainLoop::shared().runUntil(predicate, timeout);
}

inline tvm::BTSDefinition definition(const char* surveyURL,
                                     tvm::BTSCompletionCloseMode mode = tvm::BTSCompletionCloseMode::manual) {
    // Definition id BTS_1 and survey id SV_1 are fixed for every test.
    return tvm::BTSDefinition{"BTS_1", tvm::BTSOptions{"SV_1", url(surveyURL), mode}};
}

}  // namespace websurveytest
