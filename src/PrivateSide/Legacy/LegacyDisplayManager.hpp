#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "PrivateSide/Legacy/EmbeddedFeedbackOptions.hpp"
#include "PrivateSide/Legacy/LegacyNAFDefinition.hpp"

namespace tvm {

/// Turns a legacy-format form into the embedded feedback dialog's options.
class LegacyDisplayManagerProtocol {
public:
    virtual ~LegacyDisplayManagerProtocol() = default;
    virtual EmbeddedFeedbackOptions makeEmbeddedFeedbackOptions(const LegacyNAFOptions& options) const = 0;
};

/// The bridge between the two vocabularies: the "naf-" cases of a mapped definition become the
/// "embedded-feedback-" texts (and the short choice types) that the dialog's screens compare exactly.
/// Stateless: a pure conversion that cannot fail; the legacy `surveyId` is not part of it.
class LegacyDisplayManager final : public LegacyDisplayManagerProtocol {
public:
    LegacyDisplayManager() = default;

    /// Questions and choices in order, none dropped; the theme is never overridden.
    EmbeddedFeedbackOptions makeEmbeddedFeedbackOptions(const LegacyNAFOptions& options) const override;

    /// The same language keys, each with its translation; none at all (not an empty map) when there
    /// are no localizations.
    std::optional<std::map<std::string, EmbeddedFeedbackTranslation>> makeEmbeddedFeedbackTranslations(
        const std::map<std::string, LegacyNAFLocalization>& localizations) const;

    /// The appearance's `Style` text of a legacy appearance style.
    static std::string_view embeddedFeedbackAppearanceStyle(LegacyNAFQuestionAppearanceStyle style) noexcept;
};

}  // namespace tvm
