#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrivateSide/Actions/PromptPresenting.hpp"
#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Required.hpp"
#include "PrivateSide/Form/Flow/NAFFormViewModel.hpp"
#include "PrivateSide/Form/Presentation/NAFSheetViewModel.hpp"
#include "PrivateSide/Form/Views/HostEnvironment.hpp"

namespace uikit {
class UIViewController;
}  // namespace uikit

namespace tvm {

/// Shows a native form over a host controller.
class NAFPresenting {
public:
    virtual ~NAFPresenting() = default;
    /// Main thread. Answers whether the form's sheet is being presented over `viewController`.
    virtual bool present(const NAFDefinition& definition,
                         const std::shared_ptr<uikit::UIViewController>& viewController,
                         std::shared_ptr<NAFEventReporting> eventReporter, const std::string& languageCode,
                         const EmbeddedDataValues& embeddedData) = 0;
};

/// Shows one native form at a time per host controller as a sheet, and ties the form's end, the sheet's
/// close button and the display's reports together. Keeps nothing of a display: the form, its sheet and
/// their callbacks live as long as the presented sheet.
class NAFPresenter final : public NAFPresenting, public PromptPresenting {
public:
    /// A fresh sheet view model, one per display.
    using SheetViewModelFactory = std::function<std::shared_ptr<NAFSheetViewModel>()>;

    /// `mainBundle` is the host's, handed down to the form's views for the texts the host translates;
    /// `host` (its main actor and application), for the work they defer and the keyboard they hide.
    NAFPresenter(Required<NAFFormFactory> formFactory, SheetViewModelFactory sheetViewModelFactory,
                 Required<TovenmarkLogProtocol> logger, HostMainBundle mainBundle, HostServices host);

    /// Refuses (false, no line) when `viewController` is being dismissed or presented, has no window or
    /// already presents a controller; refuses with "Failed to build NAF form." when the factory fails.
    /// Otherwise presents the sheet, animated, starts opening the survey session and answers true;
    /// "NAF displayed." and the display report follow when the presentation has completed. The form's
    /// end reports submit (finished) or dismiss (dismissed, unless engaged or submitted) and dismisses
    /// the sheet if it still exists; the close button asks the form to close.
    bool present(const NAFDefinition& definition,
                 const std::shared_ptr<uikit::UIViewController>& viewController,
                 std::shared_ptr<NAFEventReporting> eventReporter, const std::string& languageCode,
                 const EmbeddedDataValues& embeddedData) override;

    /// The feature's road in: a request whose content is not a native form, or that has no root
    /// controller or no reporter, is refused.
    concurrency::Task<PromptOutcome> present(PromptRequest request) override;

private:
    Required<NAFFormFactory> formFactory_;
    SheetViewModelFactory sheetViewModelFactory_;
    Required<TovenmarkLogProtocol> logger_;
    HostMainBundle mainBundle_;
    HostServices host_;
};

}  // namespace tvm
