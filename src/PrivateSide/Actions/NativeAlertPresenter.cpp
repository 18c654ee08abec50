/*
 * Presents a native alert over a root controller and turns the user's tap or a cancellation into
 * one awaited result. Each alert action and the cancellation handler route into one shared
 * ContinuationBox, and whichever arrives first resumes the caller. A PromptTransition links the
 * presentation's completion to any cancellation-driven removal, so the alert is taken down only
 * after it has finished coming in. Once the alert is on screen, accessibility identifiers are set
 * by searching its label tree for the configured texts. The PromptRequest overload adapts this to
 * the prompt flow and reports display, engage and dismiss.
 */
#include "PrivateSide/Actions/NativeAlertPresenter.hpp"

#include <atomic>
#include <utility>

#include "PrivateSide/Actions/PromptTransition.hpp"
#include "platform/concurrency/Continuation.hpp"
#include "platform/concurrency/CriticalSection.hpp"
#include "platform/concurrency/TaskContext.hpp"
#include "platform/foundation/Scanner.hpp"
#include "platform/foundation/StringUnicode.hpp"
#include "platform/uikit/CGColor.hpp"
#include "platform/uikit/UIAlertController.hpp"
#include "platform/uikit/UITextViews.hpp"
#include "platform/uikit/UIView.hpp"
#include "platform/uikit/UIViewController.hpp"

namespace tvm {

namespace {

constexpr std::string_view kAlreadyPresenting =
    "Cannot present NativeAlert: view controller is already presenting";
constexpr std::string_view kAlreadyResumed = "NativeAlert continuation already resumed";

using Outcome = std::optional<NativeAlertInteraction>;

// The one suspended caller of a call: the first resolution takes it out, any later one only logs.
class ContinuationBox {
public:
    explicit ContinuationBox(std::shared_ptr<TovenmarkLogProtocol> logger) : logger_(std::move(logger)) {}

    // The continuation must be stored before anything resolves the box; a resolve that finds the
    // slot empty only logs.
    void store(concurrency::Continuation<Outcome> continuation) {
        slot_.withLock([&](auto& slot) { slot.emplace(std::move(continuation)); });
    }

    // The exchange under the lock empties the slot, so when a tap and a cancellation race, exactly
    // one of them resumes the caller.
    void resolve(Outcome value) {
        auto taken = slot_.withLock([](auto& slot) { return std::exchange(slot, std::nullopt); });
        if (!taken) {
            logger_->logError(LogTag::voc, std::string(kAlreadyResumed), {}, true);
            return;
        }
        // Set before resuming so the presentation's completion can tell that the wait already
        // ended. It is atomic because the cancellation path resolves off the main actor.
        resolved_.store(true);
        taken->resume(std::move(value));
    }

    bool isResolved() const { return resolved_.load(); }

private:
    std::shared_ptr<TovenmarkLogProtocol> logger_;
    concurrency::CriticalSection<std::optional<concurrency::Continuation<Outcome>>> slot_;
    std::atomic<bool> resolved_{false};
};

// The labels of a view tree, depth first in subview order, a view before what it contains.
std::vector<std::shared_ptr<uikit::UILabel>> labelsIn(uikit::UIView& root) {
    std::vector<std::shared_ptr<uikit::UILabel>> labels;
    std::vector<std::shared_ptr<uikit::UIView>> pending;
    // Pushing children in reverse makes the stack pop them in subview order. For example, a root
    // with subviews A and B, where A contains C, yields A, C, B. The root itself is never checked.
    for (auto it = root.subviews().rbegin(); it != root.subviews().rend(); ++it) pending.push_back(*it);
    while (!pending.empty()) {
        auto view = std::move(pending.back());
        pending.pop_back();
        if (auto label = std::dynamic_pointer_cast<uikit::UILabel>(view)) labels.push_back(label);
        for (auto it = view->subviews().rbegin(); it != view->subviews().rend(); ++it) pending.push_back(*it);
    }
    return labels;
}

// Labels without text are skipped. The first label in traversal order wins, so equal texts resolve
// to the same label.
std::shared_ptr<uikit::UILabel> firstLabelWithText(const std::vector<std::shared_ptr<uikit::UILabel>>& labels,
                                                   const std::string& text) {
    for (const auto& label : labels) {
        if (label->text() && *label->text() == text) return label;
    }
    return nullptr;
}

}  // namespace

std::optional<std::array<double, 3>> preferredTintColor(const std::vector<NativeAlertButton>& buttons) {
    std::optional<std::array<double, 3>> color;
    for (const auto& button : buttons) {
        if (button.variant != NativeAlertButtonVariant::preferred) continue;
        color.reset();
        // The reset comes before the checks, which is what lets a later invalid preferred button
        // clear an earlier valid tint.
        if (!button.tintColor || !button.tintColor->starts_with('#')) continue;
        const std::string digits = button.tintColor->substr(1);
        // Six characters as a person counts them, not six bytes.
        if (foundation::graphemeCount(digits) != 6) continue;
        foundation::Scanner scanner(digits);
        const auto value = scanner.scanHexInt64();
        if (!value) continue;
        // Each byte becomes a fraction of 255: "#FF8000" gives 1.0, about 0.502 and 0.0.
        color = std::array<double, 3>{static_cast<double>((*value >> 16) & 0xFF) / 255.0,
                                      static_cast<double>((*value >> 8) & 0xFF) / 255.0,
                                      static_cast<double>(*value & 0xFF) / 255.0};
    }
    return color;
}

NativeAlertPresenter::NativeAlertPresenter(Required<TovenmarkLogProtocol> logger,
                                           concurrency::Executor mainExecutor)
    : logger_(std::move(logger)), mainExecutor_(std::move(mainExecutor)) {}

std::shared_ptr<uikit::UIAlertController> NativeAlertPresenter::makeAlertController(
    const NativeAlertConfig& config, std::function<void(NativeAlertInteraction)> resolve) {
    // A missing title or body is shown as an empty string.
    auto alert = uikit::UIAlertController::make(config.title.value_or(""), config.body.value_or(""),
                                                uikit::UIAlertControllerStyle::alert);
    for (const auto& button : config.buttons) {
        const bool cancel = button.variant == NativeAlertButtonVariant::cancel;
        // A cancel button answers dismissed whatever its id. Every other button answers clicked
        // with its own id.
        NativeAlertInteraction interaction = cancel ? NativeAlertInteraction(NativeAlertDismissed{})
                                                    : NativeAlertButtonClicked{button.buttonId};
        auto action = uikit::UIAlertAction::make(
            button.label,
            cancel ? uikit::UIAlertAction::Style::cancel : uikit::UIAlertAction::Style::defaultStyle,
            [resolve, interaction](const std::shared_ptr<uikit::UIAlertAction>&) { resolve(interaction); });
        alert->addAction(action);
        // Called for each preferred button, so the last one in order stays preferred.
        if (button.variant == NativeAlertButtonVariant::preferred) alert->setPreferredAction(action);
    }
    const auto view = alert->view();
    if (const auto tint = preferredTintColor(config.buttons))
        view->setTintColor(uikit::CGColor::rgb((*tint)[0], (*tint)[1], (*tint)[2], 1.0));
    view->setAccessibilityIdentifier("t_tvm_popOverBody");
    return alert;
}

void NativeAlertPresenter::assignAccessibilityIdentifiers(uikit::UIView& alertView,
                                                          const NativeAlertConfig& config) {
    const auto labels = labelsIn(alertView);
    if (config.title) {
        if (auto label = firstLabelWithText(labels, *config.title))
            label->setAccessibilityIdentifier("t_tvm_popOverTitle");
    }
    if (config.body) {
        if (auto label = firstLabelWithText(labels, *config.body))
            label->setAccessibilityIdentifier("t_tvm_popOverDescription");
    }
    for (std::size_t i = 0; i < config.buttons.size(); ++i) {
        auto label = firstLabelWithText(labels, config.buttons[i].label);
        if (!label) continue;  // the numbering does not skip it
        std::shared_ptr<uikit::UIView> target = label;
        // Walks upward to the nearest ancestor that is an accessibility element; the label keeps
        // the identifier when none is found.
        for (auto above = label->superview(); above; above = above->superview()) {
            if (above->isAccessibilityElement()) {
                target = above;
                break;
            }
        }
        // Numbering follows config order from 1, so the second button gets "t_tvm_popOverButton2"
        // even if the first was not found.
        target->setAccessibilityIdentifier("t_tvm_popOverButton" + std::to_string(i + 1));
    }
}

concurrency::Task<std::optional<NativeAlertInteraction>> NativeAlertPresenter::present(
    NativeAlertConfig config, std::shared_ptr<uikit::UIViewController> root, std::function<void()> onShown) {
    // Also refuses a null root. The caller gets none and no display is reported.
    if (!root || root->presentedViewController() || root->isBeingPresented() || root->isBeingDismissed()) {
        logger_->logError(LogTag::voc, std::string(kAlreadyPresenting), {}, true);
        co_return std::nullopt;
    }

    // One box is shared by the alert's actions, the wait and the cancel handler, which keeps the
    // first-resolution rule across all three.
    auto box = std::make_shared<ContinuationBox>(logger_);
    auto resolve = [box](NativeAlertInteraction interaction) { box->resolve(std::move(interaction)); };
    auto alert = makeAlertController(config, std::move(resolve));
    // The context is captured so the wait can notice a cancellation that came before the
    // continuation was stored.
    auto context = co_await concurrency::currentContext();

    // Shared by the presentation completion, which marks it complete, and by the cancel path,
    // which defers removal until then.
    auto transition = std::make_shared<PromptTransition>();
    auto wait = [box, alert, root, context, config, transition,
                 onShown = std::move(onShown)](concurrency::Continuation<Outcome> continuation) mutable {
        // Storing first means the immediate resolve below, or a later tap, finds the continuation.
        box->store(std::move(continuation));
        if (context && context->isCancelled()) {
            box->resolve(std::nullopt);
            return;
        }
        // The completion holds the alert only weakly. If the alert is gone by then, it skips the
        // identifiers but still reports the display and completes the transition.
        std::weak_ptr<uikit::UIAlertController> weakAlert = alert;
        root->present(alert, true, [weakAlert, box, transition, config, onShown = std::move(onShown)] {
            // A wait cancelled while the alert came in reports nothing; the alert then goes at once.
            if (!box->isResolved()) {
                if (auto shown = weakAlert.lock()) assignAccessibilityIdentifiers(*shown->view(), config);
                if (onShown) onShown();
            }
            // Completed whether or not the wait ended, so a pending removal always runs.
            transition->complete();
        });
    };
    // Runs on the cancelling thread: it only settles the box and leaves the alert to the main actor,
    // which removes it once its presentation has completed (a dismissal before that would be refused).
    auto onCancel = [box, alert, transition, mainExecutor = mainExecutor_] {
        box->resolve(std::nullopt);
        boost::asio::post(mainExecutor, [alert, transition] {
            transition->afterPresentation([alert] { PromptTransition::removeScreen(alert, false); });
        });
    };
    auto outcome = co_await concurrency::withContinuation<Outcome>(std::move(wait), std::move(onCancel));
    co_return outcome ? std::move(*outcome) : std::nullopt;
}

// Content of any other kind is answered with a default outcome, without presenting anything.
concurrency::Task<PromptOutcome> NativeAlertPresenter::present(PromptRequest request) {
    auto* config = std::get_if<NativeAlertConfig>(&request.content);
    if (config == nullptr) co_return PromptOutcome{};
    const auto reporter = request.reporter;
    // The display is reported only from the alert's on-screen callback, so a refused or already
    // cancelled alert reports nothing.
    auto onShown = [reporter] {
        if (reporter) reporter->reportDisplay();
    };
    auto presentation = present(std::move(*config), std::move(request.root), std::move(onShown));
    auto choice = co_await std::move(presentation);
    // A refusal or cancellation reports neither engage nor dismiss.
    if (!choice) co_return PromptOutcome{};
    if (reporter) {
        // A cancel-style button arrives as dismissed, so it reports dismiss rather than engage.
        if (std::holds_alternative<NativeAlertButtonClicked>(*choice)) {
            reporter->reportEngage();
        } else {
            reporter->reportDismiss();
        }
    }
    co_return PromptOutcome{true, std::move(choice)};
}

}  // namespace tvm
