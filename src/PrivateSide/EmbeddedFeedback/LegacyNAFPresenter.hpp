#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "PrivateSide/Actions/PromptPresenting.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewController.hpp"
#include "PrivateSide/Legacy/LegacyDisplayManager.hpp"
#include "PrivateSide/Legacy/Services/ResponsePostingSeams.hpp"
#include "PrivateSide/Legacy/Services/SDKUtils.hpp"
#include "PrivateSide/Legacy/Services/URLSessionProtocol.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"

namespace tvm {

/// Shows a legacy-format form as the embedded feedback dialog over the full screen from the host's root
/// controller. Each display gets its own creative and response manager; the dialog's screens then run
/// it. Registered as the feedback feature's presenter of legacy-format forms.
class LegacyNAFPresenter final : public PromptPresenting {
public:
    struct Services {
        std::shared_ptr<LegacyDisplayManagerProtocol> displayManager{};
        /// Whether answers go through headless sessions, and the survey engine's address: read at each
        /// display, as every start-up run configures them.
        std::shared_ptr<SDKUtilsProtocol> sdkUtils{};
        /// The survey site that receives the answers ("SURVEY_BASE_URL"); none stops the posting only.
        std::function<std::optional<std::string>()> surveyBaseUrl{};
        // Required, as are the logger, the reporter and the close listener's holder.
        std::shared_ptr<URLSessionProtocol> urlSession{};
        std::shared_ptr<SurveyTakenStamping> tovenmarkProperties{};
        std::shared_ptr<TovenmarkLogProtocol> logger{};
        std::shared_ptr<BrevolaEventReporter> eventReporter{};
        Required<Clock> clock;
        /// Where the dialog's close listener lives: the legacy interface's.
        std::shared_ptr<ClientCallbackUtils> clientCallbackUtils{};
        /// The host's parts that the dialog uses; required.
        DialogHost dialogHost{};
    };

    explicit LegacyNAFPresenter(Services services);

    /// Main actor. Refuses (not shown) anything but a legacy-format form, and a root controller that is
    /// being dismissed, being presented, has no view in a window or already presents something.
    /// Otherwise presents the dialog animated, reports its display through the request's reporter in
    /// this turn (so that no tap on the dialog is reported before it) and answers shown at once: the
    /// dialog is on its way.
    concurrency::Task<PromptOutcome> present(PromptRequest request) override;

    /// The dialog that `present` shows, not yet presented (null for a definition of another kind).
    std::shared_ptr<TovenmarkEmbeddedFeedbackViewController> makeDialog(const PromptRequest& request) const;

private:
    Services services_;
};

}  // namespace tvm
