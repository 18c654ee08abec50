#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace tvm {

/// One choice of a free-text "other" answer: "Text" (what the respondent typed) and "Value" (the
/// choice's value, a number as text).
using SurveyResponseChoice = std::map<std::string, std::string>;

/// One answer of the embedded feedback dialog as its screens store it: a text (a rating "1" to "5", a
/// choice's value, free text), or for the "other" answer of a multiple-choice question a list holding
/// one `SurveyResponseChoice`.
using SurveyResponseValue = std::variant<std::string, std::vector<SurveyResponseChoice>>;

/// The collected answers: survey question id to answer.
using SurveyResponses = std::map<std::string, SurveyResponseValue>;

/// The answer as JSON: a text, or a list of objects of texts.
nlohmann::json toJson(const SurveyResponseValue& value);

}  // namespace tvm
