#pragma once

#include <string>

namespace tvm {

/// The survey language to use now.
class LanguageProvider {
public:
    virtual ~LanguageProvider() = default;

    /// An upper-case code of the vendor's vocabulary, or the default language; never empty.
    virtual std::string currentLanguage() const = 0;
};

}  // namespace tvm
