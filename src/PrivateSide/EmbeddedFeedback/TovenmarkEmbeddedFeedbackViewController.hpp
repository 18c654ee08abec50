#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Common/Time/Clock.hpp"
#include "PrivateSide/EmbeddedFeedback/EmbeddedFeedbackFollowupQuestionViewController.hpp"
#include "PrivateSide/EmbeddedFeedback/ResponseManager.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackView.hpp"
#include "PrivateSide/EmbeddedFeedback/TovenmarkEmbeddedFeedbackViewControllerBase.hpp"
#include "PrivateSide/Legacy/EmbeddedFeedbackCreativeDefinition.hpp"
#include "PrivateSide/Legacy/Services/ClientCallbackUtils.hpp"
#include "PrivateSide/Reporting/BrevolaEventReporter.hpp"
#include "platform/uikit/UIDevice.hpp"

namespace uikit {
class UIButton;
}  // namespace uikit

namespace tvm {

/// The first screen of the embedded feedback dialog: the host screen dimmed, a dialog on the bottom edge
/// with a close button, the initial question and its answer controls. An answer is recorded and
/// reported as engage, then ends the dialog (posting the answers after "End" or a thank-you that is
/// missing), or hands over to the follow-up screen. Closing reports dismiss. The device is held in
/// portrait until the dialog ends, and then given back the orientation it had when the dialog was
/// created. Main thread only.
class TovenmarkEmbeddedFeedbackViewController final : public TovenmarkEmbeddedFeedbackViewControllerBase {
public:
    static constexpr const char* initialQuestionResponseButtonPressedSelector =
        "initialQuestionResponseButtonPressedWithSender:";
    static constexpr const char* usePressedStateButtonColorSelector = "usePressedStateButtonColorWithSender:";
    static constexpr const char* useUnpressedStateButtonColorSelector =
        "useUnpressedStateButtonColorWithSender:";
    static constexpr const char* dismissPressedSelector = "dismissPressed";

    /// What the screen reports with, where its follow-up screen's close listener lives and the host's
    /// parts that both screens use; every member is required.
    struct Dependencies {
        std::shared_ptr<BrevolaEventReporter> eventReporter;
        WallClock wallClock;
        std::shared_ptr<TovenmarkLogProtocol> logger;
        std::shared_ptr<ClientCallbackUtils> clientCallbackUtils;
        DialogHost host;
    };

    static const objc::Class& classObject();

    /// The dialog, fully built and with the device turned to portrait. The caller presents it over the
    /// full screen from `rootViewController`, animated.
    static std::shared_ptr<TovenmarkEmbeddedFeedbackViewController> make(
        std::shared_ptr<uikit::UIViewController> rootViewController,
        std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creativeDefinition,
        std::shared_ptr<ResponseManagerProtocol> responseManager, std::string actionSetId,
        std::string currentLanguageCode, Dependencies dependencies);

    void buildDialog(const EmbeddedFeedbackCreativeDefinition& creative);
    void setupAnswerButtons(const EmbeddedFeedbackCreativeDefinition& creative,
                            const std::string& languageCode);
    void setupDialogBody(bool themeOverridden);
    void addAnswerTargets();
    void setupAccessibility();
    void usePressedStateButtonColor(uikit::UIButton& sender);
    void useUnpressedStateButtonColor(uikit::UIButton& sender);
    /// The answer of the control tagged with its index; see `initialAnswerOutcome`.
    void initialQuestionResponseButtonPressed(uikit::UIButton& sender);
    void presentFollowupQuestion();
    /// Ends the dialog: overlay removed, orientation given back, the host's close listener called, the
    /// screen dismissed. Once.
    void finishDialog();
    void reportDismiss();
    void keepPortrait();
    /// The close button.
    void dismissPressed();

    void redraw() override;
    void removeDialog() override;
    void viewWillAppear(bool animated) override;

    // What the screen holds, readable by tests.
    const std::shared_ptr<TovenmarkEmbeddedFeedbackView>& tovenmarkEmbeddedFeedbackView() const {
        return tovenmarkEmbeddedFeedbackView_;
    }
    const std::shared_ptr<EmbeddedFeedbackFollowupQuestionViewController>& followupQuestionController()
        const {
        return followupQuestionController_;
    }
    const std::string& actionSetId() const { return actionSetId_; }
    bool closeButtonPressed() const { return closeButtonPressed_; }
    std::int64_t questionIndex() const { return questionIndex_; }
    uikit::UIDeviceOrientation originalDeviceOrientation() const { return originalDeviceOrientation_; }

    struct Token {};
    TovenmarkEmbeddedFeedbackViewController(
        Token, std::shared_ptr<uikit::UIViewController> rootViewController,
        std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creative,
        std::shared_ptr<ResponseManagerProtocol> responseManager, std::string actionSetId,
        std::string currentLanguageCode, Dependencies dependencies);

private:
    std::shared_ptr<TovenmarkEmbeddedFeedbackViewController> self();
    void report(OperationCategory operation);

    std::shared_ptr<TovenmarkEmbeddedFeedbackView> tovenmarkEmbeddedFeedbackView_;
    std::shared_ptr<EmbeddedFeedbackFollowupQuestionViewController> followupQuestionController_;
    std::shared_ptr<const EmbeddedFeedbackCreativeDefinition> creativeDefinition_;
    std::shared_ptr<ResponseManagerProtocol> responseManager_;
    std::string actionSetId_;
    bool closeButtonPressed_ = false;
    std::int64_t questionIndex_ = 0;
    std::string currentLanguageCode_;
    uikit::UIDeviceOrientation originalDeviceOrientation_;
    Dependencies dependencies_;
    bool closeTargetAdded_ = false;  // the close button outlives a rebuild
    bool observing_ = false;
    bool answered_ = false;  // an answer that ends or hands over is taken once
};

}  // namespace tvm
