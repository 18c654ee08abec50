/*
 * Turns a fetched native form definition into the pages shown for one language. `mapNAFPages`
 * walks the pages in order and sends each element through `mapElement`, which dispatches on the
 * element's kind to one mapper per kind. Each mapper picks one whole text record with `textsFor`,
 * then copies ids, texts and options, turning absent options into fixed defaults. Icon sources go
 * through `mapSources`, which writes to the shared logger but never fails, so the only failure of
 * the whole mapping is a form left with no page.
 */
#include "PrivateSide/Form/Model/NAFPageMapping.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PrivateSide/Common/Overloaded.hpp"
#include "PrivateSide/Form/Icons/NAFIconRendering.hpp"
#include "PrivateSide/Form/Model/ApiNAFDefinition.hpp"

namespace tvm {

namespace {

// The record for `language`: the localized one under exactly that key, else the default one, whole.
template <typename Text>
const Text& textsFor(const std::map<std::string, Text>& localizedContent, const Text& defaultContent,
                     std::string_view language) {
    // The key must match exactly: with a record only under "en", a display language of "en-US"
    // gets the default record. The returned reference points into one of the arguments, so it is
    // only valid while the element it came from is alive.
    const auto found = localizedContent.find(std::string(language));
    return found != localizedContent.end() ? found->second : defaultContent;
}

// A choice id with no entry in the chosen record gives an empty label rather than a failure, and
// the label is never taken from the other record.
std::string labelOf(const std::map<std::string, ApiNAFChoiceText>& choices, const std::string& choiceId) {
    const auto found = choices.find(choiceId);
    return found != choices.end() ? found->second.label : std::string();
}

std::vector<IconSource> mapSources(const std::optional<std::vector<ApiNAFIconSource>>& sources,
                                   TovenmarkLogProtocol& logger) {
    std::vector<IconSource> mapped;
    // An absent list and an empty list give the same empty result.
    if (!sources) return mapped;
    mapped.reserve(sources->size());
    for (const auto& source : *sources) {
        // The wire source type is not examined: every icon comes from the catalogue.
        if (!iconRendering(source.sourceKey)) {
            logger.logError(LogTag::voc,
                            "Unknown icon source key '" + source.sourceKey + "', using fallback.", {}, true);
        }
        // Each source gives exactly one result, in the same order, so two sources with unknown
        // keys give two log lines and two entries.
        mapped.push_back(IconSource{.sourceType = IconSourceType::sdk, .sourceKey = source.sourceKey});
    }
    return mapped;
}

NPSQuestion mapNps(const ApiNAFNpsElement& element, std::string_view language) {
    const auto& texts = textsFor(element.localizedContent, element.defaultContent, language);
    // The score range is always 0 to 10 whatever the element sends, and absent side labels become
    // empty strings.
    return NPSQuestion{
        .id = element.elementId,
        .texts = {.questionText = texts.questionText,
                  .leftLabel = texts.leftLabel.value_or(""),
                  .rightLabel = texts.rightLabel.value_or("")},
        .minScore = 0,
        .maxScore = 10,
    };
}

OpenTextQuestion mapOpenText(const ApiNAFOpenTextElement& element, std::string_view language) {
    const auto& texts = textsFor(element.localizedContent, element.defaultContent, language);
    return OpenTextQuestion{
        .id = element.elementId,
        .questionText = texts.questionText,
        .placeholder = texts.placeholder.value_or(""),
    };
}

DescriptiveTextQuestion mapDescriptiveText(const ApiNAFDescriptiveTextElement& element,
                                           std::string_view language) {
    const auto& texts = textsFor(element.localizedContent, element.defaultContent, language);
    return DescriptiveTextQuestion{.id = element.elementId, .title = texts.title};
}

NAFElement mapElement(const ApiNAFElement& element, std::string_view language, TovenmarkLogProtocol& logger) {
    // Every alternative of the element variant needs a lambda here, and each returns `NAFElement`,
    // so `std::visit` has one result type. Only the icon choice needs the logger.
    return std::visit(Overloaded{
                          [&](const ApiNAFTextChoiceElement& textChoice) {
                              return NAFElement{mapTextChoiceQuestion(textChoice, language)};
                          },
                          [&](const ApiNAFIconChoiceElement& iconChoice) {
                              return NAFElement{mapIconChoiceQuestion(iconChoice, language, logger)};
                          },
                          [&](const ApiNAFNpsElement& nps) { return NAFElement{mapNps(nps, language)}; },
                          [&](const ApiNAFOpenTextElement& openText) {
                              return NAFElement{mapOpenText(openText, language)};
                          },
                          [&](const ApiNAFDescriptiveTextElement& descriptive) {
                              return NAFElement{mapDescriptiveText(descriptive, language)};
                          },
                      },
                      element.value);
}

NAFFooter mapFooter(const ApiNAFFooter& footer, std::string_view language) {
    NAFFooter mapped;
    mapped.elements.reserve(footer.elements.size());
    for (const auto& element : footer.elements) {
        // `std::get` throws `std::bad_variant_access` for any footer element that does not hold an
        // advance button.
        const auto& button = std::get<ApiNAFAdvanceButtonElement>(element.value);
        const auto& texts = textsFor(button.localizedContent, button.defaultContent, language);
        // The button's label is the `submit` text of the record chosen for this button, which is
        // looked up separately from the page's elements.
        mapped.elements.push_back({NAFAdvanceButton{.id = button.elementId, .label = texts.submit}});
    }
    return mapped;
}

}  // namespace

IconStates mapIconStates(const std::optional<ApiNAFIcon>& icon, TovenmarkLogProtocol& logger) {
    // An absent icon gives empty unselected and selected lists.
    if (!icon) return {};
    auto unselected = mapSources(icon->unselected, logger);
    auto selected = mapSources(icon->selected, logger);
    return IconStates{.unselected = std::move(unselected), .selected = std::move(selected)};
}

IconChoiceQuestion mapIconChoiceQuestion(const ApiNAFIconChoiceElement& element, std::string_view language,
                                         TovenmarkLogProtocol& logger) {
    const auto& texts = textsFor(element.localizedContent, element.defaultContent, language);
    // Absent options, or any highlight value other than cumulative, give `individual`.
    const bool cumulative = element.elementOptions &&
                            element.elementOptions->selectedHighlight == ApiNAFSelectedHighlight::cumulative;
    IconChoiceQuestion question{
        .id = element.elementId,
        .questionText = texts.questionText,
        .elementOptions = {.selectedHighlight =
                               cumulative ? SelectedHighlight::cumulative : SelectedHighlight::individual},
        .choices = {},
    };
    question.choices.reserve(element.choices.size());
    for (const auto& choice : element.choices) {
        question.choices.push_back(IconChoiceOption{
            .id = choice.choiceId,
            .accessibilityLabel = labelOf(texts.choices, choice.choiceId),
            .icon = mapIconStates(choice.icon, logger),
        });
    }
    return question;
}

TextChoiceQuestion mapTextChoiceQuestion(const ApiNAFTextChoiceElement& element, std::string_view language) {
    const auto& texts = textsFor(element.localizedContent, element.defaultContent, language);
    const auto& options = element.elementOptions;
    // With no options at all, the question gets outline buttons and a vertical layout. Example:
    // only `buttonsKind` set to primary gives filled buttons and a vertical layout.
    const bool filled = options && options->buttonsKind == ApiNAFTextChoiceButtonsKind::primary;
    const bool horizontal = options && options->choicesLayoutOnPortrait == ApiNAFTextChoiceLayout::horizontal;
    TextChoiceQuestion question{
        .id = element.elementId,
        .questionText = texts.questionText,
        .buttonVariant = filled ? TextChoiceButtonVariant::filled : TextChoiceButtonVariant::outline,
        .choicesLayoutOnPortrait = horizontal ? TextChoiceLayout::horizontal : TextChoiceLayout::vertical,
        .choices = {},
    };
    question.choices.reserve(element.choices.size());
    for (const auto& choice : element.choices) {
        question.choices.push_back(TextChoiceOption{
            .id = choice.choiceId,
            .label = labelOf(texts.choices, choice.choiceId),
            .isOpenText = choice.openText.value_or(false),
        });
    }
    return question;
}

std::expected<std::pair<std::string, std::vector<NAFPage>>, NAFMappingError> ApiNAFDefinition::mapNAFPages(
    std::string_view language, TovenmarkLogProtocol& logger) const {
    std::vector<NAFPage> mapped;
    // Output pages keep the definition's order, minus any pages that were dropped.
    for (const auto& page : pages) {
        std::vector<NAFElement> elements;
        elements.reserve(page.main.elements.size());
        for (const auto& element : page.main.elements)
            elements.push_back(mapElement(element, language, logger));
        // Nothing to show: dropped, footer or not, without a report.
        if (elements.empty()) continue;
        std::optional<NAFFooter> footer;
        // A footer that is present but has no elements still maps to an empty `NAFFooter`, which
        // is not the same as having no footer.
        if (page.footer) footer = mapFooter(*page.footer, language);
        mapped.push_back(
            NAFPage{.id = page.pageId, .elements = std::move(elements), .footer = std::move(footer)});
    }
    // Example: a form whose two pages both have no elements fails with `emptyForm` carrying this
    // definition's `nativeAppFeedbackId`.
    if (mapped.empty()) return std::unexpected(NAFMappingError::emptyForm(nativeAppFeedbackId));
    // The form id is returned next to the pages, so callers get it without keeping the definition.
    return std::pair{nativeAppFeedbackId, std::move(mapped)};
}

}  // namespace tvm
