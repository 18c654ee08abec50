#pragma once

#include <string>
#include <vector>

#include "PrivateSide/Common/Language/SystemLanguageDetector.hpp"

namespace tvm {

/// Reads the lists afresh on every call and keeps nothing, so it is safe from any thread and sees a
/// change of the user's languages at once.
class SystemLanguageDetectorImpl final : public SystemLanguageDetector {
public:
    /// `foundation::Bundle::main()->preferredLocalizations()`.
    std::vector<std::string> preferredLocalizations() const override;
    /// `foundation::Locale::preferredLanguages()`.
    std::vector<std::string> preferredLanguages() const override;
};

}  // namespace tvm
