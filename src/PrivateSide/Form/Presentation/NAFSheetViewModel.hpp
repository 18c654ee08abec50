#pragma once

#include <functional>
#include <memory>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "platform/swiftui/Style.hpp"

namespace tvm {

/// How the sheet's content talks to whoever shows it: the close button's request and the height the
/// content wants. One per display; main thread only.
class NAFSheetViewModel final {
public:
    explicit NAFSheetViewModel(std::shared_ptr<TovenmarkLogProtocol> logger) : logger(std::move(logger)) {}

    /// The user asked to close the form with the sheet's close button; set by the presenter.
    std::function<void()> onRequestDismiss;
    /// The total height, in points, the sheet's content wants; set by the sheet controller where the
    /// sheet can follow its content.
    std::function<void(swiftui::CGFloat)> onContentHeightChange;
    std::shared_ptr<TovenmarkLogProtocol> logger;

    /// The close button was pressed: logs it and passes the request on. Closes nothing by itself.
    void requestDismiss();
};

}  // namespace tvm
