#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/ActionModel/NativeAlertConfigBuilder.hpp"
#include "PrivateSide/Actions/ActionDefinitionResult.hpp"
#include "PrivateSide/Reporting/PromptEventReporter.hpp"
#include "platform/concurrency/Task.hpp"

namespace uikit {
class UIViewController;
}  // namespace uikit

namespace tvm {

// What the feedback feature hands every kind of prompt to. Every presenter decides for itself whether it
// can present over the root (the screens through `PromptTransition::canPresentOver`), so that a refusal
// is never counted as a display, and reports through the request's reporter: display once the prompt is
// on screen (or, for the legacy dialog, in the turn that presents it), then what the user does.

/// What one prompt shows: a legacy-format form, a native form, a web survey or a native alert.
using PromptContent = std::variant<LegacyNAFDefinition, NAFDefinition, BTSDefinition, NativeAlertConfig>;

/// Everything a prompt is shown with: its content, the root controller to present from, the ids, the
/// survey language, the intercept's embedded data (none for an alert), and the prompt's reporter.
struct PromptRequest {
    PromptContent content;
    std::shared_ptr<uikit::UIViewController> root;
    std::string actionId;  // empty for an alert
    std::string interceptId;
    std::string languageCode;
    EmbeddedDataValues embeddedData;
    std::shared_ptr<PromptEventReporting> reporter;
};

/// What presenting came to: whether the prompt was shown and, for a native alert, the user's choice (an
/// alert answers only once the user has chosen; a cancelled wait answers not shown).
struct PromptOutcome {
    bool shown = false;
    std::optional<NativeAlertInteraction> choice;

    bool operator==(const PromptOutcome&) const = default;
};

/// Shows one kind of prompt. The feedback feature registers one presenter per kind and hands it only
/// content of that kind; any other is refused.
class PromptPresenting {
public:
    virtual ~PromptPresenting() = default;
    /// Runs on the main actor; never throws.
    virtual concurrency::Task<PromptOutcome> present(PromptRequest request) = 0;
};

}  // namespace tvm
