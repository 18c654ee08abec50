#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PrivateSide/Common/Language/SystemLanguageDetector.hpp"
#include "platform/foundation/Bundle.hpp"

namespace tvm {

/// Reads the lists afresh on every call and keeps nothing, so it is safe from any thread and sees a
/// change of the user's languages at once.
class SystemLanguageDetectorImpl final : public SystemLanguageDetector {
public:
    /// `mainBundle` answers the host's main bundle at each call.
    explicit SystemLanguageDetectorImpl(
        std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle);

    /// The main bundle's `preferredLocalizations()`.
    std::vector<std::string> preferredLocalizations() const override;
    /// `foundation::Locale::preferredLanguages()`.
    std::vector<std::string> preferredLanguages() const override;

private:
    std::function<std::shared_ptr<const foundation::Bundle>()> mainBundle_;
};

}  // namespace tvm
