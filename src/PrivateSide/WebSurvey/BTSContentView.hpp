#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "PrivateSide/WebSurvey/BTSViewModel.hpp"
#include "platform/swiftui/Environment.hpp"
#include "platform/swiftui/View.hpp"

namespace foundation {
class Bundle;
}  // namespace foundation

namespace tvm {

/// The bundle the web survey's texts and images come from: the framework's, else the host's main one as
/// `environment` has it.
std::shared_ptr<const foundation::Bundle> btsResourceBundle(const swiftui::EnvironmentValues& environment);
/// The text of `key` ("BTSLoading", "BTSClose", "BTSError") from `btsResourceBundle(environment)`.
std::string btsLocalizedString(std::string_view key, const swiftui::EnvironmentValues& environment);

/// The close button's accessibility identifier, so that UI tests can find it.
inline constexpr std::string_view kBTSCloseButtonIdentifier = "t_tvm_btsCloseButton";

/// The web survey's screen: the web view (hidden until the page has loaded), a loading indicator while
/// it loads, the error view when it failed, and a close button in the navigation bar. Drawn light,
/// without interactive dismissal; tells the view model when it is shown.
struct BTSContentView {
    std::shared_ptr<BTSViewModel> viewModel;

    swiftui::View view() const;
    /// Reports dismiss when the user never tapped inside the page (once), then closes the survey.
    void closeButtonTapped() const;
};

/// The error view: the warning image and the error text, centred.
struct BTSErrorContentView {
    swiftui::View view() const;
};

}  // namespace tvm
