#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

#include "platform/webkit/WKScriptMessage.hpp"

namespace tvm {

/// Whether a script message from `frame` may end the survey shown from `surveyHost`: the survey's scripts
/// run in every frame, so a message counts from any frame, the page's own or an embedded one, whose
/// security origin has the survey's host (compared without letter case), and from no other.
inline bool isFromSurveyHost(const webkit::WKFrameInfo& frame, std::string_view surveyHost) {
    const std::string_view host = frame.securityOrigin.host;
    return !surveyHost.empty() &&
           std::ranges::equal(host, surveyHost, [](unsigned char lhs, unsigned char rhs) {
               return std::tolower(lhs) == std::tolower(rhs);
           });
}

}  // namespace tvm
