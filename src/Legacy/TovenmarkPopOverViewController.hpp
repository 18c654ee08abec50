#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/EmbeddedFeedback/SortedAccessibilityElement.hpp"
#include "PrivateSide/Legacy/PopOverCreativeDefinition.hpp"
#include "platform/concurrency/Executor.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "platform/uikit/UIApplication.hpp"
#include "platform/uikit/UIControl.hpp"
#include "platform/uikit/UIDevice.hpp"
#include "platform/uikit/UIStackView.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace tvm {

class TovenmarkProperties;
class VistrelServiceProtocol;

/// What the screen stamps, counts, reads, posts and opens with; every member is required.
struct TovenmarkPopOverServices {
    std::shared_ptr<TovenmarkProperties> properties{};
    std::shared_ptr<VistrelServiceProtocol> clickMetricService{};  // `VistrelService.shared`
    std::shared_ptr<foundation::UserDefaults> userDefaults{};
    std::shared_ptr<const foundation::Bundle> mainBundle{};
    std::shared_ptr<TovenmarkLogProtocol> logger{};
    std::shared_ptr<foundation::NotificationCenter> notificationCenter{};
    /// The store's address of an application, before its id: the framework's "APP_STORE_APP_URL" setting.
    std::string appStoreAppUrl{};
    /// The host's application (its scenes ask for a review, it opens the store) and device (its
    /// orientation lays the dialog out), and the main actor, where the review is asked for.
    uikit::UIApplication* application{};
    std::function<const uikit::UIDevice&()> device{};
    concurrency::Executor mainExecutor{};
};

/// The screen of the legacy pop-over creative: a small dialog over a dimmed background whose buttons
/// dismiss it, open the creative's target or ask the user to review the application. Nothing in the
/// framework creates it (no pop-over definition is ever decoded): it is made only by `makeForTesting`,
/// with blank views, and exists as the behaviour it would have. Main thread only.
class TovenmarkPopOverViewController final : public uikit::UIViewController {
public:
    /// The button actions stamped in the legacy properties.
    struct CreativeButtonActionKeys {
        static constexpr std::string_view dismiss = "dismiss";
        static constexpr std::string_view target = "target";
        static constexpr std::string_view appReviews = "appreviews";
    };

    static constexpr std::string_view dismissPressedSelector = "dismissPressed";
    static constexpr std::string_view openTargetPressedSelector = "openTargetPressed";
    static constexpr std::string_view openAppReviewsPressedSelector = "openAppReviewsPressed";
    static constexpr std::string_view appStoreIdKey = "TovenmarkAppStoreID";
    static constexpr std::string_view reviewCountKey = "Tovenmark_NUM_APP_REVIEWS_REQUESTED";
    /// Follows the store's address of an application and its id.
    static constexpr std::string_view writeReviewSuffix = "?mt=8&action=write-review";
    static constexpr double maximumInAppReviewRequests = 3;

    using Services = TovenmarkPopOverServices;

    /// "TovenmarkPopOverViewController" in the object runtime, with the three button actions.
    static const objc::Class& classObject();

    /// For tests only: the screen for `creativeDefinition`, its views made but not built up.
    static std::shared_ptr<TovenmarkPopOverViewController> makeForTesting(
        std::shared_ptr<const PopOverCreativeDefinition> creativeDefinition,
        std::shared_ptr<VistrelServiceProtocol> vistrelService, std::optional<std::string> interceptID,
        Services services);

    // The fields, as the screen keeps them.
    const std::shared_ptr<uikit::UIView> dialog = std::make_shared<uikit::UIView>();
    const std::shared_ptr<uikit::UIView> closeButtonBar = std::make_shared<uikit::UIView>();
    const std::shared_ptr<uikit::UIButton> closeButton = std::make_shared<uikit::UIButton>();
    uikit::CGFloat closeButtonSpacing = 0;
    const std::shared_ptr<uikit::UILabel> popOverTitle = std::make_shared<uikit::UILabel>();
    const std::shared_ptr<uikit::UILabel> message = std::make_shared<uikit::UILabel>();
    const std::shared_ptr<uikit::UIButton> buttonOne = std::make_shared<uikit::UIButton>();
    const std::shared_ptr<uikit::UIButton> buttonTwo = std::make_shared<uikit::UIButton>();
    const std::shared_ptr<uikit::UIStackView> buttonStackView = std::make_shared<uikit::UIStackView>();
    bool buttonStyleIsFull = false;
    uikit::CGFloat contentSpacing = 10;
    const std::int64_t dialogwidth = 254;
    const std::optional<std::string> backgroundScreen;
    uikit::CGFloat dialogBuffer = 16;
    uikit::CGFloat buttonEdgeInsets = 10;
    uikit::CGFloat buttonStackViewSpacing = 8;
    const std::shared_ptr<const PopOverCreativeDefinition> creativeDefinition;
    std::optional<std::string> interceptID;
    const std::shared_ptr<VistrelServiceProtocol> vistrelService;
    const uikit::CGFloat firstDialogElementYPosition = 20;
    const std::string localizedCloseString;
    const std::string localizedDialogString;
    std::vector<SortedAccessibilityElement> accessibleElements;
    std::shared_ptr<objc::Object> popOverTriggerElement;

    /// Dims the background by `backgroundScreen`: "light", "medium" or "dark" (exactly); anything else
    /// leaves it.
    void viewDidAppear(bool animated) override;
    /// Lays the dialog out again once the transition has completed.
    void viewWillTransition(
        uikit::CGSize size,
        const std::shared_ptr<uikit::UIViewControllerTransitionCoordinator>& coordinator) override;

    /// Clears the background, dismisses with animation (then posts "TovenmarkSurveyDismissed"), stamps
    /// "dismiss" and gives VoiceOver its element back.
    void dismissPressed();
    /// Dismisses without animation (then posts "TovenmarkSurveyOpen") and stamps "target".
    void openTargetPressed();
    /// Dismisses without animation (then asks for a review) and stamps "appreviews".
    void openAppReviewsPressed();

    /// The layout after a size transition (orientation, title, message, buttons, dialog).
    void layOutDialog();

    TovenmarkPopOverViewController(std::shared_ptr<const PopOverCreativeDefinition> creativeDefinition,
                                   std::shared_ptr<VistrelServiceProtocol> vistrelService,
                                   std::optional<std::string> interceptID, Services services);

protected:
    /// Also remembers VoiceOver's focused element, as the screen's loading does.
    std::shared_ptr<uikit::UIView> loadView() override;

private:
    void stampButtonAction(std::string_view action);
    void requestAppReview();

    Services services_;
};

}  // namespace tvm
