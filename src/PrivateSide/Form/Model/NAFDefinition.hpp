#pragma once

#include <optional>
#include <string>

#include "PrivateSide/Common/Logger/TovenmarkLogProtocol.hpp"
#include "PrivateSide/Form/Model/AnyJSONValue.hpp"
#include "PrivateSide/Form/Model/ApiNAFDefinition.hpp"
#include "PrivateSide/Form/Model/NAFTheme.hpp"

namespace tvm {

/// A native form as the feedback feature keeps it between its fetch and its displays. The pages are
/// built from `apiDefinition` only when the form is shown, for that display's language.
struct NAFDefinition {
    std::string nativeAppFeedbackId;
    std::optional<std::string> surveyId;  // none: a display writes no "surveyTaken:" stamp
    AnyJSONValue surveyConnection{};      // passed on to the survey-taking service as it came
    NAFTheme theme = defaultNAFTheme();
    ApiNAFDefinition apiDefinition{};
};

/// The form of a decoded definition: its id, the survey id (the string member "surveyId" of an object
/// connection, else none), the connection unchanged and the theme (the default one, after a log line,
/// when a colour does not read). Never fails.
NAFDefinition mapNAFDefinition(ApiNAFDefinition definition, TovenmarkLogProtocol& logger);

}  // namespace tvm
