/*
 * Decodes the embedded feedback dialog's options from their document form and gives screens their
 * translated texts. Each decoder reads one level, and the outer decoders ask for the inner types
 * by name: the options read the submit button, the questions and a language-keyed map of
 * translations, and each question reads its appearance and choices. One table pairs each
 * translation key with the member that holds its text. Decoding a translation fills its members
 * from that table and `getText` reads them back through it, so keys and fields cannot drift apart.
 * `translatedText` adds the fallback to a caller's default on top of `getText`.
 */
#include "PrivateSide/Legacy/EmbeddedFeedbackOptions.hpp"

#include <array>
#include <utility>

namespace tvm {

namespace {

using TranslationText = std::optional<std::string> EmbeddedFeedbackTranslation::*;

// The keys of the translated texts, each naming its field; "A" and "Version" are not among them.
constexpr std::array<std::pair<std::string_view, TranslationText>, 19> kTranslationTexts{{
    {"MainQuestionText", &EmbeddedFeedbackTranslation::mainQuestionText},
    {"YesButtonText", &EmbeddedFeedbackTranslation::yesButtonText},
    {"NoButtonText", &EmbeddedFeedbackTranslation::noButtonText},
    {"ThankYouMessage", &EmbeddedFeedbackTranslation::thankYouMessage},
    {"SubmitButtonText", &EmbeddedFeedbackTranslation::submitButtonText},
    {"FollowUpQuestionText", &EmbeddedFeedbackTranslation::followUpQuestionText},
    {"MultipleChoiceQuestionText", &EmbeddedFeedbackTranslation::multipleChoiceQuestionText},
    {"MultipleChoiceOtherText", &EmbeddedFeedbackTranslation::multipleChoiceOtherText},
    {"MultipleChoiceOther", &EmbeddedFeedbackTranslation::multipleChoiceOther},
    {"MultipleChoiceChoicesText_1", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText1},
    {"MultipleChoiceChoicesText_2", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText2},
    {"MultipleChoiceChoicesText_3", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText3},
    {"MultipleChoiceChoicesText_4", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText4},
    {"MultipleChoiceChoicesText_5", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText5},
    {"MultipleChoiceChoicesText_6", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText6},
    {"MultipleChoiceChoicesText_7", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText7},
    {"MultipleChoiceChoicesText_8", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText8},
    {"MultipleChoiceChoicesText_9", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText9},
    {"MultipleChoiceChoicesText_10", &EmbeddedFeedbackTranslation::multipleChoiceChoicesText10},
}};

}  // namespace

// Linear scan of the 19 table entries, comparing each name to `key` exactly. The names are
// distinct, so at most one entry matches; for example "YesButtonText" reads `yesButtonText`
// through its member pointer.
std::string EmbeddedFeedbackTranslation::getText(std::string_view key) const {
    for (const auto& [name, field] : kTranslationTexts) {
        // An absent text and a present but empty one both come back as the empty string, so
        // callers cannot tell them apart.
        if (name == key) return (this->*field).value_or(std::string());
    }
    return {};
}

// Fallback chain: no translations, unknown language, inactive translation, or empty text all give
// `defaultText` unchanged.
std::string translatedText(const EmbeddedFeedbackOptions& options, std::string_view languageCode,
                           std::string_view key, std::string defaultText) {
    // A present but empty map is treated exactly like an absent one.
    if (!options.translations || options.translations->empty()) return defaultText;
    // The map is keyed by `std::string` with the default ordering, so the view is copied into a
    // `std::string` for `find`.
    const auto found = options.translations->find(std::string(languageCode));
    // An inactive translation (`a` false) counts as missing, even when it holds texts.
    if (found == options.translations->end() || !found->second.a) return defaultText;
    auto text = found->second.getText(key);
    // Example: a translation with `A` true and "SubmitButtonText" set to "" returns `defaultText`
    // rather than an empty label.
    return text.empty() ? defaultText : text;
}

// `position` is not checked. For example, 0 yields "MultipleChoiceChoicesText_0", which `getText`
// does not know, so `translatedText` falls back to the default.
std::string multipleChoiceLabelKey(const EmbeddedFeedbackQuestionChoice& choice, std::size_t position) {
    // The comparison is exact and case-sensitive, and `position` is ignored for this choice.
    if (choice.cId == "Other") return "MultipleChoiceOtherText";
    return "MultipleChoiceChoicesText_" + std::to_string(position);
}

// All three members are read with `required`, so whatever the decoder does about a missing key
// applies to each of them.
EmbeddedFeedbackSubmitButtonAppearance fromJson(const JsonValue& value,
                                                std::type_identity<EmbeddedFeedbackSubmitButtonAppearance>) {
    const auto object = value.object();
    EmbeddedFeedbackSubmitButtonAppearance result;
    result.buttonTextColor = object.required<std::string>("ButtonTextColor");
    result.buttonFillColor = object.required<std::string>("ButtonFillColor");
    result.buttonText = object.required<std::string>("ButtonText");
    return result;
}

EmbeddedFeedbackQuestionAppearance fromJson(const JsonValue& value,
                                            std::type_identity<EmbeddedFeedbackQuestionAppearance>) {
    const auto object = value.object();
    // Shorthand for the eight optional string members; only the text colour below is required.
    const auto text = [&object](const char* key) { return object.optional<std::string>(key); };
    EmbeddedFeedbackQuestionAppearance result;
    result.questionTextColor = object.required<std::string>("QuestionTextColor");
    result.radioButtonFillColor = text("RadioButtonFillColor");
    result.style = text("Style");
    result.buttonBorderColor = text("ButtonBorderColor");
    result.buttonFillColor = text("ButtonFillColor");
    result.buttonTextColor = text("ButtonTextColor");
    result.starsColor = text("StarsColor");
    result.borderColor = text("BorderColor");
    result.fillColor = text("FillColor");
    return result;
}

// `CId` and `Type` are required; the other four members stay empty when absent.
EmbeddedFeedbackQuestionChoice fromJson(const JsonValue& value,
                                        std::type_identity<EmbeddedFeedbackQuestionChoice>) {
    const auto object = value.object();
    EmbeddedFeedbackQuestionChoice result;
    result.cId = object.required<std::string>("CId");
    result.display = object.optional<std::string>("Display");
    result.type = object.required<std::string>("Type");
    result.postResponse = object.optional<bool>("PostResponse");
    result.nextAction = object.optional<std::string>("NextAction");
    result.active = object.optional<bool>("Active");
    return result;
}

// `Appearance` is required and decoded as a whole `EmbeddedFeedbackQuestionAppearance`; `Choices`
// is decoded element by element as choices.
EmbeddedFeedbackQuestion fromJson(const JsonValue& value, std::type_identity<EmbeddedFeedbackQuestion>) {
    const auto object = value.object();
    EmbeddedFeedbackQuestion result;
    result.surveyQuestionId = object.optional<std::string>("SurveyQuestionId");
    result.qid = object.required<std::string>("QID");
    result.questionText = object.optional<std::string>("QuestionText");
    result.format = object.required<std::string>("Format");
    result.style = object.optional<std::string>("Style");
    result.appearance = object.required<EmbeddedFeedbackQuestionAppearance>("Appearance");
    // An absent "Choices" stays `nullopt`, which is distinct from an empty list.
    result.choices = object.optional<std::vector<EmbeddedFeedbackQuestionChoice>>("Choices");
    return result;
}

EmbeddedFeedbackTranslation fromJson(const JsonValue& value,
                                     std::type_identity<EmbeddedFeedbackTranslation>) {
    const auto object = value.object();
    EmbeddedFeedbackTranslation result;
    // "A" is the only required member of a translation.
    result.a = object.required<bool>("A");
    result.version = object.optional<std::string>("Version");
    // The same table that `getText` searches drives the reading, so every listed key is read into
    // its own member.
    for (const auto& [key, field] : kTranslationTexts) result.*field = object.optional<std::string>(key);
    return result;
}

// Member names come from `kEmbeddedFeedbackOptionsCodingKeys` via `toRaw`, so each document name
// is spelled in one place.
EmbeddedFeedbackOptions fromJson(const JsonValue& value, std::type_identity<EmbeddedFeedbackOptions>) {
    using Key = EmbeddedFeedbackOptions::CodingKeys;
    const auto object = value.object();
    EmbeddedFeedbackOptions result;
    result.submitButtonAppearance =
        object.required<EmbeddedFeedbackSubmitButtonAppearance>(toRaw(Key::submitButtonAppearance));
    result.questions = object.required<std::vector<EmbeddedFeedbackQuestion>>(toRaw(Key::questions));
    result.translations =
        object.optional<std::map<std::string, EmbeddedFeedbackTranslation>>(toRaw(Key::translations));
    result.surveyVersionId = object.optional<std::string>(toRaw(Key::surveyVersionId));
    // A missing "ThemeOverriddenThroughSdk" decodes as false, never as absent.
    result.themeOverriddenThroughSdk =
        object.optional<bool>(toRaw(Key::themeOverriddenThroughSdk)).value_or(false);
    return result;
}

}  // namespace tvm
