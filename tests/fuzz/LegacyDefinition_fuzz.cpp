// A legacy-format form's definition reply, decoded and mapped as the definition fetch does it, then turned
// into the embedded dialog's options as its presenter does. Decoding is all or nothing: a reply that
// decodes keeps every question, choice and language it sent. The mapping answers the form or the
// missing-field error of a text it cannot read (which only a question can hold); a mapped form keeps
// every question and choice in order, and so do the dialog's options, which carry a translation for
// exactly the languages sent (none at all when none were sent).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "PrivateSide/Legacy/ApiLegacyNAFDefinition.hpp"
#include "PrivateSide/Legacy/LegacyDisplayManager.hpp"
#include "PrivateSide/Legacy/LegacyNAFMapping.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzReplies.hpp"

namespace {

void checkMirrorsDocument(const tvm::ApiLegacyNAFOptions& options, const nlohmann::json& document) {
    const auto& sent = document.at("nativeAppFeedbackDefinition").at("options");
    const auto& questions = sent.at("questions");
    TVM_FUZZ_CHECK(options.questions.size() == questions.size());
    for (std::size_t index = 0; index < questions.size(); ++index) {
        TVM_FUZZ_CHECK(options.questions[index].questionChoices.size() ==
                       questions[index].at("questionChoices").size());
    }
    const auto& localizations = sent.at("localizations");
    TVM_FUZZ_CHECK(options.localizations.size() == localizations.size());
    for (const auto& [language, texts] : options.localizations)
        TVM_FUZZ_CHECK(localizations.contains(language));
}

void checkMapped(const tvm::ApiLegacyNAFDefinition& definition, const tvm::LegacyNAFDefinition& form) {
    const auto& sent = definition.options;
    TVM_FUZZ_CHECK(form.nativeAppFeedbackId == definition.nativeAppFeedbackId);
    TVM_FUZZ_CHECK(form.options.surveyId == sent.surveyId);
    TVM_FUZZ_CHECK(form.options.questions.size() == sent.questions.size());
    for (std::size_t index = 0; index < sent.questions.size(); ++index) {
        const auto& question = form.options.questions[index];
        TVM_FUZZ_CHECK(question.surveyQuestionId == sent.questions[index].surveyQuestionId);
        TVM_FUZZ_CHECK(question.questionChoices.size() == sent.questions[index].questionChoices.size());
    }
    TVM_FUZZ_CHECK(form.options.localizations.size() == sent.localizations.size());

    const auto options = tvm::LegacyDisplayManager().makeEmbeddedFeedbackOptions(form.options);
    TVM_FUZZ_CHECK(options.questions.size() == sent.questions.size());
    for (std::size_t index = 0; index < sent.questions.size(); ++index) {
        const auto& question = options.questions[index];
        TVM_FUZZ_CHECK(question.surveyQuestionId == sent.questions[index].surveyQuestionId);
        TVM_FUZZ_CHECK(!question.qid.empty() && !question.format.empty());
        TVM_FUZZ_CHECK(question.choices.has_value());
        TVM_FUZZ_CHECK(question.choices->size() == sent.questions[index].questionChoices.size());
        for (std::size_t choice = 0; choice < question.choices->size(); ++choice)
            TVM_FUZZ_CHECK((*question.choices)[choice].cId ==
                           sent.questions[index].questionChoices[choice].choiceId);
    }
    TVM_FUZZ_CHECK(options.translations.has_value() == !sent.localizations.empty());
    if (options.translations) {
        TVM_FUZZ_CHECK(options.translations->size() == sent.localizations.size());
        for (const auto& [language, texts] : sent.localizations)
            TVM_FUZZ_CHECK(options.translations->contains(language));
    }
    TVM_FUZZ_CHECK(options.surveyVersionId == std::optional<std::string>(sent.surveyVersionId));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const auto decoded = tvmfuzz::decodeReply<tvm::ApiLegacyNAFDefinitionResponse>(bytes);
    if (!decoded || !*decoded) return 0;
    const auto& definition = (*decoded)->nativeAppFeedbackDefinition;
    checkMirrorsDocument(definition.options, tvmfuzz::documentOf(bytes));

    const auto form = tvm::mapLegacyNAFDefinition(definition);
    if (!form) {
        TVM_FUZZ_CHECK(form.error().kind() == tvm::MappingError::Kind::missingField);
        TVM_FUZZ_CHECK(!definition.options.questions.empty());
        return 0;
    }
    checkMapped(definition, *form);
    return 0;
}
