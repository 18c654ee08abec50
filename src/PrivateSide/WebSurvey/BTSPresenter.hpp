#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/Actions/BTSDefinition.hpp"
#include "PrivateSide/Actions/PromptPresenting.hpp"
#include "PrivateSide/Actions/PromptTransition.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "PrivateSide/WebSurvey/BTSViewModel.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/concurrency/Task.hpp"
#include "platform/foundation/URLRequest.hpp"

namespace swiftui {
class UIHostingController;
}  // namespace swiftui

namespace uikit {
class UIViewController;
}  // namespace uikit

namespace tvm {

/// Shows web surveys.
class BTSPresenting {
public:
    virtual ~BTSPresenting() = default;
    /// Main actor. Answers true once the survey is on screen, false when it was refused.
    virtual concurrency::Task<bool> present(BTSDefinition definition,
                                            std::shared_ptr<uikit::UIViewController> root,
                                            std::string interceptId, std::string langCode,
                                            EmbeddedDataValues embeddedData) = 0;
};

/// The survey page's request body: the embedded data with "T_Language" set to `languageCode` (in place
/// of an embedded value under that key), as compact JSON with sorted keys and "/" written "\/" (see
/// `jsonText`: ill-formed text is written repaired). When it cannot be written at all, one error line
/// and an empty body.
std::vector<std::uint8_t> makeSurveyBody(const std::string& languageCode,
                                         const EmbeddedDataValues& embeddedData,
                                         const std::shared_ptr<TovenmarkLogProtocol>& logger);

/// The page request: POST to `surveyURL`, the default cache policy, 60 s, "Content-Type" =
/// "application/json; charset=UTF-8" and `body`; nothing else.
foundation::URLRequest makeSurveyRequest(const foundation::URL& surveyURL, std::vector<std::uint8_t> body);

/// Presents a web survey over the full screen from the host's root controller, and answers once it is
/// on screen; the survey's own objects (view model, bridge, coordinator) then run it and report through
/// the survey's prompt reporter. Keeps nothing per survey. Registered as the feedback feature's
/// presenter of web surveys.
class BTSPresenter final : public BTSPresenting, public PromptPresenting {
public:
    /// `mainExecutor`: the main actor, where each survey's navigation decisions are answered;
    /// `application`: the host's, which opens the links a survey sends outside.
    /// `mainBundle` is the host's, handed down to the screen's views for their texts and image.
    BTSPresenter(std::shared_ptr<BrevolaEventReporter> eventReporter, Required<TovenmarkLogProtocol> logger,
                 WallClock wallClock, concurrency::Executor mainExecutor, uikit::UIApplication& application,
                 HostMainBundle mainBundle);

    /// Refuses (false, no line) when `root` is being dismissed, being presented, has no view in a
    /// window, or already presents something. Otherwise presents the survey animated and answers true
    /// when the presentation has completed (or, if the waiting task is cancelled first, whether the
    /// survey is being presented). The survey reports through a `BTSEventReporter` on this presenter's
    /// interaction reporter.
    concurrency::Task<bool> present(BTSDefinition definition, std::shared_ptr<uikit::UIViewController> root,
                                    std::string interceptId, std::string langCode,
                                    EmbeddedDataValues embeddedData) override;
    /// The feedback feature's entry: the same for a web-survey content, reporting through the request's
    /// reporter; any other content is refused.
    concurrency::Task<PromptOutcome> present(PromptRequest request) override;

    /// The survey's view model for `definition`, reporting through `reporter`, with its bridge,
    /// coordinator and request.
    std::shared_ptr<BTSViewModel> makeViewModel(const BTSDefinition& definition, const std::string& langCode,
                                                const EmbeddedDataValues& embeddedData,
                                                std::shared_ptr<PromptEventReporting> reporter) const;

    /// The screen for `viewModel` in a full-screen controller: modal in presentation, light, over the
    /// full screen, capturing the status bar; the view model's `onRequestDismiss` dismisses it (held
    /// weakly), animated, once `transition` (its presentation) has completed.
    static std::shared_ptr<swiftui::UIHostingController> makeHostingController(
        const std::shared_ptr<BTSViewModel>& viewModel, const std::shared_ptr<PromptTransition>& transition,
        const HostMainBundle& mainBundle);

    /// Test seams: what every new view model opens outside links with and asks about the screen reader.
    void setExternalURLOpener(BTSViewModel::ExternalURLOpener opener) {
        externalURLOpener_ = std::move(opener);
    }
    void setVoiceOverCheck(BTSViewModel::VoiceOverCheck check) { isVoiceOverRunning_ = std::move(check); }

private:
    concurrency::Task<bool> show(BTSDefinition definition, std::shared_ptr<uikit::UIViewController> root,
                                 std::string langCode, EmbeddedDataValues embeddedData,
                                 std::shared_ptr<PromptEventReporting> reporter);

    std::shared_ptr<BrevolaEventReporter> eventReporter_;
    Required<TovenmarkLogProtocol> logger_;
    WallClock wallClock_;
    concurrency::Executor mainExecutor_;
    HostMainBundle mainBundle_;
    BTSViewModel::ExternalURLOpener externalURLOpener_;
    BTSViewModel::VoiceOverCheck isVoiceOverRunning_ = BTSViewModel::defaultVoiceOverCheck();
};

}  // namespace tvm
