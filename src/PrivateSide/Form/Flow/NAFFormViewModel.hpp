#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/ActionModel/EmbeddedDataProcessor.hpp"
#include "PrivateSide/Common/RawValues.hpp"
#include "PrivateSide/Form/Model/NAFDefinition.hpp"
#include "PrivateSide/Form/Views/Questions/NAFQuestionViewModel.hpp"
#include "platform/swiftui/View.hpp"

namespace tvm {

class NAFEventReporting;

/// How a form ended: completed, closed by the user, or broken by a page.
enum class NAFFormOutcome { finished, dismissed, failed };

inline constexpr RawValueTable<NAFFormOutcome, 3> kNAFFormOutcomeRawValues{{
    {NAFFormOutcome::finished, "finished"},
    {NAFFormOutcome::dismissed, "dismissed"},
    {NAFFormOutcome::failed, "failed"},
}};

/// "finished", "dismissed" or "failed".
constexpr std::string_view rawValue(NAFFormOutcome outcome) noexcept {
    return rawValueIn(kNAFFormOutcomeRawValues, outcome);
}

/// Exact and case-sensitive: any other text is none.
constexpr std::optional<NAFFormOutcome> nafFormOutcomeFromRaw(std::string_view raw) noexcept {
    return caseForRawValue(kNAFFormOutcomeRawValues, raw);
}

/// A running form as its presenter sees it. Main thread only.
class NAFFormViewModel {
public:
    virtual ~NAFFormViewModel() = default;

    /// Called once, with the outcome, when the form ends.
    std::function<void(NAFFormOutcome)> onEnd;

    /// The user asked to close the form (the sheet's close button).
    virtual void close() = 0;
    /// Starts opening the form's survey session, once.
    virtual void startResponseSession() = 0;

protected:
    NAFFormViewModel() = default;
    NAFFormViewModel(const NAFFormViewModel&) = delete;
    NAFFormViewModel& operator=(const NAFFormViewModel&) = delete;
};

/// One display's form: its view model and its root view.
struct NAFForm {
    std::shared_ptr<NAFFormViewModel> viewModel;
    swiftui::View view;
};

/// Builds a running form for one display of a definition.
class NAFFormFactory {
public:
    virtual ~NAFFormFactory() = default;
    virtual std::expected<NAFForm, NAFError> makeForm(const NAFDefinition& definition,
                                                      const std::string& languageCode,
                                                      const EmbeddedDataValues& embeddedData,
                                                      std::shared_ptr<NAFEventReporting> eventReporter) = 0;
};

}  // namespace tvm
