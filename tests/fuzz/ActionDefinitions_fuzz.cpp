// The action-definition replies of the feedback service, decoded and mapped as the definition fetch does
// it. The first byte chooses the kind (even: a native form, odd: a web survey); the rest is the reply.
//
// Native form: the main areas' tolerant lists keep exactly the elements that decode on their own, in
// order; the survey id is the connection's "surveyId" text; the connection, which goes back to the
// survey-taking service as it came, encodes into the session opening and decodes to the same value;
// the pages mapped for a display keep the elements and footers of the pages that have elements, and
// fail as an empty form only when no page has any.
//
// Web survey: a survey address that maps is an https address with a host, kept as it was sent (trimmed);
// only "auto_close" closes the screen by itself; the page's bridge script carries the address's host as
// a quoted literal of the script language and is otherwise the same for every host.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "PrivateSide/Actions/BTSDefinition.hpp"
#include "PrivateSide/Form/Model/ApiNAFDefinition.hpp"
#include "PrivateSide/Form/Model/NAFDefinition.hpp"
#include "PrivateSide/Form/Network/SurveyTakingModels.hpp"
#include "PrivateSide/WebSurvey/BTSJavaScriptBridge.hpp"
#include "fuzz/FuzzCheck.hpp"
#include "fuzz/FuzzReplies.hpp"
#include "platform/foundation/StringUnicode.hpp"

namespace {

using tvm::AnyJSONValue;

// The opening request as the survey-taking service reads its connection back.
struct EchoedConnection {
    AnyJSONValue surveyConnection;
};

EchoedConnection fromJson(const tvm::JsonValue& value, std::type_identity<EchoedConnection>) {
    const auto connection = value.object().member("surveyConnection");
    TVM_FUZZ_CHECK(connection.has_value());
    return {connection->as<AnyJSONValue>()};
}

std::string elementId(const tvm::ApiNAFElement& element) {
    return std::visit([](const auto& kind) { return kind.elementId; }, element.value);
}

std::string elementId(const tvm::NAFElement& element) {
    return element.id();
}

void checkTolerantLists(const tvm::ApiNAFDefinition& definition, const nlohmann::json& document) {
    const auto& pages = document.at("nativeAppFeedback2Definition").at("structure").at("pages");
    TVM_FUZZ_CHECK(definition.pages.size() == pages.size());
    for (std::size_t page = 0; page < pages.size(); ++page) {
        std::vector<std::string> decodable;
        const auto& main = pages[page].at("main");
        if (const auto elements = main.find("elements"); elements != main.end() && !elements->is_null()) {
            for (const auto& entry : *elements) {
                try {
                    decodable.push_back(elementId(tvm::JsonValue(entry).as<tvm::ApiNAFElement>()));
                } catch (const tvm::JsonDecodingFailure&) {
                    // Dropped by the list, and so here.
                }
            }
        }
        std::vector<std::string> kept;
        for (const auto& element : definition.pages[page].main.elements) kept.push_back(elementId(element));
        TVM_FUZZ_CHECK(kept == decodable);
    }
}

std::optional<std::string> connectionSurveyId(const nlohmann::json& document) {
    const auto& connection = document.at("nativeAppFeedback2Definition").at("surveyConnection");
    if (!connection.is_object()) return std::nullopt;
    const auto surveyId = connection.find("surveyId");
    if (surveyId == connection.end() || !surveyId->is_string()) return std::nullopt;
    return surveyId->get<std::string>();
}

void checkConnectionRoundTrip(const AnyJSONValue& connection) {
    const tvm::OpenSurveySessionRequest opening{.surveyConnection = connection, .language = "en"};
    const auto body = tvmfuzz::replyCodec().encodeBody(opening);
    TVM_FUZZ_CHECK(body.has_value());
    const auto echoed = tvmfuzz::replyCodec().decodeResponse<EchoedConnection>(*body);
    TVM_FUZZ_CHECK(echoed.has_value() && echoed->surveyConnection == connection);
}

// The languages a display may ask for: one no element names, and each one some element names.
std::set<std::string> displayLanguages(const tvm::ApiNAFDefinition& definition) {
    std::set<std::string> languages{""};
    for (const auto& page : definition.pages) {
        for (const auto& element : page.main.elements) {
            std::visit(
                [&](const auto& kind) {
                    for (const auto& [language, texts] : kind.localizedContent) languages.insert(language);
                },
                element.value);
        }
    }
    return languages;
}

void checkPages(const tvm::ApiNAFDefinition& definition, std::string_view language) {
    const auto mapped = definition.mapNAFPages(language, *tvmfuzz::quietLog());
    std::vector<const tvm::ApiNAFPage*> shown;
    for (const auto& page : definition.pages) {
        if (!page.main.elements.empty()) shown.push_back(&page);
    }
    if (!mapped) {
        TVM_FUZZ_CHECK(shown.empty());
        TVM_FUZZ_CHECK(mapped.error() == tvm::NAFMappingError::emptyForm(definition.nativeAppFeedbackId));
        return;
    }
    TVM_FUZZ_CHECK(mapped->first == definition.nativeAppFeedbackId);
    const auto& pages = mapped->second;
    TVM_FUZZ_CHECK(pages.size() == shown.size());
    for (std::size_t index = 0; index < pages.size(); ++index) {
        const auto& page = pages[index];
        const auto& sent = *shown[index];
        TVM_FUZZ_CHECK(page.id == sent.pageId);
        TVM_FUZZ_CHECK(page.elements.size() == sent.main.elements.size());
        for (std::size_t element = 0; element < page.elements.size(); ++element)
            TVM_FUZZ_CHECK(elementId(page.elements[element]) == elementId(sent.main.elements[element]));
        TVM_FUZZ_CHECK(page.footer.has_value() == sent.footer.has_value());
        if (page.footer) TVM_FUZZ_CHECK(page.footer->elements.size() == sent.footer->elements.size());
    }
}

void nativeForm(std::span<const std::uint8_t> reply) {
    const auto decoded = tvmfuzz::decodeReply<tvm::ApiNAFDefinitionResponse>(reply);
    if (!decoded || !*decoded) return;
    const auto& definition = (*decoded)->nativeAppFeedbackDefinition;
    const auto document = tvmfuzz::documentOf(reply);
    checkTolerantLists(definition, document);

    const auto form = tvm::mapNAFDefinition(definition, *tvmfuzz::quietLog());
    TVM_FUZZ_CHECK(form.nativeAppFeedbackId == definition.nativeAppFeedbackId);
    TVM_FUZZ_CHECK(form.surveyId == connectionSurveyId(document));
    TVM_FUZZ_CHECK(form.surveyConnection == definition.surveyConnection);
    checkConnectionRoundTrip(form.surveyConnection);
    for (const auto& language : displayLanguages(form.apiDefinition))
        checkPages(form.apiDefinition, language);
}

// The script for `host` is the script for any other host but for the quoted host.
void checkBridgeScript(const foundation::URL& surveyURL, const std::string& host) {
    static constexpr std::string_view kBefore = "(function() {\n  var surveyHost = ";
    static const std::string kAfter = [] {
        const auto script = tvm::BTSJavaScriptBridge::makeBridgeScript("host");
        return script.substr(script.find(";\n", kBefore.size()));
    }();
    const auto bridge = tvm::BTSJavaScriptBridge::make(surveyURL, tvmfuzz::quietLog());
    const std::string& script = bridge->userScript().source();
    TVM_FUZZ_CHECK(script.size() > kBefore.size() + kAfter.size());
    TVM_FUZZ_CHECK(script.starts_with(kBefore) && script.ends_with(kAfter));
    const std::string literal = script.substr(kBefore.size(), script.size() - kBefore.size() - kAfter.size());
    for (const char c : literal) TVM_FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
    const auto parsed = nlohmann::json::parse(literal, nullptr, false);
    TVM_FUZZ_CHECK(parsed.is_string());
    if (foundation::isValidUTF8(host)) TVM_FUZZ_CHECK(parsed.get<std::string>() == host);
}

void webSurvey(std::span<const std::uint8_t> reply) {
    const auto decoded = tvmfuzz::decodeReply<tvm::ApiBTSDefinitionResponse>(reply);
    if (!decoded || !*decoded) return;
    const auto& options = (*decoded)->bigTovenmarkSurveyDefinition.options;
    const auto mapped = tvm::mapBTSOptions(options);
    if (!mapped) {
        TVM_FUZZ_CHECK(mapped.error() == tvm::MappingError::castingFailure("String", "URL"));
        return;
    }
    const auto& url = mapped->surveyURL;
    TVM_FUZZ_CHECK(url.absoluteString() == foundation::trimmingWhitespacesAndNewlines(options.surveyUrl));
    const auto scheme = url.scheme();
    TVM_FUZZ_CHECK(scheme && foundation::equalsIgnoringCase(*scheme, "https"));
    const auto host = url.host();
    TVM_FUZZ_CHECK(host && !host->empty());
    TVM_FUZZ_CHECK(mapped->surveyId == options.surveyId);
    TVM_FUZZ_CHECK((mapped->completionCloseMode == tvm::BTSCompletionCloseMode::autoClose) ==
                   (options.completionCloseMode == std::optional<std::string>("auto_close")));
    checkBridgeScript(url, *host);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> reply(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        nativeForm(reply);
    } else {
        webSurvey(reply);
    }
    return 0;
}
