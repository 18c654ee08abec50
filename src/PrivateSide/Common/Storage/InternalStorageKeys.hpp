#pragma once

#include <string>
#include <string_view>

namespace tvm {

/// Keys of the framework's own records in the internal persisted storage.
struct InternalStorageKeys {
    /// The saved survey language, a "STRING" record of an upper-case code.
    static constexpr std::string_view language = "T_Language";
    /// Followed by an intercept id: when that intercept was last shown, a "DATE" record.
    static constexpr std::string_view impressionPrefix = "lastInterceptImpression:";
    /// Followed by a survey id: when that survey was last shown, a "DATE" record.
    static constexpr std::string_view surveyTakenPrefix = "surveyTaken:";

    static std::string impression(std::string_view interceptId) {
        return std::string(impressionPrefix) + std::string(interceptId);
    }
    static std::string surveyTaken(std::string_view surveyId) {
        return std::string(surveyTakenPrefix) + std::string(surveyId);
    }
};

}  // namespace tvm
