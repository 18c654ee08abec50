#pragma once

#include <string>
#include <vector>

namespace tvm {

/// The platform's language lists, behind an interface so tests choose them.
class SystemLanguageDetector {
public:
    virtual ~SystemLanguageDetector() = default;

    /// The host application's localizations that best fit the user, best first (the main bundle's).
    virtual std::vector<std::string> preferredLocalizations() const = 0;
    /// The device user's languages, best first, as locale identifiers.
    virtual std::vector<std::string> preferredLanguages() const = 0;
};

}  // namespace tvm
