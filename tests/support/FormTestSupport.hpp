/*
 * Supplies JSON fixtures for decoding feedback definitions: one literal per element type, a
 * palette filler, and a base document that tests edit in place through definitionOf and pageOf.
 * decode runs text through the JSONCodec with a recording log, and decodeDefinition demands
 * success and unwraps the definition.
 */
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "PrivateSide/Common/Network/JSONCodec.hpp"
#include "PrivateSide/Form/Model/ApiNAFDefinition.hpp"
#include "support/RecordingLog.hpp"

namespace formtest {

using nlohmann::json;

// Elements as the service sends them, each valid on its own.

inline constexpr std::string_view kNps = R"({"elementType":"NPS","elementId":"Q_NPS",
    "localizedContent":{"DE":{"questionText":"Empfehlen?"}},
    "defaultContent":{"questionText":"Recommend?","leftLabel":"No","rightLabel":"Yes"}})";

inline constexpr std::string_view kOpenText = R"({"elementType":"OPEN_TEXT","elementId":"Q_OPEN",
    "localizedContent":{},"defaultContent":{"questionText":"Why?","placeholder":"Tell us"}})";

inline constexpr std::string_view kTextChoice = R"({"elementType":"TEXT_CHOICE","elementId":"Q_TEXT",
    "answerType":"SINGLE","choices":[{"choiceId":"c1"},{"choiceId":"c2","openText":true}],
    "localizedContent":{},"defaultContent":{"questionText":"Pick","choices":{"c1":{"label":"One"},
    "c2":{"label":"Other"}}}})";

inline constexpr std::string_view kIconChoice = R"({"elementType":"ICON_CHOICE","elementId":"Q_ICON",
    "choices":[{"choiceId":"i1","icon":{"unselected":[{"sourceType":"SDK","sourceKey":"ThumbsUpIcon"}],
    "selected":[{"sourceType":"SDK","sourceKey":"ThumbsUpSelectedIcon_Brevola"}]}}],
    "localizedContent":{},"defaultContent":{"questionText":"Thumbs","choices":{"i1":{"label":"Up"}}}})";

inline constexpr std::string_view kDescriptive = R"({"elementType":"DESCRIPTIVE_TEXT","elementId":"Q_DESC",
    "localizedContent":{},"defaultContent":{"title":"Thanks"}})";

inline constexpr std::string_view kAdvanceButton = R"({"elementType":"ADVANCE_BUTTON","elementId":"B1",
    "localizedContent":{"DE":{"submit":"Weiter"}},"defaultContent":{"submit":"Next"}})";

/// A palette whose nine roles all read as colours.
inline json palette(const std::string& color) {
    // Gives every role the same colour, so palette("#FFFFFF") maps surface through inputSurface to
    // "#FFFFFF".
    json made = json::object();
    for (const char* role : {"surface", "onSurface", "onSurfaceVariant", "accent", "onAccent",
                             "accentContainer", "onAccentContainer", "outline", "inputSurface"})
        made[role] = color;
    return made;
}

/// A whole, valid document: one page "P1" holding an NPS element and an advance button.
inline json baseDocument() {
    // The page's element lists start empty, so the NPS element and the button pushed below are
    // their only entries.
    json document = json::parse(R"({"nativeAppFeedback2Definition":{
        "nativeAppFeedback2Id":"NAF_1",
        "surveyConnection":{"surveyId":"SV_1","brandId":"b"},
        "structure":{"pages":[{"pageId":"P1","main":{"elements":[]},"footer":{"elements":[]}}]},
        "theme":{"colorTheme":{}}}})");
    auto& definition = document["nativeAppFeedback2Definition"];
    definition["structure"]["pages"][0]["main"]["elements"].push_back(json::parse(kNps));
    definition["structure"]["pages"][0]["footer"]["elements"].push_back(json::parse(kAdvanceButton));
    // Light and dark palettes differ only in colour, white against black.
    definition["theme"]["colorTheme"]["light"] = palette("#FFFFFF");
    definition["theme"]["colorTheme"]["dark"] = palette("#000000");
    return document;
}

// Non-const operator[] inserts a null member when the key is absent, so on a document without it
// this adds the key rather than failing.
inline json& definitionOf(json& document) {
    return document["nativeAppFeedback2Definition"];
}

// Non-const operator[] on an array grows it with nulls when index is past its end, so
// pageOf(document, 1) on the base document adds a null second page.
inline json& pageOf(json& document, std::size_t index = 0) {
    return definitionOf(document)["structure"]["pages"][index];
}

/// `text` decoded through the codec, its failure line going to `log`.
template <typename T>
std::expected<T, tvm::ApiError> decode(std::string_view text, std::shared_ptr<tvmtest::RecordingLog> log) {
    const tvm::JSONCodec codec(std::move(log));
    // decodeResponse takes bytes, so the text is copied into a byte vector first.
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return codec.decodeResponse<T>(bytes);
}

/// A document the test built, which must decode.
inline tvm::ApiNAFDefinition decodeDefinition(const json& document) {
    auto log = std::make_shared<tvmtest::RecordingLog>();
    auto decoded = decode<tvm::ApiNAFDefinitionResponse>(document.dump(), log);
    // Throws rather than using a gtest assertion, since those only work in functions returning
    // void; the fresh log is dropped, and the dumped document in the message shows what was sent.
    if (!decoded) throw std::runtime_error("the document does not decode: " + document.dump());
    // Moves the inner definition out of the response wrapper.
    return std::move(decoded->nativeAppFeedbackDefinition);
}

}  // namespace formtest
